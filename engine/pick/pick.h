#pragma once
// Which photos of a shoot go into an automatically built album, and why each photo went in or
// stayed out. Pure computation over analysed photos in story order: every step addresses a
// photo by its position in that list, and the lists passed between steps are lists of
// positions. Nothing here reads files, takes locks or starts tasks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "photo/record.h"
#include "album/why.h"

namespace pick {

using Photos = std::vector<photo::Photo>;
using Positions = std::vector<int64_t>;

// Who is in a photo: 0 nobody of note, 1 one of the couple, 2 other people. A list parallel to
// the photos; a photo beyond its end counts as 0.
using Who = uint8_t;
using WhoList = std::vector<Who>;

// The picture embedding of each photo, empty for a photo that has none.
using Embeddings = std::vector<std::vector<float>>;

// Runs of consecutive positions that together cover every photo once, in story order.
using Groups = std::vector<Positions>;

// ---- Picking ----

struct Choice {
  Photos photos;          // the chosen photos, copies, in story order
  std::vector<album::Why> why;   // one per photo of the shoot at its position; empty when all are used
};
// Chooses `count` photos. The mode "balanced" adds second shots of near-copy groups; anything
// else is the plain mode. Moment words name each photo's moment ("" for none) and are used only
// with exactly one word per photo.
Choice ChooseWhy(const Photos& photos, int64_t count, const WhoList& who, const std::string& mode,
                 const std::vector<std::string>& momentWords);
// The positions, ascending, of the photos worth scoring before `count` of them are chosen.
Positions Weighed(const Photos& photos, int64_t count, const std::string& mode);

// The reasons, one per photo of the shoot at its position.
std::vector<album::Why> reasons(const Photos& photos, const Groups& groups, const Positions& picks,
                         const Positions& secondsUsed, const Positions& beforeRescue, const Positions& final,
                         const std::vector<std::string>& momentWords, int64_t count);

// ---- Measures and near copies ----

// Sharpness when judged, else 0.5.
double sharpnessScore(const photo::Photo& p);
// Strength, weighed by the beauty score and by who is in the photo.
double worth(const Photos& photos, const WhoList& who, int64_t pos);

struct GroupPicks {
  Positions picks;   // one per group, in group order
  Positions others;  // every other member, group by group
};
GroupPicks bestOfEachGroup(const Photos& photos, const Groups& groups);
// The positions by worth, highest first; equal worth keeps the given order.
Positions worthiestFirst(const Photos& photos, const WhoList& who, const Positions& positions);
// Sorts the positions ascending, in place, and returns copies of the photos at them.
Photos inStoryOrder(const Photos& photos, Positions& positions);

// The dot product of two embeddings in double precision; 0 for embeddings of different length.
double likeness(const std::vector<float>& a, const std::vector<float>& b);
Embeddings picturesOf(const Photos& photos);
// Two consecutive photos taken at the same instant.
bool sameMoment(const photo::Photo& earlier, const photo::Photo& later);
// The current photo repeats the pose of the previous one and of its group's first member.
bool samePose(const Photos& photos, const Embeddings& pictures, int64_t first, int64_t previous, int64_t current);
Groups nearCopyGroups(const Photos& photos);
// The group number of every photo.
std::vector<int64_t> groupNumbers(const Groups& groups, size_t photoCount);

// One entry per group: the position of its second shot, or -1.
Positions secondShots(const Photos& photos, const Embeddings& pictures, const Groups& groups, const Positions& picks);
// Picks the given number of photos.
using Chooser = std::function<Positions(int64_t count)>;
struct Balanced {
  Positions chosen;
  Positions secondsUsed;  // ascending
};
Balanced withSecondShots(const Photos& photos, const WhoList& who, const Groups& groups, const Positions& seconds,
                         int64_t count, const Chooser& chooser);

// The ids of one spread reordered so that near copies do not stand side by side. Photos are
// addressed by id, which equals their position in the album build.
std::vector<int64_t> KeepApart(const Photos& photos, const std::vector<int64_t>& ids);

// ---- Sharing over moments ----

// The chosen positions: moment by moment, each moment's share of the count in proportion to the
// worth of its picks, picked within the moment to cover its variety.
Positions fairShareByMoment(const Photos& photos, const WhoList& who, const Groups& groups, const Positions& picks,
                            int64_t count);
std::vector<int64_t> momentQuotas(const std::vector<Positions>& picksByMoment, const std::vector<double>& weights,
                                  int64_t count);
Positions coverPart(const Photos& photos, const WhoList& who, const Embeddings& pictures,
                    const std::vector<int64_t>& groupOf, const Positions& picks, const Positions& momentPhotos,
                    int64_t quota);
// How well photo a stands for photo b, 0 to 1.
double closeness(const Photos& photos, const Embeddings& pictures, const std::vector<int64_t>& groupOf, int64_t a,
                 int64_t b);
// Swaps in a photo for every named moment of two or more photos that the choice left empty.
Positions everyMomentKept(const Photos& photos, const WhoList& who, const std::vector<std::string>& momentWords,
                          const Positions& picks, const Positions& chosen);

}  // namespace pick
