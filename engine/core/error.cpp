/*
 * Builds errors on a shared, unchanging Rep, whose address is the error's identity, and words
 * operating-system failures in lower case.
 */
#include "core/error.h"

namespace core {

Error::Error(std::string message) : rep_(std::make_shared<Rep>(Rep{std::move(message), nullptr})) {}

// Copying the cause shares its Rep, so is() still recognises it inside the wrapper.
Error::Error(std::string message, const Error& cause)
    : rep_(std::make_shared<Rep>(Rep{std::move(message), std::make_unique<Error>(cause)})) {}

bool Error::is(const Error& target) const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->rep_ == target.rep_) return true;
  }
  return false;
}

}  // namespace core

#include <cstring>

namespace core {

std::string errno_text(int errnum) {
  char buf[256];
  const char* msg = strerror_r(errnum, buf, sizeof buf);
  std::string reason = msg != nullptr ? msg : "unknown error";
  // A second capital marks an abbreviation, which is kept: "Permission denied" becomes "permission
  // denied", but a text starting with "RPC" stays.
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' && (reason.size() < 2 || !(reason[1] >= 'A' && reason[1] <= 'Z'))) {
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return reason;
}

Error os_error(std::string_view op, std::string_view path, int errnum) {
  std::string reason = errno_text(errnum);
  if (path.empty()) return Error(fmt::format("{}: {}", op, reason));
  return Error(fmt::format("{} {}: {}", op, path, reason));
}

}  // namespace core
