#pragma once

#include "sim/SimAdapter.h"

#include <QString>

#include <optional>

// Reads a fault as a command line names it: KIND[=VALUE][@N][:COMMAND], where KIND is no-reply,
// status0, error=VALUE, reply-byte=VALUE or unplug; N counts the matching output reports from 1
// (the fault hits the Nth, the first when @N is left out) and COMMAND, a decimal command byte,
// narrows the reports that count. Examples: no-reply@5, error=2@1:205, unplug@30:130.
// Returns nothing, with the reason in error, when the text is not such a fault.
std::optional<SimFault> ParseSimFault(const QString& text, QString& error);
