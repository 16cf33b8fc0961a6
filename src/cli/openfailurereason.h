#pragma once

#include "serial/openfailure.h"

#include <QString>

#include <optional>

// Why a port did not open, in kx4816n-cli's words: "<device>: <why>".
QString OpenFailureReason(const OpenFailureCause &c);

// A port that would not open at one of the rates a search tries: "<port>: the port
// does not open at <baud> baud[: <why>]".
QString PortOpenFailureText(const QString &portShown, int baud, const std::optional<OpenFailureCause> &failure);
