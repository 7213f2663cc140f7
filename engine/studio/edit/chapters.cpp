// The chapters of a shoot: parts cut at long pauses, parts cut where the look of the photos
// changes, and a wedding morning shot on both sides at once split by side.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include "core/thread.h"
#include "story/story.h"
#include "studio/edit/analysis.h"

namespace studio {

namespace {

constexpr double kLookCut = 0.7;      // a part's photos stay together at least this alike
constexpr double kSideCut = 0.72;     // the same inside one side of a morning
constexpr double kJoinChapter = 0.78;  // a segment of both sides joins a side chapter this alike
constexpr double kUnknownLikeness = 0.75;
constexpr size_t kSharedTable = 512;  // photos from which a look table is filled by several threads
constexpr int64_t kFourHoursNs = int64_t{4} * 3600 * 1000000000;

const std::array<std::string_view, 5> kDefaultChapterOrder = {"bride-ready", "bride", "groom-ready", "groom", "couple"};
const std::array<std::string_view, 6> kMorningMoments = {"getting-ready", "details", "bride",
                                                         "groom",         "couple",  "bridal-party"};

// The dot product of two unit vectors of one length, in eight float lanes that the compiler
// can keep in vector registers; this is the n² inner loop of a look table.
float dotOf(const std::vector<float>& a, const std::vector<float>& b) {
  // The length comes from a alone, so b must be at least as long. With 20 values the lanes take
  // two rounds of eight and the last four are added one by one.
  const size_t n = a.size();
  float lane[8] = {};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (size_t k = 0; k < 8; ++k) lane[k] += a[i + k] * b[i + k];
  }
  double sum = 0;
  for (float x : lane) sum += x;
  for (; i < n; ++i) sum += static_cast<double>(a[i]) * b[i];
  return static_cast<float>(sum);
}

// Kind, Number, Label and the times stay unset here: sideChapters sets the kind, findChapters the
// rest.
chapterView chapterOf(std::vector<int64_t> members, int64_t part, side s, bool separated) {
  chapterView c;
  c.members = std::move(members);
  c.part = part;
  c.onSide = s;
  c.separated = separated;
  return c;
}

// Sorting keeps members in ascending photo order, which sideChapters relies on when it takes
// members.front() as a chapter's earliest photo.
void joinInto(std::vector<int64_t>& into, const std::vector<int64_t>& more) {
  into.insert(into.end(), more.begin(), more.end());
  std::sort(into.begin(), into.end());
}

// Taught kinds come first, then the default order behind them, then unknown kinds. With "groom"
// and "bride" taught they rank 0 and 1, "bride-ready" 2 + 0 = 2, "couple" 2 + 4 = 6 and an unknown
// kind 7.
int64_t rankOf(std::string_view kind, const std::vector<std::string>& learned) {
  const int64_t n = static_cast<int64_t>(learned.size());
  for (int64_t i = 0; i < n; ++i) {
    if (learned[static_cast<size_t>(i)] == kind) return i;
  }
  for (size_t i = 0; i < kDefaultChapterOrder.size(); ++i) {
    if (kDefaultChapterOrder[i] == kind) return n + static_cast<int64_t>(i);
  }
  return n + 5;
}

}  // namespace

// ---- the look table ----

