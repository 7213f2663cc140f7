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

core::Result<Why> WhyFromJSON(const core::json::Value& v) {
  Why w;
  if (v.is_null()) return w;
  if (!v.is_object()) return core::fail("json: cannot unmarshal a non-object into a why record");
  if (auto s = core::json::get(v, "id", w.id); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "reason", w.reason); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "of", w.of); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "moment", w.moment); !s) return core::fail(s.error());
  if (auto s = core::json::get(v, "use", w.use); !s) return core::fail(s.error());
  return w;
}

}  // namespace pick
