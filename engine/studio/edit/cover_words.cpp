// The words a cover starts from (the couple's names and the day of the shoot), the forms designs
// write them in, and rewriting those forms when the words change.
#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "core/text.h"
#include "covers/cover_designs.h"
#include "covers/cover_kit.h"
#include "studio/edit/build.h"
#include "studio/edit/cover_words.h"

namespace studio {

// The cover package's names this file uses.
using covers::allUsed;
using covers::capitals;
using covers::charCount;
using covers::coupleNames;
using covers::dateYear;
using covers::firstLetter;
using covers::flatWords;
using covers::initials;
using covers::measurer;
using covers::numericDate;
using covers::scriptCase;
using covers::smallLetters;
using covers::splitLike;
using covers::splitNames;
using covers::stackedDate;
using covers::strongestUsed;
using covers::twoNames;

namespace {

// In capitals because setCoverWords capitalises a typed date before comparing it with shootDate's
// result; the two only match when both use this form.
constexpr std::array<const char*, 12> kMonths = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                                 "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// The first run of ASCII digits; empty when there is none.
std::string firstNumber(std::string_view text) {
  // ASCII digits only. Without a digit both ends of the run are the end of the text, which gives
  // the empty string.
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto from = std::find_if(text.begin(), text.end(), isDigit);
  return std::string(from, std::find_if_not(from, text.end(), isDigit));
}

// Old forms and their new forms: whole texts, and pieces replaced inside longer texts.
struct rewording {
  // Both tables are filled together in the constructor, so an empty whole means there are no
  // pieces either.
  std::map<std::string, std::string, std::less<>> whole;
  std::vector<std::pair<std::string, std::string>> pieces;  // longest old form first

