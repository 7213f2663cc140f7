// The routes of saved layouts and drawn frames: listing, saving, updating, renaming and deleting
// the photographer's layouts, putting one on a spread, and drawing and filling empty frames.
#include <algorithm>

#include "core/text.h"
#include "studio/answers.h"
#include "studio/edit/drawn_frames.h"
#include "studio/edit/my_designs.h"
#include "studio/routes.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace {

// Each body's field list is written once as a macro, and both the struct and its field walk expand
// it. A field added to the list therefore reaches both, with no second place to keep in step.
#define STUDIO_DESIGN_NAME_BODY_FIELDS(F) F(std::string, name, kept)
struct nameBody {
  TV_DECLARE_FIELDS(STUDIO_DESIGN_NAME_BODY_FIELDS)
};
TV_WALK_FIELDS(nameBody, STUDIO_DESIGN_NAME_BODY_FIELDS)
#define STUDIO_DESIGN_ID_BODY_FIELDS(F) F(std::string, id, kept)
struct idBody {
  TV_DECLARE_FIELDS(STUDIO_DESIGN_ID_BODY_FIELDS)
};
TV_WALK_FIELDS(idBody, STUDIO_DESIGN_ID_BODY_FIELDS)
#define STUDIO_SLOTS_BODY_FIELDS(F) F(std::vector<album::Area>, slots, kept)
struct slotsBody {
  TV_DECLARE_FIELDS(STUDIO_SLOTS_BODY_FIELDS)
};
TV_WALK_FIELDS(slotsBody, STUDIO_SLOTS_BODY_FIELDS)
#define STUDIO_FILL_SLOT_BODY_FIELDS(F)   \
  F(std::vector<int64_t>, photoIds, kept) \
  F(int64_t, slot, kept)
struct fillSlotBody {
  TV_DECLARE_FIELDS(STUDIO_FILL_SLOT_BODY_FIELDS)
};
TV_WALK_FIELDS(fillSlotBody, STUDIO_FILL_SLOT_BODY_FIELDS)
// The saved layouts in the order offered for the query's box count (0 when it gives none).
void sendDesigns(Studio& s, Response& w, const Request& r) {
  const int64_t count = pathNumberFromQuery(r, "count").value_or(0);
  sendJSON(w, core::json::Text{core::json::to_text(designsFor(s.layouts.loadDesigns(), count))});
}

// Shared by saving and updating: a failure of either becomes a 400 carrying the error's own
// message, and success sends back the one layout concerned, not the whole list.
void sendDesign(Response& w, const core::Result<myDesign>& d) {
  if (!d) {
    sendError(w, 400, d.error().message());
    return;
  }
  sendJSON(w, core::json::Text{core::json::to_text(*d)});
}

void handleListDesigns(Studio& s, Response& w, const Request& r) { sendDesigns(s, w, r); }

void handleSaveDesign(Studio& s, Response& w, const Request& r, int64_t index) {
  nameBody body;
  // readJSON is handed the response, so when it returns false the handler stops and adds nothing
  // to the answer. The other handlers with a body follow the same rule.
  if (!readJSON(w, r, body)) return;
  sendDesign(w, s.layouts.saveSpreadAsDesign(s.sess, index, core::trim_space(body.name)));
}

void handleApplyDesign(Studio& s, Response& w, const Request& r, int64_t index) {
  idBody body;
  if (!readJSON(w, r, body)) return;
  const std::vector<myDesign> list = s.layouts.loadDesigns();
  // The layout is looked up before the session is touched. An id that is no longer in the list
  // ends in the 404 below, with no remember call and no change to the spread.
  auto it = std::find_if(list.begin(), list.end(), [&](const myDesign& d) { return d.id == body.id; });
  if (it == list.end()) {
    sendError(w, 404, "This layout has been deleted.");
    return;
  }
  // remember has to come before the change it labels. The label is the one given when the route
  // was added.
  s.sess.remember(r.changeLabel);
  answer(s, w, useLayout(s.sess, index, *it));
}

// Here the id comes in the body, because the path names the spread that the layout is updated
// from.
void handleUpdateDesign(Studio& s, Response& w, const Request& r, int64_t index) {
  idBody body;
  if (!readJSON(w, r, body)) return;
  sendDesign(w, s.layouts.updateDesign(s.sess, index, body.id));
}

void handleRenameDesign(Studio& s, Response& w, const Request& r) {
  nameBody body;
  if (!readJSON(w, r, body)) return;
  const std::string name = core::trim_space(body.name);
  const std::string& id = r.params.at("id");
  // The edit runs inside changeDesigns, on the list it hands over. An empty name, which is also
  // what a name of only spaces becomes after trimming, leaves the list as it was, and so does an
  // unknown id. Both still answer with the list.
  auto st = s.layouts.changeDesigns([&](std::vector<myDesign>& list) -> core::Status {
    if (name.empty()) return {};
    for (auto& d : list) {
      if (d.id == id) d.name = name;
    }
    return {};
  });
  if (!st) {
    sendError(w, 500, "The new name couldn't be saved.");
    return;
  }
  sendDesigns(s, w, r);
}

void handleDeleteDesign(Studio& s, Response& w, const Request& r) {
  const std::string& id = r.params.at("id");
  // A failed write leaves the layout listed, which is what the answer shows.
  (void)s.layouts.changeDesigns([&](std::vector<myDesign>& list) -> core::Status {
    // An id that isn't in the list erases nothing, so deleting the same layout twice gives the
    // same answer.
    std::erase_if(list, [&](const myDesign& d) { return d.id == id; });
    return {};
  });
  sendDesigns(s, w, r);
}

void handleSlots(Studio& s, Response& w, const Request& r, int64_t index) {
  slotsBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  setSlots(s.sess, index, body.slots);
  // setSlots gives no result to pass on, so answer gets an empty status, which stands for success.
  answer(s, w, {});
}

void handleFillSlot(Studio& s, Response& w, const Request& r, int64_t index) {
  fillSlotBody body;
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  // Unlike handleSlots, the outcome of fillSlots is passed to answer, so a refusal can reach the
  // page.
  answer(s, w, fillSlots(s.sess, index, body.photoIds, body.slot));
}

}  // namespace

// Handlers that take a spread index are wrapped by withSpread, the others by withStudio. Only the
// routes that alter a spread carry a spreadLabel; save-design and update-design take a spread as
// their source and have none.
void addSavedLayoutRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/designs", withStudio(s, handleListDesigns));
  routes.add("POST /api/spreads/{index}/save-design", withSpread(s, handleSaveDesign));
  routes.add("POST /api/spreads/{index}/apply-design", withSpread(s, handleApplyDesign),
             spreadLabel("Used one of your layouts on %s"));
  routes.add("POST /api/spreads/{index}/slots", withSpread(s, handleSlots), spreadLabel("Drew boxes on %s"));
  routes.add("POST /api/spreads/{index}/fill-slot", withSpread(s, handleFillSlot),
             spreadLabel("Put photos in the boxes on %s"));
  routes.add("POST /api/designs/{id}/delete", withStudio(s, handleDeleteDesign));
  routes.add("POST /api/designs/{id}/rename", withStudio(s, handleRenameDesign));
  routes.add("POST /api/spreads/{index}/update-design", withSpread(s, handleUpdateDesign));
}

}  // namespace studio
