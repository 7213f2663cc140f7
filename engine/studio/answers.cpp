#include "studio/answers.h"

#include <charconv>

namespace studio {

void sendJSON(Response& w, const core::json::Value& v) {
  w.headers.set("Content-Type", "application/json");
  try {
    w.body = core::json::dump(v) + "\n";
  } catch (...) {
    w.body.clear();
  }
}

void sendJSON(Response& w, core::json::Text v) {
  w.headers.set("Content-Type", "application/json");
  w.body = std::move(v.text);
  w.body.push_back('\n');
}

void sendError(Response& w, int status, std::string_view message) {
  w.headers.set("Content-Type", "application/json");
  w.status = status;
  core::json::Value v = core::json::Value::object();
  v["error"] = std::string(message);
  w.body = core::json::dump(v) + "\n";
}

void sendUnreadable(Response& w, const core::Error& reason) {
  sendError(w, 400, "The request could not be read: " + reason.message());
}

const core::Result<core::json::Value>& jsonBody(const Request& r) {
  if (!r.parsedBody) r.parsedBody = std::make_shared<const ParsedBody>(ParsedBody{core::json::parse(r.body)});
  return r.parsedBody->value;
}

const core::json::Value* readJSON(Response& w, const Request& r) {
  const auto& v = jsonBody(r);
  if (!v) {
    sendUnreadable(w, v.error());
    return nullptr;
  }
  return &*v;
}

std::optional<int64_t> parseWhole(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Read the digits as a magnitude so that the lowest number, whose magnitude is one past the
  // highest, still reads.
  uint64_t mag = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), mag);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (mag > kMax + 1) return std::nullopt;
    return mag == kMax + 1 ? INT64_MIN : -static_cast<int64_t>(mag);
  }
  if (mag > kMax) return std::nullopt;
  return static_cast<int64_t>(mag);
}

std::optional<int64_t> pathNumber(Response& w, const Request& r, std::string_view name) {
  auto it = r.params.find(std::string(name));
  std::optional<int64_t> n = it == r.params.end() ? std::nullopt : parseWhole(it->second);
  if (!n) sendError(w, 400, std::string(name) + " must be a whole number");
  return n;
}

std::optional<int64_t> pathNumberFromQuery(const Request& r, std::string_view name) {
  auto v = r.queryValue(name);
  if (!v) return std::nullopt;
  return parseWhole(*v);
}

}  // namespace studio