lookTable newLookTable(const std::vector<int64_t>& members, const embeddings& pictures) {
  lookTable t;
  t.members = members;
  const size_t n = members.size();
  int64_t top = -1;
  for (int64_t m : members) top = std::max(top, m);
  // place turns a photo's index in the shoot into its row in the table, and is -1 for photos that
  // are not members. Members must therefore be indexes from 0 up.
  t.place.assign(static_cast<size_t>(top + 1), -1);
  std::vector<const std::vector<float>*> own(n, nullptr);
  for (size_t i = 0; i < n; ++i) {
    t.place[static_cast<size_t>(members[i])] = static_cast<int64_t>(i);
    size_t m = static_cast<size_t>(members[i]);
    if (m < pictures.size() && !pictures[m].empty()) {
      own[i] = &pictures[m];
      ++t.withEmbedding;
    }
  }
  // The table holds n * n floats, so 1000 photos take about 4 MB. Pairs with a missing embedding
  // keep this starting value, because fillRows skips them.
  t.like.assign(n * n, static_cast<float>(kUnknownLikeness));
  // Row i fills its own pairs (i, j > i); rows are dealt out in turn so that the shrinking rows
  // share out evenly. Each worker writes only its own rows, so none shares a cache line with
  // another; the lower half is mirrored afterwards.
  auto fillRows = [&](size_t first, size_t step) {
    for (size_t i = first; i < n; i += step) {
      float* row = t.like.data() + i * n;
      row[i] = 1;
      if (!own[i]) continue;
      for (size_t j = i + 1; j < n; ++j) {
        if (!own[j]) continue;
        // Embeddings of different lengths come from different models and are not alike at all.
        row[j] = own[i]->size() == own[j]->size() ? dotOf(*own[i], *own[j]) : 0.0f;
      }
    }
  };
  // The table is filled while the album lock is held, so a large one is shared over a few
  // threads to shorten what an edit waits.
  const size_t workers = n < kSharedTable ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<core::Thread> helpers;
  std::vector<size_t> leftOver;  // rows of helpers that could not be started
  for (size_t w = 1; w < workers; ++w) {
    try {
      helpers.emplace_back(fillRows, w, workers);
    } catch (const std::system_error&) {
      // A failed start is not an error: this thread fills those rows itself below, so the table is
      // complete either way, only later.
      leftOver.push_back(w);
    }
  }
  fillRows(0, workers);
  for (size_t w : leftOver) fillRows(w, workers);
  for (auto& h : helpers) h.join();
  // The joins must come first, since this reads the upper half that the helpers wrote. Both halves
  // are needed because likeness and average look up pairs in either order.
  for (size_t i = 1; i < n; ++i) {
    for (size_t j = 0; j < i; ++j) t.like[i * n + j] = t.like[j * n + i];
  }
  return t;
}

// Both photos must be members of the table; the -1 that place holds for others is not checked for.
float lookTable::likeness(int64_t a, int64_t b) const {
  const size_t n = members.size();
  return like[static_cast<size_t>(place[static_cast<size_t>(a)]) * n + static_cast<size_t>(place[static_cast<size_t>(b)])];
}

// A photo is not compared with itself, so {1, 2} against {2, 3} averages three pairs, not four.
// With no pair left, as for an empty list, the answer is kUnknownLikeness rather than a division
// by zero.
double lookTable::average(const std::vector<int64_t>& a, const std::vector<int64_t>& b) const {
  double sum = 0;
  int64_t pairs = 0;
  const size_t n = members.size();
  for (int64_t x : a) {
    const float* row = like.data() + static_cast<size_t>(place[static_cast<size_t>(x)]) * n;
    for (int64_t y : b) {
      if (x == y) continue;
      sum += row[place[static_cast<size_t>(y)]];
      ++pairs;
    }
  }
  return pairs > 0 ? sum / static_cast<double>(pairs) : kUnknownLikeness;
}

// ---- the steps ----

photoSigns signsOf(const std::vector<photo::Photo>& photos, const embeddings& pictures, std::string_view kind,
                   const couple& c, const peopleFound& people, const photoMoments& moments,
                   const labelTable& labels) {
  // All three lists get one entry per photo, whatever the analysis covers: photos beyond its lists
  // count as showing nobody, having no embedding and no moment. Later steps can then index by
  // photo without checks.
  photoSigns s;
  const size_t n = photos.size();
  s.sides.assign(n, noSide);
  s.morning.assign(n, false);
  s.moment.assign(n, "");
  static const std::vector<std::vector<float>> none;
  // The label table is keyed by shoot kind and moment, for instance "wedding:getting-ready".
  // Without that entry no photo counts as morning, and side chapters are then never of a "-ready"
  // kind.
  auto found = labels.find(std::string(kind) + ":getting-ready");
  const auto& ready = found == labels.end() ? none : found->second;
  static const std::vector<int64_t> nobody;
  for (size_t i = 0; i < n; ++i) {
    const auto& faces = i < people.ofFace.size() ? people.ofFace[i] : nobody;
    menAndWomen mw = countMenAndWomen(faces, people.list, photos[i]);
    s.sides[i] = c.sideOf(i < people.inPhoto.size() ? people.inPhoto[i] : nobody, mw.men, mw.women);
    s.morning[i] = i < pictures.size() && !pictures[i].empty() && !ready.empty() &&
                   labelChance(labelScore(pictures[i], ready)) >= 0.3;
    if (i < moments.guess.size()) s.moment[i] = moments.guess[i];
  }
  return s;
}

