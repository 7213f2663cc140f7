/*
 * Keeps a log file for the current run, lets a dying process write its own failure into it, and
 * turns the logs of past runs into reports for the online service. Start opens the log and routes
 * failures to it; until it has fully succeeded logPath is empty and Record does nothing. Send then
 * leads the past logs through crashed, permitted and the upload, and the file names on disk carry
 * the user's consent from one run to the next. The folder and log path are shared under a mutex,
 * while the handlers use a plain descriptor because a signal handler must not take a lock.
 */
#include "crashreport/crashreport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "core/utf8.h"
#include "core/json.h"
#include "core/log.h"
#include "core/thread.h"
#include "online/caller.h"
#include "safego/safego.h"

namespace crashreport {
namespace fs = std::filesystem;

namespace {

// Only the existence of this file in the crash folder counts; nothing reads its content.
constexpr std::string_view kMarker = "send-automatically";
// A log renamed to this ending has the user's consent, so a report whose upload failed is sent at
// a later start without a new question. It still ends in ".log", which is how logs() finds it
// again.
constexpr std::string_view kSendEnding = ".send.log";

// The mutex guards both paths. It is not recursive, so callers copy a path out and release the
// lock before they do file work or call another function that locks.
struct State {
  std::mutex mu;
  std::string folder;
  std::string log;
};

State& state() {
  static State* s = new State();  // never destroyed: a failure may come during exit
  return *s;
}

std::string folder() {
  std::lock_guard lock(state().mu);
  return state().folder;
}

// What the fatal-signal handler and the terminate handler write to. Set once by Start and never
// closed, so that a handler never writes into a descriptor that has since become another file.
int crashFd = -1;

core::Error fileError(const std::string& what, const std::string& path, int err) {
  return core::Error(fmt::format("{} {}: {}", what, path, std::strerror(err)));
}

// A write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where the last one stopped. It uses nothing but write(2) and errno because onFatal calls it
// inside a signal handler.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Only what is safe inside a signal handler: fixed texts, write(2) and backtrace_symbols_fd.
const char* signalText(int sig) {
  switch (sig) {
    case SIGSEGV: return "segmentation violation (SIGSEGV)";
    case SIGBUS: return "bus error (SIGBUS)";
    case SIGILL: return "illegal instruction (SIGILL)";
    case SIGFPE: return "floating-point exception (SIGFPE)";
    case SIGABRT: return "abort (SIGABRT)";
    default: return "fatal signal";
  }
}

// signalText has a text for each of these; a signal added here without one is reported as "fatal
// signal".
constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The signal is blocked while its handler runs, so the raise at the end stays pending and ends the
// process when the handler returns. The parent therefore sees the real signal as the cause of
// death.
void onFatal(int sig) {
  int fd = crashFd;
  if (fd >= 0) {
    static constexpr char kPanic[] = "panic: ";
    // The size of the array counts the terminating zero, which must not land in the log.
    writeAll(fd, kPanic, sizeof kPanic - 1);
    const char* text = signalText(sig);
    writeAll(fd, text, std::strlen(text));
    writeAll(fd, "\n\n", 2);
    void* frames[64];
    int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
  }
  // The default action ends the process as the signal would have.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

[[noreturn]] void onTerminate() {
  std::string message = "unexpected failure";
  std::string stack;
  // There is no current exception when terminate was called for another reason, such as the
  // destruction of a joinable thread. The general message then stays and the stack is taken here.
  if (std::exception_ptr e = std::current_exception()) {
    try {
      // Rethrown so that the failure is the one being handled while safego reads its text and
      // stack.
      std::rethrow_exception(e);
    } catch (...) {
      message = safego::FailureText();
      stack = safego::FailureStack();
    }
  } else {
    stack = safego::Stack();
  }
  std::string out = "panic: " + message + "\n\n" + stack;
  if (crashFd >= 0) writeAll(crashFd, out.data(), out.size());
  // The abort that follows is this failure's end, not a second one to report.
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

// Routes fatal signals (on the signal stack of the thread they land in, so that a stack overflow is
// reported too) and uncaught failures into the descriptor.
core::Status route(int fd) {
  // backtrace loads its unwinder on first use, which may allocate: done here, not in a handler.
  void* warm[2];
  (void)backtrace(warm, 2);
  // The starting thread's; every other thread takes its own as it starts (core/thread.h).
  if (!core::SignalStack()) return core::fail(fmt::format("the signal stack: {}", std::strerror(errno)));
  // Set before the handlers are installed, so that the first signal already finds the descriptor.
  crashFd = fd;
  struct sigaction sa{};
  sa.sa_handler = onFatal;
  sigemptyset(&sa.sa_mask);
  // SA_RESETHAND puts the default action back on entry, so the same signal arriving again ends the
  // process instead of starting a second report.
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int sig : kFatal) {
    if (sigaction(sig, &sa, nullptr) != 0) return core::fail(fmt::format("the fatal signals: {}", std::strerror(errno)));
  }
  std::set_terminate(onTerminate);
  return {};
}

// `ok` tells whether the file could be opened; an empty file gives true and an empty text.
std::string readFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An empty text is blank too, which is how a log with nothing after its header counts as holding
// no crash.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; });
}

bool endsWith(std::string_view s, std::string_view end) { return s.size() >= end.size() && s.substr(s.size() - end.size()) == end; }

// Every "*.log" of the folder (".send.log" too), by name, without this run's.
std::vector<std::string> logs() {
  std::string dir, own;
  {
    std::lock_guard lock(state().mu);
    dir = state().folder;
    own = state().log;
  }
  std::vector<std::string> out;
  if (dir.empty()) return out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (!endsWith(name, ".log")) continue;
    std::string path = e.path().string();
    // This run's log is still being written. The comparison is of text and works because Start
    // builds its path from the same folder string; with crash reports off `own` is empty and
    // matches nothing.
    if (path == own) continue;
    out.push_back(path);
  }
  // The names begin with the UTC start time, so this order is oldest first, and Send relies on
  // that when it drops logs from the front.
  std::sort(out.begin(), out.end());
  return out;
}

void remove(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

std::string Report::json() const {
  core::json::Value v = core::json::Value::object();
  v["version"] = version;
  v["system"] = system;
  v["at"] = at;
  v["trace"] = trace;
  return core::json::dump(v);
}

// Fixed widths with the largest unit first make alphabetical order the order in time. The process
// id keeps two runs started in the same millisecond apart.
std::string logName(const core::Time& utc, int pid) {
  core::Time::Civil c = utc.civil();
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}.{:03}-{}.log", c.year, c.month, c.day, c.hour, c.min, c.sec,
                     utc.nsec / 1'000'000, pid);
}

