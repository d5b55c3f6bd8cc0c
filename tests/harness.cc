// End-to-end harness: a pseudo-terminal read through libvterm, and a runner
// with redirected standard streams. Every wait polls with a deadline.
#include "tests/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#ifndef E2E_BUILD_DIR
#error "E2E_BUILD_DIR must name the build directory"
#endif

// Runs a program as a child in one of two settings and lets a test drive it and look at the
// result. A TerminalSession starts it on a pseudo-terminal, feeds what it prints to an emulator
// and answers questions about screen, cursor and exit status from that emulated state. The state
// moves only when a wait, a blocked write or the destructor reads the terminal, so a test has to
// wait before it looks. RunRedirected instead gives the program pipes and collects its output in
// one call. Both build argv and environment before forking and learn through a close-on-exec pipe
// whether the exec succeeded.
extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Longest single poll inside a wait, so that conditions on files (not on the
// screen) are looked at again while the program is silent.
constexpr int kPollSliceMs = 10;

// Takes the reason from errno, so callers that clean up after a failure put the saved error back
// into errno before they come here.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Follows the shell's convention: exit code 3 gives 3, and death by SIGTERM (15) gives 128 + 15 =
// 143. -1 stands for neither.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// A descriptor that becomes readable when the process ends, or -1 where the
// kernel lacks it (the waits then fall back on their short poll slices).
int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The result is cut to whole milliseconds and never negative. With 0.6 ms left it is 0, which the
// callers take as expired.
int MillisLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// The same text `stty -g` prints (GNU format).
std::string FormatSettings(const termios& t) {
  // The longest piece is a colon, eight hex digits of a 32-bit flag word and the final NUL, 10
  // bytes, so 16 are enough.
  char buf[16];
  std::string s;
  std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(t.c_iflag));
  s += buf;
  std::snprintf(buf, sizeof buf, ":%lx", static_cast<unsigned long>(t.c_oflag));
  s += buf;
  std::snprintf(buf, sizeof buf, ":%lx", static_cast<unsigned long>(t.c_cflag));
  s += buf;
  std::snprintf(buf, sizeof buf, ":%lx", static_cast<unsigned long>(t.c_lflag));
  s += buf;
  // The control characters follow the four flag words in index order, in hex without padding; a
  // value of 3 adds ":3". Two equal texts therefore mean equal flags and control characters.
  for (int i = 0; i < NCCS; ++i) {
    std::snprintf(buf, sizeof buf, ":%x", static_cast<unsigned>(t.c_cc[i]));
    s += buf;
  }
  return s;
}

// Kept apart from the program's own encoder on purpose: the harness must
// not share a fault with the code it checks.
void AppendUtf8(std::string& out, uint32_t c) {
  // The lead byte's high bits tell the length, and each following byte carries six bits. U+00E9
  // becomes C3 A9, and U+2500 becomes E2 94 80.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Without an equals sign find returns npos and the whole entry is the name, which lets a caller
// pass a bare name to BuildEnvironment.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The child's environment: inherited, with the terminal type and locale
// made predictable, then the caller's entries.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& extra) {
  auto given = [&](std::initializer_list<const char*> names) {
    for (const auto& e : extra)
      for (const char* n : names)
        if (NameOf(e) == n) return true;
    return false;
  };
  // The caller's choice is looked up first because the defaults at the end must not compete with
  // it. A caller who sets just LANG gets no LC_ALL, which would outrank it.
  bool own_term = given({"TERM"});
  bool own_locale = given({"LANG", "LC_ALL", "LC_CTYPE"});
  std::vector<std::string> env;
  for (char** p = environ; *p != nullptr; ++p) {
    std::string e = *p;
    std::string name = NameOf(e);
    // Inherited COLUMNS and LINES could contradict the window size the pseudo-terminal reports, so
    // they are dropped along with TERM, whatever the caller gives.
    if (name == "TERM" || name == "COLUMNS" || name == "LINES") continue;
    if (name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0) continue;
    bool overridden = false;
    // A variable the caller names is left out here, so that its name does not appear twice with
    // two values.
    for (const auto& x : extra) overridden = overridden || NameOf(x) == name;
    if (!overridden) env.push_back(e);
  }
  if (!own_term) env.push_back("TERM=xterm-256color");
  if (!own_locale) env.push_back("LC_ALL=C.UTF-8");
  // A bare name without an equals sign is not passed on, though it has already suppressed the
  // inherited value or the default. Passing "HOME" thus removes HOME, and "TERM" starts the
  // program with no TERM.
  for (const auto& x : extra)
    if (x.find('=') != std::string::npos) env.push_back(x);
  return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the exec. The closing null is the end mark execvpe needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// In a freshly forked child: signals as a shell would leave them, and no
// descriptor of the test process but `keep` beyond the standard three.
void ResetChild(int keep, int keep_too = -1) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
  int kept[2] = {std::min(keep, keep_too), std::max(keep, keep_too)};
  int from = 3;
  for (int fd : kept) {
    if (fd < from) continue;
    if (fd > from) close_range(static_cast<unsigned>(from), static_cast<unsigned>(fd - 1), 0);
    from = fd + 1;
  }
  close_range(static_cast<unsigned>(from), ~0U, 0);
}

