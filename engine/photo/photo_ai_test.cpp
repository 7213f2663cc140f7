/*
 * Checks the photo AI from loading to readings by running it on small models whose answers can be
 * worked out by hand, on drawn pictures and on real photos. The bundle folder and the model table
 * are settings shared by the whole process, so a test that changes them puts them back, after
 * letting the loaded AI go. The same photo is sent through the stored-file, open-file and scan
 * routes, which must agree. Arithmetic such as code squeezing, subject boxes and face overlap is
 * tested directly, without loading a model.
 */
#include "photo/photo_ai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "photo/beauty.h"
#include "photo/photo_ai_testing.h"
#include "photo/rest.h"
#include "photo/scan.h"
#include "photo/upright.h"
#include "photo/yunet.h"

namespace photo {
namespace {

using namespace aitest;

// A temporary home whose models folder holds small models with the photo AI's ports, and a
// file table that names them with their real file names and their own sizes.
class PhotoAI : public ::testing::Test {
 protected:
  void SetUp() override {
    // The member home_ is built before SetUp runs, so the temporary home is already in place when
    // the models folder is asked for.
    setBundleFolder(sourceShare());
    auto folder = aiModelsFolder();
    ASSERT_TRUE(folder);
    folder_ = *folder;
    // The array is filled by position, so the rows must keep the order of photoAIFile. The runtime
    // and the finder keep their real rows. The two optional models get a name but no file, so a
    // test starts without them until it calls add.
    files_ = {ortLibraryModel, yunetModel, put(sfaceModel, sfaceModelBytes()), put(landmarksModel, meshModelBytes()),
              put(blendshapesModel, blendModelBytes()), put(pictureModel, picturePlanesModelBytes()),
              put(genderModel, genderModelBytes()), aiModel{subjectModel.file, 1, ""}, aiModel{glintModel.file, 1, ""}};
    setPhotoAIModelsForTest(files_);
  }
  void TearDown() override {
    // Goes first, while the table and the folder the AI was loaded from are still set.
    letAIRest();
    setPhotoAIModelsForTest(std::nullopt);
    setBundleFolder(std::nullopt);
  }
  aiModel put(const aiModel& real, const std::string& bytes) {
    // The table row takes its size from the bytes just written, so the row and the file on disk
    // agree.
    writeFile(folder_ + "/" + real.file, bytes);
    return aiModel{real.file, int64_t(bytes.size()), ""};
  }
  // Adds an optional model (the subject map, the large face code) and reloads the photo AI.
  void add(photoAIFile row, const aiModel& real, const std::string& bytes) {
    // The table has to change before the AI is let go: the next look then loads from the new row,
    // while an AI still loaded would go on without the added model.
    files_[row] = put(real, bytes);
    setPhotoAIModelsForTest(files_);
    letPhotoAIGo();
  }
  tempHome home_;
  std::string folder_;
  photoAIFiles files_;
};

Face faceAt(double x, double y, double w, double h) {
  Face f;
  // Positions and sizes are fractions of the photo, so a width of 0.25 on an 800 pixel photo is
  // 200 pixels.
  f.X = x, f.Y = y, f.W = w, f.H = h;
  return f;
}

// Landmarks for a face box: eyes level at a third, nose in the middle, mouth at three quarters.
Face withMarks(Face f) {
  // Five points as x, y pairs. For a box at x 0.6 with width 0.25 the eyes fall at x 0.675 and
  // 0.775, well inside the white half of the test picture.
  f.Points = {f.X + 0.3 * f.W, f.Y + 0.35 * f.H, f.X + 0.7 * f.W, f.Y + 0.35 * f.H, f.X + 0.5 * f.W,
              f.Y + 0.55 * f.H, f.X + 0.35 * f.W, f.Y + 0.75 * f.H, f.X + 0.65 * f.W, f.Y + 0.75 * f.H};
  return f;
}

// Dark on the left half, white on the right.
Image halves(int w, int h) {
  Image p = solid(w, h, 255, 255, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) {
      uint8_t* q = p.at(x, y);
      q[0] = q[1] = q[2] = 10;
    }
  return p;
}

TEST_F(PhotoAI, ReadsFacesIntoTheRecord) {
  // Loading is checked on its own first, so a model that fails to load shows its message here and
  // not as wrong readings further down.
  ASSERT_TRUE(PhotoAIWorks()) << PhotoAIWorks().error().message();
  Image pic = halves(800, 600);
  Photo p;
  p.Width = 800, p.Height = 600;
  p.Subject = Box{0.1, 0.1, 0.2, 0.2};  // a photo with faces loses any subject box
  // Each face differs in one deciding way. The first two are 200 pixels wide, the third is one
  // pixel under kSmallestReadFace, and the fourth is 80 pixels wide, so its size is not what stops
  // it.
  p.Faces = {withMarks(faceAt(0.6, 0.3, 0.25, 0.3)),     // on white: read
             withMarks(faceAt(0.1, 0.3, 0.25, 0.3)),     // on the dark half: not a face
             withMarks(faceAt(0.7, 0.7, 39.0 / 800, 0.05)),  // 39 pixels wide: not read
             faceAt(0.8, 0.05, 0.1, 0.1)};                // no landmarks anywhere: not read
  auto [looked, err] = lookCloserAt(pic, p);
  ASSERT_FALSE(err) << err->message();
  EXPECT_TRUE(looked.Looked);
  EXPECT_EQ(looked.Picture.size(), 8u);
  EXPECT_FALSE(looked.Subject);
  ASSERT_EQ(looked.Faces.size(), 4u);

  const Face& f = looked.Faces[0];
  EXPECT_TRUE(f.Read);
  EXPECT_FALSE(f.NotFace);
  EXPECT_EQ(f.Person.size(), 128u);
  EXPECT_NEAR(f.Smile, 0.7, 1e-6);
  EXPECT_NEAR(f.EyesClosed, 0.7, 1e-6);
  EXPECT_NEAR(f.Gaze, 0.3, 1e-6);
  EXPECT_NEAR(f.Turn, 10.0 / 80, 1e-6);
  // The expected value is about 0.982, which is what a softmax gives the larger of two numbers
  // that lie 4 apart.
  EXPECT_NEAR(f.Man, 1 / (1 + std::exp(-4.0)), 1e-3);  // the white crop's red plane is all 1
  EXPECT_GT(f.Child, 0);
  EXPECT_GT(f.Elder, 0);
  EXPECT_EQ(f.X, 0.6);  // the box stays
  EXPECT_EQ(f.Points, p.Faces[0].Points);
  EXPECT_TRUE(LookedNow(looked));

  // A rejected face stays in the list with a flag, so the other faces keep their places. The two
  // skipped faces must equal their input in full, which also means they are not flagged as
  // NotFace.
  EXPECT_TRUE(looked.Faces[1].NotFace);
  EXPECT_FALSE(looked.Faces[1].Read);
  EXPECT_TRUE(looked.Faces[1].Person.empty());
  EXPECT_EQ(looked.Faces[2], p.Faces[2]);
  EXPECT_EQ(looked.Faces[3], p.Faces[3]);
}

TEST_F(PhotoAI, LooksAtARealPhotoAndItsFaceGetsLandmarks) {
  Image pic = loadPhoto(astronautPath());
  // The face as the cascade gives it: a box without landmarks; the face finder lends them.
  Photo p;
  p.Path = astronautPath();
  p.Width = pic.width, p.Height = pic.height;
  p.Faces = {faceAt(0.34, 0.12, 0.19, 0.2)};
  auto [looked, err] = lookCloserAt(pic, p);
  ASSERT_FALSE(err) << err->message();
  ASSERT_EQ(looked.Faces.size(), 1u);
  // Ten numbers are five x, y pairs. They come from the finder's matching face, while the box
  // stays the one in the record, as the check on X shows.
  EXPECT_EQ(looked.Faces[0].Points.size(), 10u);
  EXPECT_TRUE(looked.Faces[0].Read);
  EXPECT_EQ(looked.Faces[0].X, 0.34);

  // From the file: the same readings.
  auto [fromFile, err2] = LookCloser(p);
  ASSERT_FALSE(err2) << err2->message();
  EXPECT_EQ(fromFile, looked);

  // While a scan reads it: faces found and read on one upright copy.
  aiSlots slots(1);
  // This record starts without faces, so the one checked below was found by the combined step
  // itself.
  Photo scanned;
  scanned.Width = pic.width, scanned.Height = pic.height;
  Photo both = facesAndCloserLook(pic, 0, &slots, scanned);
  EXPECT_TRUE(both.Looked);
  ASSERT_EQ(both.Faces.size(), 1u);
  EXPECT_TRUE(both.Faces[0].Read);
  EXPECT_EQ(both.Picture, looked.Picture);
  // The slot was given back.
  auto again = slots.take();
  // The variable lives until the end of the test, so the slot is given back by hand: lookWhileOpen
  // below is handed the same single slot.
  again.release();

  // After the faces were found the plain way, while the file is open.
  Header whole{Format::jpeg, pic.width, pic.height};
  Photo open = lookWhileOpen(whole, pic, &slots, p);
  EXPECT_EQ(open, looked);
}

TEST_F(PhotoAI, AScanThatLooksCloser) {
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.LookCloser = true;
  options.Workers = 2;
  std::string dir = std::string(TV_TEST_DIR) + "/testdata/shoot/";
  auto photos = ScanFiles({dir + "astronaut.jpg", dir + "coffee.jpg"}, options);
  ASSERT_TRUE(photos) << photos.error().message();
  ASSERT_EQ(photos->size(), 2u);
  for (const Photo& p : *photos) {
    EXPECT_TRUE(p.Looked) << p.Path;
    EXPECT_EQ(p.Picture.size(), 8u) << p.Path;
    // The photo is picked by its path, so the check doesn't depend on the order of the results.
    if (p.Path.ends_with("astronaut.jpg")) {
      ASSERT_EQ(p.Faces.size(), 1u);
      EXPECT_TRUE(p.Faces[0].Read);
      EXPECT_EQ(p.Faces[0].Person.size(), 128u);
    }
  }
}

TEST_F(PhotoAI, SubjectOfAPhotoWithoutFaces) {
  Image pic = solid(640, 480, 0, 0, 0);
  // The red block covers columns 320 to 639 of 640 and rows 120 to 359 of 480, hence the expected
  // box 0.5, 0.25, 0.5, 0.5. One cell of the 320 wide map is about 0.003, so the tolerance of 0.01
  // allows some three cells.
  for (int y = 120; y < 360; ++y)
    for (int x = 320; x < 640; ++x) pic.at(x, y)[0] = 255;
  Photo p;
  p.Width = 640, p.Height = 480;
  auto [plain, err] = lookCloserAt(pic, p);
  ASSERT_FALSE(err) << err->message();
  EXPECT_TRUE(plain.Looked);
  EXPECT_EQ(plain.Picture.size(), 8u);
  EXPECT_FALSE(plain.Subject);  // no subject model

  add(aiSubject, subjectModel, subjectModelBytes());
  auto [boxed, err2] = lookCloserAt(pic, p);
  ASSERT_FALSE(err2) << err2->message();
  ASSERT_TRUE(boxed.Subject);
  EXPECT_NEAR(boxed.Subject->X, 0.5, 0.01);
  EXPECT_NEAR(boxed.Subject->Y, 0.25, 0.01);
  EXPECT_NEAR(boxed.Subject->W, 0.5, 0.01);
  EXPECT_NEAR(boxed.Subject->H, 0.5, 0.01);
}

TEST_F(PhotoAI, LargeFaceCodesAndWhetherReadingsAreCurrent) {
  Image pic = solid(800, 600, 200, 180, 160);
  Photo p;
  p.Width = 800, p.Height = 600;
  p.Faces = {withMarks(faceAt(0.2, 0.2, 0.2, 0.3)), withMarks(faceAt(0.6, 0.2, 0.2, 0.3))};
  auto [small, err] = lookCloserAt(pic, p);
  ASSERT_FALSE(err);
  ASSERT_EQ(small.Faces[0].Person.size(), 128u);
  EXPECT_TRUE(LookedNow(small));

  add(aiWho, glintModel, glintModelBytes());
  EXPECT_FALSE(LookedNow(small));  // read before the large model arrived
  auto [large, err2] = lookCloserAt(pic, p);
  ASSERT_FALSE(err2) << err2->message();
  ASSERT_EQ(large.Faces.size(), 2u);
  EXPECT_EQ(large.Faces[0].Person.size(), 512u);
  EXPECT_EQ(large.Faces[1].Person.size(), 512u);
  EXPECT_TRUE(LookedNow(large));
  // Read faces without codes are current either way.
  Photo noCodes = large;
  // Without a code there is nothing that a newer face-code model could outdate. The Looked flag
  // still counts, as the next check shows.
  for (Face& f : noCodes.Faces) f.Person.clear();
  EXPECT_TRUE(LookedNow(noCodes));
  noCodes.Looked = false;
  EXPECT_FALSE(LookedNow(noCodes));
}

TEST_F(PhotoAI, AModelWithoutItsOutputClosesEverything) {
  // The file loads under the right name but calls its output not_logits. One unusable model must
  // fail the whole load, not just the man or woman reading.
  add(aiGender, genderModel, planesToCode("x", {1, 3, 224, 224}, 3, "not_logits", {0, 0, 0, 0, 0, 0}, 2));
  auto works = PhotoAIWorks();
  ASSERT_FALSE(works);
  EXPECT_EQ(works.error().message(), "fairface-gender-vit-int8-u8.onnx has no output logits");
  auto [same, err] = lookCloserAt(solid(100, 100, 1, 1, 1), Photo{});
  EXPECT_TRUE(err);
  EXPECT_EQ(same, Photo{});
}

TEST(PhotoAIMissing, EveryEntryPointSaysSoAndNothingCrashes) {
  tempHome home;
  // The fixture isn't used here, so the real table applies, and an empty folder makes its files
  // missing.
  std::string empty = home.dir + "/share";
  std::filesystem::create_directories(empty);
  setBundleFolder(empty);

  auto works = PhotoAIWorks();
  ASSERT_FALSE(works);
  EXPECT_EQ(works.error().message(), "the photo AI's ONNX Runtime isn't here yet");
  photoAINeeds needs = PhotoAINeeds();
  EXPECT_TRUE(needs.canRun);
  EXPECT_EQ(needs.toFetch, needs.total);
  // Seven sizes add up here. The two optional models are left out because they are never fetched.
  EXPECT_EQ(needs.total, ortLibraryModel.size + yunetModel.size + sfaceModel.size + landmarksModel.size +
                             blendshapesModel.size + pictureModel.size + genderModel.size);
  std::vector<std::pair<int64_t, int64_t>> progress;
  EXPECT_FALSE(FetchPhotoAI({}, [&](int64_t d, int64_t t) { progress.emplace_back(d, t); }));

  Image pic = loadPhoto(astronautPath());
  Photo p;
  p.Path = astronautPath();
  p.Width = pic.width, p.Height = pic.height;
  auto [same, err] = LookCloser(p);
  ASSERT_TRUE(err);
  EXPECT_EQ(same, p);
  EXPECT_TRUE(lookCloserAt(pic, p).second);
  Header whole{Format::jpeg, pic.width, pic.height};
  // This step has no way to return an error, so an unchanged photo is the sign that it failed. It
  // also has to accept null slots.
  EXPECT_EQ(lookWhileOpen(whole, pic, nullptr, p), p);
  // The scan's combined step still finds the face, with the cascade.
  Photo found = facesAndCloserLook(pic, 0, nullptr, p);
  EXPECT_EQ(found.Faces.size(), 1u);
  EXPECT_FALSE(found.Looked);
  EXPECT_TRUE(found.Picture.empty());
  EXPECT_FALSE(FastFaces());

  EXPECT_EQ(BeautyNeeds().toFetch, beautyModel.size);
  auto [unscored, berr] = ScoreBeauty({p}, nullptr, 2, nullptr, nullptr);
  ASSERT_TRUE(berr);
  EXPECT_EQ(berr->message(), "the beauty AI isn't here yet");
  EXPECT_EQ(unscored[0].Beauty, 0);

  // The runtime here but the models not: the first missing model is named.
  setBundleFolder(sourceShare());
  // The answer must change with the folder: an earlier failure to load may not be remembered.
  works = PhotoAIWorks();
  ASSERT_FALSE(works);
  EXPECT_EQ(works.error().message(), "the photo AI's sface-2021dec.onnx isn't here yet");
  // The runtime and the finder are now present, so their sizes drop out of what is left to fetch.
  EXPECT_EQ(PhotoAINeeds().toFetch, needs.total - ortLibraryModel.size - yunetModel.size);
  letAIRest();
  setBundleFolder(std::nullopt);
}

TEST(PhotoAICodes, SqueezeAndUnsqueeze) {
  // The largest magnitude is scaled to 127, then 128 is added. Here 0.5 becomes 63.5, rounded to
  // 64 and stored as 192, while -1 becomes 1 and 0.25 becomes 31.75, stored as 160.
  EXPECT_EQ(squeeze({0.5f, -1.0f, 0.25f}), (std::vector<uint8_t>{192, 1, 160}));
  // With nothing but zeros there is no magnitude to divide by, and each value is stored as the
  // middle, 128.
  EXPECT_EQ(squeeze({0, 0, 0}), (std::vector<uint8_t>{128, 128, 128}));
  EXPECT_TRUE(squeeze({}).empty());
  // Halves round away from zero: 2.5 → 131, −2.5 → 125.
  EXPECT_EQ(squeeze({2.5f, -2.5f, 127.0f}), (std::vector<uint8_t>{131, 125, 255}));
  EXPECT_EQ(Unsqueeze({128, 128}), (std::vector<float>{0, 0}));
  EXPECT_EQ(Unsqueeze({255, 128}), (std::vector<float>{1, 0}));
  // Unsqueeze takes 128 off and scales to length 1, so the direction comes back but not the
  // original size. These bytes give 64, -127 and 32, with length about 145.8, so the second value
  // is about -0.87.
  auto u = Unsqueeze({192, 1, 160});
  double sum = 0;
  for (float v : u) sum += double(v) * v;
  EXPECT_NEAR(sum, 1, 1e-6);
  EXPECT_LT(u[1], 0);
}

TEST(PhotoAIPieces, WorkersSeeingEnoughAndSubjectMaps) {
  // Half the processors, rounded down, but at least two: 5 gives 2, 7 gives 3 and 1 still gives 2.
  for (auto [cpus, want] : std::vector<std::pair<int, int>>{{1, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}}) {
    EXPECT_EQ(photoAIWorkersFor(cpus), want) << cpus;
  }
  EXPECT_GE(PhotoAIWorkers(), 2);

  struct seen {
    int w, h, fileW, fileH;
    bool enough;
  };
  // A long side of 1200 is too little for a larger file and 1600 is enough, upright or lying. An
  // image as large as its file passes even at 800, since no more detail exists.
  for (auto c : std::vector<seen>{{1200, 800, 6000, 4000, false}, {1600, 1067, 6000, 4000, true},
                                  {800, 600, 800, 600, true}, {1067, 1600, 4000, 6000, true}}) {
    EXPECT_EQ(seesEnough(Image(c.w, c.h), Header{Format::jpeg, c.fileW, c.fileH}), c.enough) << c.w;
  }

  auto mapWith = [](int cells) {
    std::vector<float> m(320 * 320, 0.1f);
    // Fills rows of 32 cells from column 20, row 10. 1024 cells make a full 32 by 32 block, one
    // hundredth of the map. With 1023 the outline is the same, so the count of strong cells
    // decides, not the size of the box.
    for (int i = 0; i < cells; ++i) m[size_t(10 + i / 32) * 320 + 20 + i % 32] = 0.9f;
    return m;
  };
  EXPECT_FALSE(subjectBox(mapWith(1023)));
  auto box = subjectBox(mapWith(1024));
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (Box{20 / 320.0, 10 / 320.0, 32 / 320.0, 32 / 320.0}));
  EXPECT_FALSE(subjectBox(std::vector<float>(320 * 320, 0.5f)));  // flat
  EXPECT_FALSE(subjectBox(std::vector<float>(320 * 319, 0.5f)));  // wrong size
}

// A points finder that answers with fixed faces.
class fixedFinder : public fastFinder {
 public:
  explicit fixedFinder(std::vector<Face> f) : faces_(std::move(f)) {}
  void close() override {}
  core::Result<std::vector<Face>> faces(const Image&) override { return faces_; }
  std::string name() const override { return "fixed"; }

