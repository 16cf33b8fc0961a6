#include "app/fontsahead.h"

// Qt asks Windows for its fonts as it needs them: nothing to read ahead.
FontsAhead::FontsAhead() = default;
