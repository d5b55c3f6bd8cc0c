// The texts of the run-time error report: the message of each error number
// and the report line naming the failing call site.
#pragma once

#include <string>
#include <string_view>

#include "console/run_error.h"

// The message for an error number; "Unprintable error" for a number the
// table has no text for.
std::string_view ErrorMessage(int number);

// "<message> in module QUELVAR  at address SSSS:OOOO": the segment and the
// offset as four upper-case hexadecimal digits each, no line ends.
std::string ReportLine(const RunError& error);
