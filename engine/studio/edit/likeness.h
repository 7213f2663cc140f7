#pragma once
// Likeness of photos by their picture embeddings: the photos most like one, and whether two
// pages show one scene.
#include <cstdint>
#include <vector>

#include "studio/edit/session.h"

namespace studio {

// Whether the photos of two pages show one scene, for the page shuffle.
bool oneScene(session& sess, const std::vector<int64_t>& firstPage,
              const std::vector<album::PhotoBox>& secondPage);

}  // namespace studio
