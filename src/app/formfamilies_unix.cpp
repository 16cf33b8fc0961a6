#include "app/formfamilies.h"

// Debian's two CJK font packages, then the Windows families for a system that has them.
QStringList FormFamilies()
{
    return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")};
}
