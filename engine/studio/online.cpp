#include "studio/online.h"

#include "core/format.h"
#include "core/json.h"
#include "studio/studio.h"

namespace studio {

const core::Error ErrNoInternet{"No internet connection."};

namespace {

onlineError noAnswer() { return onlineError{0, ErrNoInternet}; }

}  // namespace

OnlineStatus Studio::callOnline(std::string_view method, std::string_view path, std::string_view token,
                                std::istream* body, core::json::Value* reply) {
  return callOnlineVia(method == "PUT" ? uploadClient : ordinaryClient, method, path, token, body, reply);
}

OnlineStatus Studio::callOnlineVia(const online::Client& client, std::string_view method, std::string_view path,
                                   std::string_view token, std::istream* body, core::json::Value* reply) {
  // With no online service there is nothing to reach.
  if (online.empty()) return std::unexpected(noAnswer());
  const std::string address = online + std::string(path);
  auto base = online::originOf(online);
  auto target = online::originOf(address);
  if (!target) return std::unexpected(onlineError{0, core::errorf("the online address {} is not valid", core::quote(address))});
  // The path goes after the base as it stands, so a path like "@elsewhere/x" could move the call,
  // and the sign-in with it, to another host.
  if (!base || !(*base == *target)) {
    return std::unexpected(onlineError{0, core::errorf("the online path {} leaves the service's address", core::quote(path))});
  }

  online::Request request{.method = std::string(method), .url = address, .body = body};
  Headers appHeaders;
  sayWhichApp(appHeaders);
  for (const auto& [name, value] : appHeaders.all()) request.headers.push_back({name, value});
  request.signIn.push_back({"Authorization", "Bearer " + std::string(token)});
  auto answer = online::send(client, request);
  if (!answer) return std::unexpected(noAnswer());
  const int status = answer->status;

  if (status < 300) {
    if (reply == nullptr) return {};
    auto v = core::json::parse(answer->body);
    if (!v) return std::unexpected(onlineError{0, v.error()});
    *reply = std::move(*v);
    return {};
  }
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

}  // namespace studio
