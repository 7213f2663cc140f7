#pragma once
// The open album's road into the cover package: a catalogue design or a classic look drawn on a
// cover spread of the session's album, with the shoot's occasion that the dispatch found, and the
// spread's layout options emptied once it is drawn. The caller holds the album lock.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "covers/cover_title.h"
#include "covers/occasion.h"
#include "studio/edit/session.h"

namespace studio {

// A catalogue design (`covers::designNeutralCover`).
core::Status designNeutralCover(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                                std::string_view title, std::string_view date,
                                const covers::measurer& m = covers::fontMeasurer());
// One of the seven plain classic fronts and its back (`covers::designCover`).
core::Status designCover(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                         std::string_view title, std::string_view date,
                         const covers::measurer& m = covers::fontMeasurer());
// One of the thirteen quiet classic fronts and its back (`covers::designQuietCover`).
core::Status designQuietCover(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                              std::string_view title, std::string_view date,
                              const covers::measurer& m = covers::fontMeasurer());
// The back page of a classic look alone (`covers::designCoverBack`); the options stay.
core::Status designCoverBack(session& sess, int64_t index, std::string_view look, const std::vector<int64_t>& picks,
                             std::string_view names, std::string_view date,
                             const covers::measurer& m = covers::fontMeasurer());
// The occasion the dispatch found for the open shoot, else the default one.
covers::occasion classicOccasion(const session& sess);

}  // namespace studio
