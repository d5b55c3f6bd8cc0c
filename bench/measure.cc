// Runs one command and reports its wall time, peak resident memory and exit
// status on one line: "<seconds> <max_rss_kib> <status>".
//
//   bench-measure plain IN OUT CMD ARGS...   stdin from IN, stdout to OUT
//   bench-measure pty SCRIPT CMD ARGS...     under an 80x25 pseudo-terminal;
//       SCRIPT lines are "<text>\t<answer>": wait until the program has
//       written <text>, then type <answer> and Enter. The screen output is
//       read and thrown away.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int Report(Clock::time_point start, pid_t pid) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
  return code == 0 ? 0 : 1;
}

int Plain(char** argv) {
  int in = open(argv[0], O_RDONLY);
  int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("open");
    return 2;
  }
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  close(in);
  close(out);
  return Report(start, pid);
}

int Pty(char** argv) {
  std::vector<std::pair<std::string, std::string>> script;
  std::ifstream file(argv[0]);
  std::string line;
  while (std::getline(file, line)) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) script.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  auto start = Clock::now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  std::string seen;
  size_t next = 0;
  char buf[65536];
  for (;;) {
    if (next < script.size() && seen.find(script[next].first) != std::string::npos) {
      std::string keys = script[next].second + "\r";
      if (write(master, keys.data(), keys.size()) < 0) break;
      seen.clear();
      ++next;
      continue;
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has ended
    if (next < script.size()) {
      seen.append(buf, static_cast<size_t>(n));
    }
  }
  return Report(start, pid);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "plain") == 0) return Plain(argv + 2);
  if (argc >= 4 && std::strcmp(argv[1], "pty") == 0) return Pty(argv + 2);
  std::fprintf(stderr, "usage: %s plain IN OUT CMD... | pty SCRIPT CMD...\n", argv[0]);
  return 2;
}