// Runs between fork and exec, where it keeps to plain write calls. An error ends it silently, and
// the parent notices because it reads fewer bytes than it expects.
void WriteAllInChild(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<size_t>(n);
  }
}

// Reads exactly `size` bytes unless the pipe ends first; returns the count.
size_t ReadFully(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// Adds the flag to those already set. The reading loops rely on it: they read until EAGAIN, and on
// a blocking descriptor they would hang once the data ran out.
void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) Fail("fcntl");
}

// In a sanitizer build, a report the program printed (UndefinedBehaviorSanitizer
// writes to standard error whatever log_path says, so under a terminal it
// lands on the screen); the empty text when there is none.
std::string SanitizerReport(std::string_view output) {
#ifdef __SANITIZE_ADDRESS__  // the sanitizer build has both sanitizers
  for (std::string_view mark :
       {std::string_view(": runtime error: "), std::string_view("ERROR: AddressSanitizer"),
        std::string_view("ERROR: LeakSanitizer")}) {
    size_t at = output.find(mark);
    if (at != std::string_view::npos) {
      size_t from = output.rfind('\n', at);
      from = from == std::string_view::npos ? 0 : from + 1;
      return std::string(output.substr(from, 2000));
    }
  }
#else
  (void)output;
#endif
  return "";
}

// The temporary area of this test process, removed at exit unless
// E2E_KEEP_TEMP is set (to look at what a failing test left behind).
struct TempRoot {
  std::string path;
  // Number of the last directory handed out, changed by TempDir while it holds the mutex.
  int next = 0;
  std::mutex mutex;
  pid_t owner = getpid();  // a forked child that calls exit() must not remove it
  TempRoot() {
    // An empty TMPDIR counts as unset; otherwise the area would be made directly under the root
    // directory.
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/quelvar-e2e-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it is given the string's own writable
    // buffer.
    if (mkdtemp(templ.data()) == nullptr) Fail("mkdtemp " + templ);
    path = templ;
  }
  ~TempRoot() {
    if (getpid() != owner || std::getenv("E2E_KEEP_TEMP") != nullptr) return;
    // The error code overload keeps a failed removal from throwing out of a destructor at process
    // exit.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // The directory is made on first use, so a test process that asks for no temporary directory
  // creates none.
  static TempRoot& Get() {
    static TempRoot root;
    return root;
  }
};

}  // namespace

// The plain build is in the list on every processor; the v3 build joins it where its instructions
// can run. Tests loop over the result, so they need no check of their own.
std::vector<std::string> Binaries() {
  std::string dir = E2E_BUILD_DIR;
  std::vector<std::string> list = {dir + "/quelvar"};
  // The processor check depends on this having run, which is not assured if a caller gets here
  // during static initialization. Repeating it does no harm.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("x86-64-v3")) {
    list.push_back(dir + "/quelvar-v3");
  } else {
    // Binaries is called again and again, from case generators and from test bodies, yet the note
    // is printed once per process.
    static std::once_flag said;
    std::call_once(said, [] {
      std::cerr << "quelvar-v3 skipped: this processor lacks the x86-64-v3 instructions\n";
    });
  }
  return list;
}

