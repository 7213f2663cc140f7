#pragma once
// Calls to the online service that carry the photographer's sign-in: the service's base address,
// its two clients (ordinary and uploads) and the headers that name the application, with the one
// shape every such call fails in.
#include <expected>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "online/online.h"

namespace online {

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

// Escapes one path segment so that it stays one segment ("a b/c" → "a%20b%2Fc").
std::string escapeSegment(std::string_view s);
// Escapes a query value ("a b&c" → "a+b%26c").
std::string escapeQuery(std::string_view s);
// The standard reason phrase of a status ("Not Found"); empty for an unknown status.
std::string_view statusText(int status);

struct Caller {
  // The online service's base address; empty: there is no online service and every call fails
  // with ErrNoInternet.
  std::string base;
  Client ordinary;
  Client upload;
  // Sent with every call (the running version and system, when known).
  std::vector<Header> app;

  // `path` (query included) goes after `base` as it stands: build it from escaped segments.
  // The token goes as "Authorization: Bearer <token>", also when empty. A good answer fills
  // `reply` when one is given.
  OnlineStatus callOnlineVia(const Client& client, std::string_view method, std::string_view path,
                             std::string_view token, std::istream* body, core::json::Value* reply) const;
  // Through the upload client for PUT, the ordinary one otherwise.
  OnlineStatus callOnline(std::string_view method, std::string_view path, std::string_view token,
                          std::istream* body, core::json::Value* reply) const;
  // The body value written as JSON (none: no body), then as callOnline.
  OnlineStatus callOnlineJSON(std::string_view method, std::string_view path, std::string_view token,
                              const core::json::Value* body, core::json::Value* reply) const;
};

}  // namespace online
