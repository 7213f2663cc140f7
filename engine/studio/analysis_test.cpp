/*
 * Checks how photos are sorted into moments, people and chapters, and what is then told about a
 * photo: face facts, bursts, likeness, one-scene answers and cut-out faces. The shoots are
 * synthetic: embeddings lie along chosen axes, so cosines are known beforehand and limits can be
 * tried at their edges and just beside them. The tray facts are worked out from people, moments
 * and chapters, which their tests fill in by hand instead of running the earlier steps.
 */
#include "studio/edit/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "photo/photo_ai.h"
#include "studio/analysis_testing.h"
#include "studio/edit/likeness.h"
#include "studio/testing.h"

namespace studio {
namespace {

using namespace analysistest;

// Leaves only the keys, in their order, so that a whole word list can be compared in one
// expectation.
std::vector<std::string> keys(const std::vector<wordLabel>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w.Key);
  return out;
}

// ---- moments and things ----

// A label table where each of the kind's moments points along its own axis.
labelTable axisLabels(const shootKindRow& kind) {
  // The axes are at right angles, so a picture's cosine to moment m is simply its number at place
  // m. Keys have the form "kind:moment", and each moment gets a single reference vector.
  labelTable t;
  for (size_t m = 0; m < kind.moments.size(); ++m) {
    t[std::string(kind.key) + ":" + std::string(kind.moments[m].key)] = {photo::Unsqueeze(along(m, 768))};
  }
  return t;
}

// A unit picture with the given cosines to the first axes.
std::vector<float> pictureWith(const std::vector<float>& cosines) {
  std::vector<float> v(768, 0.0f);
  double rest = 1;
  // What the given cosines leave of the unit length goes to the last axis, which no moment of
  // axisLabels uses, so it changes no cosine under test. For {0.14} the last number is √(1 −
  // 0.0196) ≈ 0.99.
  for (size_t i = 0; i < cosines.size(); ++i) v[i] = cosines[i], rest -= cosines[i] * cosines[i];
  // The floor of 0 keeps a rounding error below zero, possible when the squares add up to 1, from
  // giving the root of a negative number.
  v[767] = static_cast<float>(std::sqrt(std::max(0.0, rest)));
  return v;
}

TEST(Moments, TablesHoldTheEightKindsAndElevenThings) {
  // Compared as whole lists, so the order of the kinds is checked along with their names.
  EXPECT_EQ(keys(kindWords()), (std::vector<std::string>{"wedding", "traditional", "corporate", "burial", "birthday",
                                                         "portrait", "fashion", "lifestyle"}));
  EXPECT_EQ(things().size(), 11u);
  EXPECT_EQ(findShootKind("wedding")->moments.size(), 24u);
  // Every reference vector unpacks to the picture model's length.
  for (const auto& [key, refs] : labelVectors()) {
    for (const auto& r : refs) ASSERT_EQ(r.size(), 768u) << key;
  }
  EXPECT_EQ(labelVectors().at("wedding:getting-ready").size(), 5u);
  // A kind need not have references for a moment that another kind has: this key is missing for
  // the traditional shoot.
  EXPECT_FALSE(labelVectors().contains("traditional:getting-ready"));
}

TEST(Moments, ConfidenceDecidesTheMomentButNotTheGuess) {
  const shootKindRow& wedding = *findShootKind("wedding");
  labelTable labels = axisLabels(wedding);
  embeddings pictures = {
      pictureWith({0.5f, 0.5f}),         // a tie between the first two: undecided, guessed first
      pictureWith({0.2f, 0.53f, 0.5f}),  // leads by 0.03 over 23 others: decided
      pictureWith({0.2f, 0.505f, 0.5f, 0.5f}),  // leads two others by 0.005: only guessed
      {},                                // no embedding
  };
  auto [moment, guess] = bestMoments(pictures, wedding, labels);
  // An undecided photo has an empty moment but keeps its best label as the guess. The photo
  // without an embedding is empty in both lists, and still takes its place so that the lists stay
  // in step with the shoot.
  EXPECT_EQ(moment, (std::vector<std::string>{"", "details", "", ""}));
  EXPECT_EQ(guess, (std::vector<std::string>{"getting-ready", "details", "details", ""}));
}

TEST(Moments, UnknownKindsAndShootsWithoutEmbeddingsGiveAFullViewAndNothingRead) {
  std::vector<photo::Photo> shoot = {photoOf(0), photoOf(1)};
  // An unknown kind is answered like no kind at all: the view does not echo "picnic" back, yet it
  // still lists all the kinds and things to choose from.
  for (std::string kind : {"", "picnic"}) {
    auto [view, read] = readMoments(shoot, kind);
    EXPECT_EQ(view.Kind, "");
    EXPECT_EQ(view.Name, "");
    EXPECT_TRUE(view.Moments.empty());
    EXPECT_EQ(view.Things.size(), 11u);
    EXPECT_EQ(view.Kinds.size(), 8u);
    // One entry per photo even when nothing was read, so callers can index these lists by photo.
    EXPECT_EQ(read.moment, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(read.things, (std::vector<std::vector<std::string>>{{}, {}}));
  }
  // A known kind fills the view without any embedding; only the reading of the photos stays empty.
  auto [view, read] = readMoments(shoot, "portrait");
  EXPECT_EQ(view.Name, "Portrait");
  EXPECT_EQ(view.Moments.front().Key, "headshot");
  EXPECT_EQ(read.guess, (std::vector<std::string>{"", ""}));
}

TEST(Moments, ThingsAreShownFromTheirChance) {
  labelTable t;
  // Just one thing has a reference here, so no other thing can show up in the answers.
  t["thing:night"] = {photo::Unsqueeze(along(0, 768))};
  // 1 / (1 + e^−(111.83 s − 16.767)) ≥ 0.2 from s ≈ 0.1375 on.
  embeddings pictures = {pictureWith({0.14f}), pictureWith({0.13f}), {}};
  // By the formula above, 0.14 gives a chance of about 0.25 and is shown, while 0.13 gives about
  // 0.10 and is not.
  EXPECT_EQ(thingsIn(pictures, t), (std::vector<std::vector<std::string>>{{"night"}, {}, {}}));
}

TEST(Moments, TheCouplesSideMomentsGoWhereTheKindHasRoomForThem) {
  auto words = [](std::string_view kind) { return describeMoments(findShootKind(kind)).Moments; };
  auto wedding = keys(withFaceMoments(words("wedding")));
  auto at = std::find(wedding.begin(), wedding.end(), "bride-side") - wedding.begin();
  // For a wedding the two sides stand together right after "register", and "bridal-party" drops
  // out of the list.
  EXPECT_EQ(wedding[static_cast<size_t>(at) - 1], "register");
  EXPECT_EQ(wedding[static_cast<size_t>(at) + 1], "groom-side");
  EXPECT_EQ(std::count(wedding.begin(), wedding.end(), "bridal-party"), 0);
  auto engagement = keys(withFaceMoments(words("traditional")));
  // Places 2, 3 and 4: here the sides follow "couple".
  EXPECT_EQ(std::vector<std::string>(engagement.begin() + 2, engagement.begin() + 5),
            (std::vector<std::string>{"couple", "bride-side", "groom-side"}));
  // The fashion list gets the sides at its end.
  auto fashion = keys(withFaceMoments(words("fashion")));
  EXPECT_EQ(std::vector<std::string>(fashion.end() - 2, fashion.end()),
            (std::vector<std::string>{"bride-side", "groom-side"}));
}

// ---- people ----

photo::Photo withFaces(int64_t id, std::vector<photo::Face> faces) {
  photo::Photo p = photoOf(id);
  p.Faces = std::move(faces);
  return p;
}

TEST(People, FacesBecomePeopleSeenInAtLeastThreePhotos) {
  std::vector<photo::Photo> shoot;
  // Persons 0 and 1 share photos 0 to 3. With one face of person 1 unread below, they end with
  // four and three photos, the second exactly at the minimum.
  for (int i = 0; i < 4; ++i) shoot.push_back(withFaces(i, {faceOf(0), faceOf(1)}));
  shoot.push_back(withFaces(4, {faceOf(2)}));
  shoot.push_back(withFaces(5, {faceOf(2)}));  // person 2 in only two photos
  shoot[3].Faces[1].Read = false;              // an unread face takes no part
  peopleFound found = groupPeople(shoot);
  // The person seen in more photos comes first and gets number 1.
  ASSERT_EQ(found.list.size(), 2u);
  EXPECT_EQ(found.list[0].Photos, 4);
  EXPECT_EQ(found.list[1].Photos, 3);
  EXPECT_EQ(found.inPhoto[0], (std::vector<int64_t>{1, 2}));
  // Person 2's faces were read, but a group below three photos gets no number, so the photo lists
  // nobody.
  EXPECT_EQ(found.inPhoto[4], (std::vector<int64_t>{}));
  // ofFace keeps one entry per face, in the order of the photo's faces, with 0 for a face that
  // belongs to no numbered person. The unread face thus still holds its place.
  EXPECT_EQ(found.ofFace[3], (std::vector<int64_t>{1, 0}));
  EXPECT_EQ(found.ofFace[5], (std::vector<int64_t>{0}));
  // Pins the member names, their order and the number format of the written person.
  EXPECT_EQ(core::json::to_text(found.list[0]),
            R"({"number":1,"photos":4,"man":0,"child":0,"faceOf":0,"face":{"x":0.4,"y":0.3,"w":0.2,"h":0.25}})");

  // Photos without faces give an empty list.
  EXPECT_TRUE(groupPeople({photoOf(0), photoOf(1)}).list.empty());
}

TEST(People, TheTurnEdgeSeparatesFrontalFromSideOnFaces) {
  std::vector<photo::Photo> shoot;
  for (int i = 0; i < 3; ++i) shoot.push_back(withFaces(i, {faceOf(0)}));
  // A turn of exactly 0.3 already counts as side-on. This face reads as fully male, so Man staying
  // 0 below shows that its reading was left out, although the photo is counted.
  shoot.push_back(withFaces(3, {faceOf(0, 0.3f, 1.0f)}));    // side-on: joins, changes no reading
  shoot.push_back(withFaces(4, {faceOf(7, 0.3f, 1.0f)}));    // side-on and like nobody: no one
  peopleFound sideOn = groupPeople(shoot);
  ASSERT_EQ(sideOn.list.size(), 1u);
  EXPECT_EQ(sideOn.list[0].Photos, 4);
  EXPECT_EQ(sideOn.list[0].Man, 0);
  EXPECT_EQ(sideOn.ofFace[3], (std::vector<int64_t>{1}));
  EXPECT_EQ(sideOn.ofFace[4], (std::vector<int64_t>{0}));

  shoot[3].Faces[0].Turn = 0.299f;  // frontal, weighing 1 − 2 × 0.299
  peopleFound frontal = groupPeople(shoot);
  // Three frontal faces weigh 1 each and read 0; the fourth weighs 0.402 and reads 1. The weighted
  // mean is 0.402 / 3.402 ≈ 0.118.
  EXPECT_NEAR(frontal.list[0].Man, 0.402 / 3.402, 1e-6);
}

TEST(People, AtMostFortyPeopleAreNumbered) {
  std::vector<photo::Photo> shoot;
  for (int person = 0; person < 41; ++person) {
    // The first 40 people get four photos and the last one three. The last would pass the
    // three-photo minimum, so it can go without a number only because of the limit of 40.
    for (int k = 0; k < 3 + (person < 40 ? 1 : 0); ++k) shoot.push_back(withFaces(static_cast<int64_t>(shoot.size()), {faceOf(static_cast<size_t>(person))}));
  }
  peopleFound found = groupPeople(shoot);
  EXPECT_EQ(found.list.size(), 40u);
  EXPECT_EQ(found.ofFace.back(), (std::vector<int64_t>{0}));
}

TEST(People, AlikeGroupsAlmostNeverTogetherAreOnePerson) {
  struct Case {
    int shared;
    bool merged;
  };
  for (Case c : {Case{1, true}, Case{2, false}}) {
    personGroup a, b;
    a.sum = {1, 0};
    // Both sums have a length of about 1, so their product with each other, 0.75, is the cosine.
    b.sum = {0.75, 0.6614};  // 0.75 alike
    for (int64_t p = 0; p < 40; ++p) a.addPhoto(p);
    // Group b has 30 photos, the first `shared` of them also in a. One shared photo is about 3% of
    // b's and two are about 7%; the limit lies between.
    for (int64_t p = 40 - c.shared; p < 70 - c.shared; ++p) b.addPhoto(p);
    mergeSamePeople({&a, &b});
    // A merged group points to the one that took it in, and that group's photos become the union:
    // with one shared photo, 40 + 30 − 1 = 69. Without a merge a keeps its 40.
    EXPECT_EQ(b.merged == &a, c.merged) << c.shared;
    EXPECT_EQ(a.photos.size(), c.merged ? 70u - static_cast<size_t>(c.shared) : 40u);
  }
}

// ---- chapters ----

TEST(Chapters, AMorningLastsAtMostFourHours) {
  struct Case {
    int64_t lastSeconds;
    bool untimed;
    bool morning;
  };
  // Exactly four hours still counts as a morning; one second more does not. The last case is short
  // enough and fails only because a photo has no time.
  for (Case c : {Case{4 * 3600 - 60, false, true}, Case{4 * 3600, false, true}, Case{4 * 3600 + 1, false, false},
                 Case{3600, true, false}}) {
    std::vector<photo::Photo> shoot;
    for (int i = 0; i < 10; ++i) shoot.push_back(photoOf(i, i));
    // Only the last photo is moved, which sets the length of the whole run to the second.
    shoot.back().TakenAt = shoot.front().TakenAt.add_ns(c.lastSeconds * 1'000'000'000);
    if (c.untimed) shoot[4].HasTime = false;  // 1 of 10 is more than 5%
    EXPECT_EQ(aMorning(shoot, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), c.morning) << c.lastSeconds;
  }
}

// A wedding morning: bride, groom, bride, groom in runs of three, over `minutes`.
struct morningShoot {
  // Members index into photos, and the lists in signs and pictures have one entry per photo in the
  // same order. A test that changes a sign must use the photo's index.
  std::vector<photo::Photo> photos;
  std::vector<int64_t> members;
  photoSigns signs;
  embeddings pictures;

  explicit morningShoot(int64_t minutes) {
    for (int64_t i = 0; i < 12; ++i) {
      const bool bride = (i / 3) % 2 == 0;
      // The times spread evenly from 0 to `minutes`, rounded down: for 60 minutes they are 0, 5,
      // 10, 16 and so on up to 60. The look differs by side, so cutting by look gives four runs of
      // three.
      photos.push_back(photoOf(i, i * minutes / 11, bride ? 0 : 1));
      members.push_back(i);
      signs.sides.push_back(bride ? brideSide : groomSide);
      signs.morning.push_back(true);
      signs.moment.push_back("getting-ready");
    }
    photos.back().TakenAt = photos.front().TakenAt.add_ns(minutes * 60'000'000'000);
    pictures = unpackEmbeddings(photos);
  }
  std::vector<std::string> kinds(const std::vector<std::string>& learned = {}) const {
    std::vector<std::string> out;
    // The chapters are taken in the order partChapters returns them, so a comparison checks the
    // order too.
    for (const auto& c : partChapters(photos, members, 0, signs, pictures, learned)) out.push_back(c.Kind);
    return out;
  }
};

TEST(Chapters, AMorningShotOnBothSidesAtOnceIsSplitBySide) {
  // One minute under the limit, the four alternating runs become two chapters, one per side.
  EXPECT_EQ(morningShoot(239).kinds(), (std::vector<std::string>{"bride-ready", "groom-ready"}));
  // Past four hours it is cut by look only: four runs, no sides.
  EXPECT_EQ(morningShoot(241).kinds(), (std::vector<std::string>{"", "", "", ""}));

  morningShoot few(60);
  // Photos 6 to 11 lose their morning moment, leaving 6 of 12. That is not enough to split by
  // side, so the four look runs come back.
  for (int i = 6; i < 12; ++i) few.signs.moment[static_cast<size_t>(i)] = "cake";  // half are morning moments
  EXPECT_EQ(few.kinds().size(), 4u);
  morningShoot plain(60);
  // The sides still split the part, but neither has enough morning signs: 1 of 6 for the bride and
  // none for the groom. The kinds therefore lack "-ready".
  for (int i = 0; i < 12; ++i) plain.signs.morning[static_cast<size_t>(i)] = i == 0;  // 1 of 6: under a quarter
  EXPECT_EQ(plain.kinds(), (std::vector<std::string>{"bride", "groom"}));
}

TEST(Chapters, SideChaptersFollowTheLearnedOrder) {
  morningShoot shoot(60);
  // The learned order overrides the default, which puts the bride first.
  EXPECT_EQ(shoot.kinds({"groom-ready", "bride-ready"}), (std::vector<std::string>{"groom-ready", "bride-ready"}));
  // A learned kind with no chapter here, "couple", is passed over, and a chapter the order does
  // not name comes after the named ones.
  EXPECT_EQ(shoot.kinds({"couple", "groom-ready"}), (std::vector<std::string>{"groom-ready", "bride-ready"}));
  auto chapters = partChapters(shoot.photos, shoot.members, 0, shoot.signs, shoot.pictures, {});
  // A side chapter gathers its photos from separate runs, so its members need not be neighbours in
  // the shoot.
  EXPECT_EQ(chapters[0].members, (std::vector<int64_t>{0, 1, 2, 6, 7, 8}));
  chaptersFound found{chapters, {}};
  // Side chapters of one part lie as far apart as chapters of different parts, although their
  // photos alternate in time.
  EXPECT_EQ(found.apart(0, 1), 30);
}

TEST(Chapters, LookCutsLeaveNoChapterOfFewerThanThree) {
  // Looks 0 0 0 1 2 2 2 2: the lone photo joins a neighbour.
  std::vector<photo::Photo> shoot;
  std::vector<int64_t> looks = {0, 0, 0, 1, 2, 2, 2, 2};
  // A minute of −1 leaves the photos without a capture time, so only the looks can cut.
  for (size_t i = 0; i < looks.size(); ++i) shoot.push_back(photoOf(static_cast<int64_t>(i), -1, looks[i]));
  chaptersFound found = findChapters(shoot, "", {}, {}, {}, {});
  ASSERT_EQ(found.list.size(), 2u);  // no capture times: one part
  for (const auto& c : found.list) EXPECT_GE(c.members.size(), 3u);
  EXPECT_EQ(found.list[0].Label, "Part 1");
  EXPECT_FALSE(found.list[0].Timed);
  // Photo 3 went to the chapter before it; the list holds each photo's chapter index, counted from
  // 0.
  EXPECT_EQ(found.of, (std::vector<int64_t>{0, 0, 0, 0, 1, 1, 1, 1}));
  // Neighbouring chapters made by a look cut are just 2 apart, against 30 between parts.
  EXPECT_EQ(found.apart(0, 1), 2);
  // The written number counts from 1. An untimed chapter still writes both times, as the zero
  // time, and "timed" tells readers to disregard them.
  EXPECT_EQ(core::json::dump(found.list[1].json()),
            R"({"number":2,"kind":"","label":"Part 2","from":"0001-01-01T00:00:00Z","to":"0001-01-01T00:00:00Z","timed":false,"photos":4})");

  // Fewer than half looked at: one chapter whatever the looks.
  for (size_t i = 0; i < 5; ++i) shoot[i].Picture.clear();
  // Three of the eight pictures are left, which is under half.
  EXPECT_EQ(findChapters(shoot, "", {}, {}, {}, {}).list.size(), 1u);
  EXPECT_TRUE(findChapters({}, "", {}, {}, {}, {}).list.empty());
}

TEST(Chapters, ChaptersOfDifferentPartsAreThirtyApart) {
  std::vector<photo::Photo> shoot;
  // All six photos have the same look, so the cut can come only from the gap between minutes 2 and
  // 603.
  for (int i = 0; i < 6; ++i) shoot.push_back(photoOf(i, i < 3 ? i : 600 + i, 0));
  chaptersFound found = findChapters(shoot, "", {}, {}, {}, {});
  ASSERT_EQ(found.list.size(), 2u);
  EXPECT_EQ(found.apart(0, 1), 30);
  EXPECT_TRUE(found.list[1].Timed);
  EXPECT_EQ(found.list[1].From, at(603));
  EXPECT_EQ(found.list[1].To, at(605));
}

// ---- tray facts ----

TEST(TrayFacts, FaceThresholdsHoldAtTheirEdges) {
  struct Case {
    float smile, closed, turn, gaze;
    bool smiling, eyesClosed, eyesOpen, facing;
  };
  // Most limits are tried at their edge and just beside it. Eyes closed between 0.35 and 0.55
  // count as neither open nor closed, and a smile from 0.6 up keeps even 0.9 from counting as
  // closed.
  const Case cases[] = {
      {0.5f, 0.f, 0.f, 0.f, true, false, true, true},
      {0.4999f, 0.f, 0.f, 0.f, false, false, true, true},
      {0.f, 0.55f, 0.f, 0.f, false, true, false, true},
      {0.f, 0.5499f, 0.f, 0.f, false, false, false, true},
      {0.6f, 0.9f, 0.f, 0.f, true, false, false, true},
      {0.5999f, 0.9f, 0.f, 0.f, true, true, false, true},
      {0.f, 0.35f, 0.f, 0.f, false, false, false, true},
      {0.f, 0.3499f, 0.f, 0.f, false, false, true, true},
      {0.f, 0.f, 0.12f, 0.f, false, false, true, false},
      {0.f, 0.f, 0.1199f, 0.f, false, false, true, true},
      {0.f, 0.f, 0.f, 0.45f, false, false, true, false},
      {0.f, 0.f, 0.f, 0.4499f, false, false, true, true},
  };
  for (const Case& c : cases) {
    photo::Photo p = photoOf(0);
    photo::Face f = faceOf(0);
    f.Smile = c.smile, f.EyesClosed = c.closed, f.Turn = c.turn, f.Gaze = c.gaze;
    p.Faces = {f};
    // No people are given, so the facts come from the face's own readings.
    faceFacts ff = faceFactsOf({}, {}, p);
    SCOPED_TRACE(::testing::Message() << c.smile << " " << c.closed << " " << c.turn << " " << c.gaze);
    EXPECT_EQ(ff.Smiling, c.smiling);
    EXPECT_EQ(ff.EyesClosed, c.eyesClosed);
    EXPECT_EQ(ff.EyesOpen, c.eyesOpen);
    EXPECT_EQ(ff.Facing, c.facing);
  }
}

TEST(TrayFacts, MenWomenAndKidsFollowThePersonsReadings) {
  photo::Photo p = photoOf(0);
  photo::Face kid = faceOf(0, 0, 0.3f);
  kid.Child = 0.8f;
  // His own face reads 0.2, but the person it belongs to reads 0.7, and the person's reading
  // decides: he is counted as a man.
  photo::Face his = faceOf(1, 0, 0.2f);
  photo::Face unread = faceOf(2);
  unread.Read = false;
  photo::Face closedA = faceOf(3), closedB = faceOf(4);
  closedA.EyesClosed = 0.2f, closedB.EyesClosed = 0.4f;
  p.Faces = {kid, his, unread, closedA, closedB};
  personView man;
  man.Number = 1, man.Man = 0.7;
  // The first list gives each face's person number, with 0 for none; only the second face is tied
  // to person 1.
  faceFacts ff = faceFactsOf({0, 1, 0, 0, 0}, {man}, p);
  EXPECT_EQ(ff.Men, 1);
  // The child is counted here as well as under Kids, together with the two faces with partly
  // closed eyes. The unread face counts nowhere.
  EXPECT_EQ(ff.Women, 3);
  EXPECT_EQ(ff.Kids, 1);
  // One face at 0.4 is enough to deny open eyes for the photo, yet is too low for closed ones.
  EXPECT_FALSE(ff.EyesOpen);
  EXPECT_FALSE(ff.EyesClosed);
  // Each read face scores 0.6 times how open its eyes are: 0.6, 0.6, 0.48 and 0.36, together 2.04,
  // and a quarter of that is 0.51. The unread face is not in the divisor.
  EXPECT_EQ(ff.FaceScore, round3((0.6 + 0.6 + 0.6 * 0.8 + 0.6 * 0.6) / 4));
}

TEST(TrayFacts, BurstsCameraChapterAndTheCouplesWord) {
  std::vector<photo::Photo> shoot;
  for (int i = 0; i < 4; ++i) {
    photo::Photo p = photoOf(i, 0);
    p.Judged = true;
    p.Sharpness = 0.5;
    // All four share one capture time, so the fingerprint alone sets the last photo apart: it
    // differs from the others in all 64 bits.
    p.Fingerprint = i < 3 ? 0 : ~uint64_t{0};
    p.Brightness = 0.12345;
    p.Aperture = 2.8;
    p.FocalMM = 34.5;
    shoot.push_back(p);
  }
  shoot[0].Faces = {faceOf(0)};
  // Moves the face almost to the left border, which sets FaceAtEdge below.
  shoot[0].Faces[0].X = 0.005;
  shoot[1].Faces = {faceOf(0), faceOf(1)};
  peopleFound people;
  people.list = {personView{}, personView{}};
  people.list[0].Number = 1, people.list[1].Number = 2;
  people.inPhoto = {{1}, {1, 2}, {}, {}};
  people.ofFace = {{1}, {1, 2}};
  photoMoments moments{{"", "", "couple", "cake"}, {}, {{}, {}, {}, {"night"}}};
  // The second list holds chapter indexes from 0, while the facts give chapter numbers from 1:
  // index 1 becomes 2.
  chaptersFound chapters{{chapterView{}, chapterView{}}, {0, 0, 1, 1}};
  auto facts = trayFactsFor(shoot, couple{1, 2}, people, moments, chapters);
  EXPECT_EQ(facts[0].faces.Shows, "bride");
  EXPECT_EQ(facts[1].faces.Shows, "couple");
  EXPECT_EQ(facts[2].faces.Shows, "");  // guessed "couple" with neither partner found
  EXPECT_EQ(facts[3].faces.Shows, "cake");
  EXPECT_TRUE(facts[0].FaceAtEdge);
  EXPECT_EQ(facts[3].Chapter, 2);
  EXPECT_EQ(facts[0].BurstSize, 3);
  EXPECT_TRUE(facts[0].BurstBest);  // equally sharp: the first is the best
  EXPECT_FALSE(facts[1].BurstBest);
  EXPECT_EQ(facts[3].Burst, 1);
  EXPECT_TRUE(facts[3].BurstBest);

  core::json::Value view = core::json::Value::object();
  facts[3].addTo(view);
  // Written values are rounded: a focal length of 34.5 becomes 35 and a brightness of 0.12345
  // becomes 0.123.
  EXPECT_EQ(core::json::dump(view),
            R"({"moment":0,"burst":1,"burstSize":1,"burstBest":true,"focal":35,"aperture":2.8,"brightness":0.123,"warmth":0,"chapter":2,"shows":"cake","things":["night"]})");

  chaptersFound one{{chapterView{}}, {0, 0, 0, 0}};
  // With a single chapter there is nothing to tell apart, so the number stays 0.
  EXPECT_EQ(trayFactsFor(shoot, {}, {}, {}, one)[3].Chapter, 0);
}

// ---- likeness ----

TEST(Likeness, AlikeGivesAtMostSixtyOthersBestFirst) {
  std::vector<photo::Photo> shoot;
  for (int i = 0; i < 100; ++i) {
    photo::Photo p = photoOf(i);
    // The cosine to photo 0 falls from 1 to 0.51 over fifty photos and then repeats, so photos i
    // and i + 50 are equally alike.
    p.Picture = packed(pictureWith({1.0f - static_cast<float>(i % 50) / 100}));
    shoot.push_back(p);
  }
  shoot[7].Picture.clear();
  auto ids = alikeTo(shoot, 0);
  // 98 photos could be listed, leaving out photo 0 and the one without a picture; the answer stops
  // at 60.
  ASSERT_EQ(ids.size(), 60u);
  EXPECT_EQ(ids[0], 50);  // as alike as photo 0 itself
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 0);
  EXPECT_EQ(ids[1], 1);  // equal likeness keeps shoot order
  EXPECT_EQ(ids[2], 51);
  // A photo without a picture has nothing to compare, so it gets no list.
  EXPECT_TRUE(alikeTo(shoot, 7).empty());
}

TEST(Likeness, OneSceneNeedsTimesEmbeddingsAndOneMoment) {
  std::vector<photo::Photo> photos;
  for (int i = 0; i < 4; ++i) photos.push_back(photoOf(i, i, 0));
  photo::Photo copy = photoOf(4, 1, 0);  // its own time and picture do not count
  // CopyOf is one more than the original's id, so 2 means photo 1.
  copy.CopyOf = 2;  // stands for photo 1
  photos.push_back(copy);
  auto box = [](int64_t id) {
    album::PhotoBox b;
    b.photoId = id;
    return b;
  };
  EXPECT_TRUE(oneScene(photos, {0, 1}, {box(2), box(4)}));
  // With no boxes to compare, the answer is no.
  EXPECT_FALSE(oneScene(photos, {0, 1}, {}));
  photos[3].Picture = along(1, 768);
  EXPECT_FALSE(oneScene(photos, {0}, {box(3)}));  // not alike
  // The look is put back first, so that the time alone can fail the next question.
  photos[3].Picture = along(0, 768);
  photos[3].TakenAt = at(900);  // another moment
  EXPECT_FALSE(oneScene(photos, {0}, {box(3)}));
  photos[1].HasTime = false;
  EXPECT_FALSE(oneScene(photos, {0}, {box(4)}));  // the copy's original has no time
}

// The open album's answer is worked out once per photo list: a photo moved to another moment,
// whether in place (announced) or by a new album record, is seen by the next question, and a step
// back through the history brings the first answer back.
TEST(Likeness, TheOpenAlbumsSceneFollowsItsPhotoList) {
  session sess;
  sess.design = std::make_shared<album::Album>();
  for (int i = 0; i < 4; ++i) sess.design->photos.push_back(photoOf(i, i, 0));
  album::PhotoBox three;
  three.photoId = 3;
  EXPECT_TRUE(oneScene(sess, {0}, {three}));

  // The state must be remembered before the edit, or the step back below would have no earlier
  // photo list to return to.
  sess.remember("");
  sess.design->photos[3].TakenAt = at(900);  // another moment
  // The list was changed in place, so this call is what tells the session that its kept answer is
  // out of date.
  sess.photosChanged();
  EXPECT_FALSE(oneScene(sess, {0}, {three}));

  ASSERT_TRUE(sess.step(true));
  EXPECT_TRUE(oneScene(sess, {0}, {three}));

  auto moved = std::make_shared<album::Album>(*sess.design);
  moved->photos[3].TakenAt = at(900);
  // A new album record in sess.design needs no announcement.
  sess.design = std::move(moved);
  EXPECT_FALSE(oneScene(sess, {0}, {three}));
}

// ---- face pictures ----

TEST(FacePictures, AFaceIsCutSquareAndAtMostNinetySixPixels) {
  testing::TempDir dir;
  std::string path = dir.path() + "/copy.jpg";
  ASSERT_TRUE(writePictureFile(path, 1000, 600));
  struct Case {
    double x, y, w, h;
    int width, height;
  };
  // A face of 50 × 60 pixels gives an 84-pixel square; a large face shrinks to 96; at the corner
  // the square is clipped.
  for (Case c : {Case{0.5, 0.5, 0.05, 0.1, 84, 84}, Case{0.3, 0.3, 0.2, 0.3, 96, 96}, Case{0.0, 0.0, 0.05, 0.1, 67, 72}}) {
    // The face's place and size are fractions of the picture. In the corner case the centre is at
    // (25, 30) and the square reaches 42 pixels each way, so clipping at 0 leaves 67 by 72.
    personView p;
    p.Face.X = c.x, p.Face.Y = c.y, p.Face.W = c.w, p.Face.H = c.h;
    auto face = cutFace(path, p);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->width(), c.width) << c.x;
    EXPECT_EQ(face->height(), c.height) << c.x;
  }
  // A copy that cannot be opened gives no picture.
  EXPECT_FALSE(cutFace(dir.path() + "/none.jpg", personView{}));
}

}  // namespace
}  // namespace studio
