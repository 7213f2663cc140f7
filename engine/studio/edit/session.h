#pragma once
// The open shoot and album, guarded by the service's album lock. Code that already holds the
// lock calls these methods; none of them takes it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/json.h"
#include "guide/guide.h"
#include "photo/record.h"
#include "spread/option.h"
#include "studio/edit/analysis.h"
#include "studio/edit/layout_memo.h"
#include "studio/edit/undo.h"
#include "studio/edit/viewed_spread.h"

namespace studio {

struct layoutEngine;
struct printFinishes;
struct decoratedLooks;
struct layoutList;
struct layoutListText;
struct orderedDesigns;
struct spreadDesigners;
struct myDesign;

// One page's own layout options and the one it shows.
struct pageShuffle {
  std::vector<spread::Option> options;
  int64_t shown = 0;
};

// The photo AI's progress over the open shoot.
struct aiProgress {
  std::string stage;  // "", "fetching", "failed", "looking" or "done"
  int64_t done = 0;
  int64_t total = 0;
  int64_t looked = 0;
  std::string error;

  // {"stage", "done", "total", "looked", "error" (left out when empty)}.
  core::json::Value json() const;
};

// A page whose photos fill its content area edge to edge, and the gap they keep between them.
struct filledPage {
  std::string page;  // "left" or "right"
  double gap = 0;
};

// The layout seed of a new session.
inline constexpr int64_t kFirstSeed = 1;

struct session {
  std::string projectID;  // library id of the open album; empty for a folder without a record
  std::string folder;     // the open photo folder
  std::string shootKey;   // identifies the open shoot; passes compare it before merging
  // The shoot's photos in story order; a photo's id is its place here.
  std::vector<photo::Photo> shoot;
  // The names of the folder's files that its reading left out of the shoot, in name order.
  std::vector<std::string> leftOut;
  // The open album; none while no album is open.
  std::shared_ptr<album::Album> design;
  int64_t seed = kFirstSeed;  // the layout seed; each fresh look raises it by one
  // The names and date words for the cover.
  std::string designNames;
  std::string designDate;
  // The occasion the classic covers speak of, as the last design found it for the shoot; none:
  // the default occasion.
  std::optional<occasion> designOccasion;
  // Which cached layout option each spread shows; one entry per spread, like `options`.
  std::vector<int64_t> optionShown;
  // The layout options of each spread, in memory only; an empty entry is not worked out yet.
  std::vector<std::vector<spread::Option>> options;
  // Options of single pages, by spread, page and photos; dropped with the options above.
  std::map<std::string, pageShuffle> pageShuffles;
  // The engine's own answers beneath the options above, which outlive their resets.
  layoutMemo layoutAnswers;
  // Where options and finishes come from; none means the engine's own.
  std::shared_ptr<const layoutEngine> engine;
  std::shared_ptr<const printFinishes> finishes;
  // The decorated looks that lay loose prints; none means the program's own.
  std::shared_ptr<const decoratedLooks> looks;
  // The designers that draw a design name; none means the program's own.
  std::shared_ptr<const spreadDesigners> designers;
  // Title grids and designed looks laid in a given photo order; none means the program's own.
  std::shared_ptr<const orderedDesigns> ordered;
  // The last layout list answered, given again while its spread and options stay as they were.
  std::shared_ptr<const layoutListText> layoutsAnswered;
  // Each spread as the last album view left and wrote it, by place.
  std::vector<std::optional<viewedSpread>> viewed;
  studio::history history;
  std::string story;       // the story mode
  guide::Guidelines guidelines;
  guide::Recommendation recommended;
  aiProgress photoAI;
  peopleCache aiCache;  // the shoot's AI cache: people, moments, couple and chapters
  std::string kind;     // the shoot kind the photographer chose; empty: none chosen
  bool facesPending = false;  // some photo still waits for its faces
  int64_t edits = 0;       // changes to the open album
  // Changes made in place to the open album's photo list (a record added, taken away or
  // replaced, or the album put back whole); every such change calls `photosChanged`. A new album
  // (`design` pointing elsewhere) needs no call.
  int64_t photoListChanges = 0;
  void photosChanged() { ++photoListChanges; }
  int64_t savedEdits = 0;  // `edits` when the album was last written
  // The guidelines of an album built automatically, and `edits` at that moment: later passes
  // rebuild it by themselves only while nobody has touched it since.
  std::optional<guide::Guidelines> autoBuilt;
  int64_t autoBuiltEdits = 0;
  // Arrangements that a split or join took apart, by the photo set they held (photoSetKey):
  // only the layout name and the boxes are kept. Emptied when the photos take new numbers.
  std::map<std::string, album::Spread> layoutMemory;

