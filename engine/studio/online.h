#pragma once
// Calls to the online service that carry the photographer's sign-in.
#include <expected>
#include <string>

#include "core/error.h"
#include "online/online.h"

namespace studio {

// The one error of a call that got no answer; callers recognise it by identity.
extern const core::Error ErrNoInternet;

// A failed online call. `status` is the HTTP status when the service answered 300 or more (the
// error's text is then the service's message or the status line), and 0 for every other failure
// (no answer, a request that could not be built, an answer that did not decode).
struct onlineError {
  int status = 0;
  core::Error err{""};
  const std::string& message() const { return err.message(); }
};

using OnlineStatus = std::expected<void, onlineError>;

// The system name that online calls carry.
inline constexpr std::string_view kSystemName = "linux";

}  // namespace studio
