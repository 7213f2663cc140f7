#pragma once
// Records that travel as JSON list their fields once, in a macro with one line a field:
//
//   #define ALBUM_AREA_FIELDS(F) F(double, x, kept) F(double, width, kept)
//   struct Area {
//     TV_DECLARE_FIELDS(ALBUM_AREA_FIELDS)
//     double Aspect() const;
//   };
//   TV_WALK_FIELDS(Area, ALBUM_AREA_FIELDS)
//
// A line gives the member's type, its name, when it is written, and its JSON key when that is not
// the name: F(int64_t, ID, kept, "id"). The struct's members and both directions of JSON come
// from that one list, in its order, so no field can be declared and then forgotten by the reader
// or the writer. (A type with a comma in it needs an alias first.)
//
// When a field is written:
//   kept      always; an absent list or record as null
//   omit      left out when empty: false, 0, a number that is not finite, "", no list or an empty
//             one, no record. A record held by value is never empty, so it is always written.
//   positive  always, as 0 unless it is a finite number above 0; reading treats it the same way
//
// How values are written: numbers that are not finite as 0; 32-bit floats in their own shortest
// form; durations as whole nanoseconds; times as RFC 3339 text; byte lists as base64 text; a pair
// as a list of two; a list type with `IsNull()` as null when it says so.
//
// Reading (`read_value`) matches keys without letter case, leaves fields whose members are
// missing or null as they were (a null list or record empties it), and fails on the first member
// of the wrong kind with where it is: "spreads[1]: boxes[0]: area: field "x" should be a number,
// not text". A record is only changed when all of it reads.
#include <array>
#include <chrono>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/format.h"
#include "core/ids.h"
#include "core/json.h"
#include "core/timeval.h"

#define TV_DECLARE_FIELDS(LIST) LIST(TV_DECLARE_FIELD_)
#define TV_DECLARE_FIELD_(type, name, ...) type name{};

#define TV_WALK_FIELDS(Record, LIST)                          \
  template <class R_, class V_>                               \
    requires std::same_as<std::remove_const_t<R_>, Record>    \
  constexpr void walk_fields(R_& r_, V_&& visit_) {           \
    LIST(TV_VISIT_FIELD_)                                     \
  }
