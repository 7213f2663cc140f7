/*
 * Makes one HTTP call to the online service and turns the outcome into parsed JSON or an error
 * with a status. The JSON form serialises its body and goes through the plain form, which picks a
 * client by method; callOnlineVia then checks the address, sends and reads the answer, in that
 * order. Status 0 marks an error raised on this side, when the call was not made or brought no
 * usable answer; any other status is the one the service answered with.
 */
#include "online/caller.h"

#include <sstream>

#include "core/format.h"

namespace online {

const core::Error ErrNoInternet{"No internet connection."};

namespace {

// The ranges are spelled out instead of using isalnum, whose answer can change with the locale.
bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Works byte by byte, so a UTF-8 character becomes several escapes: é, bytes C3 A9, gives %C3%A9.
// With query set a space becomes a plus, while a real plus becomes %2B, so the two stay distinct.
std::string escape(std::string_view s, bool query) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // The bytes must be unsigned: where char is signed, a byte above 127 would be negative and c >>
  // 4 would index before the digits.
  for (unsigned char c : s) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else if (query && c == ' ') {
      out += '+';
    } else {
      out += '%';
      // High half first, then low: a slash, 0x2F, gives digits 2 and 15, hence %2F, and so cannot
      // split a path segment.
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

onlineError noAnswer() { return onlineError{0, ErrNoInternet}; }

}  // namespace

std::string escapeSegment(std::string_view s) { return escape(s, false); }
std::string escapeQuery(std::string_view s) { return escape(s, true); }

// An unlisted status gives an empty text, which callOnlineVia takes as the sign to show the bare
// number.
std::string_view statusText(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

OnlineStatus Caller::callOnline(std::string_view method, std::string_view path, std::string_view token,
                                std::istream* body, core::json::Value* reply) const {
  // The comparison is case-sensitive, so only an upper-case PUT gets the upload client.
  return callOnlineVia(method == "PUT" ? upload : ordinary, method, path, token, body, reply);
}

OnlineStatus Caller::callOnlineJSON(std::string_view method, std::string_view path, std::string_view token,
                                    const core::json::Value* body, core::json::Value* reply) const {
  // A null pointer sends no body, while a pointer to any JSON value sends its text.
  if (body == nullptr) return callOnline(method, path, token, nullptr, reply);
  // The stream is passed on by address, so it has to live until the call returns.
  std::istringstream text(core::json::dump(*body));
  return callOnline(method, path, token, &text, reply);
}

OnlineStatus Caller::callOnlineVia(const Client& client, std::string_view method, std::string_view path,
                                   std::string_view token, std::istream* body, core::json::Value* reply) const {
  // With no online service there is nothing to reach.
  if (base.empty()) return std::unexpected(noAnswer());
  const std::string address = base + std::string(path);
  // Either origin may be absent. A base without one is refused below with the same message as a
  // path that leaves it, and that test has to come before home is dereferenced.
  auto home = originOf(base);
  auto target = originOf(address);
  if (!target) return std::unexpected(onlineError{0, core::errorf("the online address {} is not valid", core::quote(address))});
  // The path goes after the base as it stands, so a path like "@elsewhere/x" could move the call,
  // and the sign-in with it, to another host.
  if (!home || !(*home == *target)) {
    return std::unexpected(onlineError{0, core::errorf("the online path {} leaves the service's address", core::quote(path))});
  }

  Request request{.method = std::string(method), .url = address, .headers = app, .body = body};
  // The token is attached only once the origins are known to match.
  request.signIn.push_back({"Authorization", "Bearer " + std::string(token)});
  auto answer = send(client, request);
  // An answer past the most a call keeps came, but is no answer the program can use.
  if (!answer && answer.error().is(ErrTooLarge)) return std::unexpected(onlineError{0, answer.error()});
  // Every other failure of send is reported as ErrNoInternet, and its own error text is dropped.
  if (!answer) return std::unexpected(noAnswer());
  const int status = answer->status;

  if (status < 300) {
    // Without a reply to fill, the body is not parsed, so even malformed JSON counts as success
    // here.
    if (reply == nullptr) return {};
    auto v = core::json::parse(answer->body);
    // The caller's value is written only after a successful parse, so an error leaves it as it
    // was.
    if (!v) return std::unexpected(onlineError{0, v.error()});
    *reply = std::move(*v);
    return {};
  }
  // The service's own "error" string is preferred. A body that is not a JSON object, or has no
  // such text, falls back to the status: 404 gives "404 Not Found", 599 just "599".
  std::string message;
  if (auto v = core::json::parse(answer->body); v && v->is_object()) {
    if (const auto* m = core::json::find(*v, "error"); m != nullptr && m->is_string()) message = m->get<std::string>();
  }
  if (message.empty()) {
    std::string_view reason = statusText(status);
    message = reason.empty() ? std::to_string(status) : std::to_string(status) + " " + std::string(reason);
  }
  return std::unexpected(onlineError{status, core::Error(message)});
}

}  // namespace online
