#pragma once

// Collages: freer, designed arrangements of a spread's photos offered beside its ordinary
// options. Names and styles are shown to the user and matched by the editing service.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "layout/random.h"
#include "photo/record.h"
#include "spread/option.h"
#include "spread/pages.h"

namespace spread {

// Every collage family that suits the photos at positions ids on page "both", "left" or
// "right", in family order; fewer than 2 photos give none.
std::vector<Option> Collages(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                             const std::vector<int64_t>& ids, std::string_view page, int64_t seed);

// The spec of mosaics: a hairline gap, and a max crop above 0 raised to at least 0.25.
album::Spec mosaicSpec(const album::Spec& spec);
std::vector<Option> mosaics(const album::Spec& spec, const Photos& photos, std::string_view page,
                            layout::Random& random);
std::optional<Option> heroWithStrip(const album::Spec& spec, const Photos& photos, std::string_view page);
size_t strongest(const Photos& photos);
bool facesClear(const album::Spec& spec, const std::vector<album::PhotoBox>& boxes, const Photos& photos);
pageArea pageFor(const album::Spec& spec, std::string_view page);
std::optional<Option> scatteredPrints(const album::Spec& spec, const Photos& photos, std::string_view page,
                                      layout::Random& random);
std::vector<album::PhotoBox> scatter(const Photos& photos, const pageArea& area, layout::Random& random);
album::PhotoBox loosePrint(const photo::Photo& photo, double cx, double cy, double maxWidth, double maxHeight,
                           const pageArea& area, layout::Random& random);
double jitter(layout::Random& random);

// The spec with bleeding pages pulled in: a filled page gets a margin of at least the safe zone
// and stops filling, and so does filled right-page spacing.
album::Spec onPaper(const album::Spec& spec);
// Whether every box has a width and a height above 0: an arrangement squeezed into a page with no
// room is no option.
bool allHaveRoom(const std::vector<album::PhotoBox>& boxes);
// Sets name and style on every option.
void styled(std::vector<Option>& options, const std::string& name, const std::string& style);
std::vector<int64_t> positions(size_t n);

}  // namespace spread
