/*
 * Accepts a folder only when all four facts hold: mode 0700 passes, 0750 does not.
 */
#include "serial/runtimefolder.h"

bool IsPrivateFolder(const FolderFacts &facts, unsigned user)
{
    return !facts.link && facts.directory && facts.owner == user && (facts.mode & 0077) == 0;
}
