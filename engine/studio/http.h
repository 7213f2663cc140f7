#pragma once
// Plain HTTP requests and answers. The service's handler is a function from one to the other, so
// that the window (through its URI scheme), the browser door (through its server) and the tests
// all call it the same way, without any server library in between.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

struct LabelRule;   // studio/router.h
struct ParsedBody;  // studio/answers.h

// Header names compare without letter case.
struct HeaderLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

class Headers {
 public:
  // The first value of a header, empty when it is absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const { return map_.find(name) != map_.end(); }
  // Replaces every value of the header.
  void set(std::string_view name, std::string value);
  void add(std::string_view name, std::string value);
  void remove(std::string_view name);
  const std::multimap<std::string, std::string, HeaderLess>& all() const { return map_; }

 private:
  std::multimap<std::string, std::string, HeaderLess> map_;
};

struct Request {
  std::string method;  // "GET", "POST", …
  std::string path;    // the decoded path, "/api/spreads/3"
  // The path as sent, escapes kept; routing splits it into segments before decoding them, so an
  // escaped "/" stays inside its segment. Empty: the decoded path is all there is.
  std::string rawPath;
  std::string query;   // the raw query string, without "?"
  Headers headers;
  std::string body;
  // The declared body length; none when the request declared none (chunked, say).
  std::optional<int64_t> contentLength;
  // The request's host with its port, as the client named it ("127.0.0.1:7420").
  std::string host;
  // The peer's address when the request came over a network connection; empty otherwise.
  std::string remoteAddr;

  // Filled inside the pipeline.
  // Values the route's pattern matched for its {name} wildcards (or set by an earlier layer).
  std::map<std::string, std::string> params;
  // How many leading bytes of the body the route's label rule may read; none when this request's
  // change gets no words (set by the label layer).
  std::optional<size_t> labelBytes;
  // The matched route's label rule; none when the route has none (set by the route table).
  const LabelRule* labelRule = nullptr;
  // The label of the undo step that this request's change will store, worked out by the album
  // wrappers under the same hold of the album lock as the change, for this request alone.
  std::string changeLabel;
  // Came through the browser door from the user's own browser (set by the door).
  bool throughDoor = false;
  // The body read as JSON, kept by its first reader so that the body is read once.
  mutable std::shared_ptr<const ParsedBody> parsedBody;

  // The first value of a query parameter, decoded.
  std::optional<std::string> queryValue(std::string_view name) const;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
};

// The service's handler.
using HTTPHandler = std::function<Response(Request)>;

// A request from a method and a target ("/api/x?y=1"), the way a client sends it.
Request NewRequest(std::string method, std::string_view target, std::string body = {});

// A plain-text error answer of the standard kind: the text and a line feed.
void httpError(Response& w, int status, std::string_view text);

// The standard reason phrase of a status ("Not Found"); empty for an unknown status.
std::string_view statusText(int status);

// Decodes %xx escapes (and "+" as a space when `plusIsSpace`); gives none on a bad escape.
std::optional<std::string> unescape(std::string_view s, bool plusIsSpace);

// Escapes one path segment so that it stays one segment ("a b/c" → "a%20b%2Fc").
std::string escapeSegment(std::string_view s);
// Escapes a query value ("a b&c" → "a+b%26c").
std::string escapeQuery(std::string_view s);

}  // namespace studio
