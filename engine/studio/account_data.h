#pragma once
// The items of the data folder that belong to one account at a time, and their moves between
// the data folder and the stash folders of the accounts that do not own it.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace studio {

// The account items, in the order they move. Everything else in the data folder is shared.
inline constexpr std::array<std::string_view, 15> kAccountItems = {
    "projects.json", "projects-new.json", "albums",          "shoots",   "proofs",
    "preview",       "pictures",          "outgoing",        "incoming", "orders.json",
    "my-designs.json", "chapter-order.json", "cloud",        "sync-sent.json", "sync-seen.json"};

// An account id that may name a folder: letters, digits, "-" and "_" only, and not empty.
bool safeAccountID(std::string_view id);

class Studio;

// One rename of a move, noted before it is made so that a failure, or a start after the program
// was killed, can put everything back.
struct movedItem {
  std::string from, to;
};
using moveJournal = std::vector<movedItem>;

// Called with the whole journal before each rename; a failure stops the move before that rename.
using journalKeeper = std::function<core::Status(const moveJournal&)>;

// Moves the account items that `from` holds into `to` (made 0700 when missing), noting every
// rename in `done` (and handing the journal to `keep`, when given) before it is made. An item
// already at the destination is removed when empty and otherwise put aside beside it as
// "<name>.replaced-<stamp>", never deleted. The first failure is given back; the renames before it
// stay made.
core::Status moveAccountData(const std::string& from, const std::string& to, moveJournal& done,
                             const journalKeeper& keep = {});
// Puts back the noted renames that were made, last first; a noted rename that never happened is
// passed over, and one that cannot be undone is logged.
void undoMoves(const moveJournal& done);

// The mark of a hand-over in progress in the data folder, holding its journal: written before the
// first rename and removed once the new owner is noted in app.json or everything is put back.
inline constexpr std::string_view kHandOverMark = "hand-over.json";

// At start-up: a hand-over that the program was killed in is undone (the data folder goes back to
// the owner app.json names), or, when app.json already names the new owner, only its mark goes.
void settleHandOver(Studio& s);

// The rename that the moves use; tests put one in that fails on cue (none: the system's).
void useRenameForMoves(std::function<core::Status(const std::string& from, const std::string& to)> rename);

}  // namespace studio