  rewording(std::string_view oldNames, std::string_view oldDate, std::string_view newNames, std::string_view newDate) {
    // Forms are paired by position: was[k] and now[k] are the same kind of form, made from the old
    // and the new words.
    const auto was = coverWordForms(oldNames, oldDate);
    const auto now = coverWordForms(newNames, newDate);
    // Capitals first, then script case, then as made: a form met at several places takes the
    // new form of the first.
    for (size_t block : {1, 2, 0}) {
      for (size_t k = block * 18; k < block * 18 + 18; ++k) {
        if (was[k].empty() || was[k] == now[k]) continue;
        // try_emplace keeps the first entry for an old form, which is what gives the block order
        // its effect.
        whole.try_emplace(was[k], now[k]);
        // Forms of one or two characters, such as a lone initial, are replaced only as whole
        // texts; as pieces they would match inside ordinary words.
        if (charCount(was[k]) >= 3) pieces.emplace_back(was[k], now[k]);
      }
    }
    // Longest first, so that "Anna & Ben" is taken as one piece before "Anna" can match its start.
    // The sort is stable, so equal old forms keep the block order here too.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  }

  bool empty() const { return whole.empty(); }

  std::string apply(std::string_view text, const measurer& m) const {
    const std::string trimmed = core::trim_space(text);
    if (auto it = whole.find(trimmed); it != whole.end()) return it->second;
    if (text.find('\n') != std::string_view::npos) {
      // A form broken over several lines is looked up as flat words, and its new form is then
      // broken up after the pattern of the old text.
      if (auto it = whole.find(flatWords(text)); it != whole.end()) return splitLike(m, text, it->second);
    }
    // One pass from the left; a replaced part is never looked at again.
    std::string out;
    out.reserve(text.size());
    // With "Anna & Ben" becoming "Ben & Cara", "love, Anna and Ben" turns into "love, Ben and
    // Cara": the "Ben" just written is not turned into "Cara" in its turn.
    for (size_t at = 0; at < text.size();) {
      auto hit = std::find_if(pieces.begin(), pieces.end(),
                              [&](const auto& p) { return text.substr(at).starts_with(p.first); });
      if (hit == pieces.end()) {
        out.push_back(text[at++]);
        continue;
      }
      out += hit->second;
      at += hit->first.size();
    }
    return out;
  }
};

}  // namespace

// Lays out three blocks of 18: the forms as made, their capitals, and the script case of those
// capitals. The rewording constructor walks the same blocks, so a new form means changing the 18
// in both places, and every offset after it.
std::array<std::string, kWordForms> coverWordForms(std::string_view names, std::string_view date) {
  twoNames two = splitNames(names);
  // A cover without names has forms too, so its "Our & Story" can be found and replaced once names
  // are given.
  if (two.first.empty()) two = {"Our", "Story"};
  const std::string both = two.second.empty() ? two.first : two.first + " & " + two.second;
  const std::vector<std::string> stacked = stackedDate(date);
  // A missing part is an empty form, and empty old forms are skipped when rewording.
  auto part = [&](size_t i) { return i < stacked.size() ? stacked[i] : std::string(); };
  const std::string year = dateYear(date);
  std::array<std::string, kWordForms> f;
  f[0] = std::string(names);
  f[1] = both;
  f[2] = two.first;
  f[3] = two.second;
  f[4] = initials(names);
  f[5] = std::string(date);
  f[6] = numericDate(date);
  // A last part of two characters gets its century back: "25" becomes "2025".
  f[7] = stacked.size() == 3 && charCount(stacked[2]) == 2 ? "20" + stacked[2] : "";
  f[8] = part(0);
  f[9] = part(1);
  f[10] = part(2);
  f[11] = year;
  // A year of four characters is shortened to an apostrophe and its last two digits: "2025" gives
  // "’25".
  f[12] = charCount(year) == 4 ? "\u2019" + year.substr(year.size() - 2) : "";
  // A number in the names wins, so "Anna 30" gives "30"; otherwise the first letter stands in.
  f[13] = firstNumber(both);
  if (f[13].empty()) f[13] = firstLetter(two.first);
  f[14] = firstLetter(two.first);
  f[15] = firstLetter(two.second);
  f[16] = smallLetters(f[0]);
  f[17] = smallLetters(f[1]);
  for (size_t k = 0; k < 18; ++k) f[18 + k] = capitals(f[k]);
  // Built from the capitals block, which must therefore be filled first.
  for (size_t k = 0; k < 18; ++k) f[36 + k] = scriptCase(f[18 + k]);
  return f;
}

// Rewrites only texts with the role "design"; other words on the spread stay as they are. With
// alsoWrote, a non-empty wrote is reworded by the same tables as the text.
void reword(album::Spread& spread, std::string_view oldNames, std::string_view oldDate, std::string_view newNames,
            std::string_view newDate, bool alsoWrote, const measurer& m) {
  const rewording words(oldNames, oldDate, newNames, newDate);
  if (words.empty()) return;
  for (album::TextBox& t : spread.texts) {
    if (t.role != "design") continue;
    t.text = words.apply(t.text, m);
    if (alsoWrote && !t.wrote.empty()) t.wrote = words.apply(t.wrote, m);
  }
}

void rewordCover(album::Album& a, std::string_view oldNames, std::string_view oldDate, std::string_view newNames,
                 std::string_view newDate, bool alsoWrote, const measurer& m) {
  for (album::Spread& s : a.spreads) {
    if (s.kind == "cover") reword(s, oldNames, oldDate, newNames, newDate, alsoWrote, m);
  }
}

// Needs an open design. Blank names keep the present ones, and a blank date falls back to the day
// of the shoot. The result tells only whether the names changed, not the date.
bool setCoverWords(session& sess, std::string_view names, std::string_view date, const measurer& m) {
  album::Album& a = *sess.design;
  const std::string shot = shootDate(a.photos);
  std::string newNames = core::trim_space(names);
  if (newNames.empty()) newNames = sess.designNames;
  std::string newDate = capitals(core::trim_space(date));
  if (newDate.empty()) newDate = shot;
  // Must run before designNames and designDate are overwritten, as they hold the old words to look
  // for.
  rewordCover(a, sess.designNames, sess.designDate, newNames, newDate, true, m);
  const bool renamed = newNames != sess.designNames;
  a.coverDate.clear();
  // Stored only when it differs from the day of the shoot; left empty, albumDate goes on working
  // the date out from the photos.
  if (newDate != shot) a.coverDate = newDate;
  sess.designNames = std::move(newNames);
  sess.designDate = std::move(newDate);
  return renamed;
}

std::vector<int64_t> albumCoverPicks(const album::Album& a, const peopleFound& people) {
  // The strongest used photos are asked for only when allUsed gives nothing.
  std::vector<int64_t> pool = allUsed(a);
  if (pool.empty()) pool = strongestUsed(a);
  return coverPicks(a.photos, pool, 12, people);
}

// A client of nothing but spaces counts as none, and the project's name is used.
std::string namesOf(const projects::Project& record) {
  std::string client = core::trim_space(record.client);
  return client.empty() ? core::trim_space(record.name) : client;
}

bool rewordRenamed(album::Album& a, std::string_view oldNames, std::string_view newNames, const measurer& m) {
  if (a.spreads.empty() || a.spreads.front().kind != "cover") return false;
  // The empty date on both sides makes the date forms equal, so only names are reworded. True
  // means that the first spread is a cover, even if no text changed.
  reword(a.spreads.front(), oldNames, "", newNames, "", true, m);
  return true;
}

std::string coupleNames(const session& sess, const editContext& ctx) {
  if (sess.projectID.empty()) return {};
  // The one-argument call picks the cover package's overload, so this does not call itself.
  return coupleNames(ctx.record);
}

// Finds the day on which most photos were taken and writes it like "14 JUNE 2025". Photos without
// a time are not counted, and if none has one the result is empty.
std::string shootDate(const std::vector<photo::Photo>& photos) {
  // Counted by the day's numbers rather than its words: the words are made once, for the winner.
  std::unordered_map<int64_t, int> counts;
  core::Time::Civil best{};
  int most = 0;
  for (const photo::Photo& p : photos) {
    if (!p.HasTime) continue;
    const auto c = p.TakenAt.civil();
    // Months stay below 13 and days below 32, so no two days share a key: 14 June 2025 is (2025 *
    // 13 + 6) * 32 + 14 = 842606.
    const int64_t day = (static_cast<int64_t>(c.year) * 13 + c.month) * 32 + c.day;
    // Strictly more: a later day that only draws level never takes the lead.
    if (int n = ++counts[day]; n > most) {
      most = n;
      best = c;
    }
  }
  if (most == 0) return {};
  return std::to_string(best.day) + " " + kMonths[static_cast<size_t>(best.month - 1)] + " " +
         fmt::format("{:04d}", best.year);
}

// A date set by hand comes first, then the album's own photos; the session's shoot counts only
// while there is no design.
std::string albumDate(const session& sess) {
  if (sess.design) {
    if (!sess.design->coverDate.empty()) return sess.design->coverDate;
    return shootDate(sess.design->photos);
  }
  return shootDate(sess.shoot);
}

}  // namespace studio