 private:
  std::vector<Face> faces_;
};

TEST(PhotoAIPieces, WithPointsTakesTheBestOverlapAboveThreeTenths) {
  // Overlap 0.375 / (0.8125 + 0.8125 − 0.375) = 0.3 exactly.
  Face exact = withMarks(faceAt(0.4375, 0, 0.8125, 1));
  // Overlaps the asked box by 0.7125 / 0.9125, about 0.78, against about 0.46 for the weaker one.
  // It stands last in the finder's list, so taking the first face above the limit would fail.
  Face better = withMarks(faceAt(0.1, 0, 0.8125, 1));
  Face weaker = withMarks(faceAt(0.3, 0, 0.8125, 1));
  // No model is loaded: withPoints needs just the finder, and close, which the destructor calls,
  // has to cope with the empty pointers.
  ortAI ai;
  ai.points = std::make_unique<fixedFinder>(std::vector<Face>{exact, weaker, better});
  auto out = ai.withPoints(Image(10, 10), {faceAt(0, 0, 0.8125, 1)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Points, better.Points);
  EXPECT_EQ(out[0].X, 0);

  ai.points = std::make_unique<fixedFinder>(std::vector<Face>{exact});
  EXPECT_TRUE(ai.withPoints(Image(10, 10), {faceAt(0, 0, 0.8125, 1)})[0].Points.empty());
  ai.points.reset();
}

}  // namespace
}  // namespace photo
