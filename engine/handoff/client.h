#pragma once
// The outside selection service as the program sees it: four calls under
// "/api/integrations/tessavine/" answered in JSON, and the service's refusals turned into the
// sentences the web interface shows. No state between calls.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "online/online.h"
#include "selection/selection.h"

namespace handoff {

// What a call may take: a stop from its caller and a moment by which it ends.
struct Context {
  std::stop_token stop;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // The same stop with a deadline no later than `d` from now.
  Context within(std::chrono::milliseconds d) const;
};

// The service answered 401: the stored token is no good. Recognised by identity.
extern const core::Error ErrDisconnected;

inline constexpr std::string_view kNotReached = "Galvoren could not be reached.";
inline constexpr std::string_view kUnexpected = "Galvoren sent an unexpected response. Try again.";
inline constexpr std::string_view kNotFoundSelection = "This selection can't be found.";
// The most of an answer's body that is read.
inline constexpr size_t kMaxAnswer = 4194304;
inline constexpr size_t kMaxPhotos = 20000;

// One downloadable photo.
struct Original {
  std::string Name;
  int64_t Size = 0;
  std::string URL;
  bool operator==(const Original&) const = default;
};

struct Token {
  std::string token;
  std::string account;
};

struct Listed {
  std::string name;
  std::string gallery;
  std::vector<selection::Entry> entries;
};

struct Client {
  // The service's site address; every path is put after it.
  std::string Base;
  // The client that sends; none: 20 s, no redirects followed, the platform's certificates.
  std::optional<online::Client> HTTP;

  core::Result<Token> Exchange(const Context& ctx, const std::string& code, const std::string& verifier,
                               const std::string& device) const;
  core::Result<Listed> Selection(const Context& ctx, const std::string& token, const std::string& listID) const;
  core::Result<std::vector<Original>> Originals(const Context& ctx, const std::string& token, const std::string& listID) const;
  core::Status Disconnect(const Context& ctx, const std::string& token) const;

  struct Answer {
    int status = 0;
    std::string body;
  };
  // One request: the JSON body when given, the token when not empty.
  core::Result<Answer> call(const Context& ctx, std::string_view method, std::string_view path, const std::string& token,
                            const std::string* body) const;
};

// The refusal of an answer that is not what the call wanted, by its status.
core::Error failure(int status, std::string_view body);

// The client a call sends through when none is given.
online::Client plainClient(std::chrono::milliseconds limit);

}  // namespace handoff