// Turns "/x/quelvar-v3" into "quelvar_v3", because GoogleTest accepts just letters, digits and
// underscores in a parameter name. The cast to unsigned char is needed since isalnum is undefined
// for negative values.
std::string BinaryLabel(const std::string& binary) {
  std::string name = std::filesystem::path(binary).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Each call makes a new directory, d1, d2 and so on under the process's root, so tests that ask
// separately do not meet each other's files.
std::string TempDir() {
  TempRoot& root = TempRoot::Get();
  std::lock_guard<std::mutex> lock(root.mutex);
  std::string dir = root.path + "/d" + std::to_string(++root.next);
  std::filesystem::create_directory(dir);
  return dir;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check flushes the buffer, so a write that fails at that late point, on a
  // full disk for example, is reported too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts a private copy of the binary and the list side by side in a new directory. copy_file
// carries the permissions over, so the copy can be executed.
std::string InstallWithList(const std::string& binary, std::string_view list_bytes) {
  std::string dir = TempDir();
  std::string copy = dir + "/" + std::filesystem::path(binary).filename().string();
  std::filesystem::copy_file(binary, copy);
  WriteFile(dir + "/Country.Lst", list_bytes);
  return copy;
}

// Caches one installation per pair of binary and list contents. Callers with the same pair share
// the directory and must leave its files as they are; a test that wants to change them needs
// InstallWithList.
std::string InstalledWithList(const std::string& binary, std::string_view list_bytes) {
  static std::mutex lock;
  static std::map<std::pair<std::string, std::string>, std::string> done;
  std::lock_guard<std::mutex> hold(lock);
  // The reference points at the map's own entry, so filling it stores the result. If installing
  // throws, the entry stays empty and the next call tries again.
  std::string& path = done[{binary, std::string(list_bytes)}];
  if (path.empty()) path = InstallWithList(binary, list_bytes);
  return path;
}

// ---------------------------------------------------------------------------

struct TerminalSession::Impl {
  std::string cwd;
  std::string description;  // the binary, for messages
  pid_t leader = -1;        // the session leader, waited for
  pid_t pid = -1;           // the program, in the foreground group
  int master = -1;
  int pidfd = -1;
  bool eof = false;  // every slave descriptor closed
  bool reaped = false;
  int status = -1;
  bool killed = false;  // ended by a signal's default action, not by exit
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int rows = 0;
  int columns = 0;
  int bells = 0;
  bool cursor_visible = true;
  CursorShape shape = CursorShape::kBlock;
  // The raw bytes read from the program, in order, kept beside the emulated screen. The initial
  // screen is not part of it.
  std::string output;
  std::string replies;  // what the emulator answers to queries
  std::string settings_before;

  static int OnBell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
    Impl* self = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) {
      self->shape = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::kUnderline
                    : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::kBar
                                                                     : CursorShape::kBlock;
    }
    return 1;
  }
  static void OnOutput(const char* s, size_t len, void* user) {
    static_cast<Impl*>(user)->replies.append(s, len);
  }

  // The pieces are split wherever a read happened to end, even inside an escape sequence. The
  // emulator keeps its parsing state between calls, so they must arrive in order.
  void Feed(const char* data, size_t size) {
    output.append(data, size);
    vterm_input_write(vt, data, size);
    vterm_screen_flush_damage(screen);
  }

  // Answers to the program's queries (cursor position, device attributes),
  // as far as the terminal takes them now; the rest goes with the next call.
  void SendReplies() {
    while (!replies.empty() && !eof) {
      ssize_t n = write(master, replies.data(), replies.size());
      if (n > 0) {
        replies.erase(0, static_cast<size_t>(n));
      } else if (!(n < 0 && errno == EINTR)) {
        // Usually EAGAIN: the terminal's input queue is full. The unsent rest stays in replies.
        return;
      }
    }
  }

  // Reads what is there without waiting; returns whether anything came.
  bool Drain() {
    bool any = false;
    char buf[65536];
    while (!eof) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        Feed(buf, static_cast<size_t>(n));
        any = true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        break;
      } else {
        eof = true;  // EIO: the program and its children closed the terminal
      }
    }
    // Sent after the reading loop, because the output just fed may hold the queries that produced
    // these answers.
    SendReplies();
    return any;
  }

  void TryReap() {
    if (reaped) return;
    int st = 0;
    pid_t r = waitpid(leader, &st, WNOHANG);
    if (r == leader) {
      reaped = true;
      status = StatusOf(st);
      killed = WIFSIGNALED(st);
    }
  }

  // Waits at most `ms` for output or the program's end, then takes it in.
  void Pump(int ms) {
    pollfd fds[2];
    int n = 0;
    // At end of file the master would report a hangup at once on each poll, turning the wait into
    // a busy loop, so it is left out from then on. The same holds for pidfd after reaping.
    if (!eof) fds[n++] = {master, POLLIN, 0};
    if (!reaped && pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
    // With no descriptor left to watch, poll serves as a plain sleep of ms, which keeps the
    // caller's loop from spinning.
    if (n > 0 || ms > 0) poll(n > 0 ? fds : nullptr, static_cast<nfds_t>(n), ms);
    Drain();
    TryReap();
  }

  // Sends the bytes in as many pieces as the terminal accepts. It gives up when the program ends,
  // the terminal closes or ten seconds pass with bytes unsent; no error is returned, and just the
  // timeout prints a note.
  void WriteToProgram(std::string_view bytes) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!bytes.empty()) {
      ssize_t n = write(master, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        // The program is not reading: take its output meanwhile so that
        // neither side blocks the other.
        pollfd fds[1] = {{master, POLLIN | POLLOUT, 0}};
        poll(fds, 1, kPollSliceMs);
        Drain();
        TryReap();
        if (eof || reaped) return;
        if (MillisLeft(deadline) == 0) {
          std::cerr << description << " takes no more keys; " << bytes.size() << " not sent\n";
          return;
        }
      } else {
        return;  // the terminal is gone
      }
    }
  }

  // Row and column count from 0 here, while the public methods count from 1. An empty or
  // unreadable cell gives a space, so that columns stay in line.
  std::string Cell(int row, int col) const {
    VTermScreenCell cell;
    if (!vterm_screen_get_cell(screen, VTermPos{row, col}, &cell)) return " ";
    if (cell.chars[0] == 0) return " ";
    if (cell.chars[0] == static_cast<uint32_t>(-1)) return "";  // right half of a wide glyph
    std::string s;
    // One cell can hold a base character followed by combining marks; they are joined into one
    // string.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      AppendUtf8(s, cell.chars[i]);
    return s;
  }
};