// Photos without a time are passed over and the order of members does not matter. When timed stays
// false, from and to hold no real time.
timeSpanOf timeSpan(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& members) {
  timeSpanOf t;
  for (int64_t m : members) {
    const photo::Photo& p = photos[static_cast<size_t>(m)];
    if (!p.HasTime) continue;
    if (!t.timed || p.TakenAt.before(t.from)) t.from = p.TakenAt;
    if (!t.timed || p.TakenAt.after(t.to)) t.to = p.TakenAt;
    t.timed = true;
  }
  return t;
}

// True for members that span four hours or less, with at most one in twenty untimed: of 40 photos
// two may lack a time, three may not. More gaps than that would make the measured span unreliable.
bool aMorning(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& members) {
  int64_t untimed = 0;
  for (int64_t m : members) untimed += photos[static_cast<size_t>(m)].HasTime ? 0 : 1;
  timeSpanOf t = timeSpan(photos, members);
  if (!t.timed) return false;
  if (static_cast<double>(untimed) > 0.05 * static_cast<double>(members.size())) return false;
  return t.to.sub_ns(t.from) <= kFourHoursNs;
}

// Two switches mean the photos went from one side to the other and back. Three bride photos
// followed by three groom photos switch once and fail; bride, bride, groom, groom, groom, bride
// switches twice and passes. Photos of both or neither are skipped without breaking the run, so
// members must be in shooting order.
bool sidesShotAtOnce(const std::vector<int64_t>& members, const photoSigns& signs) {
  int64_t bride = 0, groom = 0, switches = 0;
  side last = noSide;
  for (int64_t m : members) {
    side s = signs.sides[static_cast<size_t>(m)];
    if (s != brideSide && s != groomSide) continue;
    (s == brideSide ? bride : groom)++;
    if (last != noSide && s != last) ++switches;
    last = s;
  }
  return bride >= 3 && groom >= 3 && switches >= 2;
}

// Half is enough, and bothSides is asked first, so it wins a tie: two photos of both and two of
// the bride give bothSides. An empty list also gives bothSides, since 0 >= 0.
side majoritySide(const std::vector<int64_t>& members, const photoSigns& signs) {
  for (side s : {bothSides, brideSide, groomSide}) {
    int64_t n = 0;
    for (int64_t m : members) n += signs.sides[static_cast<size_t>(m)] == s ? 1 : 0;
    if (2 * n >= static_cast<int64_t>(members.size())) return s;
  }
  return noSide;
}

