#include "cli/mqttlogin.h"

// A file in the user's profile is the user's alone by its folder's ACL, and the
// mode bits Qt reports on Windows say nothing about who else may read it.
QString LoginFileExposure(const QString &)
{
    return {};
}
