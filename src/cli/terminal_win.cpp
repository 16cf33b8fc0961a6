/*
 * Compares with 0 because _isatty promises only some nonzero value.
 */
#include "cli/terminal.h"

#include <io.h>

bool IsTerminal(int descriptor)
{
    return ::_isatty(descriptor) != 0;
}
