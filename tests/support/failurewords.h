#pragma once

#include "app/openfailuretext.h"
#include "cli/openfailurereason.h"
#include "serial/serialcontrol.h"

// Whose words a test reads a failed open in: the window's or kx4816n-cli's.
enum class FailureWords { Chinese, English };

// The control's last open failure in those words; empty after a good open.
inline QString FailureText(const SerialControl &control, FailureWords words = FailureWords::Chinese)
{
    const std::optional<OpenFailureCause> cause = control.OpenFailure();
    if (!cause)
        return {};
    return words == FailureWords::Chinese ? OpenFailureText(*cause) : OpenFailureReason(*cause);
}
