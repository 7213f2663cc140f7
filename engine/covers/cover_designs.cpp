/*
 * Gives cover designs their ingredients: photos, colours, words and the text boxes that hold them.
 * coverPicks repeatedly asks coupleCoverPhoto for the best remaining candidate, which in turn
 * weighs the faces passed by peopleWhole against the pair named by theCouple. palettePair takes a
 * photo's tint from tintOf, turns it into a hue and looks up the nearest row of huePairs. The name
 * helpers bring text to composed form before cutting or recasing it, and eachChar carries the
 * bytes of broken text along. No state is kept between calls.
 */
#include "covers/cover_designs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include <fmt/format.h>
#include <utf8proc.h>

#include "core/text.h"
#include "covers/cover_colour.h"
#include "covers/cover_title.h"

namespace covers {

// ---- text as code points ----

namespace {

// Calls `each` with every code point of the text; a byte that starts no valid character is handed
// on as −1 with its one byte.
template <typename F>
void eachChar(std::string_view text, F&& each) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t n = utf8proc_iterate(p + at, static_cast<utf8proc_ssize_t>(text.size() - at), &c);
    // A failed read gives no positive length; stepping a single byte keeps the loop moving and
    // still hands every byte on exactly once.
    if (n <= 0) {
      n = 1;
      c = -1;
    }
    each(c, text.substr(at, static_cast<size_t>(n)));
    at += static_cast<size_t>(n);
  }
}