  // ---- the open album ----
  // Makes a copy of the album the open album, keeping the one before as an undo step labelled
  // with the request's words.
  void startAlbum(const album::Album& a, std::string_view label = {});
  // An album is open and the index names one of its spreads.
  bool validSpread(int64_t index) const;
  // An album is open and it changed since it was last written.
  bool unsaved() const { return design && edits != savedEdits; }

  // ---- layout options of a spread ----
  // Forgets every spread's options and the page shuffles.
  void resetShuffle();

  // ---- laying a spread out again and its spacing ----
  // Lays the spread out afresh for these photos (sorted in place) with its first option,
  // keeping the hand work on photos that stay.
  void relayout(int64_t spread, std::vector<int64_t>& ids);
  // Gives the spread its own spacing (clamped in place), or takes it away, moving its boxes.
  void setSpreadSpacing(int64_t spread, std::optional<album::Spacing> spacing);
  // Moves the spread's boxes from the spec they were laid out under to the spread's spec now.
  void respaced(int64_t spread, const album::Spec& oldSpec);
  // The border choice "mix": every fourth full spread with 1 to 3 photos, from the second,
  // goes edge to edge.
  void someEdgeToEdge();

  // ---- pages filled edge to edge, and refits ----
  std::vector<filledPage> filledPages(int64_t spread) const;
  // Fills those pages again with the gaps they had.
  void fillPages(int64_t spread, const std::vector<filledPage>& filled);
  // Those pages are still filled, each with its gap within 0.02 inch.
  bool fillHeld(int64_t spread, const std::vector<filledPage>& filled) const;
  // The spread's photos run off the paper's edge.
  bool bleeds(int64_t spread) const;
  // Refits the boxes of the page or pages those photos stand on to their photos.
  void fitPageOf(int64_t spread, const std::vector<int64_t>& ids);
  // Refits every box of the spread to its photo.
  void fitPhotosOn(int64_t spread);

  // ---- shuffles ----
  // Steps through the spread's options until one looks different; puts the spread back when
  // none of 16 does.
  void shuffle(int64_t spread, int64_t step);
  // Steps through the options of one page's photos, the other page left as it is.
  core::Status shufflePage(int64_t spread, std::string_view page, int64_t step);
  // Walks pairs of page options on a spread whose pages show different scenes; false when the
  // spread is not one for it.
  bool shuffleBothPages(int64_t spread, int64_t step);
  // The photo ids on the page, ascending, and copies of the boxes on the other page.
  core::Result<std::pair<std::vector<int64_t>, std::vector<album::PhotoBox>>> splitByPage(
      int64_t spread, std::string_view page) const;
  // The page's options for those photos, asked of the engine once.
  pageShuffle& pageOptions(int64_t spread, std::string_view page, const std::vector<int64_t>& ids);
  // The option the spread's cache shows; an empty one when there is none.
  spread::Option optionShownOn(int64_t spread) const;

  // ---- fitting selected photos into their space ----
  core::Status spaceSelected(int64_t spread, const std::vector<int64_t>& ids, std::optional<double> gap, bool even);
  core::Status fillSpace(int64_t spread, const std::vector<int64_t>& ids, std::optional<double> gap);
  // Gives the boxes of those photos their new areas, cut to them again.
  void putAreas(int64_t spread, const std::map<int64_t, album::Area>& areas);

