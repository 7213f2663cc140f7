// The facts the photo tray sorts and filters by: faces and how they look, moment, chapter,
// bursts of near copies, the camera and its settings.
#include <algorithm>
#include <array>
#include <cmath>

#include "photo/camera_clocks.h"
#include "pick/pick.h"
#include "story/story.h"
#include "studio/edit/analysis.h"

namespace studio {

namespace {

// The words that only the couple's own answer may give a photo.
constexpr std::array<std::string_view, 6> kCoupleWords = {"bride",        "groom",      "couple",
                                                          "bridal-party", "bride-side", "groom-side"};

// The man and child readings of a face: its person's when it has one.
std::pair<double, double> manAndChild(const std::vector<int64_t>& personOfFace, const std::vector<personView>& people,
                                      const photo::Photo& p, size_t f) {
  const photo::Face& face = p.Faces[f];
  if (f < personOfFace.size()) {
    // People are numbered from 1, so number n is found at n - 1. Zero, a negative number or one
    // past the list means no known person, and the face's own readings are used.
    int64_t n = personOfFace[f];
    if (n > 0 && n <= static_cast<int64_t>(people.size())) {
      const personView& v = people[static_cast<size_t>(n - 1)];
      return {v.Man, v.Child};
    }
  }
  return {face.Man, face.Child};
}

// Copies a record's fields into the view under their own keys, replacing a value already stored
// there.
template <class Rec>
void putFields(core::json::Value& view, const Rec& r) {
  walk_fields(r, [&](std::string_view key, const auto& field, auto rule) {
    // Decided at compile time, so only fields marked for omission need a notion of being empty.
    // The return leaves the lambda, not putFields: it skips this one field and the walk goes on.
    if constexpr (std::is_same_v<decltype(rule), core::json::omit_t>) {
      if (core::json::is_empty(field)) return;
    }
    view[std::string(key)] = field;
  });
}

}  // namespace

double round3(double x) { return std::round(x * 1000) / 1000; }

// A face that was not read counts as neither; for the others a reading of exactly 0.5 counts as a
// man.
menAndWomen countMenAndWomen(const std::vector<int64_t>& personOfFace, const std::vector<personView>& people,
                             const photo::Photo& p) {
  menAndWomen mw;
  for (size_t f = 0; f < p.Faces.size(); ++f) {
    if (!p.Faces[f].Read) continue;
    (manAndChild(personOfFace, people, p, f).first >= 0.5 ? mw.men : mw.women)++;
  }
  return mw;
}

// Sums up the faces that were read. One closed or turned face is enough to clear EyesOpen or
// Facing for the whole photo, while a single smile sets Smiling.
faceFacts faceFactsOf(const std::vector<int64_t>& personOfFace, const std::vector<personView>& people,
                      const photo::Photo& p) {
  faceFacts ff;
  double sum = 0;
  int64_t read = 0;
  bool allOpen = true, allFacing = true;
  for (size_t f = 0; f < p.Faces.size(); ++f) {
    const photo::Face& face = p.Faces[f];
    if (!face.Read) continue;
    auto [man, child] = manAndChild(personOfFace, people, p, f);
    (man >= 0.5 ? ff.Men : ff.Women)++;
    if (child >= 0.75) ++ff.Kids;
    // The readings are 32-bit; so are the thresholds they are held against.
    if (face.Smile >= 0.5f) ff.Smiling = true;
    // A broad smile narrows the eyes, so from a smile of 0.6 on they are not reported as closed.
    // The stricter test for open eyes below makes no such allowance.
    if (face.EyesClosed >= 0.55f && face.Smile < 0.6f) ff.EyesClosed = true;
    // Written as a negation so that a reading that is not a number also counts as not open; the
    // test for facing below works the same way.
    if (!(face.EyesClosed < 0.35f)) allOpen = false;
    if (!(face.Turn < 0.12f && face.Gaze < 0.45f)) allFacing = false;
    // Turn 0.1, smile 0.5 and eyes closed 0.1 give 0.94 × 0.8 × 0.9 = 0.677. The cost of turning
    // stops growing at 0.5, where its factor is 0.7; fully closed eyes bring the face to zero.
    sum += (1 - 0.3 * std::min(1.0, 2 * static_cast<double>(face.Turn))) * (0.6 + 0.4 * static_cast<double>(face.Smile)) *
           (1 - static_cast<double>(face.EyesClosed));
    ++read;
  }
  // Without a read face both flags would still be true from their start values, and the mean would
  // divide by zero, so the defaults stand.
  if (read > 0) {
    ff.EyesOpen = allOpen;
    ff.Facing = allFacing;
    ff.FaceScore = round3(sum / static_cast<double>(read));
  }
  ff.Looked = p.Looked;
  return ff;
}

// The groups hold positions in `photos`, which also index `facts`, so both lists must have the
// same length and order.
void markBursts(const std::vector<photo::Photo>& photos, std::vector<trayFacts>& facts) {
  pick::Groups groups = pick::nearCopyGroups(photos);
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto& members = groups[g];
    if (members.empty()) continue;
    int64_t best = members.front();
    for (int64_t m : members) {
      trayFacts& t = facts[static_cast<size_t>(m)];
      t.Burst = static_cast<int64_t>(g);
      t.BurstSize = static_cast<int64_t>(members.size());
      // Strictly greater, so among equally sharp copies the first in the group stays the best.
      if (photos[static_cast<size_t>(m)].Sharpness > photos[static_cast<size_t>(best)].Sharpness) best = m;
    }
    facts[static_cast<size_t>(best)].BurstBest = true;
  }
}

