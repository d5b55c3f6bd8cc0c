// The console operations of console.h: a first plain version over the
// standard streams, replaced by the terminal-backed one.
#include "console/console.h"

#include <cstdio>
#include <iostream>
#include <new>

#include "console/run_error.h"
#include "console/text_file.h"

int RunProgram(void (*body)()) {
  try {
    body();
  } catch (const NormalEnd&) {
    return 0;
  } catch (const BreakEnd&) {
    return 0;
  } catch (const SignalEnd& e) {
    return 128 + e.signal;
  } catch (const RunError& e) {
    std::printf("\r\nError %d\r\n", e.number);
    return 255;
  } catch (const std::bad_alloc&) {
    return 255;
  }
  return 0;
}

void ClearScreen() {}

void MoveCursor(int row, int column) {
  if (row < 1 || row > 25 || column < 1 || column > 80) RaiseRunError(5);
}

void PrintText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintLine(std::string_view text) {
  PrintText(text);
  std::fputs("\r\n", stdout);
}

void PrintNumberLine(int32_t number) {
  std::printf("%c%ld \r\n", number < 0 ? '-' : ' ',
              number < 0 ? -static_cast<long>(number) : static_cast<long>(number));
}

void EndRun() { throw NormalEnd{}; }

std::string AskLine(std::string_view prompt) {
  PrintText(prompt);
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) RaiseRunError(62);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string PollKey() { return ""; }

std::string PollKeyWaiting() { return ""; }
