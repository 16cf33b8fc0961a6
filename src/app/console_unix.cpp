#include "app/console.h"

// Standard output is the caller's terminal, pipe or file already.
void UseCallersConsole() {}
