#pragma once
// The one HTTP client of the program, for every call that leaves the computer: connections over
// the pinned TLS settings of a transport, redirects followed here (so that a sign-in never goes
// along to another place), time limits, resumed downloads and progress.
#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "certpin/certpin.h"
#include "core/error.h"

namespace online {

// The time limits of the two clients of online calls: the ordinary one and the one that sends
// photos and files.
inline constexpr std::chrono::milliseconds kOrdinaryLimit{20000};
inline constexpr std::chrono::milliseconds kUploadLimit{600000};

// What a client does with a redirect answer.
enum class Redirects {
  follow,     // follows it (up to 10)
  httpsOnly,  // follows it only to an https address; any other ends the call with an error
  refuse,     // hands the redirect answer back as the call's answer
};

// An HTTP client: the TLS settings of its connections and its time limits. Zero means no limit.
struct Client {
  certpin::HTTPTransport transport;
  // The whole call, redirects included: connecting, sending and the answer.
  std::chrono::milliseconds limit{kOrdinaryLimit};
  // Connecting to one server.
  std::chrono::milliseconds connectLimit{0};
  // A call that moves no byte for this long ends, bytes sent and answered alike (long transfers
  // have no overall limit).
  std::chrono::milliseconds stall{0};
  // Speak HTTP/1.1 only.
  bool http1 = false;
  Redirects redirects = Redirects::follow;
};

// The two clients of online calls, pinned to the online service's host (no host: nothing pinned).
Client ordinaryClient(const std::string& host);
Client uploadClient(const std::string& host);
// The client of the online storage that the service hands out addresses of: pinned to the
// service's host, no overall limit (a large photo on a slow line takes what it takes), ended
// by a stall of kStorageStall, redirects only to https.
inline constexpr std::chrono::milliseconds kStorageStall{120000};
Client storageClient(const std::string& host);

struct Header {
  std::string name, value;
};

// The head of the answer that ends a call (redirects followed are not seen).
struct Answer {
  int status = 0;
  std::string reason;  // as the server worded it; may be empty
  std::vector<Header> headers;
  std::string body;  // filled only when the request takes no pieces itself, up to kMostKept

  // The first header of that name (letter case ignored), or nothing.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct Request {
  std::string method = "GET";
  std::string url;
  // Sent to every server the call is redirected to.
  std::vector<Header> headers;
  // Sent only while the call stays on the scheme, host and port it was addressed to: a redirect
  // elsewhere drops them for that hop and every later one.
  std::vector<Header> signIn;
  // Sent with the request (none: no body, except an empty one for POST, PUT and PATCH). For a
  // redirect that keeps the method (307, 308) it is read again from where it started.
  std::istream* body = nullptr;
  // Above zero: only the bytes from this offset on are asked for (resuming a download).
  int64_t from = 0;
  std::stop_token stop;
  // Called once with the final answer's head before its body; an error ends the call with it.
  std::function<core::Status(const Answer&)> head;
  // Takes the final answer's body piece by piece (without it the body is kept in the answer);
  // an error ends the call with it.
  std::function<core::Status(std::string_view)> take;
  // Called after each piece of the final answer's body with its byte count.
  std::function<void(int64_t)> progress;
};

// The most of an answer's body that a call keeps when the request takes no pieces itself: far
// above the largest real answer (the online file list of a large account runs to tens of MB).
inline constexpr size_t kMostKept = size_t{64} << 20;
// A call whose answer ran past kMostKept; it is not read on.
extern const core::Error ErrTooLarge;
// A call stopped through the request's stop token.
extern const core::Error ErrStopped;
// A call ended because nothing arrived for the client's stall time.
extern const core::Error ErrStalled;

// Sends the request and reads the answer, following up to 10 redirects. The error is the
// refusal of `head` or `take` as given, or why no whole answer came (it wraps ErrStopped,
// ErrStalled, ErrTooLarge, or the pin check's refusal when one of those was the cause).
core::Result<Answer> send(const Client& client, const Request& request);

// The scheme, host and port of an address (the port filled in from the scheme when absent).
struct Origin {
  std::string scheme, host, port;
  // Host names are compared without letter case.
  bool operator==(const Origin& o) const;
};
std::optional<Origin> originOf(const std::string& address);

}  // namespace online
