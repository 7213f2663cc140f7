#include <algorithm>

#include "studio/studio.h"

namespace studio {

pick::WhoList Studio::whoIsIn() {
  if (sess.photoAI.looked == 0) return {};
  const peopleFound& found = people();
  const std::vector<int64_t> pair = coverParts().theCouple(found);
  pick::WhoList who;
  who.reserve(sess.shoot.size());
  for (size_t i = 0; i < sess.shoot.size(); ++i) {
    pick::Who w = 0;
    if (i < found.inPhoto.size()) {
      for (int64_t n : found.inPhoto[i]) {
        if (std::find(pair.begin(), pair.end(), n) != pair.end()) w = 1;
      }
    }
    if (w == 0) {
      for (const photo::Face& f : sess.shoot[i].Faces) {
        if (f.Read && !f.NotFace) w = 2;
      }
    }
    who.push_back(w);
  }
  return who;
}

std::vector<std::string> Studio::momentOfEach() {
  if (sess.photoAI.looked == 0) return {};
  return moments().inMoments.moment;
}

}  // namespace studio
