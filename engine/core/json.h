#pragma once
// The system's JSON conventions in one layer. Values are built as ordered trees so that keys
// come out in the order they were set; `dump` writes them with the house rules:
//   - `<`, `>` and `&` as \u003c \u003e \u0026, and \u2028 \u2029; text that is not UTF-8 gets U+FFFD;
//   - whole numbers without a fraction, unsigned 64-bit codes in full, other numbers in their
//     shortest exact form (exponent form below 1e-6 and from 1e21 on, as "1e-7", "1e+21");
//   - 32-bit floats keep their float form when stored through `f32`;
//   - with an indent, members one a line, "key": value, empty objects and lists as {} and [].
// Reading matches member names without letter case (a member given twice, in any case, takes the
// later value) and ignores unknown members; `parse` reads only the first value of the text.
// Reading errors say what was wanted and what was found in plain words
// ("field "x" should be a number, not text"), never a programming language's type names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace core::json {

using Value = nlohmann::ordered_json;

// Writes JSON text as it goes. Members and items are separated and indented as `dump` does;
// an object or list that gets nothing is written {} or [].
//   Writer w;
//   w.begin_object();
//   w.key("id");  w.value(int64_t{3});
//   w.key("tags"); w.begin_array(); w.value("a"); w.end_array();
//   w.end_object();
//   std::string text = w.take();
class Writer {
 public:
  explicit Writer(int indent = 0) : indent_(indent) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member of the open object.
  void key(std::string_view k);

  void null();
  void value(bool b);
  void value(std::string_view s);
  void value(const char* s) { value(std::string_view(s)); }
  void value(const std::string& s) { value(std::string_view(s)); }
  void value(int64_t n);
  void value(uint64_t n);
  void value(int n) { value(static_cast<int64_t>(n)); }
  // The shortest exact form; a number that is not finite is written null (JSON has no such number).
  void value(double x);
  // A 32-bit float in its own shortest form (0.1f as 0.1).
  void value(float x);
  // A whole tree.
  void value(const Value& v);

  // The text written so far.
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  void reserve(size_t n) { out_.reserve(n); }

 private:
  void before_value();
  void newline(size_t depth);

  struct Level {
    bool object;
    bool empty;
  };
  std::string out_;
  std::vector<Level> open_;
  int indent_ = 0;
  bool after_key_ = false;
};

// JSON text already written, handed on as it is.
struct Text {
  std::string text;
};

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

// Typed reads of one value: a value of the wrong kind is an error that says what it should be
// ("should be a whole number, not text").
Status read(const Value& v, std::string& out);
Status read(const Value& v, bool& out);
Status read(const Value& v, int& out);
Status read(const Value& v, int64_t& out);
Status read(const Value& v, uint64_t& out);
Status read(const Value& v, double& out);
Status read(const Value& v, float& out);
Status read(const Value& v, std::vector<std::string>& out);

// The error of a value of the wrong kind: "should be <want>, not <what v is>".
Error wrong_kind(std::string_view want, const Value& v);
// The same error said of a member: "field "key" should be ..., not ...".
Error in_field(std::string_view key, const Error& e);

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
  if (auto s = read(*m, v); !s) return fail(in_field(key, s.error()));
  out = std::move(v);
  return {};
}

// What a value is, in the words of the messages: "text", "a number", "true", "false", "a list",
// "an object", "null".
std::string kind_of(const Value& v);
// The kind of a value in one word: "string", "number", "bool", "array", "object", "null".
const char* type_name(const Value& v);

// Converting one value (not a member).
Result<std::string> as_string(const Value& v);
Result<double> as_number(const Value& v);

}  // namespace core::json
