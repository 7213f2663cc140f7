/*
 * Turns request targets into requests and looks up their headers and query parameters. NewRequest
 * splits the target at the first "?", decodes the path at once and keeps the query raw;
 * Request::queryValue decodes that query afresh on every call. Both go through unescape, which
 * gives none on a broken escape, and each handles that none in its own way. Header names are
 * ordered by HeaderLess, on which lookup and removal in the multimap rest.
 */
#include "studio/http.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "online/caller.h"

namespace studio {

bool HeaderLess::operator()(std::string_view a, std::string_view b) const {
  size_t n = std::min(a.size(), b.size());
  // Only the shared length is compared, as a string_view need not end in a zero byte. On a tie the
  // shorter name sorts first: "Accept" comes before "Accept-Language".
  int c = strncasecmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  return a.size() < b.size();
}

std::string Headers::get(std::string_view name) const {
  auto it = map_.find(name);
  return it == map_.end() ? std::string() : it->second;
}

void Headers::set(std::string_view name, std::string value) {
  remove(name);
  map_.emplace(std::string(name), std::move(value));
}

void Headers::add(std::string_view name, std::string value) { map_.emplace(std::string(name), std::move(value)); }

void Headers::remove(std::string_view name) {
  auto [from, to] = map_.equal_range(name);
  map_.erase(from, to);
}

std::optional<std::string> Request::queryValue(std::string_view name) const {
  std::string_view q = query;
  while (!q.empty()) {
    auto amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    // A pair holding a raw ";" is passed over whole, as is an empty one, so "a=1;b=2" gives
    // neither a nor b.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    auto eq = pair.find('=');
    auto key = unescape(pair.substr(0, eq), true);
    if (!key || *key != name) continue;
    auto value = eq == std::string_view::npos ? std::optional<std::string>("") : unescape(pair.substr(eq + 1), true);
    // A value with a bad escape doesn't end the search: for a, "a=%zz&a=2" gives "2". A bare "a"
    // gives an empty string, not none.
    if (value) return value;
  }
  return std::nullopt;
}

Request NewRequest(std::string method, std::string_view target, std::string body) {
  Request r;
  r.method = std::move(method);
  auto q = target.find('?');
  std::string_view rawPath = target.substr(0, q);
  if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
  auto path = unescape(rawPath, false);
  // A path with a bad escape is kept as it was sent, so making a request can't fail.
  r.path = path ? *path : std::string(rawPath);
  r.rawPath = std::string(rawPath);
  // The size has to be read before the body is moved away on the next line.
  r.contentLength = static_cast<int64_t>(body.size());
  r.body = std::move(body);
  return r;
}

void httpError(Response& w, int status, std::string_view text) {
  w.status = status;
  w.headers.set("Content-Type", "text/plain; charset=utf-8");
  w.headers.set("X-Content-Type-Options", "nosniff");
  w.body = std::string(text) + "\n";
}

std::string_view statusText(int status) { return online::statusText(status); }

namespace {

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> unescape(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // An escape needs three characters, the "%" and two digits, so "%2" at the end is refused
      // before anything is read past it.
      if (s.size() - i < 3) return std::nullopt;
      int hi = hexval(s[i + 1]), lo = hexval(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, which is "/". The output isn't read again, so "%2B" stays a
      // "+" even when plusIsSpace is set.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string escapeSegment(std::string_view s) { return online::escapeSegment(s); }
std::string escapeQuery(std::string_view s) { return online::escapeQuery(s); }

}  // namespace studio