TerminalSession::TerminalSession(const SessionOptions& options) : impl_(new Impl) {
  Impl& m = *impl_;
  m.cwd = options.cwd.empty() ? TempDir() : options.cwd;
  m.description = options.binary;
  m.rows = options.rows > 0 ? options.rows : 25;
  m.columns = options.columns > 0 ? options.columns : 80;

  // Everything the child needs is built before the fork.
  std::vector<std::string> argv_s = {options.binary};
  argv_s.insert(argv_s.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_s = BuildEnvironment(options.env);
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<char*> envp = Pointers(env_s);
  const char* cwd = m.cwd.c_str();
  const char* stdin_file = options.stdin_file.empty() ? nullptr : options.stdin_file.c_str();

  // The child reports the terminal settings it starts with, and errno when
  // it cannot start the program, through this pipe (closed by the exec).
  int sync[2];
  if (pipe2(sync, O_CLOEXEC) != 0) Fail("pipe2");
  // The program waits on this pipe before its exec while keys are typed
  // ahead, until the terminal has taken them in under its line discipline.
  int go[2] = {-1, -1};
  const bool typed_ahead = !options.typed_ahead.empty();
  if (typed_ahead && pipe2(go, O_CLOEXEC) != 0) Fail("pipe2");

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  pid_t pid = forkpty(&m.master, nullptr, nullptr, &ws);
  if (pid < 0) {
    close(sync[0]);
    close(sync[1]);
    delete impl_;
    Fail("forkpty");
  }
  if (pid == 0) {
    // A stand-in for the shell: it leads the session and waits, and the
    // program runs in a foreground process group of its own. A session
    // leader's group is orphaned, and the kernel discards a stop signal sent
    // to an orphaned group, so SIGTSTP could not stop the program otherwise.
    close(sync[0]);
    termios t{};
    tcgetattr(STDOUT_FILENO, &t);
    WriteAllInChild(sync[1], &t, sizeof t);
    ResetChild(sync[1], go[0]);
    pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDOUT_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      pid_t self = getpid();
      WriteAllInChild(sync[1], &self, sizeof self);
      int err = 0;
      if (chdir(cwd) != 0) {
        err = errno;
      } else if (stdin_file != nullptr) {
        int fd = open(stdin_file, O_RDONLY);
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) err = errno;
        if (fd > STDIN_FILENO) close(fd);
      }
      if (err == 0 && typed_ahead) {
        char byte;
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
      }
      if (err == 0) {
        execvpe(argv[0], argv.data(), envp.data());
        err = errno;
      }
      WriteAllInChild(sync[1], &err, sizeof err);
      _exit(127);
    }
    if (program < 0) {
      int err = errno;
      WriteAllInChild(sync[1], &program, sizeof program);
      WriteAllInChild(sync[1], &err, sizeof err);
      _exit(127);
    }
    close(sync[1]);
    int st = 0;
    while (waitpid(program, &st, 0) < 0 && errno == EINTR) {
    }
    // End the same way, so that the harness sees the program's status.
    if (WIFEXITED(st)) _exit(WEXITSTATUS(st));
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    kill(getpid(), WTERMSIG(st));
    _exit(128 + WTERMSIG(st));
  }
  close(sync[1]);
  if (typed_ahead) close(go[0]);
  m.leader = pid;
  fcntl(m.master, F_SETFD, FD_CLOEXEC);
  termios before{};
  size_t got = ReadFully(sync[0], &before, sizeof before);
  pid_t program = -1;
  size_t got_pid = ReadFully(sync[0], &program, sizeof program);
  // Keys typed before the program starts: the terminal has taken them in
  // once it echoes them (every byte gives at least one byte of echo).
  std::string early;
  if (typed_ahead) {
    WriteAllInChild(m.master, options.typed_ahead.data(), options.typed_ahead.size());
    auto deadline = Clock::now() + std::chrono::seconds(5);
    char buf[4096];
    while (early.size() < options.typed_ahead.size() && MillisLeft(deadline) > 0) {
      pollfd p{m.master, POLLIN, 0};
      if (poll(&p, 1, kPollSliceMs) <= 0 || !(p.revents & POLLIN)) continue;
      ssize_t n = read(m.master, buf, sizeof buf);
      if (n > 0) early.append(buf, static_cast<size_t>(n));
    }
    WriteAllInChild(go[1], "g", 1);
    close(go[1]);
  }
  int err = 0;
  size_t got_err = ReadFully(sync[0], &err, sizeof err);
  close(sync[0]);
  if (got != sizeof before || got_pid != sizeof program || program <= 0 || got_err == sizeof err) {
    int st = 0;
    waitpid(pid, &st, 0);
    close(m.master);
    delete impl_;
    errno = err;
    Fail("cannot start " + options.binary);
  }
  m.pid = program;
  m.settings_before = FormatSettings(before);
  SetNonBlocking(m.master);
  m.pidfd = PidFd(m.leader);

  m.vt = vterm_new(m.rows, m.columns);
  vterm_set_utf8(m.vt, 1);
  vterm_output_set_callback(m.vt, &Impl::OnOutput, &m);
  m.screen = vterm_obtain_screen(m.vt);
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &Impl::OnTermProp,
      .bell = &Impl::OnBell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(m.screen, &callbacks, &m);
  vterm_screen_reset(m.screen, 1);
  vterm_input_write(m.vt, options.initial_screen.data(), options.initial_screen.size());
  vterm_screen_flush_damage(m.screen);
  if (!early.empty()) m.Feed(early.data(), early.size());
  m.replies.clear();  // no one asked: the program has not started yet
}