// Starts with one segment per photo and keeps joining the most alike neighbours until the best
// link falls below the threshold. Only neighbours join, so each segment stays an unbroken run of
// the given order. Of equal links the earliest is joined first.
segments segmentByLook(const std::vector<int64_t>& photos, const lookTable& look, double threshold) {
  segments segs;
  for (int64_t p : photos) segs.push_back({p});
  std::vector<double> link;  // link[i]: segs[i] with segs[i + 1]
  for (size_t i = 0; i + 1 < segs.size(); ++i) link.push_back(look.average(segs[i], segs[i + 1]));
  while (segs.size() > 1) {
    size_t best = 0;
    for (size_t i = 1; i < link.size(); ++i) {
      if (link[i] > link[best]) best = i;
    }
    if (link[best] < threshold) break;
    segs[best].insert(segs[best].end(), segs[best + 1].begin(), segs[best + 1].end());
    segs.erase(segs.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    link.erase(link.begin() + static_cast<std::ptrdiff_t>(best));
    // Only the two links beside the joined segment have changed. After the erase, link[best] is
    // the link to its right neighbour, if there is one; the rest keep their values, which saves
    // averaging them again.
    if (best > 0) link[best - 1] = look.average(segs[best - 1], segs[best]);
    if (best < link.size()) link[best] = look.average(segs[best], segs[best + 1]);
  }
  return segs;
}

// Joins segments of fewer than three photos to a neighbour, the smallest first. With sizes 5, 2,
// 1, 4 the single photo goes first; if it joins the 2, the result is 5, 3, 4. Each round removes
// one segment, so the loop ends, and a lone segment may stay small.
segments mergeSmall(segments segs, const lookTable& look) {
  while (segs.size() > 1) {
    size_t small = segs.size();
    for (size_t i = 0; i < segs.size(); ++i) {
      if (segs[i].size() < 3 && (small == segs.size() || segs[i].size() < segs[small].size())) small = i;
    }
    if (small == segs.size()) break;
    size_t into;
    if (small == 0) {
      into = 1;
    } else if (small == segs.size() - 1) {
      into = small - 1;
    } else {
      // At equal likeness the segment goes to the one before it.
      into = look.average(segs[small], segs[small + 1]) > look.average(segs[small], segs[small - 1]) ? small + 1
                                                                                                   : small - 1;
    }
    // Appending the later segment to the earlier one keeps the photos in order, whichever of the
    // two was the small one.
    size_t first = std::min(small, into), second = std::max(small, into);
    segs[first].insert(segs[first].end(), segs[second].begin(), segs[second].end());
    segs.erase(segs.begin() + static_cast<std::ptrdiff_t>(second));
  }
  return segs;
}

// Chapters must not be empty, as 0 is returned even then; both callers make sure of it. The first
// chapter is taken without a comparison because a likeness can be negative.
size_t closestChapter(const std::vector<int64_t>& photos, const std::vector<chapterView>& chapters,
                      const lookTable& look) {
  size_t best = 0;
  double bestLike = 0;
  for (size_t i = 0; i < chapters.size(); ++i) {
    double like = look.average(photos, chapters[i].members);
    if (i == 0 || like > bestLike) {
      best = i;
      bestLike = like;
    }
  }
  return best;
}

// Weighs the photo against those whose signs name a side, not against photos already given one
// here, so the answer does not depend on the order in which photos are placed. With no such photos
// it falls back to brideSide.
side likeliestSide(int64_t photo, const std::vector<int64_t>& members, const photoSigns& signs, const lookTable& look) {
  side best = brideSide;
  double bestLike = 0;
  bool any = false;
  for (side s : {brideSide, groomSide, bothSides}) {
    std::vector<int64_t> those;
    for (int64_t m : members) {
      if (signs.sides[static_cast<size_t>(m)] == s) those.push_back(m);
    }
    if (those.empty()) continue;
    double like = look.average({photo}, those);
    if (!any || like > bestLike) {
      best = s;
      bestLike = like;
      any = true;
    }
  }
  return best;
}

// Cuts each side by look on its own, then fits in the photos of both sides, joins what is still
// too small, names the chapters and sorts them. The result can interleave in time, as bride and
// groom were shot in turns.
std::vector<chapterView> sideChapters(const std::vector<int64_t>& members, int64_t part, const photoSigns& signs,
                                      const lookTable& look, const std::vector<std::string>& learnedOrder) {
  std::array<std::vector<int64_t>, 4> bySide;
  for (int64_t m : members) {
    side s = signs.sides[static_cast<size_t>(m)];
    if (s == noSide) s = likeliestSide(m, members, signs, look);
    bySide[static_cast<size_t>(s)].push_back(m);
  }
  std::vector<chapterView> chapters;
  for (side s : {brideSide, groomSide}) {
    for (auto& seg : mergeSmall(segmentByLook(bySide[static_cast<size_t>(s)], look, kSideCut), look)) {
      chapters.push_back(chapterOf(std::move(seg), part, s, true));
    }
  }
  // These segments skip mergeSmall because a short one may belong in a side chapter. Chapters
  // added by this loop are candidates too, so a later segment can join an earlier one of both
  // sides. At equal likeness the later chapter wins.
  for (auto& seg : segmentByLook(bySide[bothSides], look, kSideCut)) {
    std::optional<size_t> chosen;
    double bestLike = 0;
    for (size_t i = 0; i < chapters.size(); ++i) {
      double like = look.average(seg, chapters[i].members);
      if (like >= kJoinChapter && (!chosen || like >= bestLike)) {
        chosen = i;
        bestLike = like;
      }
    }
    // A segment of one or two photos goes to the closest chapter even below kJoinChapter; three or
    // more that match nothing become a chapter of their own.
    if (!chosen && seg.size() < 3 && !chapters.empty()) chosen = closestChapter(seg, chapters, look);
    if (chosen) {
      joinInto(chapters[*chosen].members, seg);
    } else {
      chapters.push_back(chapterOf(std::move(seg), part, bothSides, true));
    }
  }
  for (;;) {
    if (chapters.size() <= 1) break;
    auto small = std::find_if(chapters.begin(), chapters.end(), [](const chapterView& c) { return c.members.size() < 3; });
    if (small == chapters.end()) break;
    // The photos are moved out before the erase, which destroys the chapter and invalidates small.
    // As at least two chapters stood here, closestChapter still has one to choose.
    std::vector<int64_t> loose = std::move(small->members);
    chapters.erase(small);
    joinInto(chapters[closestChapter(loose, chapters, look)].members, loose);
  }
  for (chapterView& c : chapters) {
    int64_t ready = 0;
    for (int64_t m : c.members) ready += signs.morning[static_cast<size_t>(m)] ? 1 : 0;
    // A quarter of getting-ready photos is enough: two of eight make a bride chapter
    // "bride-ready". Chapters of both sides are "couple" either way.
    const bool isReady = static_cast<double>(ready) >= 0.25 * static_cast<double>(c.members.size());
    if (c.onSide == brideSide) {
      c.Kind = isReady ? "bride-ready" : "bride";
    } else if (c.onSide == groomSide) {
      c.Kind = isReady ? "groom-ready" : "groom";
    } else {
      c.Kind = "couple";
    }
  }
  // Several chapters may share a kind and so a rank; the one with the earliest photo then goes
  // first.
  std::stable_sort(chapters.begin(), chapters.end(), [&](const chapterView& a, const chapterView& b) {
    int64_t ra = rankOf(a.Kind, learnedOrder), rb = rankOf(b.Kind, learnedOrder);
    if (ra != rb) return ra < rb;
    return a.members.front() < b.members.front();
  });
  return chapters;
}

std::vector<chapterView> partChapters(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& members,
                                      int64_t part, const photoSigns& signs, const embeddings& pictures,
                                      const std::vector<std::string>& learnedOrder) {
  lookTable look = newLookTable(members, pictures);
  const double n = static_cast<double>(members.size());
  // With embeddings for fewer than half the photos, looks would rest mainly on kUnknownLikeness,
  // so the part stays whole. Of ten photos, four with an embedding leave it whole and five let it
  // be divided.
  if (0.5 * n > static_cast<double>(look.withEmbedding)) return {chapterOf(members, part, majoritySide(members, signs), false)};
  int64_t morningGuesses = 0;
  for (int64_t m : members) {
    const std::string& g = signs.moment[static_cast<size_t>(m)];
    morningGuesses += std::find(kMorningMoments.begin(), kMorningMoments.end(), g) != kMorningMoments.end() ? 1 : 0;
  }
  // All three tests must hold before a part is split by side; otherwise it is cut by look alone
  // and its chapters get no Kind here.
  if (aMorning(photos, members) && static_cast<double>(morningGuesses) >= 0.6 * n && sidesShotAtOnce(members, signs)) {
    return sideChapters(members, part, signs, look, learnedOrder);
  }
  std::vector<chapterView> out;
  for (auto& seg : mergeSmall(segmentByLook(members, look, kLookCut), look)) {
    // The side is read before seg is moved away in the next line.
    side s = majoritySide(seg, signs);
    out.push_back(chapterOf(std::move(seg), part, s, false));
  }
  return out;
}

chaptersFound findChapters(const std::vector<photo::Photo>& photos, std::string_view kind, const couple& c,
                           const peopleFound& people, const photoMoments& moments,
                           const std::vector<std::string>& learnedOrder, const labelTable& labels) {
  chaptersFound found;
  if (photos.empty()) return found;
  embeddings pictures = unpackEmbeddings(photos);
  photoSigns signs = signsOf(photos, pictures, kind, c, people, moments, labels);
  std::vector<int64_t> partOf = story::Moments(photos);
  size_t start = 0;
  // A part is a run of photos with the same moment number. Should partOf be shorter than photos,
  // each photo past its end becomes a part of its own, numbered 0.
  while (start < photos.size()) {
    size_t end = start + 1;
    while (end < photos.size() && end < partOf.size() && partOf[end] == partOf[start]) ++end;
    std::vector<int64_t> members;
    for (size_t i = start; i < end; ++i) members.push_back(static_cast<int64_t>(i));
    const int64_t part = start < partOf.size() ? partOf[start] : 0;
    for (auto& ch : partChapters(photos, members, part, signs, pictures, learnedOrder)) found.list.push_back(std::move(ch));
    start = end;
  }
  // of holds the index into list, from 0, while Number counts from 1: photos of the third chapter
  // have 2 here and Number 3. Numbers follow the list, which inside a split morning goes by kind
  // and not by time.
  found.of.assign(photos.size(), 0);
  for (size_t i = 0; i < found.list.size(); ++i) {
    chapterView& ch = found.list[i];
    ch.Number = static_cast<int64_t>(i) + 1;
    ch.Label = "Part " + std::to_string(ch.Number);
    ch.Photos = static_cast<int64_t>(ch.members.size());
    timeSpanOf t = timeSpan(photos, ch.members);
    ch.From = t.from;
    ch.To = t.to;
    ch.Timed = t.timed;
    for (int64_t m : ch.members) found.of[static_cast<size_t>(m)] = static_cast<int64_t>(i);
  }
  return found;
}

// Takes indexes into list, not chapter Numbers. A different part or opposite sides of a split
// morning weigh the same 30, other pairs with a split chapter 8, and plain chapters of one part 2.
double chaptersFound::apart(int64_t a, int64_t b) const {
  const chapterView& x = list[static_cast<size_t>(a)];
  const chapterView& y = list[static_cast<size_t>(b)];
  if (x.part != y.part) return 30;
  if (x.separated && y.separated &&
      ((x.onSide == brideSide && y.onSide == groomSide) || (x.onSide == groomSide && y.onSide == brideSide))) {
    return 30;
  }
  if (x.separated || y.separated) return 8;
  return 2;
}

core::json::Value chapterView::json() const {
  core::json::Value v = core::json::Value::object();
  v["number"] = Number;
  v["kind"] = Kind;
  v["label"] = Label;
  // The times are written even for an untimed chapter, so a reader must look at "timed" before
  // using them.
  v["from"] = core::format_rfc3339(From);
  v["to"] = core::format_rfc3339(To);
  v["timed"] = Timed;
  v["photos"] = Photos;
  return v;
}

int64_t spreadChapter(const chaptersFound& chapters, const std::vector<photo::Photo>& albumPhotos, int64_t shootSize,
                      const album::Spread& spread) {
  std::map<int64_t, int64_t> counts;
  for (const album::PhotoBox& b : spread.boxes) {
    int64_t id = b.photoId;
    if (id >= 0 && id < static_cast<int64_t>(albumPhotos.size()) && albumPhotos[static_cast<size_t>(id)].CopyOf > 0) {
      // CopyOf counts from 1, with 0 for a photo that is no copy: CopyOf 5 stands for shoot photo
      // 4. Copies thus count towards the chapter of their original, and other ids outside the
      // shoot are skipped.
      id = albumPhotos[static_cast<size_t>(id)].CopyOf - 1;
    }
    if (id < 0 || id >= shootSize || id >= static_cast<int64_t>(chapters.of.size())) continue;
    ++counts[chapters.of[static_cast<size_t>(id)]];
  }
  int64_t best = -1, most = 0;
  for (auto [chapter, n] : counts) {
    // The map runs in ascending order and only a larger count replaces the best, so a tie goes to
    // the earlier chapter. Without a countable photo the answer stays -1.
    if (n > most) best = chapter, most = n;
  }
  return best;
}

}  // namespace studio
