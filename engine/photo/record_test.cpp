/*
 * Pins the JSON form of the photo records and the arithmetic done on them. One builder makes a
 * face that passes counts(), the other a photo with each field set, and the tests write these to
 * text, read them back and compare. The rest check shape limits, the expression measure, strength,
 * sizes that cannot be laid out, and numbering.
 */
#include "photo/record.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace photo {
namespace {

// NotFace and Turn stay at their defaults, which together with Read lets the face pass counts().
// Tests then spoil one condition at a time.
Face countingFace(double w, float eyesClosed, float smile) {
  Face f;
  f.W = w;
  f.H = w;
  f.Read = true;
  f.EyesClosed = eyesClosed;
  f.Smile = smile;
  return f;
}

// Each field gets a value other than its default, because an omitted key would go unnoticed in a
// round trip and would fail the key order test. A field added to the record needs a value here
// too.
Photo fullPhoto() {
  Photo p;
  p.ID = 7;
  p.Path = "/shoot/IMG_0001.jpg";
  p.Width = 3000;
  p.Height = 4000;
  p.Aspect = 0.75;
  p.Shape = "portrait";
  p.TurnClockwise = 90;
  p.TakenAt = core::Time::from_civil(2023, 7, 14, 18, 22, 5, 120000000, 2 * 3600);
  p.HasTime = true;
  p.Sharpness = 0.625;
  // The largest 64-bit value; the one below is 2^63 + 1. Neither survives a trip through a double
  // or a signed 64-bit number.
  p.Fingerprint = 0xFFFFFFFFFFFFFFFFull;
  p.Look = 0x8000000000000001ull;
  p.Judged = true;
  p.CopyOf = 3;
  p.Missing = true;
  p.Rating = 4;
  p.Label = "Red";
  Face f = countingFace(0.2, 0.1f, 0.7f);
  f.X = 0.1;
  f.Y = 0.3;
  f.Points = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
  f.NotFace = true;
  f.Person = {0, 1, 128, 255};
  f.Man = 0.1f;
  f.Child = 0.3f;
  f.Elder = 1e-7f;
  f.Turn = 0.25f;
  f.Gaze = 0.33333334f;
  p.Faces = {f};
  p.FacesPending = true;
  p.Mono = true;
  p.Camera = "EOS R5 #0123";
  p.Palette.assign(64, 9);
  // 16 cells of three bytes each.
  p.Scene.assign(48, 200);
  // One hour and one nanosecond, negative: the last digit would vanish if the duration were stored
  // in any coarser unit.
  p.ClockFix = Duration(-3600000000001);
  p.Lens = "RF24-70mm F2.8 L IS USM";
  p.FocalMM = 50;
  p.Aperture = 2.8;
  p.ISO = 6400;
  p.Flash = true;
  p.Device = "phone";
  p.Brightness = 0.4;
  p.Warmth = -0.1;
  p.Keywords = {"beach", "R&D <2>"};
  p.Rejected = true;
  p.Beauty = 0.1f;
  p.Looked = true;
  p.Picture = {1, 2, 3};
  p.Subject = Box{0.1, 0.2, 0.3, 0.4};
  return p;
}

TEST(PhotoRecord, RoundTripsEveryFieldWithFullCodesAndFloats) {
  Photo p = fullPhoto();
  std::string text = core::json::to_text((p));
  EXPECT_NE(text.find("\"fingerprint\":18446744073709551615"), std::string::npos) << text;
  EXPECT_NE(text.find("\"look\":9223372036854775809"), std::string::npos) << text;
  EXPECT_NE(text.find("\"beauty\":0.1,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"gaze\":0.33333334"), std::string::npos) << text;
  EXPECT_NE(text.find("\"elder\":1e-7"), std::string::npos) << text;
  // The 120000000 ns appear as .12 without trailing zeros, and the offset of 7200 s as +02:00.
  EXPECT_NE(text.find("\"takenAt\":\"2023-07-14T18:22:05.12+02:00\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"clockFix\":-3600000000001"), std::string::npos) << text;
  // The bytes 0, 1, 128 become AAGA and the lone 255 becomes /w==, so both the slash of the
  // standard alphabet and the padding are covered.
  EXPECT_NE(text.find("\"person\":\"AAGA/w==\""), std::string::npos) << text;

  auto parsed = core::json::parse(text);
  ASSERT_TRUE(parsed);
  auto back = core::json::from_value<Photo>(*parsed);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, p);
  // Writing the copy again must give the same text, which also catches a number whose written form
  // is not stable.
  EXPECT_EQ(core::json::to_text((*back)), text);
}

