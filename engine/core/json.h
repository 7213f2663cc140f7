#pragma once
// The system's JSON conventions in one layer. Values are built as ordered trees so that keys
// come out in the order they were set; `dump` writes them with the house rules:
//   - `<`, `>` and `&` as \u003c \u003e \u0026, and \u2028 \u2029; text that is not UTF-8 gets U+FFFD;
//   - whole numbers without a fraction, unsigned 64-bit codes in full, other numbers in their
//     shortest exact form (exponent form below 1e-6 and from 1e21 on, as "1e-7", "1e+21");
//   - 32-bit floats keep their float form when stored through `f32`;
//   - with an indent, members one a line, "key": value, empty objects and lists as {} and [].
// Reading matches member names without letter case and ignores unknown members; `parse` reads
// only the first value of the text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace core::json {

using Value = nlohmann::ordered_json;

// Writes a value by the house rules; indent 0 writes it on one line.
std::string dump(const Value& v, int indent = 0);

// A 32-bit float as the double that prints as the float's shortest form (0.1f → 0.1).
double f32(float x);

// The shortest text of a number by the house rules.
std::string format_number(double x);
std::string format_float32(float x);

// Reads the first JSON value of the text. Errors read like "unexpected end of JSON input".
Result<Value> parse(std::string_view text);

// The member of an object whose name matches `key`, exactly or else without letter case;
// nullptr when the value is no object or has no such member.
const Value* find(const Value& obj, std::string_view key);

// Typed reads of a member. A missing member or null leaves `out` alone and succeeds;
// a member of the wrong type is an error naming the key.
Status get(const Value& obj, std::string_view key, std::string& out);
Status get(const Value& obj, std::string_view key, bool& out);
Status get(const Value& obj, std::string_view key, int& out);
Status get(const Value& obj, std::string_view key, int64_t& out);
Status get(const Value& obj, std::string_view key, uint64_t& out);
Status get(const Value& obj, std::string_view key, double& out);
Status get(const Value& obj, std::string_view key, float& out);
Status get(const Value& obj, std::string_view key, std::vector<std::string>& out);
template <class T>
Status get(const Value& obj, std::string_view key, std::optional<T>& out) {
  const Value* m = find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  T v{};
  Value wrap = Value::object();
  wrap["v"] = *m;
  if (auto s = get(wrap, "v", v); !s) return fail(Error(fmt::format("{}: {}", key, s.error().message())));
  out = std::move(v);
  return {};
}

// The kind of a value as read errors name it: "string", "number", "bool", "array", "object", "null".
const char* type_name(const Value& v);

// Converting one value (not a member).
Result<std::string> as_string(const Value& v);
Result<double> as_number(const Value& v);

}  // namespace core::json
