// Self-test of the end-to-end harness against /bin/sh and printf.
#include "tests/harness.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

TEST(Harness, ShowsTextAndCursor) {
  TerminalSession s({.binary = "/bin/sh", .args = {"-c", "printf '\\033[3;5Hab\\033[10;20H'; read x"}});
  EXPECT_TRUE(s.WaitForText("ab", 3, 5));
  EXPECT_TRUE(s.WaitForCursor(10, 20));
}

}  // namespace
}  // namespace e2e
