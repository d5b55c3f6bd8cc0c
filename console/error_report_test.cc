// Tests of the error report's messages and report line.
#include "console/error_report.h"

#include <gtest/gtest.h>

namespace {

// Besides known messages, the cases try 0, a negative number, one far too large and 1, a small
// number without a text, which must all reach the fallback.
TEST(ErrorReportTest, Messages) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {5, "Illegal function call"},   {53, "File not found"},   {57, "Device I/O error"},
      {62, "Input past end of file"}, {72, "Disk-media error"}, {75, "Path/File access error"},
      {0, "Unprintable error"},       {1, "Unprintable error"}, {999, "Unprintable error"},
      {-53, "Unprintable error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorMessage(c.number), c.text) << c.number;
  }
}

// Every number the operations raise has a text of its own.
TEST(ErrorReportTest, EveryRaisedNumberHasAText) {
  // clang-format off
  const int raised[] = {
      kErrIllegalFunctionCall, kErrOverflow,         kErrTypeMismatch,
      kErrOutOfStringSpace,    kErrDeviceTimeout,    kErrDeviceFault,
      kErrOutOfPaper,          kErrBadFileNameOrNumber, kErrFileNotFound,
      kErrBadFileMode,         kErrFileAlreadyOpen,  kErrDeviceIo,
      kErrDiskFull,            kErrInputPastEnd,     kErrBadFileName,
      kErrTooManyFiles,        kErrDeviceUnavailable, kErrPermissionDenied,
      kErrDiskNotReady,        kErrDiskMedia,        kErrPathFileAccess,
      kErrPathNotFound,
  };
  // clang-format on
  for (int n : raised) {
    // Detects a missing text by the fallback message, so adding an error number to the list above
    // is enough to have it checked.
    EXPECT_NE(ErrorMessage(n), "Unprintable error") << n;
  }
}

// Each case gives the error number, the segment and the offset in that order. 0x0198 must print as
// "0198" and 0xCDEF as "CDEF", which checks zero padding and upper case; 999 shows that the
// fallback message goes into the line like any other.
TEST(ErrorReportTest, ReportLine) {
  struct Case {
    RunError error;
    const char* line;
  };
  const Case cases[] = {
      {{53, 0x1A2B, 0x0198}, "File not found in module QUELVAR  at address 1A2B:0198"},
      {{999, 0x0000, 0xFFFF}, "Unprintable error in module QUELVAR  at address 0000:FFFF"},
      {{61, 0x00AB, 0xCDEF}, "Disk full in module QUELVAR  at address 00AB:CDEF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportLine(c.error), c.line);
  }
}

}  // namespace
