// The house settings: one small account-wide settings object (the photographer's usual design
// choices) that the online service keeps, so that it follows the account to every computer.
#include <sstream>
#include <string>

#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace json = core::json;

// {"settings": any JSON, left out when none, "at": when the web interface made the change}.
struct houseSet {
  json::Value settings;  // null: none
  int64_t at = 0;
};
core::Status readInto(const json::Value& v, houseSet& h) {
  if (const json::Value* m = json::find(v, "settings"); m != nullptr) h.settings = *m;
  return json::get(v, "at", h.at);
}
json::Value toJSON(const houseSet& h) {
  json::Value v = json::Value::object();
  if (!h.settings.is_null()) v["settings"] = h.settings;
  v["at"] = h.at;
  return v;
}

// The house in an answer of the online service; a reply that is no house is a failure.
core::Result<houseSet> houseOf(const json::Value& reply) {
  houseSet h;
  if (!reply.is_object()) return core::fail("the online service sent settings of the wrong kind");
  if (auto s = readInto(reply, h); !s) return core::fail(s.error());
  return h;
}

void answerHouse(Response& w, const OnlineStatus& sent, const json::Value& reply) {
  if (!sent) return sendError(w, 502, sent.error().message());
  auto h = houseOf(reply);
  if (!h) return sendError(w, 502, h.error().message());
  sendJSON(w, toJSON(*h));
}

void handleHouse(Studio& s, Response& w, const Request&) {
  const std::string token = s.loadAppState().token;
  if (s.online.empty() || token.empty()) return sendJSON(w, toJSON(houseSet{}));
  json::Value reply;
  auto sent = s.callOnline("GET", "/v1/house", token, nullptr, &reply);
  answerHouse(w, sent, reply);
}

void handleSetHouse(Studio& s, Response& w, const Request& r) {
  houseSet h;
  if (!readJSON(w, r, h)) return;
  const std::string token = s.loadAppState().token;
  if (s.online.empty() || token.empty()) return sendJSON(w, toJSON(houseSet{}));
  std::istringstream body(json::dump(toJSON(h)));
  json::Value reply;
  auto sent = s.callOnlineVia(s.uploadClient, "PUT", "/v1/house", token, &body, &reply);
  answerHouse(w, sent, reply);
}

}  // namespace

void addHouseRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/house", withStudio(s, handleHouse));
  routes.add("PUT /api/house", withStudio(s, handleSetHouse));
}

}  // namespace studio
