#include "core/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace core {
namespace {

struct Tail {
  std::mutex mu;
  std::string buf;  // the last bytes written, oldest first
  bool to_stderr = true;
};

Tail& tail() {
  static Tail* t = new Tail();  // never destroyed: logging may happen during exit
  return *t;
}

std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y/%m/%d %H:%M:%S ", &tm);
  return out;
}

}  // namespace

void log(std::string_view message) {
  std::string line = stamp();
  line.append(message);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  Tail& t = tail();
  std::lock_guard lock(t.mu);
  if (t.to_stderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  t.buf += line;
  // Exactly the last bytes, so a report carries as much as it can; its first line may be cut.
  if (t.buf.size() > kLogTailBytes) t.buf.erase(0, t.buf.size() - kLogTailBytes);
}

std::string log_tail() {
  Tail& t = tail();
  std::lock_guard lock(t.mu);
  return t.buf;
}

void log_to_stderr(bool on) {
  Tail& t = tail();
  std::lock_guard lock(t.mu);
  t.to_stderr = on;
}

void log_tail_reset() {
  Tail& t = tail();
  std::lock_guard lock(t.mu);
  t.buf.clear();
}

}  // namespace core
