/*
 * Gives an album's proof its online link and the addresses through which a client reaches it.
 * findOrMakeLink asks the online service for the known link or makes a new one, clientPage turns a
 * link's id into the page address, and shareAddress wraps that page and the album's name into an
 * address for one sharing channel. Nothing is stored here: tokens, ids and names come in as
 * arguments.
 */
#include "proof/links.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/ids.h"

namespace proof {

namespace {

// How long a name the client page shows, in characters.
constexpr int64_t kNameLimit = 120;

// A value put into a share address: a URL query component whose spaces are written %20.
std::string component(std::string_view s) {
  std::string out;
  for (char c : online::escapeQuery(s)) {
    // Mail programs show a plus in a mailto address as a plus, so "a b" has to become "a%20b".
    if (c == '+') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

// Reads a reply as a link and refuses one without an id, since no later request or page address
// could be built from it.
core::Result<onlineLink> readLink(const core::json::Value& reply) {
  onlineLink link;
  if (auto s = core::json::read_record(reply, link); !s) {
    return core::fail(core::wrapf(s.error(), "the online service sent a link of the wrong kind"));
  }
  if (link.ID.empty()) return core::fail("the online service sent a link without an id");
  return link;
}

}  // namespace

// Status 0 marks an error without an HTTP status, such as a reply that could not be read, and
// never matches.
bool answeredWith(const online::onlineError& e, std::initializer_list<int> statuses) {
  return e.status != 0 && std::find(statuses.begin(), statuses.end(), e.status) != statuses.end();
}

// Splits a longer id before its last 10 characters: "anna-benk3j5m7p9q2" becomes
// "anna-ben/k3j5m7p9q2". The length check comes first, so the subtraction cannot wrap below zero.
std::string linkPath(std::string_view id) {
  if (id.size() <= 10 || core::is_hex(id, 32)) return std::string(id);
  return std::string(id.substr(0, id.size() - 10)) + "/" + std::string(id.substr(id.size() - 10));
}

// Gives an empty string when either part is missing. The base is used as it stands, so it should
// not end in a slash.
std::string clientPage(std::string_view base, std::string_view link) {
  if (base.empty() || link.empty()) return {};
  return std::string(base) + "/p/" + linkPath(link);
}

// A blank record name falls back to the folder: "/photos/anna-ben/" gives "anna-ben". An empty
// folder becomes "." and ends as "Your album".
std::string albumName(std::string_view recordName, std::string_view folder) {
  std::string name = trimSpace(recordName);
  if (name.empty()) {
    // The folder's last element, as a path's base name is taken: trailing separators dropped.
    std::string_view f = folder;
    while (f.size() > 1 && f.back() == '/') f.remove_suffix(1);
    std::string_view base = f.empty() ? std::string_view(".") : f;
    if (const size_t slash = f.rfind('/'); f != "/" && slash != std::string_view::npos) base = f.substr(slash + 1);
    name = trimSpace(base);
  }
  name = firstCharacters(name, kNameLimit);
  if (name.empty() || name == ".") return "Your album";
  return name;
}

// The flag in the result is true when a new link was made, so the caller can tell it from the one
// passed in.
std::expected<std::pair<onlineLink, bool>, online::onlineError> findOrMakeLink(const online::Caller& caller,
                                                                             std::string_view token,
                                                                             std::string_view link,
                                                                             std::string_view name) {
  if (!link.empty()) {
    core::json::Value reply;
    auto got = caller.callOnlineJSON("GET", "/v1/links/" + online::escapeSegment(link), token, nullptr, &reply);
    if (got) {
      auto found = readLink(reply);
      if (!found) return std::unexpected(online::onlineError{0, found.error()});
      // An archived link is not reused; control falls through to making a new one.
      if (!found->Archived) return std::pair{std::move(*found), false};
    } else if (!answeredWith(got.error(), {404, 410})) {
      // Only 404 and 410 say the link is gone. After any other error it may still exist, and a new
      // one would give the client a second address.
      return std::unexpected(got.error());
    }
  }
  core::json::Value body = core::json::Value::object();
  body["album"] = std::string(name);
  core::json::Value reply;
  if (auto made = caller.callOnlineJSON("POST", "/v1/links", token, &body, &reply); !made) {
    return std::unexpected(made.error());
  }
  auto made = readLink(reply);
  if (!made) return std::unexpected(online::onlineError{0, made.error()});
  return std::pair{std::move(*made), true};
}

// An unknown channel gives no address. Each value is escaped separately, so an "&" in an album's
// name cannot start a new parameter.
std::optional<std::string> shareAddress(std::string_view channel, std::string_view page, std::string_view name) {
  const std::string invitation = fmt::format(
      "Your album \u201c{}\u201d is ready for you to look through. Leave a note on anything you'd like changed, or "
      "approve it here:",
      name);
  if (channel == "email") {
    return "mailto:?subject=" + component(fmt::format("Your album: {}", name)) + "&body=" +
           component(invitation + "\n\n" + std::string(page));
  }
  if (channel == "facebook") return std::string(TV_SHARE_FACEBOOK) + "/sharer/sharer.php?u=" + component(page);
  if (channel == "telegram") {
    return std::string(TV_SHARE_TELEGRAM) + "/share/url?url=" + component(page) + "&text=" + component(invitation);
  }
  if (channel == "whatsapp") {
    // There is only one text field here, so the page follows the invitation after a space.
    return std::string(TV_SHARE_WHATSAPP) + "/?text=" + component(invitation + " " + std::string(page));
  }
  if (channel == "x") {
    return std::string(TV_SHARE_X) + "/intent/post?text=" + component(invitation) + "&url=" + component(page);
  }
  return std::nullopt;
}

}  // namespace proof
