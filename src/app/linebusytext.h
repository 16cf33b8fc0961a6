#pragma once

#include "session/toolsession.h"

#include <QString>

// Why a window cannot have the line now: which other window has it.
QString LineBusyText(ToolSession::LineUser holder);