TEST(PhotoRecord, KeysComeInDeclaredOrder) {
  std::string text = core::json::to_text((fullPhoto()));
  const char* keys[] = {"id", "path", "width", "height", "aspect", "shape", "turnClockwise", "takenAt", "hasTime",
                        "sharpness", "fingerprint", "look", "judged", "copyOf", "missing", "rating", "label", "faces",
                        "facesPending", "mono", "camera", "palette", "scene", "clockFix", "lens", "focalMM",
                        "aperture", "iso", "flash", "device", "brightness", "warmth", "keywords", "rejected",
                        "beauty", "looked", "picture", "subject"};
  size_t at = 0;
  for (const char* k : keys) {
    // Each search starts where the previous key was found, so a key written too early is not found
    // again and fails the test.
    size_t found = text.find(std::string("\"") + k + "\":", at);
    ASSERT_NE(found, std::string::npos) << k;
    at = found;
  }
}

TEST(PhotoRecord, EmptyRecordWritesOnlyTheAlwaysKeys) {
  std::string text = core::json::to_text((Photo{}));
  // Fields marked omit vanish at their empty value, while the kept ones and the aspect are written
  // even when zero.
  EXPECT_EQ(text,
            "{\"id\":0,\"path\":\"\",\"width\":0,\"height\":0,\"aspect\":0,\"shape\":\"\",\"turnClockwise\":0,"
            "\"takenAt\":\"0001-01-01T00:00:00Z\",\"hasTime\":false,\"sharpness\":0,\"fingerprint\":0,"
            "\"judged\":false}");
  EXPECT_EQ(core::json::to_text((Face{})), "{\"x\":0,\"y\":0,\"w\":0,\"h\":0}");
  EXPECT_EQ(core::json::to_text((Box{})), "{\"x\":0,\"y\":0,\"w\":0,\"h\":0}");
}

TEST(PhotoRecord, ReadsMissingNullAndUnknownKeysAsEmpty) {
  auto v = core::json::parse(
      R"({"id":2,"path":"/a.jpg","look":null,"faces":null,"subject":null,"takenAt":null,"somethingNew":[1,2]})");
  ASSERT_TRUE(v);
  auto p = core::json::from_value<Photo>(*v);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->ID, 2);
  EXPECT_EQ(p->Look, 0u);
  EXPECT_TRUE(p->Faces.empty());
  EXPECT_FALSE(p->Subject.has_value());
  EXPECT_TRUE(p->TakenAt.is_zero());
}

TEST(PhotoRecord, WrongTypesAreErrors) {
  // Each text is well-formed JSON, so parsing succeeds and the error has to come from reading the
  // record, including from a face nested in the list.
  for (const char* text : {R"({"id":"x"})", R"({"faces":{}})", R"({"faces":[{"points":"no"}]})",
                           R"({"palette":"not base64!"})", R"({"takenAt":"yesterday"})", R"({"subject":[1]})",
                           R"({"fingerprint":-1})", R"([1])"}) {
    auto v = core::json::parse(text);
    ASSERT_TRUE(v) << text;
    EXPECT_FALSE(core::json::from_value<Photo>(*v)) << text;
  }
}

TEST(PhotoRecord, ClockRecordsRoundTrip) {
  // The shift is minus two hours in nanoseconds; the warning further down uses one whole day.
  ClockFix c{"X100V", "FUJIFILM X100V", Duration(-7200000000000), 12};
  EXPECT_EQ(core::json::to_text((c)), R"({"camera":"X100V","name":"FUJIFILM X100V","shift":-7200000000000,"photos":12})");
  auto c2 = core::json::from_value<ClockFix>(*core::json::parse(core::json::to_text(c)));
  ASSERT_TRUE(c2);
  EXPECT_EQ(*c2, c);

  ClockWarning w{"A", "B", Duration(86400000000000), 3};
  EXPECT_EQ(core::json::to_text((w)), R"({"camera":"A","name":"B","apart":86400000000000,"photos":3})");
  auto w2 = core::json::from_value<ClockWarning>(*core::json::parse(core::json::to_text(w)));
  ASSERT_TRUE(w2);
  EXPECT_EQ(*w2, w);
}

