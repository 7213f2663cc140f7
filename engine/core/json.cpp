/*
 * Turns value trees into JSON text and back, and reads typed values out of them with errors in
 * plain words. Writing goes through the Writer, which keeps a stack of open objects and lists to
 * place commas and line breaks; dump simply feeds it a whole tree. Reading starts at parse, after
 * which get looks a member up with find, hands it to the read overload for the wanted type, and
 * adds the field name to any error. Number formatting is shared by the writer and the error
 * messages.
 */
#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "core/format.h"

namespace core::json {
namespace {

// The bytes that go out as they are: printable ASCII but for the quote, the backslash and the
// three that are escaped so that the text can sit inside a web page.
constexpr bool plain_byte(unsigned char b) {
  // Bytes from 0x80 up are left out so that they reach the UTF-8 check in write_string.
  return b >= 0x20 && b < 0x80 && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&';
}

void write_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    // Runs of plain bytes are copied whole; most texts are nothing else.
    size_t run = i;
    while (run < s.size() && plain_byte(static_cast<unsigned char>(s[run]))) ++run;
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      if (i == s.size()) break;
    }
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&':
          out += "\\u00";
          out.push_back(hex[b >> 4]);
          out.push_back(hex[b & 0xF]);
          break;
        default:
          if (b < 0x20) {
            out += "\\u00";
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0xF]);
          } else {
            out.push_back(static_cast<char>(b));
          }
      }
      ++i;
      continue;
    }
    // Multi-byte: copy when valid, U+FFFD for each byte that is not.
    size_t n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // The length is tested first, so the loop below does not read past the end of a sequence that
    // is cut short.
    bool ok = n != 0 && n <= s.size() - i;
    char32_t cp = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; ok && k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (ok) {
      static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < min_for_len[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
    }
    if (!ok) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // Both are legal in JSON, but older JavaScript takes them as line ends inside a string
    // literal, which would break text embedded in a script.
    if (cp == 0x2028 || cp == 0x2029) {
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
}

// Writes the shortest form of x into buf (at least 64 bytes) and gives its length.
template <class F>
size_t shortest(char* buf, F x) {
  if (std::isnan(x) || std::isinf(x)) {  // JSON has no such numbers
    std::memcpy(buf, "null", 4);
    return 4;
  }
  if (x == 0) {
    // Negative zero compares equal to zero, so its sign has to be asked for separately.
    if (std::signbit(x)) {
      std::memcpy(buf, "-0", 2);
      return 2;
    }
    buf[0] = '0';
    return 1;
  }
  F a = std::fabs(x);
  // Between these bounds the fixed form fits easily in 64 bytes; a fixed 1e300 would not. The
  // bounds are converted to F, so a float is compared with float limits.
  bool exp_form = a < F(1e-6) || a >= F(1e21);
  auto r = std::to_chars(buf, buf + 64, x, exp_form ? std::chars_format::scientific : std::chars_format::fixed);
  auto n = static_cast<size_t>(r.ptr - buf);
  // "1e-07" → "1e-7" as the house form writes it.
  if (exp_form && n >= 4 && buf[n - 4] == 'e' && buf[n - 3] == '-' && buf[n - 2] == '0') {
    buf[n - 2] = buf[n - 1];
    --n;
  }
  return n;
}

template <class F>
std::string shortest(F x) {
  char buf[64];
  return std::string(buf, shortest(buf, x));
}

template <class I>
void append_integer(std::string& out, I n) {
  // The longest 64-bit integers, signed or unsigned, take 20 characters.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded, so the result does not depend on the locale.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}


template <class I>
Status read_int(const Value& v, I& out) {
  constexpr auto lo = std::numeric_limits<I>::min();
  constexpr auto hi = std::numeric_limits<I>::max();
  auto out_of_range = [&](const std::string& got) {
    return fail(errorf("should be a whole number from {} to {}, not {}", lo, hi, got));
  };
  // This test must come before the next one: is_number_integer is also true for unsigned values,
  // and reading those above the int64_t maximum as signed would change them.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return out_of_range(fmt::format("{}", u));
    out = static_cast<I>(u);
    return {};
  }
  if (v.is_number_integer()) {
    auto n = v.get<int64_t>();
    // The upper bound is compared as unsigned because the maximum of uint64_t does not fit in
    // int64_t. The n > 0 guard keeps a negative n from turning into a huge unsigned number there.
    if (n < static_cast<int64_t>(lo) || (n > 0 && static_cast<uint64_t>(n) > static_cast<uint64_t>(hi))) {
      return out_of_range(fmt::format("{}", n));
    }
    out = static_cast<I>(n);
    return {};
  }
  if (v.is_number_float()) {
    // A whole number written with a fraction ("3.0") still reads as that number.
    double d = v.get<double>();
    // 2.5 differs from its truncation 2 and is refused, while 3.0 goes on to the range test.
    if (d != std::trunc(d)) return fail(errorf("should be a whole number, not {}", format_number(d)));
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return out_of_range(format_number(d));
    out = static_cast<I>(d);
    return {};
  }
  return fail(wrong_kind("a whole number", v));
}

}  // namespace

