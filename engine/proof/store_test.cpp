/*
 * Runs the proof store against real files in a temporary data folder, with a fixed clock and no
 * online calls. The fixture stands in for the service: it owns the album lock, says which album is
 * open and counts the calls to the progress hook. Tests change proofs through the store and then
 * compare the memory, the files and the version. Those that change a proof directly hold the lock
 * as the service would, except where the test is about linkAlbum, which takes it itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "proof/proofs.h"

namespace proof {
namespace {

namespace fs = std::filesystem;

// Both ids have the form that validAlbumID accepts. This one is open when a test starts; the other
// is reached only through its file until a test opens it.
constexpr const char* kOpen = "0123456789abcdef";
constexpr const char* kOther = "fedcba9876543210";
// A fixed time puts two hand-overs in the same second, and its offset shows that folder names use
// the local time: 091502, not 081502.
const core::Time kStamp = *core::parse_rfc3339("2025-03-07T09:15:02+01:00");

// The lock is declared before the proofs, which keep a reference to it.
struct Store : ::testing::Test {
  std::string data;
  std::mutex albumLock;
  Proofs proofs{albumLock};
  std::string open = kOpen;
  int noted = 0;

  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so it needs a string it may change.
    std::string tmpl = (fs::temp_directory_path() / "proofs-XXXXXX").string();
    data = mkdtemp(tmpl.data());
    // The hook reads the member at each call, so a test opens another album just by assigning to
    // open. The online calls and the token stay empty.
    proofs.tie(Ties{.data = data,
                    .openAlbum = [this] { return open; },
                    .noteProgress = [this] { ++noted; },
                    .now = [] { return kStamp; }});
  }
  void TearDown() override { fs::remove_all(data); }

  std::string folder(const std::string& id) { return data + "/proofs/" + id; }
  // A proof with one round and a client note, saved for the album, with its round's picture.
  Proof sentOnce(const std::string& id) {
    Proof p;
    p.Send(2, 2, kStamp);
    EXPECT_TRUE(p.AddNote(Note{.Spread = 0, .Text = "warmer", .From = "client"}, kStamp));
    // Written past the store, so neither the version nor the hook's count moves. Call this before
    // the store first reads the album, or the proof in memory will not show it.
    EXPECT_TRUE(Save(p, folder(id) + "/proof.json"));
    fs::create_directories(folder(id) + "/round-1/small");
    std::ofstream(folder(id) + "/round-1/spread-01.jpg") << "picture";
    return p;
  }
  // The file's text; empty for anything but a file.
  std::string fileText(const std::string& path) {
    // One case below puts a folder where the proof file was; it has to read as empty text here.
    if (!fs::is_regular_file(path)) return {};
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(Store, PathsAreMadeOnlyForTheFormsOfAlbumIDsAndWholeNumbers) {
  EXPECT_EQ(proofs.proofPath(kOpen), folder(kOpen) + "/proof.json");
  EXPECT_EQ(proofs.roundFolder(kOpen, 3), folder(kOpen) + "/round-3");
  EXPECT_EQ(proofs.spreadPicture(kOpen, 1, 0), folder(kOpen) + "/round-1/spread-01.jpg");
  EXPECT_EQ(proofs.spreadPicture(kOpen, 2, 11), folder(kOpen) + "/round-2/spread-12.jpg");
  EXPECT_EQ(smallCopyPath(proofs.spreadPicture(kOpen, 1, 0)), folder(kOpen) + "/round-1/small/spread-01.jpg");
  // Besides the empty id and the paths, these miss the form by one thing each: upper-case letters,
  // 15 digits and 17 digits.
  for (const std::string id : {"", "..", "../../etc", "0123456789ABCDEF", "0123456789abcde", "0123456789abcdef0"}) {
    EXPECT_EQ(proofs.proofPath(id), "") << id;
    EXPECT_FALSE(proofs.proofOfAlbum(id)) << id;
  }
  EXPECT_EQ(proofs.spreadPicture(kOpen, -1, 0), "");
  EXPECT_EQ(proofs.spreadPicture(kOpen, 1, -1), "");
  EXPECT_EQ(proofs.spreadPicture(kOpen, 1, INT64_MAX), "");
}

TEST_F(Store, AnAlbumWithoutAProofFileHasAnEmptyProof) {
  // The two ids take different ways: the open album's proof comes through memory, the other's
  // straight from its missing file. Both must succeed with an empty proof.
  for (const std::string id : {kOpen, kOther}) {
    auto p = proofs.proofOfAlbum(id);
    ASSERT_TRUE(p) << id;
    EXPECT_TRUE(p->Rounds.empty() && p->Notes.empty() && p->Link.empty()) << id;
  }
}

TEST_F(Store, AChangeThatFailsLeavesMemoryFileAndVersionAsTheyWere) {
  std::lock_guard lock(albumLock);
  ASSERT_TRUE(proofs.changeProof([](Proof& p) {
    p.Send(2, 2, kStamp);
    return core::Status{};
  }));
  EXPECT_EQ(proofs.proofVersion(), 1);
  EXPECT_EQ(noted, 1);
  // Taken after the good change, so it holds the sent round that the refused change must leave
  // alone.
  const std::string before = fileText(proofs.proofPath(kOpen));

  // A proof file that is a folder with something in it can't be written over, even by root.
  const std::string blocked = data + "/blocked";
  struct failing {
    const char* name;
    std::function<void()> arrange;
    Proofs::Change change;
    std::string wantPrefix;
    std::string fileNow;  // the proof file's text after the failure
  };
  // The order matters: the second case moves the proof file away, so the first, which expects its
  // text unchanged, has to run before it.
  const std::vector<failing> cases = {
      {"the change refuses", [] {}, [](Proof& p) { return p.Approve(" ", kStamp); }, "Type your name", before},
      {"the file can't be written",
       [&] {
         fs::rename(proofs.proofPath(kOpen), blocked);
         fs::create_directories(proofs.proofPath(kOpen) + "/inside");
       },
       [](Proof& p) { return p.Approve("Ana", kStamp); }, "the proof could not be saved: ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    auto changed = proofs.changeProof(c.change);
    ASSERT_FALSE(changed);
    EXPECT_TRUE(changed.error().message().starts_with(c.wantPrefix)) << changed.error().message();
    // In the second case Approve has already succeeded on the copy, so this shows that an unsaved
    // copy doesn't reach memory.
    EXPECT_EQ(proofs.openProof().Status(), "waiting for the client");
    EXPECT_EQ(fileText(proofs.proofPath(kOpen)), c.fileNow);
    EXPECT_EQ(proofs.proofVersion(), 1);
    EXPECT_EQ(noted, 1);
  }
}

TEST_F(Store, AnotherAlbumsProofIsChangedInItsFileAndTheOpenOneInMemory) {
  // The other album's file must exist before the change, which asks for changes to a round already
  // sent.
  sentOnce(kOther);
  std::lock_guard lock(albumLock);
  ASSERT_TRUE(proofs.changeProofOf(kOther, [](Proof& p) { return p.AskForChanges(kStamp); }));
  EXPECT_EQ(Load(proofs.proofPath(kOther))->Status(), "changes asked");
  EXPECT_EQ(proofs.proofVersion(), 0) << "only the open album's changes count";
  EXPECT_EQ(proofs.openProof().Status(), "not sent");

  // The album that was "other" opens: its proof comes from its file, once.
  open = kOther;
  // The open id no longer matches the one held in memory, so this call reads the file changed
  // above.
  EXPECT_EQ(proofs.openProof().Status(), "changes asked");
  ASSERT_TRUE(proofs.changeProofOf(kOther, [](Proof& p) { return p.Approve("Ana", kStamp); }));
  // Two changes were made to this album, but only the second came while it was open, so the
  // version goes from 0 to 1.
  EXPECT_EQ(proofs.proofVersion(), 1);
  EXPECT_EQ(noted, 1);
  // Nothing open: an empty proof, on which every change fails.
  open.clear();
  EXPECT_EQ(proofs.openProof().Status(), "not sent");
  EXPECT_FALSE(proofs.changeProof([](Proof& p) { return p.AskForChanges(kStamp); }));
}

TEST_F(Store, ANewLinkPutsAnEarlierProofAsideWithItsRounds) {
  const Proof before = sentOnce(kOther);
  fs::create_directories(folder(kOther) + "/round-2");
  fs::create_directories(folder(kOther) + "/sending");
  // Called without the lock, since linkAlbum locks it and a second lock on this thread would hang.
  ASSERT_TRUE(proofs.linkAlbum(kOther, "abcdef0123456789"));

  const std::string aside = folder(kOther) + "/before-link-2025-03-07-091502";
  EXPECT_EQ(Text(*Load(aside + "/proof.json")), Text(before));
  EXPECT_EQ(fileText(aside + "/round-1/spread-01.jpg"), "picture");
  EXPECT_TRUE(fs::is_directory(aside + "/round-2"));
  EXPECT_FALSE(fs::exists(folder(kOther) + "/round-1"));
  EXPECT_TRUE(fs::is_directory(folder(kOther) + "/sending")) << "only round folders go aside";
  auto now = Load(proofs.proofPath(kOther));
  // The new proof holds nothing but its link, and lists without entries are written as null, not
  // as [].
  EXPECT_EQ(core::json::to_text(*now), R"({"rounds":null,"notes":null,"link":"abcdef0123456789"})");

  // A second hand-over in the same second keeps the first one's folder.
  ASSERT_TRUE(proofs.changeProofOf(kOther, [](Proof& p) {
    p.Send(1, 2, kStamp);
    return core::Status{};
  }));
  // The proof has a round again, so it goes aside too. The plain stamp is taken, which leads to
  // the name with (2), and the copy there carries the first link.
  ASSERT_TRUE(proofs.linkAlbum(kOther, "0000000000link02"));
  EXPECT_EQ(Text(*Load(aside + "/proof.json")), Text(before));
  EXPECT_EQ(Load(aside + " (2)/proof.json")->Link, "abcdef0123456789");

  // With neither a round nor a note nothing is put aside.
  ASSERT_TRUE(proofs.linkAlbum(kOther, "0000000000link03"));
  EXPECT_FALSE(fs::exists(aside + " (3)"));
  EXPECT_EQ(Load(proofs.proofPath(kOther))->Link, "0000000000link03");
}

TEST_F(Store, AKeptRoundIsReplacedOnlyOnceTheNewOneIsInPlace) {
  sentOnce(kOpen);
  // No sending folder: the rename fails, and round 1 is still there.
  auto failed = proofs.keepRoundPictures(kOpen, 1);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("the proof's pictures couldn't be kept: ")) << failed.error().message();
  EXPECT_EQ(fileText(folder(kOpen) + "/round-1/spread-01.jpg"), "picture");

  fs::create_directories(folder(kOpen) + "/sending");
  std::ofstream(folder(kOpen) + "/sending/spread-01.jpg") << "new picture";
  ASSERT_TRUE(proofs.keepRoundPictures(kOpen, 1));
  EXPECT_EQ(fileText(folder(kOpen) + "/round-1/spread-01.jpg"), "new picture");
  EXPECT_FALSE(fs::exists(folder(kOpen) + "/sending"));
  // A replaced-round-1 folder that was not deleted would make this 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder(kOpen)), fs::directory_iterator()), 2)
      << "proof.json and round-1, nothing left aside";
}

}  // namespace
}  // namespace proof
