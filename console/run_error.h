// Run-time errors and the other ways a run ends. A failing console, file,
// number or text operation throws RunError; RunProgram (console.h) is the one
// place that turns each of these into the report, the closing of the
// channels, the terminal's restoration and the exit status.
#pragma once

#include <cstdint>
#include <source_location>

enum ErrorNumber : int {
  kErrIllegalFunctionCall = 5,
  kErrOverflow = 6,
  kErrTypeMismatch = 13,
  kErrOutOfStringSpace = 14,
  kErrDeviceTimeout = 24,
  kErrDeviceFault = 25,
  kErrOutOfPaper = 27,
  kErrBadFileNameOrNumber = 52,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrFileAlreadyOpen = 55,
  kErrDeviceIo = 57,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadFileName = 64,
  kErrTooManyFiles = 67,
  kErrDeviceUnavailable = 68,
  kErrPermissionDenied = 70,
  kErrDiskNotReady = 71,
  kErrDiskMedia = 72,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

// The failure of an operation. The address names the call site that raised
// it: the segment a number for the source file, the offset its line; both are
// the same from run to run.
struct RunError {
  int number;
  uint16_t segment;
  uint16_t offset;
};

// Throws RunError for `number`, addressed at the caller's call site.
[[noreturn]] void RaiseRunError(int number,
                                std::source_location where = std::source_location::current());

// Thrown by EndRun: the orderly end, exit status 0.
struct NormalEnd {};

// Thrown by AskLine on Ctrl+C or Ctrl+Break after "*Break*" is written.
struct BreakEnd {};

// Thrown where a pending SIGTERM, SIGHUP or SIGQUIT is noticed; the exit
// status is 128 + signal.
struct SignalEnd {
  int signal;
};
