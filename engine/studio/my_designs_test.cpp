/*
 * Drives the saved layouts through the web routes of a test service and checks the answers, the
 * album and my-designs.json itself. The fixture opens a small album, keep puts a known list in the
 * file, and the tests then post or get and read the result back with readDesignsFile. Tests that
 * reach into the session take its mutex and release it before the next request. Undo labels are
 * compared as well, because applying a layout changes the album while saving, renaming or deleting
 * one does not. The last test checks the form of shortID alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "core/log.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/my_designs.h"

namespace studio {
namespace {

using namespace boxtest;
namespace fs = std::filesystem;

// A file that cannot be read gives an empty text, so a comparison with known contents fails
// instead of crashing.
std::string fileText(const std::string& path) { return atomicfile::ReadWhole(path).value_or(""); }

// The frames stand in a row: three of them have x 0.05, 0.15 and 0.25, each 0.08 wide. The second,
// 0 to 59, is the one part of the saved time that varies, so it sets which layout is newer.
myDesign designOf(std::string id, std::string name, size_t frames, int64_t second) {
  myDesign d;
  d.id = std::move(id);
  d.name = std::move(name);
  for (size_t i = 0; i < frames; ++i) d.frames.push_back({0.05 + 0.1 * static_cast<double>(i), 0.1, 0.08, 0.5});
  d.savedAt = core::Time::from_civil(2026, 5, 1, 12, 0, static_cast<int>(second), 0, 0);
  return d;
}

std::vector<std::string> namesOf(const core::json::Value& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d["name"].get<std::string>());
  return out;
}

// A 12 × 12 album of three spreads; photo i sits on spread i in a 4 × 4 box at x 1.
struct Layouts : ::testing::Test {
  // Declared before file, whose initializer reads svc.s->data; members are initialized in the
  // order of declaration.
  Service svc;
  std::string file = svc.s->data + "/my-designs.json";

  void SetUp() override { svc.open(albumOf({"", "", ""})); }

  // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  core::json::Value listed(std::string_view query = "") {
    Response res = svc.get(std::string("/api/designs") + std::string(query));
    EXPECT_EQ(res.status, 200) << res.body;
    return bodyOf(res);
  }
  // A failed ASSERT leaves only this helper; the calling test runs on, already marked as failed.
  void keep(const std::vector<myDesign>& list) { ASSERT_TRUE(svc.s->layouts.saveDesigns(list)); }
};

TEST_F(Layouts, ASpreadIsSavedAsItsDrawnFramesThenItsBoxesAndNamedByTheirCount) {
  {
    std::lock_guard lock(svc.s->mu);
    album::Spread& s = svc.s->sess.design->spreads[1];
    // Two drawn frames, the box the spread already has and the two boxes added below make the five
    // frames expected.
    s.slots = {{0, 0, 6, 6}, {18, 6, 6, 6}};
    s.boxes.push_back(boxOf(0, 8));
    s.boxes.push_back(boxOf(2, 13));
  }
  // A name of blanks counts as no name, so the layout is named after its frame count.
  Response res = svc.post("/api/spreads/1/save-design", R"({"name":"   "})");
  ASSERT_EQ(res.status, 200) << res.body;
  core::json::Value d = bodyOf(res);
  EXPECT_EQ(d["name"], "5 boxes");
  EXPECT_EQ(d["id"].get<std::string>().size(), 12u);
  ASSERT_EQ(d["frames"].size(), 5u);
  EXPECT_EQ(d["frames"][0]["x"], 0.0);
  // The second slot, {18, 6, 6, 6}, on a spread 24 wide and 12 high: 18 / 24 = 0.75 and 6 / 12 =
  // 0.5.
  EXPECT_EQ(d["frames"][1]["x"], 0.75);
  EXPECT_EQ(d["frames"][1]["y"], 0.5);
  // Frame 2 is the spread's own box at x 1, the first after the two slots; frame 4 is the last box
  // added, at x 13.
  EXPECT_NEAR(d["frames"][2]["x"].get<double>(), 1.0 / 24, 1e-12);
  EXPECT_NEAR(d["frames"][4]["x"].get<double>(), 13.0 / 24, 1e-12);
  EXPECT_TRUE(core::parse_rfc3339(d["savedAt"].get<std::string>()));
  EXPECT_TRUE(svc.labels().empty()) << "saving a layout is no change to the album";

  // The file holds the same record, and the name given is kept with its blanks trimmed.
  EXPECT_EQ(core::json::to_text(readDesignsFile(file).list[0]), core::json::dump(d));
  ASSERT_EQ(svc.post("/api/spreads/0/save-design", R"({"name":"  Big one "})").status, 200);
  // The layout saved last comes first, as no count is asked for.
  EXPECT_EQ(namesOf(listed()), (std::vector<std::string>{"Big one", "5 boxes"}));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Layouts, FramesAreFractionsOfTheSpreadWidthAndThePageHeight) {
  {
    std::lock_guard lock(svc.s->mu);
    // Expected fractions: 13 / 24 = 0.5417, 1 / 12 = 0.0833, 10 / 24 = 0.4167 and 10 / 12 =
    // 0.8333. The tolerance covers their rounding to four places.
    svc.s->sess.design->spreads[0].boxes[0].area = {13, 1, 10, 10};
  }
  core::json::Value d = bodyOf(svc.post("/api/spreads/0/save-design", "{}"));
  ASSERT_EQ(d["frames"].size(), 1u);
  const core::json::Value& f = d["frames"][0];
  EXPECT_NEAR(f["x"].get<double>(), 0.5417, 5e-5);
  EXPECT_NEAR(f["y"].get<double>(), 0.0833, 5e-5);
  EXPECT_NEAR(f["width"].get<double>(), 0.4167, 5e-5);
  EXPECT_NEAR(f["height"].get<double>(), 0.8333, 5e-5);
  // The default name has no singular form.
  EXPECT_EQ(d["name"], "1 boxes");
}

TEST_F(Layouts, RefusalsOfSavingUpdatingAndApplying) {
  {
    std::lock_guard lock(svc.s->mu);
    // Spread 2 is left without boxes or slots, so it has no frames to save; spread 1 gets a second
    // photo, one too many for a layout of one frame.
    svc.s->sess.design->spreads[2].boxes.clear();
    svc.s->sess.design->spreads[1].boxes.push_back(boxOf(0, 8));
  }
  keep({designOf("aaaaaaaaaaaa", "One frame", 1, 0)});
  expectRefused(svc.post("/api/spreads/2/save-design", R"({"name":"x"})"),
                "draw some boxes on the spread first, or put photos on it");
  expectRefused(svc.post("/api/spreads/2/update-design", R"({"id":"aaaaaaaaaaaa"})"),
                "draw some boxes on the spread first, or put photos on it");
  // Spread 0 has a box, so its frames are found and the refusal comes from the missing id.
  expectRefused(svc.post("/api/spreads/0/update-design", R"({"id":"bbbbbbbbbbbb"})"), "that layout has been deleted");

  Response gone = svc.post("/api/spreads/0/apply-design", R"({"id":"bbbbbbbbbbbb"})");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, "{\"error\":\"This layout has been deleted.\"}\n");
  EXPECT_TRUE(svc.labels().empty()) << "no undo step for a layout that is gone";

  // A refused layout still leaves its undo step, stored before it was tried.
  expectRefused(svc.post("/api/spreads/1/apply-design", R"({"id":"aaaaaaaaaaaa"})"),
                "this layout holds 1 photo, and this spread has 2. Take some photos off, or use a layout with more "
                "boxes");
  // Routes count spreads from 0 and labels from 1, so spreads/1 is spread 2 here.
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Used one of your layouts on spread 2"}));
  // Two frames against three photos, to check the plural wording of the same refusal.
  keep({designOf("cccccccccccc", "Two", 2, 0)});
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[1].boxes.push_back(boxOf(2, 13));
  }
  expectRefused(svc.post("/api/spreads/1/apply-design", R"({"id":"cccccccccccc"})"),
                "this layout holds 2 photos, and this spread has 3. Take some photos off, or use a layout with more "
                "boxes");
  EXPECT_EQ(readDesignsFile(file).list.size(), 1u) << "refusals write nothing";
}

TEST_F(Layouts, ApplyingPutsTheFramesOnTheSpreadAndUpdatingKeepsTheName) {
  myDesign three = designOf("dddddddddddd", "Three in a row", 3, 0);
  keep({three});
  ASSERT_EQ(svc.post("/api/spreads/1/apply-design", R"({"id":"dddddddddddd"})").status, 200);
  album::Spread s = svc.albumNow().spreads[1];
  EXPECT_EQ(s.layoutName, "Three in a row");
  EXPECT_TRUE(s.drawn);
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0].photoId, 1);
  EXPECT_EQ(s.slots.size(), 2u) << "the spare frames wait for photos";
  // The photo took the first frame, so the first spare is the second one, at x 0.15. Applying
  // turns fractions back into album units: 0.15 × 24 = 3.6 and 0.1 × 12 = 1.2.
  expectArea(s.slots[0], {0.15 * 24, 0.1 * 12, 0.08 * 24, 0.5 * 12});
  EXPECT_EQ(svc.labels().size(), 1u);

  Response res = svc.post("/api/spreads/0/update-design", R"({"id":"dddddddddddd"})");
  ASSERT_EQ(res.status, 200) << res.body;
  core::json::Value d = bodyOf(res);
  EXPECT_EQ(d["name"], "Three in a row");
  // Spread 0 holds a single box, so the layout shrinks from three frames to one.
  EXPECT_EQ(d["frames"].size(), 1u);
  const myDesign stored = readDesignsFile(file).list.at(0);
  EXPECT_EQ(stored.frames.size(), 1u);
  // Holds only while the machine's clock is past the fixed time that designOf gives.
  EXPECT_TRUE(stored.savedAt.after(three.savedAt));
  EXPECT_EQ(svc.labels().size(), 1u) << "updating a layout is no change to the album";
}

TEST_F(Layouts, TheListOffersLayoutsOfTheSpreadsBoxCountFirstAndNewestFirst) {
  // Nothing has been saved yet; a missing file lists as empty and is no error.
  EXPECT_EQ(svc.get("/api/designs").body, "[]\n");
  // The last two share a saved time, so their order in the file must decide between them.
  keep({designOf("a00000000001", "three", 3, 1), designOf("a00000000002", "five early", 5, 2),
        designOf("a00000000003", "five late", 5, 3), designOf("a00000000004", "same time", 5, 3)});
  const std::vector<std::string> byCount{"five late", "same time", "five early", "three"};
  EXPECT_EQ(namesOf(listed("?count=5")), byCount);
  EXPECT_EQ(namesOf(listed("?count=3")), (std::vector<std::string>{"three", "five late", "same time", "five early"}));
  // Without a count the order is newest first, which for these four is the same as for count 5. A
  // count that is no number acts like none.
  EXPECT_EQ(namesOf(listed()), byCount);
  EXPECT_EQ(namesOf(listed("?count=many")), byCount);
}

TEST_F(Layouts, RenamingAndDeletingAnswerTheList) {
  keep({designOf("a00000000001", "first", 3, 1), designOf("a00000000002", "second", 2, 2)});
  const std::vector<std::string> before{"second", "first"};
  // A blank name and an unknown id both leave the list as it was and still answer with it.
  EXPECT_EQ(namesOf(bodyOf(svc.post("/api/designs/a00000000001/rename", R"({"name":"   "})"))), before);
  EXPECT_EQ(namesOf(bodyOf(svc.post("/api/designs/ffffffffffff/rename", R"({"name":"Other"})"))), before);
  // Wide is the older layout but has three frames, so count=3 puts it first. Without a count it
  // falls behind second again, which shows that renaming does not renew the saved time.
  EXPECT_EQ(namesOf(bodyOf(svc.post("/api/designs/a00000000001/rename?count=3", R"({"name":" Wide "})"))),
            (std::vector<std::string>{"Wide", "second"}));
  EXPECT_EQ(namesOf(bodyOf(svc.post("/api/designs/ffffffffffff/delete"))), (std::vector<std::string>{"second", "Wide"}));
  EXPECT_EQ(namesOf(bodyOf(svc.post("/api/designs/a00000000002/delete"))), (std::vector<std::string>{"Wide"}));
  EXPECT_EQ(readDesignsFile(file).list.size(), 1u);
  EXPECT_TRUE(svc.labels().empty());
}

TEST_F(Layouts, ARenameThatCannotBeWrittenIsReported) {
  keep({designOf("a00000000001", "first", 3, 1)});
  // A folder in the file's place: the list reads as damaged and cannot be replaced.
  fs::remove(file);
  fs::create_directories(file + "/inside");
  // A folder that is not empty cannot be replaced by a rename, so setting the damaged one aside
  // fails too.
  fs::create_directories(file + ".bad/inside");
  Response res = svc.post("/api/designs/a00000000001/rename", R"({"name":"Wide"})");
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(errorOf(res), "The new name couldn't be saved.");
}

TEST_F(Layouts, ADamagedFileIsKeptAsideAndTheNextSaveWritesAGoodOne) {
  // The first record is complete, but the text breaks off in the second. The text is parsed as a
  // whole before any record is read, so not even the first is listed.
  const std::string damaged = R"([{"id":"a00000000001","name":"kept","frames":[],"savedAt":"2026-05-01T12:00:00Z"},{"id":)";
  fs::create_directories(svc.s->data);
  std::ofstream(file, std::ios::binary) << damaged;
  EXPECT_EQ(listed().size(), 0u);
  EXPECT_EQ(fileText(file), damaged) << "reading changes nothing";

  // Keeps the expected message off the test output; the tail is cleared so that the search below
  // finds only what this save logs.
  core::log_to_stderr(false);
  core::log_tail_reset();
  ASSERT_EQ(svc.post("/api/spreads/0/save-design", R"({"name":"new"})").status, 200);
  core::log_to_stderr(true);
  EXPECT_EQ(fileText(file + ".bad"), damaged);
  EXPECT_NE(core::log_tail().find("my-designs.json.bad"), std::string::npos) << core::log_tail();
  designsRead now = readDesignsFile(file);
  EXPECT_FALSE(now.damaged);
  ASSERT_EQ(now.list.size(), 1u);
  EXPECT_EQ(now.list[0].name, "new");

  // A list whose records do not read is as damaged as text that is no JSON.
  std::ofstream(file, std::ios::binary) << R"([{"id":"a00000000001","name":"kept"},{"name":7}])";
  designsRead partial = readDesignsFile(file);
  EXPECT_TRUE(partial.damaged);
  // The first record reads although it has no frames or saved time; the number given as a name in
  // the second stops the reading there.
  ASSERT_EQ(partial.list.size(), 1u);
  EXPECT_EQ(partial.list[0].name, "kept");
  EXPECT_TRUE(readDesignsFile(file + ".none").list.empty());
  EXPECT_FALSE(readDesignsFile(file + ".none").damaged);
}

TEST_F(Layouts, ChangesMadeAtOnceAreAllKept) {
  for (int round = 0; round < 5; ++round) {
    std::vector<myDesign> start;
    for (int i = 0; i < 4; ++i) start.push_back(designOf(fmt::format("b0000000000{}", i), "old", 1, i));
    // Each round starts again from the same four layouts, so saves from the round before do not
    // add to the count.
    keep(start);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([this, i] {
        // Doubled braces stand for single ones in a fmt format string: the body for 2 is
        // {"name":"renamed 2"}.
        svc.post(fmt::format("/api/designs/b0000000000{}/rename", i), fmt::format(R"({{"name":"renamed {}"}})", i));
      });
      threads.emplace_back(
          [this, i] { svc.post("/api/spreads/0/save-design", fmt::format(R"({{"name":"saved {}"}})", i)); });
    }
    for (auto& t : threads) t.join();
    std::vector<std::string> names;
    for (const auto& d : readDesignsFile(file).list) names.push_back(d.name);
    // Which thread saves first is left to chance, so the names are sorted. If reading and writing
    // were not under one lock, a rename or a save could be lost and a name would be missing here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"renamed 0", "renamed 1", "renamed 2", "renamed 3", "saved 0", "saved 1",
                                               "saved 2", "saved 3"}))
        << "round " << round;
  }
}

// Checks the form of 200 ids, not that they differ from each other.
TEST(ShortID, TwelveLowerCaseHexDigits) {
  for (int i = 0; i < 200; ++i) {
    const std::string id = shortID();
    ASSERT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
}

}  // namespace
}  // namespace studio
