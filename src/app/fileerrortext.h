#pragma once

#include <QString>

// Why a file could not be opened or written, for the window: Chinese words for
// the common error numbers (errno), else the system's own words; never Qt's
// "未知错误".
QString FileErrorText(int error);