const char* type_name(const Value& v) {
  switch (v.type()) {
    case Value::value_t::string: return "string";
    case Value::value_t::boolean: return "bool";
    case Value::value_t::array: return "array";
    case Value::value_t::object: return "object";
    case Value::value_t::null: return "null";
    default: return "number";
  }
}

std::string format_number(double x) { return shortest<double>(x); }
std::string format_float32(float x) { return shortest<float>(x); }

double f32(float x) {
  if (!std::isfinite(x)) return static_cast<double>(x);
  // Going through text picks the double nearest to the short form. A plain cast of 0.1f would
  // later print as 0.10000000149011612.
  std::string s = shortest<float>(x);
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

// ---- writing ----

void Writer::newline(size_t depth) {
  out_.push_back('\n');
  out_.append(static_cast<size_t>(indent_) * depth, ' ');
}

void Writer::before_value() {
  // A value right after its key continues the same line; key has already written the comma and the
  // indent for the pair.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At the top level there is nothing to separate from.
  if (open_.empty()) return;
  Level& top = open_.back();
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  if (indent_ > 0) newline(open_.size());
}

void Writer::key(std::string_view k) {
  // An object must be open, since back() on an empty stack is undefined. The same holds for the
  // two end methods.
  Level& top = open_.back();
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  if (indent_ > 0) newline(open_.size());
  write_string(out_, k);
  if (indent_ > 0) {
    out_.append(": ", 2);
  } else {
    out_.push_back(':');
  }
  // Tells the next before_value to add nothing. Without it, the second member of {"a":1,"b":2}
  // would get a comma between its colon and its value.
  after_key_ = true;
}

void Writer::begin_object() {
  before_value();
  out_.push_back('{');
  open_.push_back({true, true});
}

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  open_.push_back({false, true});
}

void Writer::end_object() {
  bool empty = open_.back().empty;
  open_.pop_back();
  // The level is popped first, so the closing brace lines up with the line that opened the object.
  // An empty object skips the break and stays {}.
  if (!empty && indent_ > 0) newline(open_.size());
  out_.push_back('}');
}