// Works in two passes. The first assigns `faces` as a whole, so the people, moment and things of a
// photo can only be filled in by the second; set earlier, they would be overwritten.
std::vector<trayFacts> trayFactsFor(const std::vector<photo::Photo>& photos, const couple& c,
                                    const peopleFound& people, const photoMoments& moments,
                                    const chaptersFound& chapters) {
  std::vector<trayFacts> out(photos.size());
  std::vector<int64_t> momentOf = story::Moments(photos);
  std::map<std::string, std::string> cameras = photo::plainCameraNames(photos);
  // A named empty list lets the call below pass a reference either way, without copying a photo's
  // list.
  static const std::vector<int64_t> none;
  for (size_t i = 0; i < photos.size(); ++i) {
    const photo::Photo& p = photos[i];
    trayFacts& t = out[i];
    double tallest = 0;
    for (const photo::Face& f : p.Faces) {
      tallest = std::max(tallest, f.H);
      // The margin is one hundredth on each side: a face from 0.30 with a width of 0.695 ends at
      // 0.995 and counts as at the edge.
      if (f.X < 0.01 || f.Y < 0.01 || f.X + f.W > 0.99 || f.Y + f.H > 0.99) t.FaceAtEdge = true;
    }
    t.FaceSize = round3(tallest);
    t.Moment = i < momentOf.size() ? momentOf[i] : 0;
    if (auto it = cameras.find(p.Camera); it != cameras.end()) t.Camera = it->second;
    t.Device = p.Device;
    t.Lens = p.Lens;
    t.Focal = std::round(p.FocalMM);
    t.Aperture = round3(p.Aperture);
    t.ISO = p.ISO;
    t.Flash = p.Flash;
    t.Brightness = round3(p.Brightness);
    t.Warmth = round3(p.Warmth);
    t.Keywords = p.Keywords;
    t.Rejected = p.Rejected;
    t.faces = faceFactsOf(i < people.ofFace.size() ? people.ofFace[i] : none, people.list, p);
  }
  markBursts(photos, out);
  for (size_t i = 0; i < photos.size(); ++i) {
    trayFacts& t = out[i];
    if (i < people.inPhoto.size()) t.faces.People = people.inPhoto[i];
    if (i < moments.moment.size()) {
      t.faces.Shows = moments.moment[i];
      t.faces.Things = i < moments.things.size() ? moments.things[i] : std::vector<std::string>{};
    }
    // Once the couple is known, their answer outranks the reading: its word replaces the one
    // shown. If it gives none, a couple word from the reading is cleared, while any other word
    // stays.
    if (c.known()) {
      int64_t real = 0;
      for (const photo::Face& f : photos[i].Faces) real += f.NotFace ? 0 : 1;
      std::string word = c.faceMoment(t.faces.People, real);
      if (!word.empty()) {
        t.faces.Shows = std::move(word);
      } else if (std::find(kCoupleWords.begin(), kCoupleWords.end(), t.faces.Shows) != kCoupleWords.end()) {
        t.faces.Shows.clear();
      }
    }
    // Chapters are shown counting from 1, and a single chapter is not worth a number, so the
    // default is left.
    if (chapters.list.size() >= 2 && i < chapters.of.size()) t.Chapter = chapters.of[i] + 1;
  }
  return out;
}

// Both records land in the same flat object, the face facts last, so they would win if a key
// occurred in both.
void trayFacts::addTo(core::json::Value& view) const {
  putFields(view, *this);
  putFields(view, faces);
}

}  // namespace studio