TEST(PhotoRecord, ShapeOfBoundaries) {
  // Only the panorama limit includes its own value: exactly 2.0 is a panorama, but exactly 1.12
  // and 0.89 are both still square.
  struct Case {
    double aspect;
    std::string_view shape;
  } cases[] = {{2.0, "panorama"}, {3.5, "panorama"},  {1.9999, "landscape"}, {1.1201, "landscape"},
               {1.12, "square"},  {1.0, "square"},    {0.89, "square"},      {0.8899, "portrait"},
               {0.5, "portrait"}, {0.75, "portrait"}};
  for (const auto& c : cases) EXPECT_EQ(ShapeOf(c.aspect), c.shape) << c.aspect;
}

TEST(PhotoRecord, FaceLook) {
  EXPECT_DOUBLE_EQ(faceLook({}), 1);
  // Eyes at 0.75 count as fully closed and halve the measure, a full smile raises it to 1.1, and
  // 0.5 × 1.1 = 0.55.
  EXPECT_DOUBLE_EQ(faceLook({countingFace(0.3, 0.75f, 1.0f)}), 0.55);
  // A face that does not count leaves the measure alone.
  Face notRead = countingFace(0.3, 0.75f, 0);
  notRead.Read = false;
  Face turned = countingFace(0.3, 0.75f, 0);
  turned.Turn = 0.3f;
  Face notFace = countingFace(0.3, 0.75f, 0);
  notFace.NotFace = true;
  // Each of the three fails a different condition of counts(), so no face is left and the neutral
  // 1 comes back.
  EXPECT_DOUBLE_EQ(faceLook({notRead, turned, notFace}), 1);
  // A counting face narrower than half the widest is ignored: here its closed eyes.
  EXPECT_DOUBLE_EQ(faceLook({countingFace(0.4, 0.0f, 0.5f), countingFace(0.19, 1.0f, 0.0f)}), 1.0);
  // A face of exactly half the width takes part.
  EXPECT_DOUBLE_EQ(faceLook({countingFace(0.4, 0.0f, 0.5f), countingFace(0.2, 1.0f, 0.5f)}), 0.5);
}

TEST(PhotoRecord, Strength) {
  Photo p;
  p.Sharpness = 0.9;
  // Sharpness is already 0.9 here, yet it has no effect until the photo is judged.
  EXPECT_DOUBLE_EQ(p.Strength(), 0.5);
  p.Judged = true;
  // Without faces the expression measure is 1, leaving the sharpness alone.
  EXPECT_DOUBLE_EQ(p.Strength(), 0.9);
  p.Faces = {countingFace(0.3, 0.75f, 1.0f)};
  EXPECT_DOUBLE_EQ(p.Strength(), 0.55 * 0.9);
}

TEST(PhotoRecord, UnusableSizesNeverBecomeNaN) {
  EXPECT_EQ(aspectOf(3000, 4000), 0.75);
  EXPECT_EQ(aspectOf(0, 4000), 0);
  EXPECT_EQ(aspectOf(3000, 0), 0);
  EXPECT_EQ(aspectOf(-1, 5), 0);
  for (double a : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(usableAspect(a)) << a;
    Photo p;
    p.Width = 10;
    p.Height = 10;
    p.Aspect = a;
    // Width and height are valid, so the aspect alone must cause the refusal.
    EXPECT_FALSE(hasUsableSize(p));
    std::string text = core::json::to_text((p));
    // JSON has no form for NaN or infinity, so the writer puts 0 in their place.
    EXPECT_NE(text.find("\"aspect\":0,"), std::string::npos) << text;
    auto back = core::json::from_value<Photo>(*core::json::parse(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Aspect, 0);
  }
  // A stored negative aspect reads as no size.
  auto back = core::json::from_value<Photo>(*core::json::parse(R"({"width":4,"height":3,"aspect":-1.5})"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Aspect, 0);
  EXPECT_FALSE(hasUsableSize(*back));
  Photo ok;
  ok.Width = 4000;
  ok.Height = 3000;
  ok.Aspect = aspectOf(4000, 3000);
  EXPECT_TRUE(hasUsableSize(ok));
  // Nothing else that is not a number reaches a saved record either.
  Face f;
  f.X = std::nan("");
  f.Smile = std::nanf("");
  // X is a kept field and is written as 0, whereas Smile is an omit field and its key disappears.
  EXPECT_EQ(core::json::to_text((f)), "{\"x\":0,\"y\":0,\"w\":0,\"h\":0}");
}

TEST(PhotoRecord, NumberInOrder) {
  std::vector<Photo> photos(5);
  // A start value outside 0 … 4 shows up if any photo, even the first, is left unnumbered.
  for (auto& p : photos) p.ID = 99;
  numberInOrder(photos);
  for (size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(photos[i].ID, static_cast<int64_t>(i));
}

}  // namespace
}  // namespace photo
