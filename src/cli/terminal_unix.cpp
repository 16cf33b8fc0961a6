/*
 * Asks isatty, which returns 1 for a terminal and 0 otherwise.
 */
#include "cli/terminal.h"

#include <unistd.h>

bool IsTerminal(int descriptor)
{
    return ::isatty(descriptor) == 1;
}
