// What each photo shows, read by comparing its picture embedding with the reference vectors of
// the shoot kind's moments and of the things.
#include <algorithm>
#include <cmath>

#include "core/ids.h"
#include "photo/photo_ai.h"
#include "pick/pick.h"
#include "studio/edit/analysis.h"

namespace studio {

namespace {

// The factor of the softmax over moment scores and of the things' sigmoid.
constexpr double kSharpness = 111.83;

// Text that does not decode gives an empty vector, which labelScore passes over because its length
// differs from the picture's.
std::vector<float> unpackBase64(std::string_view text) {
  auto raw = core::base64_decode(text);
  if (!raw) return {};
  return photo::Unsqueeze(std::vector<uint8_t>(raw->begin(), raw->end()));
}

void addRow(labelTable& t, std::string key, const labelRow& row) {
  // Rows that share a key add to one list instead of replacing it.
  auto& refs = t[std::move(key)];
  for (std::string_view v : row.vectors) refs.push_back(unpackBase64(v));
}

std::vector<wordLabel> wordsOf(const std::vector<labelRow>& rows) {
  std::vector<wordLabel> out;
  for (const labelRow& r : rows) out.push_back({std::string(r.key), std::string(r.label)});
  return out;
}

// A missing key gives one shared empty list, so callers can hold a pointer to the result for as
// long as labels lives.
const std::vector<std::vector<float>>& refsOf(const labelTable& labels, const std::string& key) {
  static const std::vector<std::vector<float>> none;
  auto it = labels.find(key);
  return it == labels.end() ? none : it->second;
}

}  // namespace

const shootKindRow* findShootKind(std::string_view key) {
  for (const shootKindRow& k : shootKinds()) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

std::vector<wordLabel> kindWords() {
  std::vector<wordLabel> out;
  for (const shootKindRow& k : shootKinds()) out.push_back({std::string(k.key), std::string(k.label)});
  return out;
}

const labelTable& labelVectors() {
  // A function-local static is made by its first caller while any others wait for it.
  static const labelTable table = [] {
    labelTable t;
    for (const shootKindRow& k : shootKinds()) {
      // The kind is part of the key, so two kinds can use the same moment key without mixing their
      // vectors. bestMoments and thingsIn build their keys the same way and must change together
      // with these.
      for (const labelRow& m : k.moments) addRow(t, std::string(k.key) + ":" + std::string(m.key), m);
    }
    for (const labelRow& th : things()) addRow(t, "thing:" + std::string(th.key), th);
    return t;
  }();
  return table;
}

embeddings unpackEmbeddings(const std::vector<photo::Photo>& photos) { return pick::picturesOf(photos); }

// The closest single reference decides, not an average, so one label can cover several different
// looks. With no reference of the picture's length the score stays at -1.
double labelScore(const std::vector<float>& v, const std::vector<std::vector<float>>& refs) {
  double best = -1;
  for (const auto& r : refs) {
    if (r.size() != v.size()) continue;
    best = std::max(best, pick::likeness(v, r));
  }
  return best;
}

// A score of 0.15 gives 111.83 * 0.15 - 16.767 = 0.0075 and so a chance of about one half; higher
// scores climb steeply towards 1.
double labelChance(double score) { return 1 / (1 + std::exp(-(kSharpness * score - 16.767))); }

// Returns two lists with one entry for each picture: the moment where the lead is clear enough,
// and the best guess even where it is not. A picture without an embedding stays blank in both.
std::pair<std::vector<std::string>, std::vector<std::string>> bestMoments(const embeddings& pictures,
                                                                          const shootKindRow& kind,
                                                                          const labelTable& labels) {
  std::vector<const std::vector<std::vector<float>>*> refs;
  for (const labelRow& m : kind.moments) refs.push_back(&refsOf(labels, std::string(kind.key) + ":" + std::string(m.key)));
  std::vector<std::string> moment(pictures.size()), guess(pictures.size());
  std::vector<double> scores(refs.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i].empty() || refs.empty()) continue;
    size_t best = 0;
    for (size_t m = 0; m < refs.size(); ++m) {
      scores[m] = labelScore(pictures[i], *refs[m]);
      // The strict comparison leaves a tie with the earlier moment.
      if (scores[m] > scores[best]) best = m;
    }
    double sum = 0;
    int64_t atBest = 0;
    for (double s : scores) {
      // Measuring from the best score makes its own term exactly 1 and the others at most 1, so 1
      // / sum is the best moment's softmax share. With a best of 0.25, one rival at 0.24 adds
      // about 0.33 and leaves a share of 0.75, which is accepted; four such rivals leave 0.43,
      // which is only a guess.
      sum += std::exp(kSharpness * (s - scores[best]));
      atBest += s == scores[best] ? 1 : 0;
    }
    guess[i] = std::string(kind.moments[best].key);
    // Two moments sharing the best score leave the confidence below one half in exact
    // arithmetic (every kind has more than two moments), however small the other terms are.
    if (1 / sum >= 0.5 && atBest == 1) moment[i] = guess[i];
  }
  return {std::move(moment), std::move(guess)};
}

