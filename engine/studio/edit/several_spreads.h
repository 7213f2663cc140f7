#pragma once
// Several spreads selected in the spread overview, deleted, copied, moved, shuffled or given one
// spread's paper at once. Each request is one undo step, kept only when the change is made.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace studio {

struct session;

// The spreads named by position (those in the album, in the order given) and by key (in album
// order), ascending without repeats.
std::vector<int64_t> spreadsNamed(const session& sess, const std::vector<int64_t>& positions,
                                  const std::vector<std::string>& keys);

// Runs the change as one undo step under the label. A refused change puts the whole album back
// as it was and leaves neither a step nor a counted edit.
core::Status oneStep(session& sess, std::string_view label, const std::function<core::Status()>& change);

// The operations take the named positions ascending without repeats.
core::Status deleteSpreads(session& sess, const std::vector<int64_t>& named);
// Copies of the plain spreads among them, as one block placed after `after` (within the spreads
// that may move), their texts numbered on from the album's largest text id.
core::Status copySpreads(session& sess, const std::vector<int64_t>& named, int64_t after);
// The plain spreads among them as one block before the spread at `before`.
core::Status moveBlock(session& sess, const std::vector<int64_t>& named, int64_t before);
core::Status shuffleSpreads(session& sess, const std::vector<int64_t>& named);
// The paper of the spread at `from`, without its backdrop photo, on the other named spreads.
core::Status backgroundFrom(session& sess, int64_t from, const std::vector<int64_t>& named);

}  // namespace studio