// Reads the remaining output first so that a sanitizer report printed at the very end still fails
// the test. A program that still runs is then killed and its leader collected, so no zombie
// remains.
TerminalSession::~TerminalSession() {
  Impl& m = *impl_;
  m.Drain();
  std::string report = SanitizerReport(m.output);
  if (!report.empty()) ADD_FAILURE() << m.description << " reported:\n" << report;
  m.TryReap();
  if (!m.reaped) {
    // The negative id addresses the program's process group. The leader is in a different group
    // and needs its own kill.
    kill(-m.pid, SIGKILL);  // the program's group, with any children
    kill(m.leader, SIGKILL);
    int st = 0;
    while (waitpid(m.leader, &st, 0) < 0 && errno == EINTR) {
    }
  }
  if (m.pidfd >= 0) close(m.pidfd);
  close(m.master);
  vterm_free(m.vt);
  delete impl_;
}

const std::string& TerminalSession::cwd() const { return impl_->cwd; }
pid_t TerminalSession::pid() const { return impl_->pid; }

void TerminalSession::Type(std::string_view bytes) { impl_->WriteToProgram(bytes); }

// Looks at the condition after taking in waiting output and again after each pump of at most 10
// ms. It is checked before the deadline, so a timeout of 0 still gives it one look.
bool TerminalSession::WaitUntil(const std::function<bool()>& condition,
                                std::chrono::milliseconds timeout) {
  Impl& m = *impl_;
  auto deadline = Clock::now() + timeout;
  m.Drain();
  m.TryReap();
  for (;;) {
    if (condition()) return true;
    // Once the program is gone and its output read, nothing will change.
    if (m.reaped && (m.eof || !m.Drain())) return condition();
    int left = MillisLeft(deadline);
    if (left == 0) return false;
    m.Pump(std::min(left, kPollSliceMs));
  }
}

