#pragma once
// The standard log: "2006/01/02 15:04:05 message" in local time, one entry a line, written to
// standard error and kept in a tail of the last 64 KiB that a problem report can carry.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace core {

inline constexpr size_t kLogTailBytes = 64 * 1024;

// Writes one entry; a line break is added when the message does not end with one.
void log(std::string_view message);

template <class... Args>
void logf(fmt::format_string<Args...> f, Args&&... args) {
  log(fmt::format(f, std::forward<Args>(args)...));
}

// The kept tail: the last kLogTailBytes bytes written (the first line may be cut).
std::string log_tail();

// Whether entries also go to standard error (on by default; tests may turn it off).
void log_to_stderr(bool on);

// Clears the tail (for tests).
void log_tail_reset();

}  // namespace core