std::string systemLine(const std::string& osRelease) {
  std::string line = "linux/amd64";
  std::ifstream in(osRelease);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.starts_with("PRETTY_NAME=")) continue;
    // 12 is the length of "PRETTY_NAME=".
    std::string v = l.substr(12);
    // One pair of matching quotes is taken off; a lone quote character is shorter than two and
    // stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    if (!v.empty()) line += ", " + v;
    break;
  }
  return line;
}

// crashIn reads these lines by position, so their order and the "---" line must change in both
// places together.
std::string header(const std::string& version, const std::string& system, const core::Time& utc) {
  core::Time::Civil c = utc.civil();
  return fmt::format("{}\n{}\n{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z\n---\n", version, system, c.year, c.month, c.day,
                     c.hour, c.min, c.sec);
}

std::optional<Report> crashIn(std::string_view log) {
  // The first separator ends the header; a later "---" belongs to the trace.
  size_t cut = log.find("---\n");
  if (cut == std::string_view::npos) return std::nullopt;
  std::string_view head = log.substr(0, cut);
  std::string_view trace = log.substr(cut + 4);
  std::vector<std::string_view> lines;
  for (size_t at = 0;;) {
    size_t nl = head.find('\n', at);
    lines.push_back(head.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  // A full header ends in a line break and splits into four pieces, the last one empty.
  // "0.5.21\nlinux/amd64---\n" gives two and is refused.
  if (lines.size() <= 2 || blank(trace)) return std::nullopt;
  Report r;
  r.version = std::string(lines[0]);
  r.system = std::string(lines[1]);
  r.at = std::string(lines[2]);
  // The cut can fall inside a character, whose leftover bytes are then dropped. A two-byte
  // character starting at byte 61439 leaves 61439 bytes.
  r.trace = trace.size() > kTraceBytes ? core::drop_invalid_utf8(trace.substr(0, kTraceBytes)) : std::string(trace);
  return r;
}

void useFolder(const std::string& dir) {
  std::lock_guard lock(state().mu);
  state().folder = dir;
  state().log.clear();
}

std::string logPath() {
  std::lock_guard lock(state().mu);
  return state().log;
}

void Start(const std::string& dir, const std::string& version) {
  useFolder(dir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!ec) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) {
    core::logf("crash reports are off: {}", ec.message());
    return;
  }
  core::Time now = core::Time::now();
  // Makes the civil time UTC, as the file name and the "Z" in the header need.
  now.offset_sec = 0;
  std::string path = (fs::path(dir) / logName(now, static_cast<int>(::getpid()))).string();
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    core::logf("crash reports are off: {}", fileError("creating", path, errno).message());
    return;
  }
  std::string head = header(version, systemLine(), now);
  if (!writeAll(fd, head.data(), head.size())) {
    core::logf("crash reports are off: {}", fileError("writing", path, errno).message());
    ::close(fd);
    return;
  }
  // The handlers keep a descriptor of their own for the life of the process.
  int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  if (kept < 0) {
    core::logf("crash reports are off: {}", fileError("keeping", path, errno).message());
    return;
  }
  if (auto routed = route(kept); !routed) {
    core::logf("crash reports are off: {}", routed.error().message());
    ::close(kept);
    return;
  }
  std::lock_guard lock(state().mu);
  // Published last, so Record writes only to a log whose handlers are in place.
  state().log = path;
}