namespace {
void Report(const TerminalSession& s, bool ended, const std::string& what) {
  std::cerr << (ended ? "the program ended without showing " : "timed out waiting for ") << what
            << "; cursor at " << s.CursorRow() << "," << s.CursorColumn() << ", screen:\n"
            << s.Screen();
}
}  // namespace

// Row 0 searches the whole screen, a row without a column searches that row, and both together
// demand that the text starts exactly there. A failure prints the screen but does not itself fail
// the test; the caller must check the result.
bool TerminalSession::WaitForText(std::string_view text, int row, int column,
                                  std::chrono::milliseconds timeout) {
  auto shows = [&] {
    if (row <= 0) {
      for (int r = 1; r <= impl_->rows; ++r)
        if (Row(r).find(text) != std::string::npos) return true;
      return false;
    }
    if (column <= 0) return Row(row).find(text) != std::string::npos;
    std::string tail;
    // For "abc" at column 20 this collects the cells with index 19, 20 and 21. Length is counted
    // in bytes, so a multi-byte cell may overshoot it; the comparison therefore looks at the
    // leading bytes alone.
    for (int c = column - 1; c < impl_->columns && tail.size() < text.size(); ++c)
      tail += impl_->Cell(row - 1, c);
    return tail.compare(0, text.size(), text) == 0;
  };
  if (WaitUntil(shows, timeout)) return true;
  std::ostringstream what;
  what << "\"" << text << "\"";
  if (row > 0) what << " on row " << row;
  if (row > 0 && column > 0) what << " at column " << column;
  Report(*this, impl_->reaped, what.str());
  return false;
}

bool TerminalSession::WaitForCursor(int row, int column, std::chrono::milliseconds timeout) {
  if (WaitUntil([&] { return CursorRow() == row && CursorColumn() == column; }, timeout))
    return true;
  Report(*this, impl_->reaped,
         "the cursor at " + std::to_string(row) + "," + std::to_string(column));
  return false;
}

// Keeps trailing spaces, so a caller that compares whole rows has to trim them. A row off the
// screen gives the empty text.
std::string TerminalSession::Row(int row) const {
  if (row < 1 || row > impl_->rows) return "";
  std::string s;
  for (int c = 0; c < impl_->columns; ++c) s += impl_->Cell(row - 1, c);
  return s;
}

