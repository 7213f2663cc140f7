// The people of a shoot: faces grouped by their person codes, in one pass over the shoot.
#include <algorithm>
#include <cmath>
#include <memory>

#include "photo/photo_ai.h"
#include "studio/edit/analysis.h"

namespace studio {

namespace {

constexpr double kSideOn = 0.3;      // a face turned this far or more is side-on
constexpr double kNewPerson = 0.42;  // a frontal face joins the closest person at least this alike
constexpr double kSideOnJoin = 0.5;  // a side-on face joins only a person at least this alike
constexpr double kSamePerson = 0.7;  // two groups this alike and hardly ever together are one
constexpr size_t kMostPeople = 40;

// Splits the faces between two passes: frontal ones found and shape the groups in groupPeople,
// side-on ones can only join finished groups in addSideOnFaces.
bool frontal(const photo::Face& f) { return f.Turn < kSideOn; }

double sumLength(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

// The cosine of the angle between two sums, so the number of faces in each group doesn't matter.
// Sums of unequal size or zero length count as 0, which is below kSamePerson.
double sumsAlike(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return 0;
  double la = sumLength(a), lb = sumLength(b);
  if (la == 0 || lb == 0) return 0;
  double dot = 0;
  for (size_t i = 0; i < a.size(); ++i) dot += a[i] * b[i];
  return dot / (la * lb);
}

// Equal counts keep their present order, so the same shoot numbers its people the same way each
// time.
void sortByPhotos(std::vector<personGroup*>& groups) {
  std::stable_sort(groups.begin(), groups.end(),
                   [](const personGroup* a, const personGroup* b) { return a->photos.size() > b->photos.size(); });
}

int64_t sharedPhotos(const personGroup& a, const personGroup& b) {
  int64_t n = 0;
  for (int64_t p : b.photos) n += a.hasPhoto(p) ? 1 : 0;
  return n;
}

}  // namespace

bool takesPart(const photo::Face& f) { return f.Read && !f.Person.empty(); }

// The binary search needs photos in ascending order without repeats, which addPhoto keeps up.
bool personGroup::hasPhoto(int64_t photo) const { return std::binary_search(photos.begin(), photos.end(), photo); }

void personGroup::addPhoto(int64_t photo) {
  auto at = std::lower_bound(photos.begin(), photos.end(), photo);
  if (at == photos.end() || *at != photo) photos.insert(at, photo);
}

void personGroup::add(int64_t photo, const std::vector<float>& code, const photo::Face& face) {
  for (size_t i = 0; i < sum.size() && i < code.size(); ++i) sum[i] += code[i];
  addPhoto(photo);
  const double turn = face.Turn;
  // The more a face is turned, the less it says about man and child: a turn of 0.1 weighs 0.8, and
  // from 0.425 on the weight stays at 0.15, so it never reaches zero.
  const double w = std::max(0.15, 1 - 2 * turn);
  man += face.Man * w;
  child += face.Child * w;
  weight += w;
  // Large, straight and open-eyed faces score best: 0.2 by 0.3 at turn 0.1 with EyesClosed 0.25
  // gives 0.06 * 0.8 * 0.75 = 0.036.
  const double score = face.W * face.H * std::max(0.0, 1 - 2 * turn) * (1 - static_cast<double>(face.EyesClosed));
  // The first face is taken even with a score of 0, so a group always has a face to show.
  if (best.score == 0 || score > best.score) best = {photo, face, score};
}

// Only the sum's length is divided out, so this is a cosine when the code itself has length 1. The
// -1 for an unusable pair lies below both joining thresholds.
double likenessToGroup(const std::vector<float>& code, const personGroup& g) {
  if (code.size() != g.sum.size()) return -1;
  double len = sumLength(g.sum);
  if (len == 0) return -1;
  double dot = 0;
  for (size_t i = 0; i < code.size(); ++i) dot += code[i] * g.sum[i];
  return dot / len;
}

personGroup* closestPerson(const std::vector<personGroup*>& groups, const std::vector<float>& code, double threshold) {
  personGroup* best = nullptr;
  double bestLike = 0;
  for (personGroup* g : groups) {
    double like = likenessToGroup(code, *g);
    // A tie goes to the later group in the list.
    if (like >= threshold && (!best || like >= bestLike)) {
      best = g;
      bestLike = like;
    }
  }
  return best;
}

// Needs the groups sorted by photo count, so the larger one usually absorbs the smaller. An
// absorbed group stays in the list with its merged pointer set, because faceGroups still points at
// it.
void mergeSamePeople(const std::vector<personGroup*>& groups) {
  for (size_t i = 0; i < groups.size(); ++i) {
    personGroup& a = *groups[i];
    if (a.merged || a.photos.size() <= 2) continue;
    for (size_t j = i + 1; j < groups.size(); ++j) {
      personGroup& b = *groups[j];
      if (b.merged || b.photos.size() <= 2) continue;
      if (sumsAlike(a.sum, b.sum) < kSamePerson) continue;
      // Two people seen side by side are not one person. A group of 40 photos may share 2 with the
      // other, but 3 keep them apart; in a group of 10 a single shared photo is enough.
      if (static_cast<double>(sharedPhotos(a, b)) > 0.05 * static_cast<double>(b.photos.size())) continue;
      // The larger sum counts at once, so the next group is compared with everything merged so
      // far.
      for (size_t k = 0; k < a.sum.size(); ++k) a.sum[k] += b.sum[k];
      for (int64_t p : b.photos) a.addPhoto(p);
      a.man += b.man;
      a.child += b.child;
      a.weight += b.weight;
      if (b.best.score > a.best.score) a.best = b.best;
      b.merged = &a;
    }
  }
}

void addSideOnFaces(const std::vector<photo::Photo>& photos, const std::vector<personGroup*>& groups,
                    std::vector<std::vector<personGroup*>>& faceGroups) {
  std::vector<personGroup*> candidates;
  for (personGroup* g : groups) {
    if (!g->merged && g->photos.size() > 2) candidates.push_back(g);
  }
  if (candidates.empty()) return;
  for (size_t i = 0; i < photos.size(); ++i) {
    const auto& faces = photos[i].Faces;
    for (size_t f = 0; f < faces.size(); ++f) {
      if (!takesPart(faces[f]) || frontal(faces[f])) continue;
      personGroup* g = closestPerson(candidates, photo::Unsqueeze(faces[f].Person), kSideOnJoin);
      if (!g) continue;
      // Only the photo is added: the sum stays as the frontal faces made it, so the order of
      // side-on faces can't change who they join.
      g->addPhoto(static_cast<int64_t>(i));
      faceGroups[i][f] = g;
    }
  }
}

// Numbers run from 1 in list order; in ofFace a 0 marks a face that belongs to nobody listed.
peopleFound peopleInOrder(const std::vector<personGroup*>& groups, size_t photoCount,
                          const std::vector<std::vector<personGroup*>>& faceGroups) {
  peopleFound out;
  out.inPhoto.resize(photoCount);
  std::map<const personGroup*, int64_t> numbers;
  for (const personGroup* g : groups) {
    if (g->merged) continue;
    // Stopping here is right only because the groups are sorted by photo count: once one has fewer
    // than 3 photos, so do the rest.
    if (g->photos.size() < 3 || out.list.size() >= kMostPeople) break;
    const int64_t n = static_cast<int64_t>(out.list.size()) + 1;
    numbers[g] = n;
    personView v;
    v.Number = n;
    v.Photos = static_cast<int64_t>(g->photos.size());
    v.Man = g->weight > 0 ? g->man / g->weight : 0;
    v.Child = g->weight > 0 ? g->child / g->weight : 0;
    v.FaceOf = g->best.photo;
    v.Face.X = g->best.face.X;
    v.Face.Y = g->best.face.Y;
    v.Face.W = g->best.face.W;
    v.Face.H = g->best.face.H;
    out.list.push_back(std::move(v));
    for (int64_t p : g->photos) {
      if (p >= 0 && static_cast<size_t>(p) < photoCount) out.inPhoto[static_cast<size_t>(p)].push_back(n);
    }
  }
  for (auto& list : out.inPhoto) std::sort(list.begin(), list.end());
  out.ofFace.resize(faceGroups.size());
  for (size_t i = 0; i < faceGroups.size(); ++i) {
    for (const personGroup* g : faceGroups[i]) {
      while (g && g->merged) g = g->merged;
      // A face of an absorbed group takes the number of the group that absorbed it.
      auto it = g ? numbers.find(g) : numbers.end();
      out.ofFace[i].push_back(it == numbers.end() ? 0 : it->second);
    }
  }
  return out;
}

// One greedy pass founds the groups, then come merging and side-on faces. The groups are owned
// here through stable pointers, so reordering the list leaves faceGroups valid; the result holds
// plain numbers and outlives them.
peopleFound groupPeople(const std::vector<photo::Photo>& photos) {
  std::vector<std::vector<personGroup*>> faceGroups(photos.size());
  for (size_t i = 0; i < photos.size(); ++i) faceGroups[i].assign(photos[i].Faces.size(), nullptr);
  std::vector<std::unique_ptr<personGroup>> owned;
  std::vector<personGroup*> groups;
  for (size_t i = 0; i < photos.size(); ++i) {
    const auto& faces = photos[i].Faces;
    for (size_t f = 0; f < faces.size(); ++f) {
      if (!takesPart(faces[f]) || !frontal(faces[f])) continue;
      std::vector<float> code = photo::Unsqueeze(faces[f].Person);
      personGroup* g = closestPerson(groups, code, kNewPerson);
      if (!g) {
        owned.push_back(std::make_unique<personGroup>());
        g = owned.back().get();
        // The sum gets the code's size before add, which adds only as many entries as both have.
        g->sum.assign(code.size(), 0);
        groups.push_back(g);
      }
      g->add(static_cast<int64_t>(i), code, faces[f]);
      faceGroups[i][f] = g;
    }
  }
  sortByPhotos(groups);
  mergeSamePeople(groups);
  addSideOnFaces(photos, groups, faceGroups);
  // Merging and side-on faces have changed the counts, and peopleInOrder relies on the order.
  sortByPhotos(groups);
  return peopleInOrder(groups, photos.size(), faceGroups);
}

}  // namespace studio
