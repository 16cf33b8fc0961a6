#pragma once

#include "serial/openfailure.h"

#include <QString>

#include <optional>

// Why a port did not open, in the window's words: "<device>: <why>", for the
// detail of its message box and the line on standard error.
QString OpenFailureText(const OpenFailureCause &c);

// The first line of the box at a failed open: a serial server that takes no
// connection is not a port in use.
QString OpenFailureHeadline(const std::optional<OpenFailureCause> &cause);
