#pragma once

// Lets a program that the system starts without a console of its own (the
// Windows window subsystem) write to its caller's, so that an answer on
// standard output shows where it was asked for (console_win.cpp, console_unix.cpp).
void UseCallersConsole();
