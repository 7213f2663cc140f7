/*
 * Checks app.json from both ends: what a save puts on disk and in the keychain, and what a load
 * makes of files in different conditions. The functions that take a data folder are called
 * directly, without a Studio. The fake keychain is the lever for most failures: it can refuse,
 * lose an item or lack the right key, and the tests then follow where the token and the file end
 * up. The last tests cover changes from several threads and the separate secret.key file.
 */
#include "studio/app_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/ids.h"
#include "secrets/cipher.h"
#include "secrets/keychain.h"

namespace fs = std::filesystem;
using studio::appState;

namespace {

// Gives each test an empty data folder and a new fake keychain, so the counts of sets and removes
// start afresh. TearDown takes the fake out of the program-wide slot again before the next test
// installs its own.
class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("appstate-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    data_ = (dir_ / "data").string();
    fs::create_directories(data_);
    fake_ = std::make_shared<secrets::FakeKeychain>();
    secrets::useKeychain(fake_);
  }
  void TearDown() override {
    secrets::useKeychain(nullptr);
    fs::remove_all(dir_);
  }

  // The raw bytes as they lie on disk; plainText is the deciphered view of the same file.
  std::string appJson() const { return read(fs::path(data_) / "app.json"); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static mode_t mode(const fs::path& p) {
    // Zeroed, so a file that isn't there gives mode 0 and fails the comparisons. The mask below
    // drops the file type and leaves the permission bits.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  // What the file holds, deciphered when it is not plain.
  std::string plainText() const { return studio::unpackPrefs(data_, appJson()).value_or("<unreadable>"); }

  fs::path dir_;
  std::string data_;
  std::shared_ptr<secrets::FakeKeychain> fake_;
};

// Sets every member but tokenSealed, which a save fills in by itself.
appState fullState() {
  appState s;
  s.onboarded = true;
  s.token = "tok-1";
  s.account = {"acc1", "Ann", "Ann's <Studio>", "ann@example.com", "+1", "NZ", true, 1700000000000};
  s.theme = "warm";
  s.autosaveSeconds = 30;
  s.sync = "auto";
  s.updates = "auto";
  s.editor = "/usr/bin/gimp";
  s.computer = std::string(32, 'a');
  s.dataOwner = "acc1";
  return s;
}

TEST_F(AppStateTest, ASavedStateIsEncipheredOnDiskAndReadBack) {
  ASSERT_TRUE(studio::saveAppStateAt(data_, fullState()));
  std::string disk = appJson();
  EXPECT_NE(disk.front(), '{');
  // The enciphered form is a single line, although the JSON inside it is indented over many.
  EXPECT_EQ(disk.find('\n'), std::string::npos);
  EXPECT_EQ(disk.find("Ann"), std::string::npos);
  EXPECT_EQ(mode(fs::path(data_) / "app.json"), 0600u);

  // The token went to the keychain; the file names it.
  std::string account = secrets::keychainAccount(data_);
  EXPECT_EQ(fake_->value(account), "tok-1");
  // Compared as exact text: the members come in the order of the field list, the angle brackets
  // are escaped and the apostrophe is not. There is no token member, only the name of the keychain
  // item.
  EXPECT_EQ(plainText(),
            "{\n"
            "  \"onboarded\": true,\n"
            "  \"tokenSealed\": \"keychain:" + account + "\",\n"
            "  \"account\": {\n"
            "    \"id\": \"acc1\",\n"
            "    \"name\": \"Ann\",\n"
            "    \"studio\": \"Ann's \\u003cStudio\\u003e\",\n"
            "    \"email\": \"ann@example.com\",\n"
            "    \"phone\": \"+1\",\n"
            "    \"country\": \"NZ\",\n"
            "    \"verified\": true,\n"
            "    \"picture\": 1700000000000\n"
            "  },\n"
            "  \"theme\": \"warm\",\n"
            "  \"autosaveSeconds\": 30,\n"
            "  \"sync\": \"auto\",\n"
            "  \"updates\": \"auto\",\n"
            "  \"editor\": \"/usr/bin/gimp\",\n"
            "  \"computer\": \"" + std::string(32, 'a') + "\",\n"
            "  \"dataOwner\": \"acc1\"\n"
            "}");

  appState back = studio::loadAppStateAt(data_);
  appState want = fullState();
  // A load opens the token but also keeps the item's name, so the state that comes back has one
  // member more than the one saved.
  want.tokenSealed = "keychain:" + account;
  EXPECT_EQ(core::json::dump(studio::appStateJSON(back)), core::json::dump(studio::appStateJSON(want)));
  EXPECT_EQ(back.token, "tok-1");
}

// onboarded and account are written even when empty, the members marked omit are not. Inside the
// account, the picture is the one member left out.
TEST_F(AppStateTest, TheEmptyStateLeavesOutEmptyMembers) {
  ASSERT_TRUE(studio::saveAppStateAt(data_, appState{}));
  EXPECT_EQ(plainText(),
            "{\n  \"onboarded\": false,\n  \"account\": {\n    \"id\": \"\",\n    \"name\": \"\",\n"
            "    \"studio\": \"\",\n    \"email\": \"\",\n    \"phone\": \"\",\n    \"country\": \"\",\n"
            "    \"verified\": false\n  }\n}");
}

TEST_F(AppStateTest, APlainOlderFileIsEncipheredAtStartAndSealedAtTheNextSave) {
  std::string plain = "\n  {\"onboarded\": true, \"token\": \"old-token\", \"theme\": \"light\"}\n";
  write(fs::path(data_) / "app.json", plain);
  EXPECT_EQ(studio::loadAppStateAt(data_).token, "old-token");

  studio::lockOldPrefsAt(data_);
  EXPECT_NE(appJson().front(), '{');
  // The blanks around the old text are gone, but the token is still inside: enciphering at start
  // changes the wrapping only, and the next save moves the token.
  EXPECT_EQ(plainText(), "{\"onboarded\": true, \"token\": \"old-token\", \"theme\": \"light\"}");
  appState s = studio::loadAppStateAt(data_);
  EXPECT_EQ(s.token, "old-token");
  EXPECT_EQ(s.theme, "light");

  ASSERT_TRUE(studio::saveAppStateAt(data_, s));
  auto v = core::json::parse(plainText());
  EXPECT_FALSE(v->contains("token"));
  EXPECT_EQ((*v)["tokenSealed"], "keychain:" + secrets::keychainAccount(data_));
  EXPECT_EQ(studio::loadAppStateAt(data_).token, "old-token");
}

// Without a key there is nothing to encipher with, so the file must come through byte for byte
// instead of being emptied or half converted.
TEST_F(AppStateTest, APlainFileStaysWhenNoKeyCanBeHad) {
  std::string plain = "{\"onboarded\": true}";
  write(fs::path(data_) / "app.json", plain);
  fake_->failWith = secrets::kRefused;
  studio::lockOldPrefsAt(data_);
  EXPECT_EQ(appJson(), plain);
}

// Two fallbacks meet here: the token can't be sealed, so it stays a member, and the text can't be
// enciphered, so it is written plain. What still protects it is the file mode.
TEST_F(AppStateTest, ARefusingKeychainLeavesTheTokenInAPlainFile) {
  fake_->failWith = secrets::kRefused;
  ASSERT_TRUE(studio::saveAppStateAt(data_, fullState()));
  auto v = core::json::parse(appJson());
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["token"], "tok-1");
  EXPECT_FALSE(v->contains("tokenSealed"));
  EXPECT_EQ(mode(fs::path(data_) / "app.json"), 0600u);
  EXPECT_EQ(studio::loadAppStateAt(data_).token, "tok-1");
}

TEST_F(AppStateTest, AnUnreadableFileReadsEmptyAndIsKeptAsideAtTheNextSave) {
  // Enciphered under a key this keychain does not hold.
  auto other = secrets::lockBytes(data_ + "-elsewhere", "{\"onboarded\": true}");
  ASSERT_TRUE(other);
  write(fs::path(data_) / "app.json", *other);
  // Counted before the load, to show that reading a file it can't decipher stores nothing in the
  // keychain.
  int setsBefore = fake_->sets;

  appState s = studio::loadAppStateAt(data_);
  EXPECT_FALSE(s.onboarded);
  EXPECT_FALSE(secrets::fileKey(data_, false));  // reading made no key
  EXPECT_EQ(fake_->sets, setsBefore);

  s.theme = "midnight";
  ASSERT_TRUE(studio::saveAppStateAt(data_, s));
  // The copy holds the original bytes, still enciphered, so it can be opened again if its key
  // turns up.
  EXPECT_EQ(read(fs::path(data_) / "app.json.old"), *other);
  // Saving, unlike reading, does make a key when there is none.
  EXPECT_TRUE(secrets::fileKey(data_, false));
  EXPECT_EQ(studio::loadAppStateAt(data_).theme, "midnight");

  // The next save finds a readable file and keeps the old one as it was.
  ASSERT_TRUE(studio::saveAppStateAt(data_, s));
  EXPECT_EQ(read(fs::path(data_) / "app.json.old"), *other);
}

TEST_F(AppStateTest, HowFilesAreRead) {
  struct Case {
    std::string disk;
    bool onboarded;
    std::string theme;
  } cases[] = {
      {" \t\n{\"onboarded\": true, \"theme\": \"warm\"}", true, "warm"},
      {"{\"Onboarded\": true, \"THEME\": \"light\"}", true, "light"},
      // A member of the wrong kind is dropped, the others kept.
      {"{\"onboarded\": true, \"theme\": 5}", true, ""},
      {"{\"onboarded\": true, \"theme\": \"warm\"", false, ""},
      {"{\"onboarded\": true} trailing", false, ""},
      {"[true]", false, ""},
      {"not a file of ours", false, ""},
      {"", false, ""},
  };
  // Each row overwrites the same file. Cut-off text and text with something after the object read
  // as empty as a whole, while a single member of the wrong kind costs only that member.
  for (const auto& c : cases) {
    write(fs::path(data_) / "app.json", c.disk);
    appState s = studio::loadAppStateAt(data_);
    EXPECT_EQ(s.onboarded, c.onboarded) << c.disk;
    EXPECT_EQ(s.theme, c.theme) << c.disk;
  }
  // A missing file reads like an empty one, as on a first start.
  fs::remove(fs::path(data_) / "app.json");
  EXPECT_FALSE(studio::loadAppStateAt(data_).onboarded);
}

// The text starts with a brace, so it passes as plain and readable, and the save simply writes
// over it.
TEST_F(AppStateTest, ADamagedPlainFileIsNotKeptAside) {
  write(fs::path(data_) / "app.json", "{\"onboarded\": tru");
  ASSERT_TRUE(studio::saveAppStateAt(data_, appState{}));
  EXPECT_FALSE(fs::exists(fs::path(data_) / "app.json.old"));
}

TEST_F(AppStateTest, SavingWithoutATokenForgetsTheSignInItemEveryTime) {
  ASSERT_TRUE(studio::saveAppStateAt(data_, fullState()));
  EXPECT_TRUE(fake_->has(secrets::keychainAccount(data_)));
  appState out = fullState();
  out.token.clear();
  ASSERT_TRUE(studio::saveAppStateAt(data_, out));
  ASSERT_TRUE(studio::saveAppStateAt(data_, out));
  // The second save had nothing left to remove and still asked, so an item left behind by an
  // earlier failure gets another try.
  EXPECT_EQ(fake_->removes, 2);
  EXPECT_FALSE(fake_->has(secrets::keychainAccount(data_)));
  EXPECT_EQ(studio::loadAppStateAt(data_).token, "");
  EXPECT_EQ(studio::loadAppStateAt(data_).tokenSealed, "");
}

TEST_F(AppStateTest, ATokenTheKeychainLostReadsAsSignedOut) {
  ASSERT_TRUE(studio::saveAppStateAt(data_, fullState()));
  // Removes the item behind the file's back: app.json still names it, which is the case a load has
  // to get through.
  secrets::forgetSecret(data_);
  appState s = studio::loadAppStateAt(data_);
  EXPECT_EQ(s.token, "");
  EXPECT_EQ(s.account.id, "acc1");
}

TEST_F(AppStateTest, AFailedWriteIsAnsweredAndNothingElseHappens) {
  // A regular file stands where the data folder should be, so app.json can't be created beneath
  // it.
  std::string notAFolder = (dir_ / "file").string();
  write(notAFolder, "x");
  bool called = false;
  auto s = studio::saveAppStateAt(notAFolder, fullState(), [&](const appState&) { called = true; });
  EXPECT_FALSE(s);
  EXPECT_FALSE(called);
  // The callback must see the token itself, though the file now holds only the keychain item's
  // name.
  ASSERT_TRUE(studio::saveAppStateAt(data_, fullState(), [&](const appState& st) { called = st.token == "tok-1"; }));
  EXPECT_TRUE(called);
}

// The limit is 16 characters: 15 are replaced and 16 kept. Longer ids stay as they are too, so 40
// are not cut to the 32 of a new id.
TEST_F(AppStateTest, AShortComputerIdIsReplaced) {
  struct Case {
    std::string stored;
    bool kept;
  } cases[] = {{"", false}, {std::string(15, 'b'), false}, {std::string(16, 'c'), true}, {std::string(40, 'd'), true}};
  for (const auto& c : cases) {
    appState s;
    s.computer = c.stored;
    s.theme = "light";
    ASSERT_TRUE(studio::saveAppStateAt(data_, s));
    std::string id = studio::thisComputerAt(data_);
    if (c.kept) {
      EXPECT_EQ(id, c.stored);
    } else {
      EXPECT_EQ(id.size(), 32u);
      EXPECT_TRUE(core::is_hex(id, 32));
      // The hexadecimal check is joined by one against capitals, since the id is promised in lower
      // case.
      EXPECT_EQ(id.find_first_of("ABCDEF"), std::string::npos);
    }
    appState after = studio::loadAppStateAt(data_);
    EXPECT_EQ(after.computer, id);
    // Storing the new id rewrites the file, and the other settings must come through that.
    EXPECT_EQ(after.theme, "light");
    EXPECT_EQ(studio::thisComputerAt(data_), id);
  }
}

TEST_F(AppStateTest, StoredAutosaveTimesOutsideTheListCountAsThree) {
  struct Case {
    int stored, used;
  } cases[] = {{0, 3}, {3, 3}, {10, 10}, {30, 30}, {45, 3}, {60, 60}, {300, 300}, {-10, 3}};
  for (const auto& c : cases) EXPECT_EQ(studio::autosaveInterval(c.stored), c.used) << c.stored;
  write(fs::path(data_) / "app.json", "{\"autosaveSeconds\": 45}");
  // A load hands back the 45 unchanged; only autosaveInterval turns it into 3, so code that uses
  // the stored number has to go through it.
  EXPECT_EQ(studio::autosaveInterval(studio::loadAppStateAt(data_).autosaveSeconds), 3);
}

// Four threads add ten characters each, so 40 must be there at the end. If two changes read the
// same state, one of them would be overwritten and the text would come out shorter.
TEST_F(AppStateTest, ChangesMadeAtTheSameTimeAreAllKept) {
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(studio::changeAppStateAt(data_, [](appState& s) { s.editor += "x"; }));
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(studio::loadAppStateAt(data_).editor, std::string(40, 'x'));
}

// The theme change reads a state that still has the token, then dawdles while the sign-out
// arrives. Without one lock around read, edit and write, its late save would put the old token and
// account back.
TEST_F(AppStateTest, AChangeThatStartedBeforeASignOutDoesNotBringTheTokenBack) {
  ASSERT_TRUE(studio::saveAppStateAt(data_, fullState()));
  std::atomic<bool> editing{false};
  std::thread theme([&] {
    ASSERT_TRUE(studio::changeAppStateAt(data_, [&](appState& s) {
      // Set inside the edit, so by the time the main thread goes on, this change already holds the
      // lock and has read the signed-in state.
      editing = true;
      // Leaves the sign-out time to reach the lock and wait there; the result must be the same if
      // it comes later.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      s.theme = "light";
    }));
  });
  while (!editing) std::this_thread::yield();
  ASSERT_TRUE(studio::changeAppStateAt(data_, [](appState& s) {
    s.token.clear();
    s.account = {};
  }));
  theme.join();
  appState s = studio::loadAppStateAt(data_);
  EXPECT_EQ(s.token, "");
  EXPECT_EQ(s.account.id, "");
  // The sign-out read the file after the theme was written, so it carries the new theme along.
  EXPECT_EQ(s.theme, "light");
  EXPECT_FALSE(fake_->has(secrets::keychainAccount(data_)));
}

TEST_F(AppStateTest, TheLocalSecret) {
  fs::path key = fs::path(data_) / "secret.key";
  // Too short: replaced by a new secret of 64 hexadecimal characters, private to the owner.
  write(key, std::string(31, 's'));
  std::string made = studio::localSecret(data_);
  EXPECT_EQ(made.size(), 64u);
  EXPECT_TRUE(core::is_hex(made, 64));
  EXPECT_EQ(read(key), made);
  EXPECT_EQ(mode(key), 0600u);
  // The second call reads the file instead of making another secret; tokens signed with the first
  // would otherwise stop matching.
  EXPECT_EQ(studio::localSecret(data_), made);

  // Long enough: used as it stands, whatever it holds; loose permissions are tightened.
  std::string odd = std::string(32, '\xff') + "\n";
  write(key, odd);
  ::chmod(key.c_str(), 0644);
  // The 33 bytes come back whole: the newline at the end is part of the secret and is not trimmed.
  EXPECT_EQ(studio::localSecret(data_), odd);
  EXPECT_EQ(mode(key), 0600u);

  // A missing data folder is made, private.
  std::string fresh = (dir_ / "fresh" / "data").string();
  // Both fresh and the data folder in it are missing, so the write has to make the whole path.
  std::string s = studio::localSecret(fresh);
  EXPECT_EQ(read(fs::path(fresh) / "secret.key"), s);
  EXPECT_EQ(mode(fresh), 0700u);
}

}  // namespace