// Returns one labelled line per row that still shows something, and the empty text if nothing is
// left. With the cursor at row 23, column 1 of 27 rows it covers rows 23 to 27 completely.
std::string TerminalSession::TextFromCursor() const {
  std::string s;
  const int row = CursorRow();
  for (int r = row; r <= impl_->rows; ++r) {
    std::string line;
    for (int c = r == row ? CursorColumn() - 1 : 0; c < impl_->columns; ++c) {
      line += impl_->Cell(r - 1, c);
    }
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) s += "row " + std::to_string(r) + ": " + line + "\n";
  }
  return s;
}

std::string TerminalSession::Screen() const {
  std::string s;
  for (int r = 1; r <= impl_->rows; ++r) s += Row(r) + "\n";
  return s;
}

// The emulator counts from 0; adding 1 gives the numbering used in escape sequences and by Row.
int TerminalSession::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.row + 1;
}

int TerminalSession::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.col + 1;
}

bool TerminalSession::CursorVisible() const { return impl_->cursor_visible; }
int TerminalSession::Bells() const { return impl_->bells; }
TerminalSession::CursorShape TerminalSession::Shape() const { return impl_->shape; }
const std::string& TerminalSession::Output() const { return impl_->output; }

// Reaps first because the process id may belong to another process once the session has ended. The
// signal goes to the program alone, not to its group.
void TerminalSession::Signal(int signal) {
  impl_->TryReap();
  if (!impl_->reaped) kill(impl_->pid, signal);
}

void TerminalSession::Resize(int rows, int columns) {
  Impl& m = *impl_;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the program when the size changes.
  if (ioctl(m.master, TIOCSWINSZ, &ws) != 0) Fail("TIOCSWINSZ");
  // The emulator is resized before any more output is read, so what the program draws for the new
  // size meets a grid of that size.
  m.rows = rows > 0 ? rows : 25;
  m.columns = columns > 0 ? columns : 80;
  vterm_set_size(m.vt, m.rows, m.columns);
}

// Keeps reading while it waits, since a program blocked on a full terminal could not end. On a
// timeout it returns -1 and leaves the program running for the destructor to kill.
int TerminalSession::WaitExit(std::chrono::milliseconds timeout) {
  Impl& m = *impl_;
  auto deadline = Clock::now() + timeout;
  m.TryReap();
  while (!m.reaped) {
    int left = MillisLeft(deadline);
    if (left == 0) {
      std::cerr << m.description << " still runs after the wait; screen:\n" << Screen();
      return -1;
    }
    m.Pump(std::min(left, kPollSliceMs));
  }
  // The last output may have arrived between the final read and the reaping, so it is read once
  // more before the caller looks at the screen.
  m.Drain();
  return m.status;
}

bool TerminalSession::Killed() const { return impl_->reaped && impl_->killed; }

std::string TerminalSession::SettingsBefore() const { return impl_->settings_before; }

std::string TerminalSession::SettingsNow() const {
  // On Linux the termios calls on the master side act on the slave.
  termios t{};
  // The empty text on failure differs from any formatted settings, so a comparison with
  // SettingsBefore then fails.
  if (tcgetattr(impl_->master, &t) != 0) return "";
  return FormatSettings(t);
}

// ---------------------------------------------------------------------------

RedirectedResult RunRedirected(const std::string& binary, std::string_view input,
                               const std::string& cwd, std::chrono::milliseconds timeout) {
  RedirectOptions options;
  options.binary = binary;
  options.input = std::string(input);
  options.cwd = cwd;
  options.timeout = timeout;
  return RunRedirected(options);
}

