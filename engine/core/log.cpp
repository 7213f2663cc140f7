#include "core/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace core {
namespace {

struct Tail {
  std::mutex mu;
  std::string buf;  // whole lines, oldest first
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
  if (t.buf.size() > kLogTailBytes) {
    // Drop from the front, then up to the next line start, so the tail holds whole lines.
    size_t cut = t.buf.size() - kLogTailBytes;
    size_t nl = t.buf.find('\n', cut == 0 ? 0 : cut - 1);
    if (nl == std::string::npos || nl + 1 >= t.buf.size()) {
      // A single entry longer than the tail: keep its end.
      t.buf.erase(0, cut);
    } else if (cut > 0 && t.buf[cut - 1] == '\n') {
      t.buf.erase(0, cut);
    } else {
      t.buf.erase(0, nl + 1);
    }
  }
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
