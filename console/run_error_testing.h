// For tests: which run-time error a call raises.
#pragma once

#include "console/run_error.h"

// The error number `f` raises, 0 when it returns.
template <typename F>
int ErrorOf(F f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.number;
  }
  return 0;
}
