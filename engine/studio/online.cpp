/*
 * Sends the Studio's calls to the online service through an online::Caller made from its address,
 * its two clients and the headers that name the app.
 */
#include "studio/online.h"

#include "studio/studio.h"

namespace studio {

// Made anew for each call, so a changed address, client or app header counts from the next call
// on.
online::Caller Studio::caller() const {
  Headers named;
  sayWhichApp(named);
  std::vector<online::Header> app;
  for (const auto& [name, value] : named.all()) app.push_back({name, value});
  return online::Caller{online, ordinaryClient, uploadClient, std::move(app)};
}

OnlineStatus Studio::callOnline(std::string_view method, std::string_view path, std::string_view token,
                                std::istream* body, core::json::Value* reply) {
  return caller().callOnline(method, path, token, body, reply);
}

OnlineStatus Studio::callOnlineVia(const online::Client& client, std::string_view method, std::string_view path,
                                   std::string_view token, std::istream* body, core::json::Value* reply) {
  return caller().callOnlineVia(client, method, path, token, body, reply);
}

}  // namespace studio
