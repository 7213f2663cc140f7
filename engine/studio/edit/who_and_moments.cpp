/*
 * Turns what was found about the shoot into plain lists: a mark and a moment for each photo, and
 * the chapter kinds the album's spreads show. The first two come out empty while photoAI.looked is
 * 0.
 */
#include <algorithm>

#include "studio/edit/context.h"

namespace studio {

// One of the pair makes a photo 1, whatever other faces it has; otherwise a read face not marked
// NotFace makes it 2, else 0. With pair {4, 7}, a photo listing 7 and 9 is 1.
pick::WhoList whoIsIn(session& sess, const editContext& ctx) {
  if (sess.photoAI.looked == 0) return {};
  const peopleFound& found = people(sess, ctx);
  const std::vector<int64_t> pair = ctx.coverParts().theCouple(found);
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

std::vector<std::string> momentOfEach(session& sess, const editContext& ctx) {
  if (sess.photoAI.looked == 0) return {};
  return moments(sess, ctx).inMoments.moment;
}

std::vector<std::string> albumChapterKinds(session& sess, const editContext& ctx) {
  const chaptersFound& found = chapters(sess, ctx);
  std::vector<std::string> kinds;
  if (!sess.design) return kinds;
  for (const album::Spread& sp : sess.design->spreads) {
    int64_t c = spreadChapter(found, sess.design->photos, static_cast<int64_t>(sess.shoot.size()), sp);
    // A spread without a chapter gives a negative number, which must not index the list.
    if (c < 0) continue;
    const std::string& kind = found.list[static_cast<size_t>(c)].Kind;
    if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  return kinds;
}

}  // namespace studio
