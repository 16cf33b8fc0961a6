#pragma once

#include <QString>

// The tool's folder for what lasts while the user is logged in, such as the
// port links, on the system this is built for (runtimefolder_unix.cpp,
// runtimefolder_win.cpp): <runtime location>/kx4816n-tool. Where
// XDG_RUNTIME_DIR is unset (root, an ssh session), <temp>/kx4816n-tool-<uid>,
// made for this user alone, and used only while it still is; empty when it is not.
QString ToolRuntimeFolder();

// What lstat says of a folder, without following a link.
struct FolderFacts
{
    bool link = false;
    bool directory = false;
    unsigned owner = 0;
    unsigned mode = 0; // permission bits
};

// A folder in a place open to all (/tmp) can be trusted with links that
// choose devices only while it is a real folder, of this user, closed to others.
bool IsPrivateFolder(const FolderFacts &facts, unsigned user);
