#pragma once
// Laying a spread's own photos out again in the order the photographer dragged them into, some
// of them perhaps onto the other page: first as a preview while the drag goes on, then for good,
// each photo keeping its looks.
#include <cstdint>
#include <string_view>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

// The boxes the spread's own photos would get in that order, the dragged ones on the page
// named; changes nothing.
core::Result<std::vector<album::PhotoBox>> previewOrder(session& sess, int64_t spread,
                                                        const std::vector<int64_t>& order, int64_t moved,
                                                        std::string_view page,
                                                        const std::vector<int64_t>& together);

core::Status arrangeInOrder(session& sess, int64_t spread, const std::vector<int64_t>& order, int64_t moved,
                            std::string_view page, const std::vector<int64_t>& together);

}  // namespace studio
