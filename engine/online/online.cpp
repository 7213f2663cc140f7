/*
 * Sends HTTP requests through libcurl and follows redirects in its own loop, with a fresh curl
 * handle for each hop. Curl's callbacks write into one Hop per handle: header lines build the
 * answer's head, body pieces go to the request's taker or into the answer, and a periodic tick
 * notices stops and stalls. A callback that wants to end the call notes the reason in the Hop
 * before it makes curl abort, and the loop reads those notes before curl's own result code. The
 * deadline, the place the body started and the right to send the sign-in live outside the loop, so
 * they hold across redirects.
 */
#include "online/online.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/format.h"

namespace online {

const core::Error ErrStopped{"context canceled"};
const core::Error ErrStalled{"nothing arrived for a while"};
// kMostKept is 64 << 20 bytes, so shifting it back makes the text say 64 MiB and keeps it in step
// with the constant.
const core::Error ErrTooLarge{fmt::format("the answer is larger than {} MiB", kMostKept >> 20)};

namespace {

constexpr int kMostRedirects = 10;
// Probes that keep an idle connection of a long download from being dropped by routers.
constexpr long kKeepAliveSeconds = 30;

// Has to run before the first curl handle is made. With call_once, threads that make their first
// calls together wait until the one initialisation is done.
void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The sizes are compared first because a view need not end in a NUL, and the length bounds what
// strncasecmp reads.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The explicit length 3 keeps the NUL in the set; a plain literal would end before it. A line
// break would start another header, and a NUL would cut the text that addHeaders passes as a C
// string.
bool fitsInHeader(std::string_view v) {
  return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Other 3xx statuses, such as 304, are no redirects here and come back as the call's answer.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Owns a handle and its header list. Curl keeps only a pointer to the list, so both must live
// until the transfer is over; a copy would free them twice.
struct Easy {
  CURL* c = curl_easy_init();
  curl_slist* headers = nullptr;
  Easy() = default;
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  ~Easy() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
  }
};

// Returning 0 tells curl that the body has ended, which is also how a POST without a stream sends
// an empty one. The last read usually comes up short and sets the fail bit, so only bad() counts
// as an error and gcount() gives the bytes.
size_t readFrom(char* buf, size_t size, size_t n, void* in) {
  auto* s = static_cast<std::istream*>(in);
  if (s == nullptr) return 0;
  s->read(buf, static_cast<std::streamsize>(size * n));
  if (s->bad()) return CURL_READFUNC_ABORT;
  return static_cast<size_t>(s->gcount());
}

// The number of bytes left in a stream, or -1 when it cannot be told.
curl_off_t sizeLeft(std::istream* in) {
  if (in == nullptr) return 0;
  auto at = in->tellg();
  // A stream that cannot seek is no error: with -1 curl sends a body of unknown length.
  if (at < 0) return -1;
  in->seekg(0, std::ios::end);
  auto end = in->tellg();
  in->seekg(at);
  if (end < 0 || !*in) {
    // A failed seek leaves the fail bit set, and every later read of the body would then yield
    // nothing.
    in->clear();
    return -1;
  }
  // Counted from the current position: a stream of 10 bytes standing at 4 has 6 left.
  return static_cast<curl_off_t>(end - at);
}

// One request and its answer, as curl's callbacks see them.
struct Hop {
  const Client& client;
  const Request& request;
  bool mayFollow;  // a redirect answer can be followed (the body, if any, can be sent again)
  Answer answer;
  bool headEnded = false;
  bool following = false;  // this answer is a redirect that will be followed
  // The error to return in place of curl's general report that a callback ended the transfer.
  std::optional<core::Error> refused;
  // Starts when the hop is made, so time spent connecting counts towards a stall too.
  std::chrono::steady_clock::time_point lastPiece = std::chrono::steady_clock::now();
  curl_off_t sentSoFar = 0;  // request body bytes sent, as curl last told
  bool stopped = false;
  bool stalled = false;

