#include "core/json.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "core/format.h"

namespace core::json {
namespace {

void write_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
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
    if (cp == 0x2028 || cp == 0x2029) {
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
}

template <class F>
std::string shortest(F x) {
  if (std::isnan(x) || std::isinf(x)) return "null";  // JSON has no such numbers
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  char buf[64];
  F a = std::fabs(x);
  bool exp_form = a < F(1e-6) || a >= F(1e21);
  auto r = std::to_chars(buf, buf + sizeof buf, x, exp_form ? std::chars_format::scientific : std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (exp_form) {
    // "1e-07" → "1e-7" as the house form writes it.
    size_t n = s.size();
    if (n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') s.erase(n - 2, 1);
  }
  return s;
}

void newline(std::string& out, int indent, int depth) {
  out.push_back('\n');
  out.append(static_cast<size_t>(indent * depth), ' ');
}

void write(std::string& out, const Value& v, int indent, int depth) {
  switch (v.type()) {
    case Value::value_t::null: out += "null"; break;
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: out += fmt::format("{}", v.get<int64_t>()); break;
    case Value::value_t::number_unsigned: out += fmt::format("{}", v.get<uint64_t>()); break;
    case Value::value_t::number_float: out += format_number(v.get<double>()); break;
    case Value::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
    case Value::value_t::array: {
      if (v.empty()) {
        out += "[]";
        break;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& e : v) {
        if (!first) out.push_back(',');
        first = false;
        if (indent > 0) newline(out, indent, depth + 1);
        write(out, e, indent, depth + 1);
      }
      if (indent > 0) newline(out, indent, depth);
      out.push_back(']');
      break;
    }
    case Value::value_t::object: {
      if (v.empty()) {
        out += "{}";
        break;
      }
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        if (indent > 0) newline(out, indent, depth + 1);
        write_string(out, it.key());
        out += indent > 0 ? ": " : ":";
        write(out, it.value(), indent, depth + 1);
      }
      if (indent > 0) newline(out, indent, depth);
      out.push_back('}');
      break;
    }
    case Value::value_t::binary: out += "null"; break;
    case Value::value_t::discarded: break;
  }
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}


Error wrong_type(std::string_view key, const Value& v, std::string_view want) {
  return errorf("json: cannot unmarshal {} into field {} of type {}", type_name(v), key, want);
}

template <class I>
Status get_int(const Value& obj, std::string_view key, I& out, std::string_view name) {
  const Value* m = find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  if (m->is_number_integer() || m->is_number_unsigned()) {
    if (m->is_number_unsigned()) {
      auto u = m->get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) return fail(wrong_type(key, *m, name));
      out = static_cast<I>(u);
    } else {
      auto s = m->get<int64_t>();
      if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
          (s > 0 && static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<I>::max()))) {
        return fail(wrong_type(key, *m, name));
      }
      out = static_cast<I>(s);
    }
    return {};
  }
  if (m->is_number_float()) {
    // A whole number written with a fraction ("3.0") still reads as that number.
    double d = m->get<double>();
    if (d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<I>::min()) &&
        d <= static_cast<double>(std::numeric_limits<I>::max())) {
      out = static_cast<I>(d);
      return {};
    }
  }
  return fail(wrong_type(key, *m, name));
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
  std::string s = shortest<float>(x);
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

std::string dump(const Value& v, int indent) {
  std::string out;
  write(out, v, indent, 0);
  return out;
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
      std::string what = e.what();
      if (what.find("unexpected end of input") != std::string::npos) return fail("unexpected end of JSON input");
    }
    return fail(fmt::format("invalid JSON: {}", e.what()));
  } catch (const std::exception& e) {
    return fail(fmt::format("invalid JSON: {}", e.what()));
  }
  return v;
}

const Value* find(const Value& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(std::string(key));
  if (it != obj.end()) return &*it;
  for (auto i = obj.begin(); i != obj.end(); ++i) {
    if (ieq(i.key(), key)) return &i.value();
  }
  return nullptr;
}

Status get(const Value& obj, std::string_view key, std::string& out) {
  const Value* m = find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  if (!m->is_string()) return fail(wrong_type(key, *m, "string"));
  out = m->get<std::string>();
  return {};
}

Status get(const Value& obj, std::string_view key, bool& out) {
  const Value* m = find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  if (!m->is_boolean()) return fail(wrong_type(key, *m, "bool"));
  out = m->get<bool>();
  return {};
}

Status get(const Value& obj, std::string_view key, int& out) { return get_int(obj, key, out, "int"); }
Status get(const Value& obj, std::string_view key, int64_t& out) { return get_int(obj, key, out, "int64"); }
Status get(const Value& obj, std::string_view key, uint64_t& out) { return get_int(obj, key, out, "uint64"); }

Status get(const Value& obj, std::string_view key, double& out) {
  const Value* m = find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  if (!m->is_number()) return fail(wrong_type(key, *m, "float64"));
  out = m->get<double>();
  return {};
}

Status get(const Value& obj, std::string_view key, float& out) {
  double d = 0;
  const Value* m = find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  if (!m->is_number()) return fail(wrong_type(key, *m, "float32"));
  d = m->get<double>();
  out = static_cast<float>(d);
  return {};
}

Status get(const Value& obj, std::string_view key, std::vector<std::string>& out) {
  const Value* m = find(obj, key);
  if (m == nullptr || m->is_null()) return {};
  if (!m->is_array()) return fail(wrong_type(key, *m, "[]string"));
  std::vector<std::string> v;
  for (const auto& e : *m) {
    if (!e.is_string()) return fail(wrong_type(key, e, "string"));
    v.push_back(e.get<std::string>());
  }
  out = std::move(v);
  return {};
}

Result<std::string> as_string(const Value& v) {
  if (!v.is_string()) return fail(fmt::format("json: cannot unmarshal {} into string", type_name(v)));
  return v.get<std::string>();
}

Result<double> as_number(const Value& v) {
  if (!v.is_number()) return fail(fmt::format("json: cannot unmarshal {} into number", type_name(v)));
  return v.get<double>();
}

}  // namespace core::json
