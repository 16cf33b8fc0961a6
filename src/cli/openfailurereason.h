#pragma once

#include "serial/openfailure.h"

#include <QString>

// Why a port did not open, in kx4816n-cli's words: "<device>: <why>".
QString OpenFailureReason(const OpenFailureCause &c);
