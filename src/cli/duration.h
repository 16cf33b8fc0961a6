#pragma once

#include <QString>

#include <optional>

// "60s", "200ms", "5m", "1.5h"; a bare number is seconds. Milliseconds, at least 1
// and at most a day: a longer period or scan is one that never ends for its user.
std::optional<int> ReadDuration(const QString &text);
