#pragma once
// Errors are values: a message and, when the error wraps another, that cause. Sentinel errors
// are compared by identity, so two errors with the same text are still different errors.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace core {

class Error {
 public:
  // A new error with this message and no cause.
  explicit Error(std::string message);
  // A new error whose message is already written in full and which keeps `cause` attached.
  Error(std::string message, const Error& cause);

  const std::string& message() const { return rep_->message; }
  // The wrapped error, or nullptr when there is none.
  const Error* cause() const { return rep_->cause.get(); }
  // True when this error or any error it wraps is `target` itself (not merely equal text).
  bool is(const Error& target) const;
  // The same error object (identity), not the same text.
  bool same(const Error& other) const { return rep_ == other.rep_; }

 private:
  struct Rep {
    std::string message;
    std::unique_ptr<Error> cause;
  };
  std::shared_ptr<const Rep> rep_;
};

// A value or the error that kept it from being made. Dropping one unread does not compile
// without a warning: an error nobody looked at is an error lost. Where a failure rightly does
// not matter, say so with `(void)` and a word why.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
};
using Status = Result<void>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }

template <class... Args>
Error errorf(fmt::format_string<Args...> f, Args&&... args) {
  return Error(fmt::format(f, std::forward<Args>(args)...));
}

// The usual wrapping: "<context>: <cause message>", keeping the cause attached.
template <class... Args>
Error wrapf(const Error& cause, fmt::format_string<Args...> f, Args&&... args) {
  return Error(fmt::format(f, std::forward<Args>(args)...) + ": " + cause.message(), cause);
}

}  // namespace core

template <>
struct fmt::formatter<core::Error> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const core::Error& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};

namespace core {
// An operating-system failure as the platform words it: "<op> <path>: <reason>", the reason in
// lower case ("open /x/app.json: permission denied").
Error os_error(std::string_view op, std::string_view path, int errnum);
// The platform's reason for an error number, in lower case ("no such file or directory").
std::string errno_text(int errnum);
}  // namespace core