  // At the end of a final head: decide whether the call goes on elsewhere, or hand the head over.
  bool endHead() {
    // Set before the request's head is called, so that neither a later blank line nor the first
    // body piece calls it again.
    headEnded = true;
    following = mayFollow && client.redirects != Redirects::refuse && isRedirect(answer.status) &&
                answer.header("Location").has_value();
    // A redirect about to be followed is kept from the caller, who sees only the head of the
    // answer that ends the call.
    if (following || !request.head) return true;
    if (auto st = request.head(answer); !st) {
      refused = st.error();
      return false;
    }
    return true;
  }
};

// Curl hands over one header line per call. Returning anything but the full length makes it end
// the transfer, which is how a refusal by endHead stops the call before the body.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* h = static_cast<Hop*>(user);
  const size_t len = size * n;
  std::string_view line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new answer (after an interim one) replaces what was noted before.
    h->answer.status = 0;
    h->answer.reason.clear();
    h->answer.headers.clear();
    h->headEnded = false;
    auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      auto rest = line.substr(sp + 1);
      // From "HTTP/1.1 404 Not Found" the rest is "404 Not Found": three characters of status, a
      // space, then the reason from index 4. "HTTP/2 200" has nothing after the status and leaves
      // the reason empty.
      h->answer.status = static_cast<int>(std::strtol(std::string(rest.substr(0, 3)).c_str(), nullptr, 10));
      if (rest.size() > 4) h->answer.reason = std::string(rest.substr(4));
    }
  } else if (line.empty()) {
    // A blank line closes a head. One below 200 is interim, so the real answer is still to come
    // and must not reach the caller's head yet.
    if (h->answer.status >= 200 && !h->headEnded && !h->endHead()) return 0;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // Repeated headers are all kept in the order they came; Answer::header then finds the first.
    h->answer.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
  }
  return len;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* h = static_cast<Hop*>(user);
  const size_t len = size * n;
  if (!h->headEnded && !h->endHead()) return 0;
  // Claiming the bytes as taken lets the transfer end normally, so the loop can go on to the next
  // address.
  if (h->following) return len;  // a redirect's own body is not read
  std::string_view piece(data, len);
  if (h->request.take) {
    if (auto st = h->request.take(piece); !st) {
      h->refused = st.error();
      return 0;
    }
  } else {
    std::string& body = h->answer.body;
    // Subtracting cannot overflow, since the body never grows past kMostKept. An answer of exactly
    // 64 MiB passes and one byte more is refused.
    if (piece.size() > kMostKept - body.size()) {
      h->refused = ErrTooLarge;
      return 0;
    }
    // The string's own growth doubles its room (reserve too), which would take up to twice
    // kMostKept for an answer that stops at it: the room doubles here but never past kMostKept.
    if (piece.size() > body.capacity() - body.size()) {
      std::string larger;
      // A full 40 MiB buffer would double to 80 MiB and gets 64 instead. That is always enough,
      // because the check above has already refused a piece that would not fit under the limit.
      larger.reserve(std::min(kMostKept, std::max(2 * body.capacity(), body.size() + piece.size())));
      larger.append(body);
      body.swap(larger);
    }
    body.append(piece);
  }
  h->lastPiece = std::chrono::steady_clock::now();
  if (h->request.progress) h->request.progress(static_cast<int64_t>(len));
  return len;
}

// Curl calls this during the transfer, also while nothing arrives, so a silent server can still be
// given up on. A result other than 0 ends the transfer. The stop is looked at before the stall, so
// a call that is both reports the stop.
int onTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto* h = static_cast<Hop*>(user);
  // An upload that is still moving is no stall, however long its answer takes to begin.
  if (sent != h->sentSoFar) {
    h->sentSoFar = sent;
    h->lastPiece = std::chrono::steady_clock::now();
  }
  if (h->request.stop.stop_requested()) {
    h->stopped = true;
    return 1;
  }
  if (h->client.stall.count() > 0 && std::chrono::steady_clock::now() - h->lastPiece > h->client.stall) {
    h->stalled = true;
    return 1;
  }
  return 0;
}

// Whole seconds are worded as seconds, so 120000 ms gives "120 seconds" and 200 ms stays "200 ms".
// Wrapping ErrStalled lets callers recognise the cause whatever the text.
core::Error stallError(std::chrono::milliseconds stall) {
  std::string text = stall.count() % 1000 == 0 ? fmt::format("nothing arrived for {} seconds", stall.count() / 1000)
                                                 : fmt::format("nothing arrived for {} ms", stall.count());
  return core::Error(std::move(text), ErrStalled);
}

void addHeaders(Easy& e, const std::vector<Header>& headers) {
  for (const auto& [name, value] : headers) {
    // curl_slist_append copies the string, so the temporary may go at once.
    e.headers = curl_slist_append(e.headers, (name + ": " + value).c_str());
  }
}

}  // namespace

bool Origin::operator==(const Origin& o) const {
  return scheme == o.scheme && port == o.port && sameText(host, o.host);
}