  // ---- photos joining and leaving a spread ----
  // The id to put into a new box for the photo: itself, or a new copy when the spread already
  // shows that picture.
  int64_t placeable(int64_t spread, int64_t photo);
  // Appends a copy of the photo's original to the photo list; gives its id.
  int64_t copyOf(int64_t photo);
  // The id to place for a photo number the user chose, or "there is no photo with that number".
  core::Result<int64_t> canUse(int64_t spread, int64_t photo);
  // Takes the photos off the spread and lays the rest out again.
  void takeOut(int64_t spread, const std::vector<int64_t>& ids);
  // Lets the neighbours grow over a hole; false when nothing changed.
  bool closeOver(int64_t spread, double x, double y, double w, double h);
  // Drops a photo at a point, in the reading order the point gives.
  core::Status addArranged(int64_t spread, int64_t photo, double x, double y);
  // Moves photos from one spread onto another.
  core::Status sendPhotos(int64_t from, const std::vector<int64_t>& ids, int64_t to);
  // The spread is the album's cover.
  bool isCover(int64_t spread) const;
  // The first box of the spread showing the photo; none when it is not there.
  const album::PhotoBox* findBox(int64_t spread, int64_t photo) const;
  core::Status addPhoto(int64_t spread, int64_t photo);
  // Several photos dropped on the spread; everything as it was when they do not fit.
  core::Status addPhotos(int64_t spread, const std::vector<int64_t>& ids);
  // The neighbours of a photo leaving a full page grow over its hole.
  bool closeGap(int64_t spread, int64_t photo);
  // Only the page the leaving photos sat on is laid out again.
  bool relayPage(int64_t spread, const std::vector<int64_t>& leaving);
  // Copies of the boxes of those photos, in the order given; photos not on the spread are skipped.
  std::vector<album::PhotoBox> boxesOf(int64_t spread, const std::vector<int64_t>& ids) const;
  // Photos sent onto a page of another spread, or moved there plainly.
  core::Status sendPhotosOnto(int64_t from, const std::vector<int64_t>& ids, int64_t to, std::string_view page);
  core::Status moveToPage(int64_t spread, int64_t photo, std::string_view page);
  // A box showing the same id as an earlier box of its spread gets a copy of the photo.
  void keepCopiesApart();
  core::Status linkPhotos(int64_t spread, const std::vector<int64_t>& ids);
  void unlinkPhotos(int64_t spread, const std::vector<int64_t>& ids);
  core::Status replacePhoto(int64_t spread, int64_t old, int64_t photo, bool keepFrame);
  core::Status sendPhoto(int64_t from, int64_t photo, int64_t to);
  // The boxes the spread's own photos would get in that order, the dragged ones on the page
  // named; changes nothing.
  core::Result<std::vector<album::PhotoBox>> previewOrder(int64_t spread, const std::vector<int64_t>& order,
                                                          int64_t moved, std::string_view page,
                                                          const std::vector<int64_t>& together);
  core::Status arrangeInOrder(int64_t spread, const std::vector<int64_t>& order, int64_t moved,
                              std::string_view page, const std::vector<int64_t>& together);

  // ---- album-wide settings ----
  // Even frames ("even") or whole photos (any other value).
  void setFrames(std::string_view frames);
  // Margin (0 to 2 inches) and gap (0 to 1) of the whole album; spreads keep their own spacing.
  void setSpacing(double margin, double gap);