// Any recorded text that isn't blank makes crashIn take the log for a crash. Without O_CREAT a log
// deleted meanwhile isn't made anew, and O_APPEND keeps these lines and a handler's report from
// overwriting each other.
void Record(std::string_view text) {
  std::string path = logPath();
  if (path.empty()) return;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  std::string line(text);
  line += '\n';
  (void)writeAll(fd, line.data(), line.size());
  ::close(fd);
}

bool Automatic() {
  std::string dir = folder();
  if (dir.empty()) return false;
  std::error_code ec;
  return fs::exists(fs::path(dir) / kMarker, ec);
}

core::Status SetAutomatic(bool on) {
  std::string dir = folder();
  if (dir.empty()) return {};
  std::string path = (fs::path(dir) / kMarker).string();
  if (on) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return core::fail(fileError("writing", path, errno));
    ::close(fd);
    return {};
  }
  // A marker that is already gone is the wanted result, so turning the setting off twice succeeds.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return core::fail(fileError("deleting", path, errno));
  return {};
}

std::vector<waitingCrash> crashed() {
  std::vector<waitingCrash> out;
  for (const std::string& path : logs()) {
    bool ok = false;
    std::string text = readFile(path, ok);
    if (!ok) continue;
    if (auto r = crashIn(text)) out.push_back(waitingCrash{path, std::move(*r)});
  }
  return out;
}

std::vector<waitingCrash> permitted(std::vector<waitingCrash> waiting, const Ask& ask) {
  std::vector<waitingCrash> allowed, asking;
  // Split by ending: logs with consent from an earlier run pass straight through, and the question
  // concerns the others alone.
  for (auto& w : waiting) (endsWith(w.path, kSendEnding) ? allowed : asking).push_back(std::move(w));
  if (asking.empty()) return allowed;
  bool send = Automatic();
  if (!send && ask) {
    auto [yes, automatic] = ask();
    send = yes;
    // A ticked box counts only together with a yes; refusing never turns automatic sending on.
    if (yes && automatic) {
      if (auto set = SetAutomatic(true); !set) core::logf("crash reports won't be sent automatically: {}", set.error().message());
    }
  }
  for (auto& w : asking) {
    if (!send) {
      remove(w.path);
      continue;
    }
    // Replaces the four characters of ".log", so "20261201-000000.000-1.log" becomes
    // "20261201-000000.000-1.send.log".
    std::string moved = w.path.substr(0, w.path.size() - 4) + std::string(kSendEnding);
    std::error_code ec;
    fs::rename(w.path, moved, ec);
    // If the rename fails the report is still sent now under its old path, but if it has to wait
    // the consent isn't remembered.
    if (!ec) w.path = moved;
    allowed.push_back(std::move(w));
  }
  return allowed;
}

void Send(const std::string& base, const online::Client& client, const TokenGetter& token, const Ask& ask) {
  std::vector<waitingCrash> list = permitted(crashed(), ask);
  if (list.empty()) return;
  constexpr size_t kKeep = 3;
  // Reports beyond three are deleted unsent. With five waiting, the first two go and the last
  // three are uploaded.
  while (list.size() > kKeep) {
    remove(list.front().path);
    list.erase(list.begin());
  }
  // Asked for once, and only when there is something to send; an empty token sends the reports
  // without an Authorization header.
  std::string signIn = token ? token() : std::string();
  for (const waitingCrash& w : list) {
    std::istringstream body(w.report.json());
    online::Request req;
    req.method = "POST";
    req.url = base + "/v1/crashes";
    req.headers = {{"Content-Type", "application/json"}, {"User-Agent", "Tessavine app"}};
    if (!signIn.empty()) req.signIn = {{"Authorization", "Bearer " + signIn}};
    req.body = &body;
    auto answer = online::send(client, req);
    if (!answer) {
      core::logf("the crash report waits for next time: {}", answer.error().message());
      return;
    }
    // A status of 300 or more keeps this log and those after it for a later start, just as a
    // failed connection does.
    if (answer->status >= 300) {
      std::string reason = answer->reason.empty() ? std::string(online::statusText(answer->status)) : answer->reason;
      core::logf("the crash report waits for next time: {} {}", answer->status, reason);
      return;
    }
    // Deleted only after the service accepted it, so a run that ends midway loses no report.
    remove(w.path);
  }
}

void Tidy() {
  for (const std::string& path : logs()) {
    bool ok = false;
    std::string text = readFile(path, ok);
    // Reports still waiting to be sent hold a crash and stay.
    if (ok && crashIn(text)) continue;
    remove(path);
  }
}

}  // namespace crashreport