// Gives nothing for an address without a scheme, such as "/v1/designs". The parts are allocated by
// curl and start as null, so freeing them is right even when an early step failed.
std::optional<Origin> originOf(const std::string& address) {
  CURLU* u = curl_url();
  std::optional<Origin> out;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    out = Origin{scheme, host, port};
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  return out;
}

// A header present with an empty value gives an empty view, not nullopt. The view points into this
// answer and must not outlive it.
std::optional<std::string_view> Answer::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (sameText(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

Client ordinaryClient(const std::string& host) { return Client{certpin::Transport(host, nullptr), kOrdinaryLimit}; }
Client uploadClient(const std::string& host) { return Client{certpin::Transport(host, nullptr), kUploadLimit}; }
Client storageClient(const std::string& host) {
  // Zero switches the overall limit off, which leaves the stall time to end a transfer that no
  // longer moves.
  Client c{certpin::Transport(host, nullptr), std::chrono::milliseconds(0)};
  c.stall = kStorageStall;
  c.redirects = Redirects::httpsOnly;
  return c;
}

core::Result<Answer> send(const Client& client, const Request& request) {
  initCurl();
  // The origin the call was addressed to stays fixed for all hops; each hop's own origin is
  // compared with it to decide on the sign-in.
  auto target = originOf(request.url);
  if (!target) return core::fail(core::errorf("the address {} is not valid", core::quote(request.url)));
  for (const auto* list : {&request.headers, &request.signIn}) {
    for (const auto& h : *list) {
      if (!fitsInHeader(h.name) || !fitsInHeader(h.value)) {
        return core::fail(core::errorf("the header {} cannot carry a line break", core::quote(h.name)));
      }
    }
  }

  const bool limited = client.limit.count() > 0;
  // One deadline covers all hops. With a limit of 20000 ms and 3000 ms spent on a redirect, the
  // next hop gets 17000 ms.
  const auto deadline = std::chrono::steady_clock::now() + client.limit;
  std::string method = request.method;
  std::string url = request.url;
  std::istream* sending = request.body;
  // Noted before curl reads anything, as the place to return to if the body must be sent again; -1
  // means that it cannot be.
  const std::streampos bodyStart = sending != nullptr ? sending->tellg() : std::streampos(-1);
  // An offset of 4 gives "4-", from byte 4 to the end. It goes with every hop, since the file may
  // lie behind a redirect.
  const std::string range = request.from > 0 ? std::to_string(request.from) + "-" : std::string();
  bool withSignIn = true;

  for (int redirects = 0;; ++redirects) {
    if (request.stop.stop_requested()) return core::fail(ErrStopped);
    long left = 0;
    if (limited) {
      left = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      // Curl takes a timeout of 0 as no limit at all, so a time already used up has to end the
      // call here.
      if (left <= 0) return core::fail("the time limit of the call passed");
    }
    auto here = originOf(url);
    if (!here) return core::fail(core::errorf("the address {} is not valid", core::quote(url)));

    // A new handle for each hop leaves nothing of the last one behind: no sign-in header, method
    // or body setting.
    Easy e;
    if (e.c == nullptr) return core::fail("the HTTP client could not be made");
    // A body whose start is unknown cannot be repeated, so a redirect then comes back as the
    // answer.
    Hop hop{client, request, sending == nullptr || bodyStart >= 0};
    char errbuf[CURL_ERROR_SIZE];
    // Emptied first, so that the code after the transfer can tell whether curl wrote a message of
    // its own.
    errbuf[0] = 0;
    curl_easy_setopt(e.c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Curl must not follow by itself: the loop below decides on the sign-in, the allowed scheme,
    // the method and the body for each hop.
    curl_easy_setopt(e.c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e.c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.c, CURLOPT_ERRORBUFFER, errbuf);
    if (limited) curl_easy_setopt(e.c, CURLOPT_TIMEOUT_MS, left);
    if (client.connectLimit.count() > 0) {
      curl_easy_setopt(e.c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.connectLimit.count()));
    }
    curl_easy_setopt(e.c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e.c, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    curl_easy_setopt(e.c, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
    if (client.http1) curl_easy_setopt(e.c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(e.c, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e.c, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(e.c, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e.c, CURLOPT_WRITEDATA, &hop);
    // Curl makes no progress calls unless this is 0; without it onTick would never run and stops
    // and stalls would go unnoticed.
    curl_easy_setopt(e.c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e.c, CURLOPT_XFERINFOFUNCTION, &onTick);
    curl_easy_setopt(e.c, CURLOPT_XFERINFODATA, &hop);
    if (!range.empty()) curl_easy_setopt(e.c, CURLOPT_RANGE, range.c_str());

    // The sign-in goes only where the call was addressed: a redirect to another host, port or
    // scheme drops it, for this hop and every later one.
    if (!(*here == *target)) withSignIn = false;
    if (withSignIn) addHeaders(e, request.signIn);
    addHeaders(e, request.headers);
    // A name with nothing after the colon tells curl to leave out the header of that name it would
    // add itself.
    e.headers = curl_slist_append(e.headers, "Expect:");
    e.headers = curl_slist_append(e.headers, "Content-Type:");
    curl_easy_setopt(e.c, CURLOPT_HTTPHEADER, e.headers);

    if (method == "HEAD") {
      // Tells curl to expect no body, even if the head states a length.
      curl_easy_setopt(e.c, CURLOPT_NOBODY, 1L);
    } else if (sending != nullptr || method == "POST" || method == "PUT" || method == "PATCH") {
      curl_easy_setopt(e.c, CURLOPT_UPLOAD, 1L);
      // UPLOAD alone would send a PUT; this changes only the word, so POST and PATCH take the same
      // path through readFrom.
      curl_easy_setopt(e.c, CURLOPT_CUSTOMREQUEST, method.c_str());
      curl_easy_setopt(e.c, CURLOPT_READFUNCTION, &readFrom);
      curl_easy_setopt(e.c, CURLOPT_READDATA, sending);
      curl_easy_setopt(e.c, CURLOPT_INFILESIZE_LARGE, sizeLeft(sending));
    } else if (method != "GET") {
      curl_easy_setopt(e.c, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Connections are verified as usual; the transport's check runs on top (pinning).
    certpin::Attachment tls(client.transport, here->host);
    curl_easy_setopt(e.c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e.c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Every connection goes through the full check; a resumed session would skip it.
    curl_easy_setopt(e.c, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // The unary plus turns the lambda into a plain function pointer, which a variadic call like
    // this needs. The attachment must live until its refusal has been read after the transfer.
    curl_easy_setopt(e.c, CURLOPT_SSL_CTX_FUNCTION, +[](CURL*, void* ctx, void* self) {
      static_cast<certpin::Attachment*>(self)->prepare(static_cast<SSL_CTX*>(ctx));
      return CURLE_OK;
    });
    curl_easy_setopt(e.c, CURLOPT_SSL_CTX_DATA, &tls);
    if (!client.transport.caFile.empty()) {
      curl_easy_setopt(e.c, CURLOPT_CAINFO, client.transport.caFile.c_str());
      curl_easy_setopt(e.c, CURLOPT_CAPATH, nullptr);
    }

    CURLcode rc = curl_easy_perform(e.c);
    // The notes in the hop come first: each of them made curl fail too, and its code would only
    // say that a callback aborted.
    if (hop.refused) return core::fail(*hop.refused);
    if (hop.stopped) return core::fail(ErrStopped);
    if (hop.stalled) return core::fail(stallError(client.stall));
    if (rc != CURLE_OK) {
      std::string why = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
      if (const core::Error* refusal = tls.refusal()) return core::fail(core::wrapf(*refusal, "{}", why));
      return core::fail(core::Error(std::move(why)));
    }
    if (!hop.following) return std::move(hop.answer);

    char* location = nullptr;
    // Curl resolves a relative Location against the current address. The text belongs to the
    // handle, so it is copied into url before the handle goes at the end of this round.
    if (curl_easy_getinfo(e.c, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr) {
      return core::fail(core::errorf("the redirect from {} leads nowhere", core::quote(url)));
    }
    if (client.redirects == Redirects::httpsOnly) {
      auto next = originOf(location);
      if (!next || next->scheme != "https") {
        return core::fail(core::Error("a redirect to an address that isn't a secure one was not followed"));
      }
    }
    if (redirects + 1 >= kMostRedirects) return core::fail(core::errorf("stopped after {} redirects", kMostRedirects));
    if (hop.answer.status == 307 || hop.answer.status == 308) {
      // The same method and body again.
      if (sending != nullptr) {
        // Reading to the end may have left the fail bit set, and seekg does nothing on a failed
        // stream.
        sending->clear();
        sending->seekg(bodyStart);
        if (!*sending) return core::fail("the body could not be sent again after a redirect");
      }
    } else {
      // After 301, 302 or 303 a POST goes on as a GET without its body, while a HEAD stays a HEAD.
      if (method != "GET" && method != "HEAD") method = "GET";
      sending = nullptr;
    }
    url = location;
  }
}

}  // namespace online