  // ---- undo history ----
  // Counts the edit and stores the album as it is now, labelled with the coming change, before
  // the change is tried. The label travels with the request that makes the change.
  void remember(std::string_view label);
  // Stores a copy taken before a change; a new change ends every redo.
  void keepStep(std::string_view label, albumCopy copy);
  // One step back (undo) or forward (redo); false when there is none.
  bool step(bool undo);
  // Undoes or redoes until `n` changes are in force, stopping quietly at either end.
  void goToStep(int64_t n);
  // GET /api/history's answer.
  core::json::Value historyView() const;
  // A copy of the album for the history, its photo list shared with the copies before it when
  // that list did not change.
  albumCopy copyForHistory(album::Album& a);

  // ---- spread list ----
  core::Status addSpread(int64_t after);
  core::Status deleteSpread(int64_t index);
  core::Status moveSpread(int64_t from, int64_t to);
  void afterSpreadsChanged();
  // Moving the spreads from first to last (positions counted from 0, the cover included) to
  // stand before the spread now at `before`; the refusal's text when the move is not allowed.
  core::Status canMoveSpreads(int64_t first, int64_t last, int64_t before) const;
  void moveSpreads(int64_t first, int64_t last, int64_t before);

  // Whether the photos of two pages show one scene, for the page shuffle.
  bool oneScene(const std::vector<int64_t>& firstPage, const std::vector<album::PhotoBox>& secondPage) const;

  // ---- drawn frames and saved layouts ----
  // The spread's empty frames become the areas drawn (tiny ones dropped, the rest kept on the
  // spread); any frame kept makes the spread a drawn, custom one.
  void setSlots(int64_t spread, const std::vector<album::Area>& areas);
  // Puts the photos into the empty frames from `slot` on, wrapping round.
  core::Status fillSlots(int64_t spread, const std::vector<int64_t>& ids, int64_t slot);
  // Lays the saved layout's frames on the spread and fits the spread's photos into them.
  core::Status useLayout(int64_t spread, const myDesign& layout);
  // Matches photos to frames (in inches) by shape, the most elongated photos choosing first;
  // gives their boxes in that order and the frames left empty in their own order.
  std::pair<std::vector<album::PhotoBox>, std::vector<album::Area>> fillFrames(
      const std::vector<album::Area>& frames, const std::vector<int64_t>& ids) const;
  // The spread's own page gaps become the gaps measured between what was drawn on it.
  void gapsAsDrawn(int64_t spread);
  // ---- page kinds and texts ----
  // Empty, "opening" or "closing"; the spread is laid out again for the pages the kind uses.
  core::Status setKind(int64_t spread, std::string_view kind);
  core::Status removeCover();
  // Appends a closing page with its "Thank you"; the page stays even when the words cannot.
  core::Status addClosingPage();
  // Stores the checked box under the album's next text id and gives that id.
  core::Result<int64_t> addText(int64_t spread, album::TextBox box);
  // Replaces the spread's text of the box's id, keeping the look it had before any change by hand.
  core::Status updateText(int64_t spread, album::TextBox box);
  // All or none: on a refusal the spread's texts are as they were.
  core::Status updateTexts(int64_t spread, const std::vector<album::TextBox>& boxes);

  // ---- past looks of one spread ----
  core::json::Value pastLooks(int64_t spread);
  // The spread as the earlier copy at `stepAt` holds it; none when that copy or spread is gone.
  std::optional<album::Spread> lookAt(int64_t spread, int64_t stepAt);
  void putLook(int64_t spread, const album::Spread& earlier);

  // ---- the album view ----
  // The whole album as the web interface draws it, as JSON text. Gives spreads keys and empty box
  // lists, which stay in the album.
  core::json::Text albumView();
};

// Cuts the photo to the box's frame, keeping that frame.
void cutToFrame(album::PhotoBox& box, const photo::Photo& p);

// A fresh session: nothing open, layout seed 1.
session freshSession();

// Gives every spread a key of its own: a spread with none, or with the key of a spread before
// it, gets a new one. Changes the album in place and hands it back.
album::Album& ensureKeys(album::Album& a);

// 12 lower-case hexadecimal digits from 6 random bytes.
std::string shortID();

}  // namespace studio
