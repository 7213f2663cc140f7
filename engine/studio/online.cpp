#include "studio/online.h"

#include <curl/curl.h>
#include <strings.h>

#include <mutex>

#include "core/format.h"
#include "core/json.h"
#include "studio/studio.h"

namespace studio {

const core::Error ErrNoInternet{"No internet connection."};

namespace {

constexpr int kMostRedirects = 10;

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin& o) const {
    return scheme == o.scheme && port == o.port && host.size() == o.host.size() &&
           strncasecmp(host.data(), o.host.data(), host.size()) == 0;
  }
};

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

bool fitsInHeader(std::string_view v) { return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

struct Easy {
  CURL* c = curl_easy_init();
  curl_slist* headers = nullptr;
  ~Easy() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
  }
};

size_t collect(char* p, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, size * n);
  return size * n;
}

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
  if (at < 0) return -1;
  in->seekg(0, std::ios::end);
  auto end = in->tellg();
  in->seekg(at);
  if (end < 0 || !*in) {
    in->clear();
    return -1;
  }
  return static_cast<curl_off_t>(end - at);
}

onlineError noAnswer() { return onlineError{0, ErrNoInternet}; }

}  // namespace

OnlineStatus Studio::callOnline(std::string_view method, std::string_view path, std::string_view token,
                                std::istream* body, core::json::Value* reply) {
  return callOnlineVia(method == "PUT" ? uploadClient : ordinaryClient, method, path, token, body, reply);
}

OnlineStatus Studio::callOnlineVia(const onlineClient& client, std::string_view method, std::string_view path,
                                   std::string_view token, std::istream* body, core::json::Value* reply) {
  initCurl();
  const std::string address = online + std::string(path);
  auto base = originOf(online);
  auto target = originOf(address);
  if (!target) return std::unexpected(onlineError{0, core::errorf("the online address {} is not valid", core::quote(address))});
  // The path goes after the base as it stands, so a path like "@elsewhere/x" could move the call,
  // and the sign-in with it, to another host.
  if (!base || !(*base == *target)) {
    return std::unexpected(onlineError{0, core::errorf("the online path {} leaves the service's address", core::quote(path))});
  }

  Headers appHeaders;
  sayWhichApp(appHeaders);
  std::string authorization = "Bearer " + std::string(token);
  for (const auto& [name, value] : appHeaders.all()) {
    if (!fitsInHeader(value)) return std::unexpected(noAnswer());
  }
  if (!fitsInHeader(authorization)) return std::unexpected(noAnswer());

  const auto deadline = std::chrono::steady_clock::now() + client.limit;
  std::string currentMethod(method);
  std::string url = address;
  std::istream* sending = body;
  std::streampos bodyStart = body != nullptr ? body->tellg() : std::streampos(-1);
  bool withAuthorization = true;
  long status = 0;
  std::string answer;

  for (int redirects = 0;; ++redirects) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::unexpected(noAnswer());
    auto here = originOf(url);
    if (!here) return std::unexpected(noAnswer());

    Easy e;
    if (e.c == nullptr) return std::unexpected(noAnswer());
    answer.clear();
    curl_easy_setopt(e.c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e.c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e.c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(e.c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(e.c, CURLOPT_WRITEDATA, &answer);

    // The sign-in goes only where the call was addressed: a redirect to another host, port or
    // scheme drops it, for this hop and every later one.
    if (!(*here == *target)) withAuthorization = false;
    if (withAuthorization) e.headers = curl_slist_append(e.headers, ("Authorization: " + authorization).c_str());
    for (const auto& [name, value] : appHeaders.all()) {
      e.headers = curl_slist_append(e.headers, (name + ": " + value).c_str());
    }
    e.headers = curl_slist_append(e.headers, "Expect:");
    e.headers = curl_slist_append(e.headers, "Content-Type:");
    curl_easy_setopt(e.c, CURLOPT_HTTPHEADER, e.headers);

    if (currentMethod == "HEAD") {
      curl_easy_setopt(e.c, CURLOPT_NOBODY, 1L);
    } else if (sending != nullptr || currentMethod == "POST" || currentMethod == "PUT" || currentMethod == "PATCH") {
      curl_easy_setopt(e.c, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(e.c, CURLOPT_CUSTOMREQUEST, currentMethod.c_str());
      curl_easy_setopt(e.c, CURLOPT_READFUNCTION, &readFrom);
      curl_easy_setopt(e.c, CURLOPT_READDATA, sending);
      curl_easy_setopt(e.c, CURLOPT_INFILESIZE_LARGE, sizeLeft(sending));
    } else if (currentMethod != "GET") {
      curl_easy_setopt(e.c, CURLOPT_CUSTOMREQUEST, currentMethod.c_str());
    }

    certpin::Attachment tls(client.transport, here->host);
    if (!tls.attach(e.c)) return std::unexpected(noAnswer());
    if (curl_easy_perform(e.c) != CURLE_OK) return std::unexpected(noAnswer());
    curl_easy_getinfo(e.c, CURLINFO_RESPONSE_CODE, &status);

    bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    char* location = nullptr;
    if (!redirect || curl_easy_getinfo(e.c, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr) break;
    if (redirects + 1 >= kMostRedirects) return std::unexpected(noAnswer());
    if (status == 307 || status == 308) {
      // The same method and body again; a body that cannot be read again ends the road here.
      if (sending != nullptr) {
        sending->clear();
        sending->seekg(bodyStart);
        if (!*sending || bodyStart < 0) break;
      }
    } else {
      if (currentMethod != "GET" && currentMethod != "HEAD") currentMethod = "GET";
      sending = nullptr;
    }
    url = location;
  }

  if (status < 300) {
    if (reply == nullptr) return {};
    auto v = core::json::parse(answer);
    if (!v) return std::unexpected(onlineError{0, v.error()});
    *reply = std::move(*v);
    return {};
  }
  std::string message;
  if (auto v = core::json::parse(answer); v && v->is_object()) {
    if (const auto* m = core::json::find(*v, "error"); m != nullptr && m->is_string()) message = m->get<std::string>();
  }
  if (message.empty()) {
    std::string_view reason = statusText(static_cast<int>(status));
    message = reason.empty() ? std::to_string(status) : std::to_string(status) + " " + std::string(reason);
  }
  return std::unexpected(onlineError{static_cast<int>(status), core::Error(message)});
}

}  // namespace studio