void Writer::end_array() {
  bool empty = open_.back().empty;
  open_.pop_back();
  if (!empty && indent_ > 0) newline(open_.size());
  out_.push_back(']');
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::value(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::value(std::string_view s) {
  before_value();
  write_string(out_, s);
}

void Writer::value(int64_t n) {
  before_value();
  append_integer(out_, n);
}

void Writer::value(uint64_t n) {
  before_value();
  append_integer(out_, n);
}

void Writer::value(double x) {
  before_value();
  char buf[64];
  out_.append(buf, shortest(buf, x));
}

void Writer::value(float x) {
  before_value();
  char buf[64];
  // The float overload of shortest is chosen here, so 0.1f is written 0.1 without widening to
  // double.
  out_.append(buf, shortest(buf, x));
}

void Writer::value(const Value& v) {
  switch (v.type()) {
    case Value::value_t::boolean: value(v.get<bool>()); break;
    case Value::value_t::number_integer: value(v.get<int64_t>()); break;
    case Value::value_t::number_unsigned: value(v.get<uint64_t>()); break;
    case Value::value_t::number_float: value(v.get<double>()); break;
    case Value::value_t::string: value(std::string_view(v.get_ref<const std::string&>())); break;
    case Value::value_t::array:
      begin_array();
      // Each element comes back through this overload, so nested trees recurse and before_value
      // places the separators at every depth.
      for (const auto& e : v) value(e);
      end_array();
      break;
    case Value::value_t::object:
      begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      end_object();
      break;
    case Value::value_t::discarded: break;
    default: null(); break;  // null, and binary data, which JSON text cannot hold
  }
}

std::string dump(const Value& v, int indent) {
  Writer w(indent);
  w.value(v);
  return w.take();
}

Result<Value> parse(std::string_view text) {
  // Only the first value counts; whatever follows it is not read.
  // Text that is not UTF-8 reads with U+FFFD in place of the bad bytes rather than failing
  // the whole document.
  std::istringstream in{valid_utf8(text) ? std::string(text) : to_valid_utf8(text)};
  Value v;
  try {
    in >> v;
  } catch (const Value::parse_error& e) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos || e.id == 101) {
      // Text that is blank or stops inside a value gets its own wording, as a position would
      // merely point at its end. Other syntax errors fall through to the line and column.
      std::string what = e.what();
      if (what.find("unexpected end of input") != std::string::npos) return fail("unexpected end of JSON input");
    }
    // Where the text went wrong, counted as a reader of the file would count it.
    size_t at = std::min<size_t>(e.byte, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return fail(errorf("invalid JSON at line {}, column {}", line, column));
  } catch (const std::exception&) {
    // A number too large for a double, such as 1e999, is reported by the library as a range error
    // and not a parse_error, so there is no position to give.
    return fail("invalid JSON");
  }
  return v;
}

const Value* find(const Value& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  // A member given twice, in the same letters or not, takes the later value.
  const Value* found = nullptr;
  for (auto i = obj.begin(); i != obj.end(); ++i) {
    // The search goes on after a match: in {"ID":1,"id":2} the key "Id" gives 2. The pointer leads
    // into obj and is good only while obj lives unchanged.
    if (ieq(i.key(), key)) found = &i.value();
  }
  return found;
}

std::string kind_of(const Value& v) {
  switch (v.type()) {
    case Value::value_t::string: return "text";
    // Booleans are named by their value, so a message can read "should be text, not true".
    case Value::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case Value::value_t::array: return "a list";
    case Value::value_t::object: return "an object";
    case Value::value_t::null: return "null";
    default: return "a number";
  }
}

Error wrong_kind(std::string_view want, const Value& v) { return errorf("should be {}, not {}", want, kind_of(v)); }

Error in_field(std::string_view key, const Error& e) {
  return Error(fmt::format("field {} {}", quote(key), e.message()), e);
}

Status read(const Value& v, std::string& out) {
  if (!v.is_string()) return fail(wrong_kind("text", v));
  out = v.get_ref<const std::string&>();
  return {};
}

Status read(const Value& v, bool& out) {
  if (!v.is_boolean()) return fail(wrong_kind("true or false", v));
  out = v.get<bool>();
  return {};
}

Status read(const Value& v, int& out) { return read_int(v, out); }
Status read(const Value& v, int64_t& out) { return read_int(v, out); }
Status read(const Value& v, uint64_t& out) { return read_int(v, out); }

Status read(const Value& v, double& out) {
  // Whole numbers count as numbers too, so 3 reads as 3.0.
  if (!v.is_number()) return fail(wrong_kind("a number", v));
  out = v.get<double>();
  return {};
}

Status read(const Value& v, float& out) {
  if (!v.is_number()) return fail(wrong_kind("a number", v));
  out = static_cast<float>(v.get<double>());
  return {};
}

Status read(const Value& v, std::vector<std::string>& out) {
  if (!v.is_array()) return fail(wrong_kind("a list", v));
  // The list is gathered apart and moved over at the end, so a bad item halfway leaves out as it
  // was. Items are counted from 0 in the error.
  std::vector<std::string> texts;
  texts.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_string()) return fail(errorf("item {} should be text, not {}", i, kind_of(v[i])));
    texts.push_back(v[i].get<std::string>());
  }
  out = std::move(texts);
  return {};
}

namespace {

template <class T>
Status get_member(const Value& obj, std::string_view key, T& out) {
  const Value* m = find(obj, key);
  // A caller can therefore put its default in out beforehand and needs to check only for errors.
  if (m == nullptr || m->is_null()) return {};
  // The type of out selects the read overload, which assigns only after its checks pass; a failed
  // read thus keeps the default as well.
  if (auto s = read(*m, out); !s) return fail(in_field(key, s.error()));
  return {};
}

}  // namespace

Status get(const Value& obj, std::string_view key, std::string& out) { return get_member(obj, key, out); }
Status get(const Value& obj, std::string_view key, bool& out) { return get_member(obj, key, out); }
Status get(const Value& obj, std::string_view key, int& out) { return get_member(obj, key, out); }
Status get(const Value& obj, std::string_view key, int64_t& out) { return get_member(obj, key, out); }
Status get(const Value& obj, std::string_view key, uint64_t& out) { return get_member(obj, key, out); }
Status get(const Value& obj, std::string_view key, double& out) { return get_member(obj, key, out); }
Status get(const Value& obj, std::string_view key, float& out) { return get_member(obj, key, out); }
Status get(const Value& obj, std::string_view key, std::vector<std::string>& out) {
  return get_member(obj, key, out);
}

Result<std::string> as_string(const Value& v) {
  std::string s;
  // The error is passed on without a field name, because the value may not be a member of
  // anything.
  if (auto r = read(v, s); !r) return fail(r.error());
  return s;
}

Result<double> as_number(const Value& v) {
  double d = 0;
  if (auto r = read(v, d); !r) return fail(r.error());
  return d;
}

}  // namespace core::json