std::vector<std::vector<std::string>> thingsIn(const embeddings& pictures, const labelTable& labels) {
  std::vector<const std::vector<std::vector<float>>*> refs;
  for (const labelRow& t : things()) refs.push_back(&refsOf(labels, "thing:" + std::string(t.key)));
  std::vector<std::vector<std::string>> out(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i].empty()) continue;
    for (size_t t = 0; t < refs.size(); ++t) {
      // Each thing is judged by itself, so a photo can have several or none. The limit of 0.2 is
      // reached at a score of about 0.1375.
      if (labelChance(labelScore(pictures[i], *refs[t])) >= 0.2) out[i].emplace_back(things()[t].key);
    }
  }
  return out;
}

// A null kind leaves the kind, its name and its moments empty, but the things and the choice of
// kinds are still filled in. Chapters are not set here.
momentsView describeMoments(const shootKindRow* kind) {
  momentsView v;
  if (kind) {
    v.Kind = kind->key;
    v.Name = kind->label;
    v.Moments = wordsOf(kind->moments);
  }
  v.Things = wordsOf(things());
  v.Kinds = kindWords();
  return v;
}

std::pair<momentsView, photoMoments> readMoments(const std::vector<photo::Photo>& photos, std::string_view kind,
                                                 const labelTable& labels) {
  embeddings pictures = unpackEmbeddings(photos);
  const shootKindRow* row = findShootKind(kind);
  photoMoments pm;
  if (row) {
    std::tie(pm.moment, pm.guess) = bestMoments(pictures, *row, labels);
  } else {
    // An unknown kind still gets one blank entry for each photo, so both lists can be indexed by
    // photo either way.
    pm.moment.assign(photos.size(), "");
    pm.guess.assign(photos.size(), "");
  }
  // Things do not depend on the shoot kind, so they are read even when it is unknown.
  pm.things = thingsIn(pictures, labels);
  return {describeMoments(row), std::move(pm)};
}

core::json::Value momentsView::json() const {
  auto words = [](const std::vector<wordLabel>& list) {
    core::json::Value a = core::json::Value::array();
    for (const wordLabel& w : list) a.push_back({{"key", w.Key}, {"label", w.Label}});
    return a;
  };
  core::json::Value v = core::json::Value::object();
  v["kind"] = Kind;
  v["name"] = Name;
  v["moments"] = words(Moments);
  v["things"] = words(Things);
  v["kinds"] = words(Kinds);
  core::json::Value chapters = core::json::Value::array();
  for (const chapterView& c : Chapters) chapters.push_back(c.json());
  v["chapters"] = std::move(chapters);
  return v;
}

// Puts the two sides where the bridal party stood, else right after the couple, else at the end.
// So couple, bridal-party, cake becomes couple, bride-side, groom-side, cake.
std::vector<wordLabel> withFaceMoments(const std::vector<wordLabel>& moments) {
  const std::vector<wordLabel> sides = {{"bride-side", "The bride & her people"},
                                        {"groom-side", "The groom & his people"}};
  auto holds = [&](std::string_view key) {
    return std::any_of(moments.begin(), moments.end(), [&](const wordLabel& w) { return w.Key == key; });
  };
  // Both are looked up over the whole list first, because the couple may come before the bridal
  // party and must then not bring in the sides a second time.
  const bool party = holds("bridal-party"), couple = holds("couple");
  std::vector<wordLabel> out;
  for (const wordLabel& m : moments) {
    if (m.Key == "bridal-party") {
      out.insert(out.end(), sides.begin(), sides.end());
      continue;
    }
    out.push_back(m);
    if (m.Key == "couple" && !party) out.insert(out.end(), sides.begin(), sides.end());
  }
  if (!party && !couple) out.insert(out.end(), sides.begin(), sides.end());
  return out;
}

}  // namespace studio
