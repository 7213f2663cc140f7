#pragma once
// The open shoot and album, guarded by the service's album lock. Code that already holds the
// lock calls these methods; none of them takes it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
struct layoutListText;
struct orderedDesigns;
struct spreadDesigners;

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

// The moments of the open album's original photos (in list order, copies left out), kept while
// the album and its photo list stay as they were: a page shuffle asks for them every time.
struct momentsMemo {
  std::weak_ptr<const album::Album> of;
  int64_t at = 0;     // the session's count of photo-list changes when they were worked out
  size_t photos = 0;  // the length of the list they were worked out for
  std::vector<int64_t> moment;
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
  momentsMemo sceneMoments;

  // ---- the open album ----
  // Makes a copy of the album the open album, keeping the one before as an undo step labelled
  // with the request's words.
  void startAlbum(const album::Album& a, std::string_view label = {});
  // An album is open and the index names one of its spreads.
  bool validSpread(int64_t index) const;
  // An album is open and it changed since it was last written.
  bool unsaved() const { return design && edits != savedEdits; }
  // Forgets every spread's options and the page shuffles; a step through the history needs it.
  void resetShuffle();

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
