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

namespace {

// No body the page sends nests arrays and objects this deep. A deeper one is refused before it is
// read: a walk over the whole tree (copying it, writing it out) goes as deep as the tree does, and
// a short body nested a hundred thousand deep would run a thread out of stack.
constexpr int kMostBodyDepth = 256;

// Whether the first value of the text opens more than kMostBodyDepth arrays and objects one inside
// the other. Brackets inside strings do not count, nor does anything after the first value.
bool tooDeep(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // the reader skips a byte order mark too
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
        if (depth == 0) return false;
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > kMostBodyDepth) return true;
        break;
      case ']':
      case '}':
        if (--depth <= 0) return false;
        break;
      case ' ':
      case '\t':
      case '\r':
      case '\n': break;
      default:
        if (depth == 0) return false;  // a number, a word or a mistake: nothing nests
    }
  }
  return false;
}

core::Result<core::json::Value> parseBody(std::string_view body) {
  if (tooDeep(body)) return core::fail(core::errorf("JSON nested deeper than {} levels", kMostBodyDepth));
  return core::json::parse(body);
}

}  // namespace

const core::Result<core::json::Value>& jsonBody(const Request& r) {
  if (!r.parsedBody) r.parsedBody = std::make_shared<const ParsedBody>(ParsedBody{parseBody(r.body)});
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
