/*
 * Checks the words and lists drawn from an album: spread labels, the photos on chosen spreads,
 * names joined in a sentence, the missing-photo message and the fingerprint. The album tests start
 * from albumOf, where spread i first holds photo i, then add boxes or backdrops by hand and
 * compare exact results. An empty list of spread numbers asks about the whole album.
 */
#include "studio/edit/album_facts.h"

#include <gtest/gtest.h>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

TEST(SpreadLabels, CountOrdinarySpreadsOnly) {
  // The cover, opening and closing spreads take no number, so the third spread is "Spread 1", not
  // "Spread 3".
  album::Album a = albumtest::albumOf({"cover", "opening", "", "", "closing"});
  EXPECT_EQ(spreadLabels(a),
            (std::vector<std::string>{"Cover", "Opening page", "Spread 1", "Spread 2", "Closing page"}));
}

TEST(PhotosOn, DistinctPathsInSpreadAndBoxOrder) {
  album::Album a = albumtest::albumOf({"", "", ""});
  // Spread 0 now holds photos 0 and 2, and spread 2 holds 2 and 0. Over the whole album the
  // repeats drop out, leaving 0, 2, 1; asked for spread 2 alone, the order is 2, 0.
  a.spreads[0].boxes.push_back(albumtest::boxOf(2, 13));
  a.spreads[2].boxes.push_back(albumtest::boxOf(0, 13));
  a.spreads[1].boxes.push_back(albumtest::boxOf(40, 13));  // outside the photo list
  EXPECT_EQ(photosOn({}, a), (std::vector<std::string>{"/shoot/IMG_0.jpg", "/shoot/IMG_2.jpg", "/shoot/IMG_1.jpg"}));
  EXPECT_EQ(photosOn({2}, a), (std::vector<std::string>{"/shoot/IMG_2.jpg", "/shoot/IMG_0.jpg"}));
}

TEST(PhotosOn, TheSpreadsBackdropPhotoComesLast) {
  album::Album a = albumtest::albumOf({"", "", ""});
  a.spreads[2].boxes.push_back(albumtest::boxOf(1, 13));
  a.spreads[2].backdrop = album::Backdrop{.photoId = 0, .page = "spread"};
  // This backdrop is on a spread that is not asked for.
  a.spreads[1].backdrop = album::Backdrop{.photoId = 0, .page = "left"};
  EXPECT_EQ(photosOn({2}, a), (std::vector<std::string>{"/shoot/IMG_2.jpg", "/shoot/IMG_1.jpg", "/shoot/IMG_0.jpg"}));
}

TEST(NamesInWords, ListsFourAtMost) {
  std::vector<std::string> n = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg"};
  struct Case {
    size_t k;
    const char* want;
  } cases[] = {{1, "a.jpg"},
               {2, "a.jpg and b.jpg"},
               {3, "a.jpg, b.jpg and c.jpg"},
               {4, "a.jpg, b.jpg, c.jpg and d.jpg"},
               {5, "a.jpg, b.jpg, c.jpg, d.jpg and 1 more"},
               {7, "a.jpg, b.jpg, c.jpg, d.jpg and 3 more"}};
  // With five names or more, four are written out and the rest counted: 7 gives four names and "3
  // more".
  for (const auto& c : cases)
    EXPECT_EQ(namesInWords(std::vector<std::string>(n.begin(), n.begin() + static_cast<long>(c.k))), c.want);
}

TEST(MissingProblem, NamesEachMissingPhotoOnce) {
  album::Album a = albumtest::albumOf({"", "", ""});
  EXPECT_EQ(missingProblem({}, a), "");
  a.photos[1].Missing = true;
  // Photo 1 is now on spreads 1 and 2, yet the message must count it once.
  a.spreads[2].boxes.push_back(albumtest::boxOf(1, 13));
  EXPECT_EQ(missingProblem({}, a),
            "1 photo is missing from the album's folder: IMG_1.jpg. Put it back in the folder and open the album "
            "again, or swap or remove it, then export.");
  // Spread 0 holds only photo 0, which is still present, so photo 1 does not matter here.
  EXPECT_EQ(missingProblem({0}, a), "");
  a.photos[0].Missing = true;
  a.spreads[2].backdrop = album::Backdrop{};  // photo 0 behind the page
  EXPECT_EQ(missingProblem({2}, a),
            "2 photos are missing from the album's folder: IMG_1.jpg and IMG_0.jpg. Put them back in the folder and "
            "open the album again, or swap or remove them, then export.");
}

TEST(AlbumFingerprint, FollowsSpreadsSpecAndStyleOnly) {
  album::Album a = albumtest::albumOf({"", ""});
  std::string f = albumFingerprint(a);
  EXPECT_EQ(f.size(), 16u);
  EXPECT_EQ(f.find_first_not_of("0123456789abcdef"), std::string::npos);
  album::Album other = a;
  other.coverTitle = "Not part of it";
  EXPECT_EQ(albumFingerprint(other), f);
  // The unary plus turns each lambda into a plain function pointer, giving the braced list one
  // element type to loop over.
  for (auto change : {+[](album::Album& x) { x.spreads[1].background = "#000000"; },
                      +[](album::Album& x) { x.spec.bleed = 0.2; }, +[](album::Album& x) { x.style.border = 1; }}) {
    album::Album b = a;
    change(b);
    EXPECT_NE(albumFingerprint(b), f);
  }
}

}  // namespace
}  // namespace studio
