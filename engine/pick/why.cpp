/*
 * Turns a Why into a JSON object and back; zero numbers and an empty moment are left out of the
 * object.
 */
#include "pick/why.h"

namespace pick {

core::json::Value ToJSON(const Why& w) {
  core::json::Value v = core::json::Value::object();
  v["id"] = w.id;
  v["reason"] = w.reason;
  if (w.of != 0) v["of"] = w.of;
  if (!w.moment.empty()) v["moment"] = w.moment;
  if (w.use != 0) v["use"] = w.use;
  return v;
}

core::Result<Why> WhyFromJSON(const core::json::Value& v) { return core::json::from_value<Why>(v); }

}  // namespace pick