RedirectedResult RunRedirected(const RedirectOptions& options) {
  std::vector<std::string> argv_s = {options.binary};
  argv_s.insert(argv_s.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_s = BuildEnvironment(options.env);
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<char*> envp = Pointers(env_s);
  std::string dir = options.cwd.empty() ? TempDir() : options.cwd;
  const char* cwd = dir.c_str();
  const char* stdout_file = options.stdout_file.empty() ? nullptr : options.stdout_file.c_str();

  int in[2], out[2], err[2], sync[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) ||
      pipe2(sync, O_CLOEXEC))
    Fail("pipe2");
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    setsid();
    int e = 0;
    if (dup2(in[0], 0) < 0 || dup2(err[1], 2) < 0) e = errno;
    if (e == 0 && stdout_file != nullptr) {
      int fd = open(stdout_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 1) < 0) e = errno;
    } else if (e == 0 && dup2(out[1], 1) < 0) {
      e = errno;
    }
    if (e == 0 && options.stderr_to_stdout && dup2(1, 2) < 0) e = errno;
    if (e == 0 && chdir(cwd) != 0) e = errno;
    if (e == 0) {
      ResetChild(sync[1]);
      if (options.close_stdin) close(0);
      if (options.close_stdout) close(1);
      if (options.close_stderr) close(2);
      execvpe(argv[0], argv.data(), envp.data());
      e = errno;
    }
    WriteAllInChild(sync[1], &e, sizeof e);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  close(sync[1]);
  int e = 0;
  bool failed = ReadFully(sync[0], &e, sizeof e) == sizeof e;
  close(sync[0]);
  if (failed) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    waitpid(pid, nullptr, 0);
    errno = e;
    Fail("cannot start " + options.binary);
  }

  // A program that stops reading must not kill the test with SIGPIPE.
  static std::once_flag ignore_pipe;
  std::call_once(ignore_pipe, [] { signal(SIGPIPE, SIG_IGN); });

  SetNonBlocking(in[1]);
  SetNonBlocking(out[0]);
  SetNonBlocking(err[0]);
  int pidfd = PidFd(pid);
  RedirectedResult result;
  std::string_view pending = options.input;
  int to_in = in[1], from_out = out[0], from_err = err[0];
  if (pending.empty() && !options.hold_stdin_open) {
    close(to_in);
    to_in = -1;
  }
  bool reaped = false;
  int wait_status = 0;
  auto deadline = Clock::now() + options.timeout;
  auto take = [](int& fd, std::string& into) {
    char buf[65536];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        into.append(buf, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || errno != EAGAIN) {
          close(fd);
          fd = -1;
        }
        return;
      }
    }
  };
  bool timed_out = false;
  bool watch = static_cast<bool>(options.watch);
  while (from_out >= 0 || from_err >= 0 || !reaped) {
    int left = MillisLeft(deadline);
    if (left == 0) {
      timed_out = true;
      break;
    }
    pollfd fds[4];
    nfds_t n = 0;
    if (to_in >= 0 && !pending.empty()) fds[n++] = {to_in, POLLOUT, 0};
    if (from_out >= 0) fds[n++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[n++] = {from_err, POLLIN, 0};
    if (!reaped && pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
    poll(fds, n, std::min(left, kPollSliceMs));
    if (to_in >= 0 && !pending.empty()) {
      ssize_t w = write(to_in, pending.data(), pending.size());
      if (w > 0) pending.remove_prefix(static_cast<size_t>(w));
      if ((w < 0 && errno != EAGAIN && errno != EINTR) ||
          (pending.empty() && !options.hold_stdin_open)) {
        close(to_in);  // the end of the input, or the program closed it
        to_in = -1;
      }
    }
    if (from_out >= 0) take(from_out, result.out);
    if (from_err >= 0) take(from_err, result.err);
    if (!reaped && waitpid(pid, &wait_status, WNOHANG) == pid) reaped = true;
    if (!reaped && watch) watch = !options.watch(pid);
  }
  if (timed_out && !reaped) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &wait_status, 0);
    std::cerr << options.binary << " killed after the timeout\n";
  }
  for (int fd : {to_in, from_out, from_err, pidfd})
    if (fd >= 0) close(fd);
  result.status = timed_out ? -1 : StatusOf(wait_status);
  std::string report = SanitizerReport(result.err);
  if (!report.empty()) ADD_FAILURE() << options.binary << " reported:\n" << report;
  return result;
}

}  // namespace e2e
