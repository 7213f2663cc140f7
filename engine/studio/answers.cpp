/*
 * Writes JSON answers and reads bodies and whole numbers for route handlers. A bad body or path
 * number is answered through sendError before the caller hears of it, while a bad query number is
 * left to the caller.
 */
#include "studio/answers.h"

#include <charconv>

namespace studio {

void sendJSON(Response& w, const core::json::Value& v) {
  w.headers.set("Content-Type", "application/json");
  try {
    w.body = core::json::dump(v) + "\n";
  } catch (...) {
    // A value that cannot be written leaves an empty body; the status stays as the handler set it.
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
  // A failed parse is kept too, so later readers get the same error. The returned reference points
  // into parsedBody.
  if (!r.parsedBody) r.parsedBody = std::make_shared<const ParsedBody>(ParsedBody{core::json::parse(r.body)});
  return r.parsedBody->value;
}

bool readJSON(Response& w, const Request& r, core::json::Value& out) {
  const auto& v = jsonBody(r);
  if (!v) {
    sendUnreadable(w, v.error());
    return false;
  }
  out = *v;
  return true;
}

std::optional<int64_t> pathNumber(Response& w, const Request& r, std::string_view name) {
  auto it = r.params.find(std::string(name));
  // A missing wildcard and an unreadable number share one answer.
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
