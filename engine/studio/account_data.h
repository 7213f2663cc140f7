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

// One rename made by a move, kept so that a failure can put everything back.
struct movedItem {
  std::string from, to;
};
using moveJournal = std::vector<movedItem>;

// Moves the account items that `from` holds into `to` (made 0700 when missing), noting every
// rename in `done`. An item already at the destination is removed when empty and otherwise put
// aside beside it as "<name>.replaced-<stamp>", never deleted. The first failure is given back;
// the renames before it stay made (and noted).
core::Status moveAccountData(const std::string& from, const std::string& to, moveJournal& done);
// Puts the noted renames back, last first; a rename that cannot be undone is logged.
void undoMoves(const moveJournal& done);

// The rename that the moves use; tests put one in that fails on cue (none: the system's).
void useRenameForMoves(std::function<core::Status(const std::string& from, const std::string& to)> rename);

}  // namespace studio
