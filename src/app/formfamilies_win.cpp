#include "app/formfamilies.h"

// Every Chinese Windows has both; the Linux families would only cost a search
// of the font list for each miss before Qt's own fallback.
QStringList FormFamilies()
{
    return {QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")};
}
