#pragma once
// Camera clocks: when several cameras photographed one shoot with clocks that disagree, their
// photos interleave wrongly in story order. Look-alike photos caught by two cameras within a
// few minutes of each other tell how far each camera is off against the shoot's main camera.
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "photo/record.h"

namespace photo {

// Camera key → ascending positions of its countable photos (camera known, timed, judged, colour).
using CameraGroups = std::map<std::string, std::vector<size_t>>;

std::vector<ClockFix> ClockFixes(const std::vector<Photo>& photos);
std::map<std::string, std::string> CameraNames(const std::vector<Photo>& photos);
std::map<std::string, std::string> plainCameraNames(const std::vector<Photo>& photos);
std::string cameraModel(std::string_view key);
std::string cameraSerial(std::string_view key);

CameraGroups photosByCamera(const std::vector<Photo>& photos);
// Whether a found shift is big enough to be worth applying (a minute or more).
bool shiftApplies(Duration shift);
std::vector<ClockFix> alignCameraClocks(std::vector<Photo>& photos);
// Aligns every camera but those in `keep` against the reference camera (the biggest one).
std::vector<ClockFix> alignCamerasExcept(std::vector<Photo>& photos, const std::set<std::string>& keep);
std::string biggestCamera(const CameraGroups& groups);
int64_t moveCamera(std::vector<Photo>& photos, std::string_view key, Duration shift);
// The shift that brings the camera in line with the reference, when it may be applied.
std::optional<Duration> clockDifference(const std::vector<Photo>& photos, const std::vector<size_t>& reference,
                                        const std::vector<size_t>& camera);
double matchScore(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference,
                  const std::vector<size_t>& camera, Duration shift);
std::vector<Duration> proposedShifts(const std::vector<Photo>& photos, const std::vector<size_t>& reference,
                                     const std::vector<size_t>& camera);
std::vector<Duration> topMinutes(const std::map<int64_t, double>& votes, size_t n);
bool standsOut(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference,
               const std::vector<size_t>& camera, double bestScore, Duration bestShift);
bool rightWhereItIs(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference,
                    const std::vector<size_t>& camera, Duration shift);
double photoMatch(const std::vector<Photo>& photos, const std::vector<size_t>& sortedReference, size_t i,
                  Duration shift);
std::vector<size_t> byTime(const std::vector<Photo>& photos, const std::vector<size_t>& group);
std::pair<size_t, size_t> photosAround(const std::vector<Photo>& photos, const std::vector<size_t>& sortedGroup,
                                       const core::Time& t);
double lookDistance(const Photo& a, const Photo& b);

// Undoes every camera's shift, aligns afresh and keeps the new shifts only when some camera's
// shift moved by more than the tolerance; then the list comes back in story order, renumbered.
// Nothing when no shift moved that far (the list stays as it is).
std::optional<std::vector<Photo>> RealignClocks(const std::vector<Photo>& photos);

// Cameras whose photos stay a day or more away from the main camera's after alignment.
std::vector<ClockWarning> ClockWarnings(const std::vector<Photo>& photos);
core::Time middleTime(std::vector<core::Time> instants);

}  // namespace photo
