/*
 * Tests the profile picture calls through a service with a signed-in account, and the cropping on
 * its own. The uploads are JPEGs drawn in the test, with coloured bands that show which part of
 * the picture survived. The refusal cases sit just past each limit and also check that nothing was
 * written.
 */
#include "accounts/picture.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "accounts/service_testing.h"
#include "photo/decode.h"
#include "picture/encode.h"

namespace accounts {
namespace {

namespace fs = std::filesystem;

// A picture whose middle square is green and whose sides beyond it are red and blue.
std::string threeBands(int w, int h) {
  picture::RGBA p(picture::rect(w, h));
  // For 800 × 600 the green square is 600 wide and starts at 100: red covers x 0-99, green 100-699
  // and blue 700-799. A portrait picture comes out all green.
  int s = std::min(w, h), left = (w - s) / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = p.at(x, y);
      px[0] = x < left ? 255 : 0;
      px[1] = x >= left && x < left + s ? 255 : 0;
      px[2] = x >= left + s ? 255 : 0;
      px[3] = 255;
    }
  }
  return *picture::encodeJPEG(p, picture::JPEGOptions{.quality = 95});
}

class PictureTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // Only names the folder. It appears with the first stored picture, which the refusal test
    // relies on.
    svc->pictures = Pictures{dir / "pictures"};
    ann = signUp(form());
  }
  Signed ann;
};

TEST_F(PictureTest, StoresTheMiddleSquareAs256PixelJPEG) {
  auto p = svc->SetPicture(ann.token, threeBands(800, 600));
  ASSERT_TRUE(p) << p.error().message();
  // The stamp is in milliseconds, so this holds as long as the test clock stands at a full second.
  EXPECT_EQ(p->picture, clock.unix_sec * 1000);
  EXPECT_EQ(store->ByID(ann.account.id)->picture, p->picture);

  std::string file = dir / ("pictures/" + ann.account.id + ".jpg");
  std::ifstream in(file, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  auto h = photo::ReadHeader(jpeg);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->format, photo::Format::jpeg);
  EXPECT_EQ(h->width, 256);
  EXPECT_EQ(h->height, 256);
  auto img = photo::DecodeBytes(jpeg);
  ASSERT_TRUE(img);
  // The points lie on the edges and in the centre. Had the picture been squeezed instead of
  // cropped, x 0 would be red and x 255 blue. The limits of 40 and 215 leave room for JPEG loss.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{255, 128}, std::pair{128, 255}, std::pair{128, 128}}) {
    const uint8_t* px = img->at(x, y);
    EXPECT_LT(px[0], 40) << x << "," << y;
    EXPECT_GT(px[1], 215) << x << "," << y;
    EXPECT_LT(px[2], 40) << x << "," << y;
  }

  auto gone = svc->RemovePicture(ann.token);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->picture, 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(svc->RemovePicture(ann.token));  // nothing there is no failure
}

TEST_F(PictureTest, RefusesWhatItCannotReadOrWillNotDecode) {
  const std::string unreadable = "That file isn't a picture Tessavine can read. Try a JPEG or PNG.";
  struct Case {
    std::string bytes;
    // 1025 is one pixel over the limit, tried on each side in turn, and the last case is one byte
    // over the size limit, which is refused before its content is looked at.
    std::string want;
  } cases[] = {
      {threeBands(1025, 800), unreadable},
      {threeBands(800, 1025), unreadable},
      {"GIF89a\x01\x00\x01\x00", unreadable},
      {threeBands(64, 64).substr(0, 300), unreadable},  // a header that reads, and no picture after it
      {std::string(4 * 1024 * 1024 + 1, 'x'), "The image must be smaller than 4 MB."},
  };
  for (const Case& c : cases) {
    auto r = svc->SetPicture(ann.token, c.bytes);
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error().message(), c.want);
  }
  // Still missing after all the refusals, so none of them got as far as writing.
  EXPECT_FALSE(fs::exists(dir / "pictures"));
  // The picture is a good one, so the stale token is the only reason to refuse.
  EXPECT_TRUE(svc->SetPicture("stale", threeBands(10, 10)).error().is(ErrSessionExpired()));
  // Comes last, because from here on both calls stop at the missing folder setting.
  svc->pictures.reset();
  EXPECT_EQ(svc->SetPicture(ann.token, threeBands(10, 10)).error().message(), "Profile pictures aren't available.");
  EXPECT_EQ(svc->RemovePicture(ann.token).error().message(), "Profile pictures aren't available.");
}

TEST(MiddleSquare, TakesTheCentredSquareOfAPortraitPicture) {
  // The square has side 3 and starts at row 1, so it takes in just the bright rows 1 to 3. The
  // scale is 1:1, and a crop one row off would bring in a dark row.
  picture::RGBA p(picture::rect(3, 5));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) p.at(x, y)[0] = p.at(x, y)[3] = (y >= 1 && y < 4) ? 255 : 0;
  }
  picture::RGBA sq = middleSquare(p, 3);
  ASSERT_EQ(sq.width(), 3);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(sq.at(1, y)[0], 255) << y;
}

}  // namespace
}  // namespace accounts
