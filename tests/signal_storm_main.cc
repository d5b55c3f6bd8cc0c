// Random signals at the end of a run, under a pseudo-terminal: for every try
// one way of ending a run (the last record, an empty answer, a quit, a
// break, a report, a SIGTERM) and one of SIGINT, SIGTERM, SIGHUP and
// SIGWINCH sent at a random moment from 5 ms before to 40 ms after the key
// (or signal) that ends the run. The run must exit with its own status,
// never be killed, and give the terminal back as it found it. Too long for
// the test suite; run by hand:
//
//   signal-storm BINARY TRIES [SEED]
//
// Prints one line per failing try and a summary; exit status 1 when any
// try failed.
#include <signal.h>
#include <string.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace {

using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;

constexpr std::string_view kList = "Countries\r\nFRANCE|250|FRA\r\n";
constexpr std::string_view kPressAnyKey = "Press any key to return to system";

enum class Ending { kAllRecords, kEmptyAnswer, kQuit, kBreak, kReport, kSigterm };
constexpr Ending kEndings[] = {Ending::kAllRecords, Ending::kEmptyAnswer, Ending::kQuit,
                               Ending::kBreak,      Ending::kReport,      Ending::kSigterm};
const char* Name(Ending e) {
  switch (e) {
    case Ending::kAllRecords:
      return "all-records";
    case Ending::kEmptyAnswer:
      return "empty-answer";
    case Ending::kQuit:
      return "quit";
    case Ending::kBreak:
      return "break";
    case Ending::kReport:
      return "report";
    case Ending::kSigterm:
      return "sigterm";
  }
  return "?";
}
int OwnStatus(Ending e) {
  switch (e) {
    case Ending::kReport:
      return 255;
    case Ending::kSigterm:
      return 128 + SIGTERM;
    default:
      return 0;
  }
}

std::string Answers(std::string_view output) {
  return "in.txt\r" + std::string(output) + "\rF\r1\r20\r";
}

// Brings the session to the moment before the ending's last step and
// returns that step: keys to type, "" for the SIGTERM, or "?" when the run
// did not get there.
std::string Prepare(TerminalSession& s, Ending e) {
  switch (e) {
    case Ending::kAllRecords: {
      const std::string a = Answers("out.txt");
      s.Type(a.substr(0, a.size() - 1));
      s.WaitForText("20", 0, 0, 2s);
      return "\r";
    }
    case Ending::kEmptyAnswer:
      return "\r";
    case Ending::kQuit:
      // The key typed ahead brings up the prompt at the loop's first look.
      s.Type(Answers("long.txt") + "x");
      if (!s.WaitForText("Quit? (Y/N):", 23, 0, 5s)) return "?";
      s.Type("y");
      s.WaitForText("Quit? (Y/N):  y", 23, 0, 2s);
      return "\r";
    case Ending::kBreak:
      s.Type("ab\x03");
      s.WaitForText(kPressAnyKey, 0, 0, 5s);
      // Keys typed in the pause's first moment are dropped.
      std::this_thread::sleep_for(450ms);
      return " ";
    case Ending::kReport:
      s.Type(Answers("/dev/full"));
      s.WaitForText(kPressAnyKey, 0, 0, 5s);
      std::this_thread::sleep_for(450ms);
      return " ";
    case Ending::kSigterm:
      s.Type("abc");
      s.WaitForText("abc", 5, 0, 2s);
      return "";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: signal-storm BINARY TRIES [SEED]\n");
    return 2;
  }
  const std::string binary = e2e::InstallWithList(argv[1], kList);
  const int tries = std::atoi(argv[2]);
  const unsigned seed =
      argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::random_device{}();
  std::mt19937 rng(seed);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
  std::uniform_int_distribution<int> pick_ending(0, 5), pick_signal(0, 3);
  std::uniform_int_distribution<int> pick_offset_us(-5000, 40000);

  std::string long_input;
  for (int i = 0; i < 300000; ++i) long_input += "France    \r\n";
  std::map<std::string, int> outcomes;
  int failed = 0;
  for (int t = 0; t < tries; ++t) {
    const Ending ending = kEndings[pick_ending(rng)];
    const int signal = signals[pick_signal(rng)];
    const int offset_us = pick_offset_us(rng);
    SessionOptions o{.binary = binary};
    o.cwd = e2e::TempDir();
    e2e::WriteFile(o.cwd + "/in.txt", "France\r\nAtlantis\r\n");
    if (ending == Ending::kQuit) e2e::WriteFile(o.cwd + "/long.txt", long_input);
    TerminalSession s(o);
    s.WaitForText("Input File  :  ", 5, 5, 5s);
    const std::string last = Prepare(s, ending);
    if (last == "?") {
      ++failed;
      outcomes["FAIL " + std::string(Name(ending)) + ": the run did not reach its ending"]++;
      continue;
    }
    auto end_it = [&] {
      if (last.empty()) {
        s.Signal(SIGTERM);
      } else {
        s.Type(last);
      }
    };
    const auto delay = std::chrono::microseconds(offset_us < 0 ? -offset_us : offset_us);
    if (offset_us < 0) {
      s.Signal(signal);
      std::this_thread::sleep_for(delay);
      end_it();
    } else {
      end_it();
      std::this_thread::sleep_for(delay);
      s.Signal(signal);
    }
    // A SIGINT before the end is a Ctrl+Break: at a question it is the
    // break ending, in the record loop the quit prompt. Those and the
    // report's key wait are answered until the run ends.
    int status = -1;
    for (int round = 0; round < 50 && status == -1; ++round) {
      status = s.WaitExit(200ms);
      if (status != -1) break;
      if (s.Screen().find("Quit? (Y/N):") != std::string::npos &&
          s.Row(23).find("y") == std::string::npos) {
        s.Type("y\r");
      } else if (s.Screen().find(kPressAnyKey) != std::string::npos) {
        s.Type(" ");
      }
    }
    std::set<int> allowed = {OwnStatus(ending)};
    if (signal == SIGTERM || signal == SIGHUP) allowed.insert(128 + signal);
    if (ending == Ending::kSigterm) allowed.insert(128 + SIGHUP);
    const bool killed = status != -1 && s.Killed();
    const bool restored = s.SettingsNow() == s.SettingsBefore();
    std::string outcome = status == -1 ? "still running"
                          : killed     ? "killed by " + std::string(strsignal(status - 128))
                          : !allowed.count(status) ? "wrong status " + std::to_string(status)
                          : !restored              ? "terminal not restored"
                                                   : "status " + std::to_string(status);
    const bool ok = status != -1 && !killed && allowed.count(status) && restored;
    outcomes[std::string(ok ? "ok   " : "FAIL ") + Name(ending) + " " + strsignal(signal) + ": " +
             outcome]++;
    if (!ok) {
      ++failed;
      std::printf("try %d: %s, %s at %+.1f ms: %s\n", t, Name(ending), strsignal(signal),
                  offset_us / 1000.0, outcome.c_str());
    }
  }
  for (const auto& [what, n] : outcomes) std::printf("%5d  %s\n", n, what.c_str());
  std::printf("%d tries (seed %u), %d failed\n", tries, seed, failed);
  return failed == 0 ? 0 : 1;
}