void put(std::string& out, utf8proc_int32_t c) {
  // Four bytes is the longest UTF-8 form of a code point.
  utf8proc_uint8_t buf[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(c, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

template <typename Map>
std::string mapped(std::string_view text, Map&& map) {
  std::string out;
  out.reserve(text.size());
  eachChar(text, [&](utf8proc_int32_t c, std::string_view bytes) {
    // Broken bytes are copied as they stand, because −1 is no code point that could be mapped or
    // encoded.
    if (c < 0) {
      out.append(bytes);
    } else {
      put(out, map(c));
    }
  });
  return out;
}

bool isLetter(utf8proc_int32_t c) {
  if (c < 0) return false;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

// Plain ASCII is its own composed form, one character a byte, and cases with the C locale's rules;
// most cover words are, so they skip the Unicode tables.
bool ascii(std::string_view text) {
  for (unsigned char b : text) {
    if (b >= 0x80) return false;
  }
  return true;
}

// Every piece of the text between the separators, the empty ones too.
std::vector<std::string> cutAt(std::string_view text, std::string_view sep) {
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    // The separator must not be empty: it would be found at `from` again and again, and the loop
    // would never end.
    const size_t at = text.find(sep, from);
    if (at == std::string_view::npos) break;
    out.emplace_back(text.substr(from, at - from));
    from = at + sep.size();
  }
  out.emplace_back(text.substr(from));
  return out;
}

}  // namespace

size_t charCount(std::string_view text) {
  if (ascii(text)) return text.size();
  size_t n = 0;
  eachChar(text, [&](utf8proc_int32_t, std::string_view) { ++n; });
  return n;
}

std::string capitals(std::string_view text) {
  if (!ascii(text)) return mapped(text, utf8proc_toupper);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string smallLetters(std::string_view text) {
  if (!ascii(text)) return mapped(text, utf8proc_tolower);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string composed(std::string_view text) {
  if (ascii(text)) return std::string(text);
  const std::string owned(text);
  // utf8proc_NFC reads up to a NUL, which a string_view need not have, so `owned` supplies one.
  // The buffer it returns is allocated with malloc and must be freed here.
  utf8proc_uint8_t* done = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(owned.c_str()));
  // Text that is no valid UTF-8 is left as it came rather than lost.
  if (done == nullptr) return owned;
  std::string out(reinterpret_cast<const char*>(done));
  std::free(done);
  return out;
}

// ---- choosing photos ----

namespace {

const photo::Photo* photoAt(const std::vector<photo::Photo>& photos, int64_t id) {
  // A photo's id is its index in the list; a null result is how the callers recognise a stale id
  // and pass it over.
  if (id < 0 || static_cast<size_t>(id) >= photos.size()) return nullptr;
  return &photos[static_cast<size_t>(id)];
}

bool holds(const std::vector<int64_t>& list, int64_t n) { return std::find(list.begin(), list.end(), n) != list.end(); }

double largestFace(const photo::Photo& p) {
  double w = 0;
  for (const photo::Face& f : p.Faces) w = std::max(w, f.W);
  return w;
}

bool withinMinutes(const core::Time& a, const core::Time& b, int64_t minutes) {
  const int64_t secs = a.unix_sec - b.unix_sec;
  const int64_t nanos = static_cast<int64_t>(a.nsec) - static_cast<int64_t>(b.nsec);
  // The sign is dropped only after both parts are added, since they can point opposite ways: 10.1
  // s against 9.9 s gives 1 second and −800,000,000 nanoseconds, which is 0.2 s apart.
  const long double apart = std::fabs(static_cast<long double>(secs) + static_cast<long double>(nanos) / 1e9L);
  return apart <= static_cast<long double>(minutes * 60);
}

}  // namespace

int64_t strongestOf(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids) {
  int64_t best = -1;
  double strength = 0;
  for (int64_t id : ids) {
    const photo::Photo* p = photoAt(photos, id);
    if (!p) continue;
    const double s = p->Strength();
    // The test on `best` lets the first known photo in whatever its strength; after that only a
    // strictly stronger one replaces it, so ties keep the earlier.
    if (best < 0 || s > strength) {
      best = id;
      strength = s;
    }
  }
  return best;
}

std::vector<int64_t> allUsed(const album::Album& a) {
  std::vector<int64_t> used;
  for (const album::Spread& s : a.spreads) {
    for (const album::PhotoBox& b : s.boxes) {
      const photo::Photo* p = photoAt(a.photos, b.photoId);
      if (!p) continue;
      // CopyOf holds the original's id plus one, so that 0 can mean "not a copy": a CopyOf of 5
      // stands for photo 4.
      const int64_t original = p->CopyOf > 0 ? p->CopyOf - 1 : b.photoId;
      if (photoAt(a.photos, original)) used.push_back(original);
    }
  }
  // unique drops only neighbouring repeats, so the sort must come first; it also gives the
  // ascending order that strongestUsed relies on for ties.
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

std::vector<int64_t> strongestUsed(const album::Album& a) {
  // Ascending ids and the earlier on ties: the lowest id wins, so the pick never varies.
  const int64_t best = strongestOf(a.photos, allUsed(a));
  if (best < 0) return {};
  return {best};
}

std::vector<int64_t> theCouple(const peopleFound& people) {
  if (people.list.empty()) return {};
  // The front of the list is taken as the lead without comparing counts, so the list has to arrive
  // with the most photographed person first.
  const personView& lead = people.list.front();
  std::map<int64_t, int64_t> beside;
  for (const std::vector<int64_t>& in : people.inPhoto) {
    if (!holds(in, lead.Number)) continue;
    for (int64_t n : in) {
      if (n != lead.Number) ++beside[n];
    }
  }
  int64_t partner = 0, most = 0;
  // Ascending numbers: on equal counts the lower number stays.
  for (const auto& [n, count] : beside) {
    if (count > most) {
      partner = n;
      most = count;
    }
  }
  // The partner must share at least a quarter of the lead's photo count: with 40 photos, 10
  // together are enough and 9 are not. A partner of 0 means nobody was ever beside the lead.
  if (partner != 0 && static_cast<double>(most) >= 0.25 * static_cast<double>(lead.Photos)) {
    return {lead.Number, partner};
  }
  return {lead.Number};
}

std::vector<int64_t> peopleWhole(const peopleFound& people, const photo::Photo& photo, int64_t id) {
  std::vector<int64_t> out;
  if (id < 0 || static_cast<size_t>(id) >= people.ofFace.size()) return out;
  const std::vector<int64_t>& of = people.ofFace[static_cast<size_t>(id)];
  // Faces and person numbers are matched by position, so the loop stops at the shorter of the two
  // lists.
  for (size_t i = 0; i < photo.Faces.size() && i < of.size(); ++i) {
    const photo::Face& f = photo.Faces[i];
    const int64_t person = of[i];
    if (person == 0 || holds(out, person)) continue;
    // A face that reaches into the outer 2% may be cut off by the photo's edge. One with X 0.9 and
    // W 0.1 ends at 1.0 and is left out.
    if (f.X >= 0.02 && f.Y >= 0.02 && f.X + f.W <= 0.98 && f.Y + f.H <= 0.98) out.push_back(person);
  }
  return out;
}

int64_t coupleCoverPhoto(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& candidates,
                         const peopleFound& people) {
  const std::vector<int64_t> pair = theCouple(people);
  int64_t best = -1;
  double bestScore = 0;
  for (int64_t id : candidates) {
    const photo::Photo* p = photoAt(photos, id);
    if (!p) continue;
    double face = 0;
    for (const photo::Face& f : p->Faces) {
      if (f.counts()) face = std::max(face, f.W);
    }
    // Face width stops counting at 0.15, so a huge close-up gains no more than a good portrait:
    // the factor is 1.15 for a width of 0.05 and at most 1.45.
    double score = (std::min(face, 0.15) * 3 + 1) * p->Strength();
    // Without a known couple, or for a photo beyond the people record, the score rests on strength
    // and face size alone.
    if (!pair.empty() && static_cast<size_t>(id) < people.inPhoto.size()) {
      const std::vector<int64_t> whole = peopleWhole(people, *p, id);
      size_t k = 0;
      for (int64_t n : whole) k += holds(pair, n) ? 1 : 0;
      const size_t m = whole.size() - k;
      // For a couple of two, both whole with one other person gives 3 * 0.8 = 2.4; one of them
      // alone gives 1.3; neither, with two others, gives 0.3 * 0.64 = 0.192.
      if (k == pair.size()) {
        score *= 3;
      } else if (k > 0) {
        score *= 1.3;
      } else {
        score *= 0.3;
      }
      score *= std::pow(0.8, static_cast<double>(m));
    }
    if (best < 0 || score > bestScore) {
      best = id;
      bestScore = score;
    }
  }
  return best;
}

std::vector<int64_t> coverPicks(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& pool,
                                size_t n, const peopleFound& people) {
  std::vector<int64_t> candidates;
  for (int64_t id : pool) {
    // With stale ids dropped here, coupleCoverPhoto has a known photo to choose in each round and
    // cannot return −1, so the lookups below need no check.
    if (photoAt(photos, id)) candidates.push_back(id);
  }
  std::vector<int64_t> picks;
  while (picks.size() < n && !candidates.empty()) {
    const int64_t pick = coupleCoverPhoto(photos, candidates, people);
    picks.push_back(pick);
    const photo::Photo& chosen = photos[static_cast<size_t>(pick)];
    std::erase_if(candidates, [&](int64_t id) {
      // Removing the pick itself, along with any repeat of its id, makes the list shrink each
      // round and so ends the loop. A photo without a time is never dropped for nearness.
      if (id == pick) return true;
      const photo::Photo& p = photos[static_cast<size_t>(id)];
      return chosen.HasTime && p.HasTime && withinMinutes(p.TakenAt, chosen.TakenAt, 15);
    });
  }
  return picks;
}

closeAndWide closestAndWidest(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& picks) {
  std::vector<int64_t> known;
  for (int64_t id : picks) {
    if (photoAt(photos, id)) known.push_back(id);
  }
  if (known.empty()) return {};
  // A photo without faces has size 0 and therefore counts as the widest view.
  auto size = [&](int64_t id) { return largestFace(photos[static_cast<size_t>(id)]); };
  int64_t closest = known.front();
  for (int64_t id : known) {
    if (size(id) > size(closest)) closest = id;
  }
  // Starting from the second pick favours a photo other than the closest. Should the second be the
  // closest, the loop replaces it: sizes 0.1, 0.3, 0.2 give the second as closest and the first as
  // widest. A single pick serves as both.
  int64_t widest = known.size() > 1 ? known[1] : known[0];
  for (int64_t id : known) {
    if (id == closest) continue;
    if (widest == closest || size(id) < size(widest)) widest = id;
  }
  return {closest, widest};
}

double facesAcross(const album::PhotoBox& box, const photo::Photo& photo) {
  double sum = 0;
  int count = 0;
  for (const photo::Face& f : photo.Faces) {
    if (!f.Read || f.NotFace) continue;
    sum += f.X + f.W / 2;
    ++count;
  }
  const double shape = box.area.Aspect();
  if (count == 0 || photo.Aspect <= 0 || shape <= 0) return 0.5;
  const double mean = sum / count;
  // v is the share of the photo's width that stays visible when it fills the box; a box wider in
  // shape than the photo crops nothing sideways.
  const double v = std::min(1.0, shape / photo.Aspect);
  // Takes off the part cropped on the left and rescales to the box. A photo of aspect 1.5 in a
  // square box with focusX 0.5 has v = 2/3 and loses 1/6 on the left, so faces at 0.75 land at
  // 0.875.
  return (mean - (1 - v) * box.focusX) / v;
}

// ---- colours ----

std::string tintOf(const photo::Photo& photo) {
  int best = -1;
  uint8_t most = 0;
  const size_t bins = std::min<size_t>(photo.Palette.size(), 64);
  for (size_t i = 0; i < bins; ++i) {
    // The palette index is r * 16 + g * 4 + b, each channel in four levels from 0 to 3.
    const int r = static_cast<int>(i / 16), g = static_cast<int>(i / 4 % 4), b = static_cast<int>(i % 4);
    if (r == g && g == b) continue;
    const int sum = r + g + b;
    // Equal channels are already skipped, so this removes the nearly black bins (sum 1) and the
    // nearly white ones (sum 8), which show hardly any hue.
    if (sum < 2 || sum > 7) continue;
    if (photo.Palette[i] > most) {
      most = photo.Palette[i];
      best = static_cast<int>(i);
    }
  }
  if (best < 0) return std::string(kGreyTint);
  // Each level stands for the middle of its 64-wide range. Bin 36 has levels 2, 1, 0, so 160, 96,
  // 32 with a grey of 96; mixing in 30% grey and darkening to 0.7 gives "#624323".
  const double c[3] = {(best / 16 + 0.5) * 64, (best / 4 % 4 + 0.5) * 64, (best % 4 + 0.5) * 64};
  const double grey = (c[0] + c[1] + c[2]) / 3;
  int out[3];
  for (int k = 0; k < 3; ++k) out[k] = static_cast<int>((0.7 * c[k] + 0.3 * grey) * 0.7);
  return fmt::format("#{:02X}{:02X}{:02X}", out[0], out[1], out[2]);
}

softAndDeep palettePair(const photo::Photo& photo) {
  const std::string tint = tintOf(photo);
  // kGreyTint has to be caught before the hue lookup: it is very slightly blue, with a hue of 225,
  // and would otherwise get the colours of the 215 row.
  if (tint == kGreyTint) return {"#E4E1DB", "#2E2C2A"};
  const auto [r, g, b] = readHex(tint);
  const double h = hueOf(r, g, b);
  const huePair* best = nullptr;
  double nearest = 0;
  for (const huePair& row : huePairs) {
    const double d = std::fabs(h - row.hue);
    // Hues lie on a circle, so the shorter way round counts: hue 2 is 7 away from the row at 355,
    // not 353.
    const double around = std::min(d, 360 - d);
    if (!best || around < nearest) {
      best = &row;
      nearest = around;
    }
  }
  return {std::string(best->soft), std::string(best->deep)};
}

double hueOf(double red, double green, double blue) {
  const double hi = std::max({red, green, blue}), lo = std::min({red, green, blue});
  // Equal channels have no hue, and returning here also avoids dividing by zero below.
  if (hi == lo) return 0;
  const double d = hi - lo;
  double h = 0;
  if (red == hi) {
    h = std::fmod((green - blue) / d, 6);
  } else if (green == hi) {
    h = 2 + (blue - red) / d;
  } else {
    h = 4 + (red - green) / d;
  }
  // The red branch can be negative, so a full turn is added before the last fmod: 255, 0, 51 gives
  // −12 and comes out as 348.
  return std::fmod(60 * h + 360, 360);
}

std::string darker(std::string_view colour) {
  int c[3] = {0, 0, 0};
  // A text without the leading "#" gives black, although readHex itself would accept it.
  if (colour.starts_with('#')) {
    const auto [r, g, b] = readHex(colour);
    c[0] = static_cast<int>(r);
    c[1] = static_cast<int>(g);
    c[2] = static_cast<int>(b);
  }
  // Multiplying before dividing matters in whole numbers, where 6 / 10 alone would be 0; 255
  // becomes 153.
  return fmt::format("#{:02X}{:02X}{:02X}", c[0] * 6 / 10, c[1] * 6 / 10, c[2] * 6 / 10);
}

// ---- words ----

std::string coupleNames(const std::optional<projects::Project>& record) {
  if (!record) return {};
  // Trimming first makes a client of nothing but spaces count as empty, so the name is used.
  std::string client = core::trim_space(record->client);
  return composed(client.empty() ? core::trim_space(record->name) : client);
}

twoNames splitNames(std::string_view names) {
  const std::string text = composed(core::trim_space(names));
  // The separators are tried in this order, not by their place in the text: "Anna and Ben & Co" is
  // cut at "&". The spaces around "and" keep names such as "Sandra" whole.
  for (std::string_view sep : {"&", "+", " and ", " AND ", " And "}) {
    const size_t at = text.find(sep, 1);
    if (at == std::string::npos) continue;
    return {core::trim_space(std::string_view(text).substr(0, at)),
            core::trim_space(std::string_view(text).substr(at + sep.size()))};
  }
  return {text, ""};
}

std::string initials(std::string_view names) {
  // Composing first makes an accented letter one code point, so taking only the first code point
  // below keeps its accent.
  const std::string text = composed(names);
  std::vector<std::string> parts;
  for (const std::string& byAmp : cutAt(text, "&")) {
    for (const std::string& byPlus : cutAt(byAmp, "+")) {
      for (std::string& part : cutAt(byPlus, " and ")) parts.push_back(std::move(part));
    }
  }
  std::vector<std::string> found;
  for (const std::string& part : parts) {
    const std::vector<std::string> w = core::split_space(part);
    // An empty piece adds no initial, so "Anna &" counts as one name and gives an empty result.
    if (w.empty()) continue;
    std::string first;
    bool taken = false;
    eachChar(w.front(), [&](utf8proc_int32_t c, std::string_view bytes) {
      // eachChar cannot be stopped early, so the flag makes it pass over everything after the
      // first character.
      if (taken) return;
      taken = true;
      if (c < 0) {
        first.append(bytes);
      } else {
        put(first, utf8proc_toupper(c));
      }
    });
    found.push_back(std::move(first));
  }
  if (found.size() < 2) return {};
  std::string out = found.front();
  for (size_t i = 1; i < found.size(); ++i) out += " & " + found[i];
  return out;
}

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"january", "february", "march",     "april",
                                                          "may",     "june",     "july",      "august",
                                                          "september", "october", "november", "december"};

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int daysIn(int month, int year) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Expects a month from 1 to 12. Century years are leap years only when 400 divides them: 2000
  // was one, 1900 was not.
  if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
  return days[month - 1];
}

}  // namespace

std::optional<coverDay> readCoverDate(std::string_view date) {
  const std::vector<std::string> w = core::split_space(date);
  if (w.size() != 3) return std::nullopt;
  const std::string& day = w[0];
  const std::string& year = w[2];
  // Digits only, and at most four of them, means the stoi calls below can neither fail to parse
  // nor overflow.
  if (!allDigits(day) || day.size() > 2 || !allDigits(year) || year.size() != 4) return std::nullopt;
  const std::string month = smallLetters(w[1]);
  const auto at = std::find(kMonthNames.begin(), kMonthNames.end(), month);
  if (at == kMonthNames.end()) return std::nullopt;
  coverDay d{std::stoi(day), static_cast<int>(at - kMonthNames.begin()) + 1, std::stoi(year)};
  // Rejects days the month lacks, such as 31 June or 29 February 2025.
  if (d.day < 1 || d.day > daysIn(d.month, d.year)) return std::nullopt;
  return d;
}

std::vector<std::string> stackedDate(std::string_view date) {
  if (const auto d = readCoverDate(date)) {
    // "14 June 2025" becomes "14", "06", "25".
    return {fmt::format("{:02d}", d->day), fmt::format("{:02d}", d->month), fmt::format("{:02d}", d->year % 100)};
  }
  return core::split_space(date);
}

std::string numericDate(std::string_view date) {
  // A date that reads whole keeps its own century; only three bare words ending in two digits
  // are taken to be of this century.
  if (const auto d = readCoverDate(date)) return fmt::format("{:02d}.{:02d}.{:04d}", d->day, d->month, d->year);
  const std::vector<std::string> parts = core::split_space(date);
  if (parts.size() == 3 && charCount(parts[2]) == 2) return parts[0] + "." + parts[1] + ".20" + parts[2];
  return std::string(date);
}

std::string scriptCase(std::string_view text) {
  if (ascii(text)) {
    // Words with a small letter, or with no letter at all, stand as typed; words all in
    // capitals keep only each word's first letter.
    bool cased = false;
    for (char c : text) {
      if (c >= 'a' && c <= 'z') return std::string(text);
      cased = cased || (c >= 'A' && c <= 'Z');
    }
    std::string out(text);
    if (!cased) return out;
    bool afterLetter = false;
    for (char& c : out) {
      // The letter test must come before the change of case, since a lowered letter would no
      // longer pass it. Anything but a letter starts a new word: "ANNA-MARIE" becomes
      // "Anna-Marie".
      const bool letter = c >= 'A' && c <= 'Z';
      if (afterLetter && letter) c = static_cast<char>(c - 'A' + 'a');
      afterLetter = letter;
    }
    return out;
  }
  const std::string whole = composed(text);
  bool cased = false;
  eachChar(whole, [&](utf8proc_int32_t c, std::string_view) {
    if (c >= 0 && (utf8proc_toupper(c) != c || utf8proc_tolower(c) != c)) cased = true;
  });
  // Scripts without case stay as they are, and so does text holding a small letter, which capitals
  // would change.
  if (!cased || capitals(whole) != whole) return whole;
  std::string out;
  out.reserve(whole.size());
  bool afterLetter = false;
  eachChar(whole, [&](utf8proc_int32_t c, std::string_view bytes) {
    if (c < 0) {
      out.append(bytes);
    } else {
      put(out, afterLetter ? utf8proc_tolower(c) : c);
    }
    // A separate combining accent is not a letter and would leave the next letter a capital, which
    // is one reason the text is composed first.
    afterLetter = isLetter(c);
  });
  return out;
}

void addText(album::Spread& spread, double pageWidth, std::string_view words, std::string_view colour,
             std::string_view font, double x, double y, double w, double h, double size) {
  // Blankness is judged on trimmed words, but the box receives the words with their spaces.
  if (core::trim_space(words).empty()) return;
  album::TextBox t;
  t.id = nextTextID(spread.texts);
  t.area = {x, y, w, h};
  t.text = std::string(words);
  t.font = std::string(font);
  t.colour = std::string(colour);
  t.align = "center";
  // There are 72 points to an inch, so pageWidth is taken in inches: a size of 0.05 on a 10 inch
  // page is 36 points.
  t.size = size * pageWidth * 72;
  t.role = "design";
  spread.texts.push_back(std::move(t));
}

}  // namespace covers
