#pragma once

#include "serial/openfailure.h"

#include <QString>

// Why a port did not open, in the window's words: "<device>: <why>", for the
// detail of its message box and the line on standard error.
QString OpenFailureText(const OpenFailureCause &c);
