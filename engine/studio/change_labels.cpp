// The words of the undo steps: what the routes' label rules are made of.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "covers/designs.h"
#include "studio/answers.h"
#include "studio/edit/session.h"
#include "studio/routes.h"

namespace studio {

namespace {

// The body's list member's length; 0 when the body is no object or the member no list.
size_t listLength(const core::json::Value& body, std::string_view key) {
  const auto* m = core::json::find(body, key);
  return m && m->is_array() ? m->size() : 0;
}

// A member of another type counts as missing: {"all": 1} reads as false, and a design that is a
// number as an empty string.
template <class T>
T member(const core::json::Value& body, std::string_view key) {
  const auto* m = core::json::find(body, key);
  if constexpr (std::is_same_v<T, bool>) {
    return m && m->is_boolean() && m->get<bool>();
  } else {
    return m && m->is_string() ? m->get<std::string>() : std::string();
  }
}

std::optional<int64_t> indexOf(const Request& r) {
  auto it = r.params.find("index");
  // No index in the path and one that is not a whole number both give nullopt, which the rules
  // turn into an empty label.
  return it == r.params.end() ? std::nullopt : parseWhole(it->second);
}

}  // namespace

std::string fill(std::string_view pattern, std::string_view words) {
  std::string out(pattern);
  // Only the first %s is replaced, and a pattern without one is returned unchanged.
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, words);
  return out;
}

std::string severalWords(std::string_view op, const core::json::Value& body) {
  // Spreads may be named by index, by key or both, and the two lists are simply added: two indexes
  // and one key make "3 spreads". A spread named in both counts twice.
  size_t n = listLength(body, "spreads") + listLength(body, "keys");
  std::string words = n == 1 ? std::string("a spread") : fmt::format("{} spreads", n);
  if (op == "move") return "Moved " + words;
  if (op == "delete") return "Deleted " + words;
  if (op == "shuffle") return "Shuffled " + words;
  if (op == "duplicate") return "Copied " + words;
  if (op == "background") return "Same background on " + words;
  return {};
}

// Must run before the change is made, since the number comes from the present order of the
// spreads.
std::string spreadWords(const session& sess, int64_t index) {
  if (sess.validSpread(index)) {
    const auto& spreads = sess.design->spreads;
    const std::string& kind = spreads[index].kind;
    if (kind == "cover") return "the cover";
    if (kind == "closing") return "the closing page";
    if (kind == "opening") return "the opening page";
    int64_t plain = 0;
    for (int64_t i = 0; i <= index; ++i) {
      // Only spreads without a kind are numbered: with a cover and an opening page first, index 3
      // is "spread 2".
      if (spreads[i].kind.empty()) ++plain;
    }
    return fmt::format("spread {}", plain);
  }
  // The addition is done unsigned because adding 1 to the largest int64_t would be undefined as
  // signed.
  return fmt::format("spread {}", static_cast<int64_t>(static_cast<uint64_t>(index) + 1));
}

LabelRule spreadLabel(std::string pattern) {
  return [pattern = std::move(pattern)](const session& sess, const Request& r, const core::json::Value&) {
    auto index = indexOf(r);
    return index ? fill(pattern, spreadWords(sess, *index)) : std::string();
  };
}

LabelRule photosLabel(std::string pattern, std::string severalPattern) {
  // The two patterns differ in form: the single one marks the place with %s, the other takes the
  // count and then the place as {}.
  return [one = spreadLabel(std::move(pattern)), several = std::move(severalPattern)](
             const session& sess, const Request& r, const core::json::Value& body) {
    size_t n = listLength(body, "photoIds");
    auto index = indexOf(r);
    if (n > 1 && index) return fmt::format(fmt::runtime(several), n, spreadWords(sess, *index));
    return one(sess, r, body);
  };
}

LabelRule everySpreadLabel(std::string pattern) {
  return [pattern](const session& sess, const Request& r, const core::json::Value& body) {
    if (member<bool>(body, "all")) return fill(pattern, "every spread");
    return spreadLabel(pattern)(sess, r, body);
  };
}

LabelRule designLabel() {
  return [](const session& sess, const Request& r, const core::json::Value& body) {
    auto name = covers::labelOfDesign(member<std::string>(body, "design"));
    auto index = indexOf(r);
    // An unknown design gives no words rather than a label without a name.
    return name.empty() || !index ? std::string() : fmt::format("{} on {}", name, spreadWords(sess, *index));
  };
}

LabelRule severalLabel(std::string op) {
  return [op = std::move(op)](const session&, const Request&, const core::json::Value& body) {
    return severalWords(op, body);
  };
}

std::string labelFor(const session& sess, const Request& r) {
  static const core::json::Value unreadable;
  if (r.labelRule == nullptr || !r.labelBytes) return {};
  // The body is within the limit, so the request's own parse is used.
  if (*r.labelBytes >= r.body.size()) {
    const auto& parsed = jsonBody(r);
    return (*r.labelRule)(sess, r, parsed ? *parsed : unreadable);
  }
  // Only the first part of a longer body that declared no length is looked at.
  auto prefix = core::json::parse(std::string_view(r.body).substr(0, *r.labelBytes));
  // A body cut short seldom parses. The rule then gets an empty value, so one that reads only the
  // path still finds its words, while photosLabel falls back to its single form.
  return (*r.labelRule)(sess, r, prefix ? *prefix : unreadable);
}

}  // namespace studio
