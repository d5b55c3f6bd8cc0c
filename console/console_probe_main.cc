// console-probe: runs console operations as its arguments say, so that the
// console can be tried end to end on its own. Commands, in order:
//   clear | move R C | print T | line T | number N
//   ask PROMPT        AskLine; the answer is appended to probe.out
//   poll N            PollKey until N keys came; each appended to probe.out
//   pollwait N        the same through PollKeyWaiting
//   peek              one PollKey, its result appended (an empty line: none)
//   hold              PollKey for ever, keys ignored (for signals)
//   open PATH | write T   an output file on channel 2, one line written
//   error N | nomemory | fault   raise error N, out of memory, a stray
//                     exception
//   end               EndRun (also after the last command)
// Texts take \r, \n, \t, \\ and \xNN. probe.out (in the working directory)
// holds one line per answer or key: answers as bytes, keys as hex bytes.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/run_error.h"
#include "console/text_file.h"

namespace {

std::vector<std::string> args;

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    if (c == 'r') {
      out += '\r';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void Record(std::string_view line) {
  std::FILE* f = std::fopen("probe.out", "ab");
  if (f == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

std::string Hex(std::string_view key) {
  std::string out;
  char buf[4];
  for (unsigned char b : key) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02x" : " %02x", b);
    out += buf;
  }
  return out;
}

void Polls(int count, std::string (*poll)()) {
  for (int got = 0; got < count;) {
    std::string key = poll();
    if (key.empty()) continue;
    Record(Hex(key));
    ++got;
  }
}

std::string PollOnce() { return PollKey(); }
std::string PollWaitingOnce() { return PollKeyWaiting(); }

void Probe() {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& command = args[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "console-probe: %s needs an argument\n", command.c_str());
        std::exit(2);
      }
      return args[++i];
    };
    if (command == "clear") {
      ClearScreen();
    } else if (command == "move") {
      int row = std::stoi(next());
      MoveCursor(row, std::stoi(next()));
    } else if (command == "print") {
      PrintText(Unescape(next()));
    } else if (command == "line") {
      PrintLine(Unescape(next()));
    } else if (command == "number") {
      PrintNumberLine(std::stoi(next()));
    } else if (command == "ask") {
      Record(AskLine(Unescape(next())));
    } else if (command == "poll") {
      Polls(std::stoi(next()), PollOnce);
    } else if (command == "pollwait") {
      Polls(std::stoi(next()), PollWaitingOnce);
    } else if (command == "peek") {
      Record(Hex(PollKey()));
    } else if (command == "hold") {
      for (;;) PollKey();
    } else if (command == "open") {
      OpenTextFile(next(), 2, FileMode::kOutput);
    } else if (command == "write") {
      WriteLine(2, Unescape(next()));
    } else if (command == "error") {
      RaiseRunError(std::stoi(next()));
    } else if (command == "nomemory") {
      throw std::bad_alloc();
    } else if (command == "fault") {
      throw std::logic_error("stray exception");
    } else if (command == "end") {
      EndRun();
    } else {
      std::fprintf(stderr, "console-probe: unknown command %s\n", command.c_str());
      std::exit(2);
    }
  }
  EndRun();
}

}  // namespace

int main(int argc, char** argv) {
  args.assign(argv + 1, argv + argc);
  return RunProgram(Probe);
}
