// The routes that split a spread and join it with the next.
#include "studio/edit/split_join.h"

#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_SPLIT_BODY_FIELDS(F) F(int64_t, after, omit)
struct splitBody {
  TV_DECLARE_FIELDS(STUDIO_SPLIT_BODY_FIELDS)
};
TV_WALK_FIELDS(splitBody, STUDIO_SPLIT_BODY_FIELDS)

void handleSplit(Studio& s, Response& w, const Request& r, int64_t index) {
  splitBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, splitSpread(s.sess, index, body.after));
}

// Takes no body: whatever was sent with it is not read.
void handleJoinNext(Studio& s, Response& w, const Request& r, int64_t index) {
  s.sess.remember(r.changeLabel);
  answer(s, w, joinWithNext(s.sess, index));
}

}  // namespace

void addSplitJoinRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/split", withSpread(s, handleSplit), spreadLabel("Cut %s in two"));
  routes.add("POST /api/spreads/{index}/join-next", withSpread(s, handleJoinNext),
             spreadLabel("Joined %s with the next"));
}

}  // namespace studio
