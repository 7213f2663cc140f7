#pragma once
// One way for every route to read a request and answer it. The web interface relies on these
// forms: 204 is an empty answer; any other answer is a JSON object, whose "error" member is the
// message to show when the status is outside 200 to 299.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "studio/edit/page_lists.h"
#include "studio/http.h"

namespace studio {

// A good answer: the value as JSON and a line feed. The status stays what the handler set
// (200 unless it set another one first).
void sendJSON(Response& w, const core::json::Value& v);
// The same for JSON text already written.
void sendJSON(Response& w, core::json::Text v);

// An error answer: the status and {"error": message}.
void sendError(Response& w, int status, std::string_view message);

// The body read as JSON once per request, whoever reads it first.
struct ParsedBody {
  core::Result<core::json::Value> value;
};
const core::Result<core::json::Value>& jsonBody(const Request& r);

// Reads the first JSON value of the body. On failure it has answered 400 "The request could not be
// read: " with the reason, and gives false; the caller then returns without writing more.
bool readJSON(Response& w, const Request& r, core::json::Value& out);

// The same, filling a body type: a record with a field list (core/json_fields.h) is read through
// it; any other type through its reader, found by argument lookup:
//   core::Status readInto(const core::json::Value& v, T& out);
// Either way member names match without letter case and fields whose members are missing stay as
// they were. A JSON null leaves the whole value alone.
template <class T>
bool readJSON(Response& w, const Request& r, T& out);

// A whole number from the {name} wildcard of the route. On failure it has answered 400 with the
// name and " must be a whole number".
std::optional<int64_t> pathNumber(Response& w, const Request& r, std::string_view name);

// A whole number from the first value of a query parameter; none when missing or not a whole
// number. It never answers.
std::optional<int64_t> pathNumberFromQuery(const Request& r, std::string_view name);


// The answer to a body that could not be read.
void sendUnreadable(Response& w, const core::Error& reason);

template <class T>
bool readJSON(Response& w, const Request& r, T& out) {
  const auto& parsed = jsonBody(r);
  if (!parsed) {
    sendUnreadable(w, parsed.error());
    return false;
  }
  const core::json::Value& v = *parsed;
  if (v.is_null()) return true;
  if (!v.is_object()) {
    sendUnreadable(w, core::Error("the body should be an object, not " + core::json::kind_of(v)));
    return false;
  }
  core::Status read;
  if constexpr (core::json::Record<T>) {
    read = core::json::read_record(v, out);
  } else {
    read = readInto(v, out);
  }
  if (!read) {
    sendUnreadable(w, read.error());
    return false;
  }
  return true;
}

}  // namespace studio
