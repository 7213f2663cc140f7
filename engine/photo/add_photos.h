#pragma once
// Adding photo files to a shoot that was read before: the new photos are read as a scan reads
// them, brought onto the shoot's sharpness scale, given the clock shifts their cameras already
// have, and the whole shoot comes back in story order, renumbered.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "photo/record.h"
#include "photo/scan.h"

namespace photo {

// The whole new list: copies of the shoot's records and the added ones, in story order with
// every ID renumbered. The shoot given is never changed.
core::Result<std::vector<Photo>> AddToShoot(const std::vector<Photo>& shoot, const std::vector<std::string>& files,
                                            const ScanOptions& options);

void onShootScale(std::vector<Photo>& added, const std::vector<Photo>& shoot, const ScanOptions& options);
// The shoot's typical raw sharpness from re-reading up to three of its photos; nothing when no
// photo could give an estimate.
std::optional<double> typicalSharpness(const std::vector<Photo>& shoot, const ScanOptions& options);
void alignAddedCameras(std::vector<Photo>& combined, size_t n);

}  // namespace photo
