// The shuffle routes.
#include "studio/edit/page_shuffle.h"
#include "studio/edit/shuffle.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_SHUFFLE_BODY_FIELDS(F) \
  F(int64_t, step, kept)
struct shuffleBody {
  TV_DECLARE_FIELDS(STUDIO_SHUFFLE_BODY_FIELDS)
};
TV_WALK_FIELDS(shuffleBody, STUDIO_SHUFFLE_BODY_FIELDS)

#define STUDIO_PAGE_SHUFFLE_BODY_FIELDS(F) \
  F(std::string, page, kept)               \
  F(int64_t, step, kept)
struct pageShuffleBody {
  TV_DECLARE_FIELDS(STUDIO_PAGE_SHUFFLE_BODY_FIELDS)
};
TV_WALK_FIELDS(pageShuffleBody, STUDIO_PAGE_SHUFFLE_BODY_FIELDS)

void handleShuffle(Studio& s, Response& w, const Request& r, int64_t index) {
  shuffleBody body;
  if (!readJSON(w, r, body)) return;
  // Handed over before the edit, while the album still holds the arrangement being replaced. A
  // body that can't be read has already returned, so it leaves no label behind.
  s.sess.remember(r.changeLabel);
  // The step goes on as sent, without the clamp the page route applies, so shuffle itself has to
  // cope with 0, negative and extreme values.
  shuffle(s.sess, index, body.step);
  sendJSON(w, s.sess.albumView());
}

void handlePageShuffle(Studio& s, Response& w, const Request& r, int64_t index) {
  pageShuffleBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  // One request moves a page by at most one option: 5 becomes 1, -3 becomes -1 and 0 stays 0. A
  // refusal from shufflePage reaches the client through answer.
  answer(s, w, shufflePage(s.sess, index, body.page, std::clamp<int64_t>(body.step, -1, 1)));
}

}  // namespace

void addShuffleRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/shuffle", withSpread(s, handleShuffle), spreadLabel("Shuffled %s"));
  routes.add("POST /api/spreads/{index}/page-shuffle", withSpread(s, handlePageShuffle),
             spreadLabel("Shuffled a page of %s"));
  addFitRoutes(s, routes);
  addSpacingRoutes(s, routes);
}

}  // namespace studio