#define TV_VISIT_FIELD_(type, name, rule, ...)                                                           \
  visit_(::std::string_view(TV_FIELD_KEY_(#name __VA_OPT__(, ) __VA_ARGS__),                            \
                            sizeof(TV_FIELD_KEY_(#name __VA_OPT__(, ) __VA_ARGS__)) - 1),               \
         r_.name, ::core::json::rule);
#define TV_FIELD_KEY_(name, ...) TV_FIRST_(__VA_ARGS__ __VA_OPT__(, ) name, )
#define TV_FIRST_(a, ...) a

namespace core::json {

// When a field is written; see above.
struct kept_t {};
struct omit_t {};
struct positive_t {};
inline constexpr kept_t kept;
inline constexpr omit_t omit;
inline constexpr positive_t positive;

// A type whose fields are listed with TV_WALK_FIELDS.
template <class T>
concept Record = requires(T& r) { walk_fields(r, [](std::string_view, auto&, auto) {}); };

// A list that tells an empty list from none (null).
template <class T>
concept NullableList = requires(const T& x) {
  { x.IsNull() } -> std::convertible_to<bool>;
};

namespace fields_detail {

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};

template <class T>
struct is_array : std::false_type {};
template <class T, size_t N>
struct is_array<std::array<T, N>> : std::true_type {};

template <class T>
struct is_duration : std::false_type {};
template <class R, class P>
struct is_duration<std::chrono::duration<R, P>> : std::true_type {};

// A vector, or a type made from one (a list that remembers null).
template <class T, class = void>
struct is_list_type : is_vector<T> {};
template <class T>
struct is_list_type<T, std::void_t<typename T::value_type>>
    : std::bool_constant<is_vector<T>::value || std::is_base_of_v<std::vector<typename T::value_type>, T>> {};
template <class T>
inline constexpr bool is_list = is_list_type<T>::value;

using Bytes = std::vector<uint8_t>;

// A record, or an optional one.
template <class T>
struct holds_record : std::bool_constant<Record<T>> {};
template <class T>
struct holds_record<std::optional<T>> : std::bool_constant<Record<T>> {};

}  // namespace fields_detail

template <class T>
void write_value(Writer& w, const T& x);

template <Record R>
void write_record(Writer& w, const R& r);

// Whether a field marked omit is left out.
template <class T>
bool is_empty(const T& x) {
  namespace d = fields_detail;
  if constexpr (std::is_same_v<T, bool>) {
    return !x;
  } else if constexpr (std::is_floating_point_v<T>) {
    return x == 0 || !std::isfinite(x);
  } else if constexpr (std::is_integral_v<T>) {
    return x == 0;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return x.empty();
  } else if constexpr (d::is_duration<T>::value) {
    return x.count() == 0;
  } else if constexpr (std::is_same_v<T, Time>) {
    return x.is_zero();
  } else if constexpr (d::is_optional<T>::value) {
    return !x.has_value();
  } else if constexpr (Record<T>) {
    return false;
  } else if constexpr (fields_detail::is_array<T>::value) {
    for (const auto& item : x) {
      if (!is_empty(item)) return false;
    }
    return true;
  } else {
    return x.empty();
  }
}

template <class T>
void write_value(Writer& w, const T& x) {
  namespace d = fields_detail;
  if constexpr (std::is_same_v<T, bool>) {
    w.value(x);
  } else if constexpr (std::is_same_v<T, float>) {
    w.value(std::isfinite(x) ? x : 0.0f);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.value(std::isfinite(x) ? static_cast<double>(x) : 0.0);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.value(static_cast<int64_t>(x));
  } else if constexpr (std::is_integral_v<T>) {
    w.value(static_cast<uint64_t>(x));
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.value(std::string_view(x));
  } else if constexpr (d::is_duration<T>::value) {
    w.value(static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(x).count()));
  } else if constexpr (std::is_same_v<T, Time>) {
    w.value(format_rfc3339(x));
  } else if constexpr (std::is_same_v<T, d::Bytes>) {
    w.value(base64_encode(std::string_view(reinterpret_cast<const char*>(x.data()), x.size())));
  } else if constexpr (d::is_pair<T>::value) {
    w.begin_array();
    write_value(w, x.first);
    write_value(w, x.second);
    w.end_array();
  } else if constexpr (d::is_array<T>::value) {
    w.begin_array();
    for (const auto& item : x) write_value(w, item);
    w.end_array();
  } else if constexpr (d::is_optional<T>::value) {
    if (x) {
      write_value(w, *x);
    } else {
      w.null();
    }
  } else if constexpr (Record<T>) {
    write_record(w, x);
  } else {
    static_assert(d::is_list<T>, "no JSON form for this type");
    if constexpr (NullableList<T>) {
      if (x.IsNull()) {
        w.null();
        return;
      }
    }
    w.begin_array();
    for (const auto& item : x) write_value(w, item);
    w.end_array();
  }
}

template <Record R>
void write_record(Writer& w, const R& r) {
  w.begin_object();
  walk_fields(r, [&w]<class T, class Rule>(std::string_view key, const T& x, Rule) {
    if constexpr (std::is_same_v<Rule, omit_t>) {
      if (is_empty(x)) return;
      w.key(key);
      write_value(w, x);
    } else if constexpr (std::is_same_v<Rule, positive_t>) {
      w.key(key);
      w.value(std::isfinite(x) && x > 0 ? static_cast<double>(x) : 0.0);
    } else {
      w.key(key);
      write_value(w, x);
    }
  });
  w.end_object();
}

// A record, list or value as JSON text.
template <class T>
std::string to_text(const T& x, int indent = 0) {
  Writer w(indent);
  write_value(w, x);
  return w.take();
}

// ---- reading ----

template <class T>
Status read_value(const Value& v, T& out);

template <Record R>
Status read_record(const Value& v, R& out);

namespace fields_detail {

// A list member, item by item; an item that is null reads as an empty one.
template <class L>
Status read_list(const Value& v, std::string_view key, L& out) {
  using T = typename L::value_type;
  if (!v.is_array()) return fail(in_field(key, wrong_kind("a list", v)));
  std::vector<T> items;
  items.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const Value& e = v[i];
    T item{};
    if (!e.is_null()) {
      if constexpr (Record<T>) {
        if (!e.is_object()) return fail(in_field(key, errorf("item {} should be an object, not {}", i, kind_of(e))));
        if (auto s = read_record(e, item); !s) return fail(wrapf(s.error(), "{}[{}]", key, i));
      } else {
        if (auto s = read_value(e, item); !s) return fail(in_field(key, Error(fmt::format("item {} {}", i, s.error().message()))));
      }
    }
    items.push_back(std::move(item));
  }
  static_cast<std::vector<T>&>(out) = std::move(items);
  if constexpr (NullableList<L>) out.MarkArray(true);
  return {};
}

// One member into its field.
template <class T, class Rule>
Status read_field(const Value& obj, std::string_view key, T& out, Rule) {
  const Value* m = find(obj, key);
  if (m == nullptr) return {};
  if (m->is_null()) {
    if constexpr (is_optional<T>::value) {
      out.reset();
    } else if constexpr (is_list<T> && !std::is_same_v<T, Bytes>) {
      out.clear();
      if constexpr (NullableList<T>) out.MarkArray(false);
    }
    return {};
  }
  if constexpr (is_list<T> && !std::is_same_v<T, Bytes>) {
    return read_list(*m, key, out);
  } else if constexpr (holds_record<T>::value) {
    if (!m->is_object()) return fail(in_field(key, wrong_kind("an object", *m)));
    Status s;
    if constexpr (is_optional<T>::value) {
      typename T::value_type r{};
      s = read_record(*m, r);
      if (s) out = std::move(r);
    } else {
      s = read_record(*m, out);
    }
    if (!s) return fail(wrapf(s.error(), "{}", key));
    return {};
  } else {
    if (auto s = read_value(*m, out); !s) return fail(in_field(key, s.error()));
    if constexpr (std::is_same_v<Rule, positive_t>) {
      if (!(std::isfinite(out) && out > 0)) out = 0;
    }
    return {};
  }
}

}  // namespace fields_detail

// Reads one value into `out`; see above.
template <class T>
Status read_value(const Value& v, T& out) {
  namespace d = fields_detail;
  if constexpr (Record<T>) {
    return read_record(v, out);
  } else if constexpr (d::is_duration<T>::value) {
    int64_t ns = 0;
    if (auto s = read(v, ns); !s) return s;
    out = std::chrono::duration_cast<T>(std::chrono::nanoseconds(ns));
    return {};
  } else if constexpr (std::is_same_v<T, Time>) {
    std::string text;
    if (auto s = read(v, text); !s) return s;
    if (text.empty()) return {};
    auto t = parse_rfc3339(text);
    if (!t) return fail(errorf("should be a date and time such as 2024-06-01T15:04:05+02:00, not {}", quote(text)));
    out = *t;
    return {};
  } else if constexpr (std::is_same_v<T, d::Bytes>) {
    std::string text;
    if (auto s = read(v, text); !s) return s;
    if (text.empty()) return {};
    auto raw = base64_decode(text);
    if (!raw) return fail(Error("should be base64 text", raw.error()));
    out.assign(raw->begin(), raw->end());
    return {};
  } else if constexpr (d::is_optional<T>::value) {
    typename T::value_type x{};
    if (auto s = read_value(v, x); !s) return s;
    out = std::move(x);
    return {};
  } else if constexpr (d::is_pair<T>::value) {
    if (!v.is_array() || v.size() != 2) return fail(wrong_kind("a list of two", v));
    if (auto s = read_value(v[0], out.first); !s) return s;
    return read_value(v[1], out.second);
  } else if constexpr (d::is_array<T>::value) {
    // A shorter list leaves the last items as they were; items past the end are not read.
    if (!v.is_array()) return fail(wrong_kind("a list", v));
    T x = out;
    for (size_t i = 0; i < v.size() && i < x.size(); ++i) {
      if (auto s = read_value(v[i], x[i]); !s) return fail(Error(fmt::format("item {} {}", i, s.error().message())));
    }
    out = x;
    return {};
  } else {
    return read(v, out);
  }
}

template <Record R>
Status read_record(const Value& v, R& out) {
  if (v.is_null()) return {};
  if (!v.is_object()) return fail(wrong_kind("an object", v));
  R r = out;
  Status status;
  walk_fields(r, [&]<class T, class Rule>(std::string_view key, T& x, Rule rule) {
    if (status) status = fields_detail::read_field(v, key, x, rule);
  });
  if (!status) return status;
  out = std::move(r);
  return {};
}

// Reads what it can: each member that reads is taken, and one of the wrong kind leaves its field
// (or, inside a record, that record's field) as it was. For small settings files, where one bad
// member must not cost the photographer every other setting.
template <Record R>
void read_each(const Value& v, R& out) {
  if (!v.is_object()) return;
  walk_fields(out, [&]<class T, class Rule>(std::string_view key, T& x, Rule rule) {
    if constexpr (Record<T>) {
      if (const Value* m = find(v, key); m != nullptr) read_each(*m, x);
    } else {
      T tmp = x;
      if (fields_detail::read_field(v, key, tmp, rule)) x = std::move(tmp);
    }
  });
}

// A record read from a value; null reads as an empty record.
template <Record R>
Result<R> from_value(const Value& v) {
  R r{};
  if (auto s = read_record(v, r); !s) return fail(s.error());
  return r;
}

}  // namespace core::json
