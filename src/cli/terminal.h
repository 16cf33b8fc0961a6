#pragma once

// Whether the file descriptor is a terminal, where someone reads each line as
// it comes (terminal_unix.cpp, terminal_win.cpp).
bool IsTerminal(int descriptor);
