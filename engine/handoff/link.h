#pragma once
// Links of the program's own scheme ("tessavine://"), all about the outside selection service:
// "connect" starts connecting, "connected" brings the browser's approval (or refusal) back, and
// "selection" names a client's selection by its list id. Also the PKCE values (S256) the
// connection is made with. Pure functions; no network.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace handoff {

// Every refused link gives this one sentence.
inline constexpr std::string_view kLinkRefused = "This link could not be opened.";

struct Link {
  std::string Kind;    // "connect", "connected" or "selection"
  std::string ListID;  // "selection" only
  std::string Code;    // "connected" only: 1 to 4096 bytes
  std::string State;   // "connected" only
  bool Denied = false;
  bool CodeOnly = false;
  bool operator==(const Link&) const = default;
};

core::Result<Link> ParseLink(std::string_view text);

// A selection's list id: 36 of hexadecimal digits and "-", or 24 hexadecimal digits.
bool isListID(std::string_view id);
// A connection's state: 8 to 128 of ASCII letters, digits, "_" and "-".
bool isState(std::string_view state);

struct PKCE {
  std::string verifier;   // 32 random bytes, 43 characters
  std::string challenge;  // S256 of the verifier, 43 characters
  std::string state;      // 16 random bytes, 22 characters
};
core::Result<PKCE> NewPKCE();
// URL-safe base64 without padding of the SHA-256 of the verifier's bytes.
std::string Challenge(std::string_view verifier);
// n bytes of the system's secure random source, URL-safe base64 without padding.
core::Result<std::string> randomText(size_t n);

}  // namespace handoff
