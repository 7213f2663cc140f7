/*
 * Checks the account record's JSON form, the email and file-name helpers, and the file store
 * against a real temporary folder. The store tests share a fixture whose open() builds a new store
 * on the same path each time, so what a second open() finds must have come from disk and not from
 * the first store's memory. Accounts are made by account() with fixed times, which keeps the
 * expected texts and orders exact.
 */
#include "accounts/store.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "accounts/service_testing.h"
#include "atomicfile/atomicfile.h"

namespace accounts {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves every other field at its default, so the account is unconfirmed and has no phone. The
// hash is only carried along as text; no test here checks a password against it.
Account account(std::string id, std::string email, core::Time at) {
  Account a;
  a.id = std::move(id);
  a.name = "Ann";
  a.studio = "Studio";
  a.email = std::move(email);
  a.createdAt = at;
  a.passwordHash = "$2b$04$abcdefghijklmnopqrstuuVwxyz0123456789ABCDEFGHIJKLMNOPQ";
  return a;
}

// Has both a fraction of a second and a one-hour offset, so a round trip that loses either shows
// up. 120000000 ns is written as ".12", without trailing zeros.
const core::Time kT = core::Time::from_civil(2026, 3, 5, 14, 7, 0, 120000000, 3600);

TEST(Record, WritesItsKeysInOrderLeavingEmptyPartsOut) {
  Account a = account("0123456789abcdef01234567", "ann@example.com", kT);
  a.phone = "+447700900123";
  a.country = "GB";
  // The hash goes out as base64, not as its own text. "verified" and "sessionEpoch" are written
  // even when false and 0, while unset parts such as the picture get no key.
  EXPECT_EQ(recordJSON(a),
            R"({"id":"0123456789abcdef01234567","name":"Ann","studio":"Studio","email":"ann@example.com",)"
            R"("phone":"+447700900123","country":"GB","passwordHash":")" +
                core::base64_encode(a.passwordHash) +
                R"(","createdAt":"2026-03-05T14:07:00.12+01:00","verified":false,"sessionEpoch":0})");

  a.signedUpFrom.city = "Leeds";
  a.verify = Code{"h", kT, 2};
  // One count alone makes the link non-empty, so it is written with just that key; the untouched
  // "reset" stays out.
  a.resetLink.tries = 1;
  a.picture = 1772716020000;
  // The settings are JSON text already and must come out as a nested object, not as a quoted
  // string.
  a.house = House{R"({"usualSpacing":3})", 17};
  a.revoked = {Revoked{"k", 99}};
  a.wrongPasswords = 2;
  a.lockedUntil = kT;
  std::string text = recordJSON(a);
  EXPECT_NE(text.find(R"("signedUpFrom":{"city":"Leeds"})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("verify":{"hash":"h","expires":"2026-03-05T14:07:00.12+01:00","tries":2})"), std::string::npos);
  EXPECT_EQ(text.find(R"("reset":)"), std::string::npos);
  EXPECT_NE(text.find(R"("resetLink":{"tries":1})"), std::string::npos);
  EXPECT_NE(text.find(R"("house":{"settings":{"usualSpacing":3},"at":17})"), std::string::npos);
  EXPECT_NE(text.find(R"("revoked":[{"key":"k","until":99}],"wrongPasswords":2,"lockedUntil")"), std::string::npos);

  // Comparing the whole account also covers what the text searches pass over, such as the picture
  // and the lock time.
  auto back = recordFromJSON(*core::json::parse(text));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, a);
}

TEST(Record, NamesTheMemberOfTheWrongKind) {
  // The wrong kind sits one level down, in "tries", yet the message must name the outer member
  // that holds it.
  auto r = recordFromJSON(*core::json::parse(R"({"id":"a","verify":{"tries":"x"}})"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("verify"), std::string::npos) << r.error().message();
}

// The first case is trimmed and lower-cased, loses "+albums" and then its dot. At example.com the
// dot counts and stays. A "+" that starts the local part is kept, since cutting there would leave
// nothing before the "@".
TEST(CanonicalEmail, FoldsOnlyWhatNamesTheSameMailbox) {
  struct Case {
    const char* typed;
    const char* canon;
  } cases[] = {
      {"  Ann.Lee+albums@GMail.com ", "annlee@gmail.com"},
      {"a.n.n.lee@googlemail.com", "annlee@gmail.com"},
      {"ann.lee+x@example.com", "ann.lee@example.com"},
      {"Ann.Lee@Example.com", "ann.lee@example.com"},
      {"+ann@example.com", "+ann@example.com"},
      {"@example.com", "@example.com"},
      {"no-at-sign", "no-at-sign"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonicalEmail(c.typed), c.canon) << c.typed;
}

TEST(SafeFileName, KeepsOnlyLettersDigitsDashAndUnderscore) {
  // Dots and slashes both go, so no step to a parent folder is left in the name.
  EXPECT_EQ(safeFileName("../a b/c-d_e.json"), "abc-d_ejson");
  EXPECT_EQ(safeFileName("/./.."), "");
}

// The leading "::" is needed: inside this namespace a plain "testing" names accounts::testing,
// where TempDir comes from.
class FileStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<FileStore> open() {
    auto s = OpenFileStore(dir / "accounts.json");
    // An ASSERT can't be used in a function that returns a value, so a failed open is recorded
    // here and gives null.
    EXPECT_TRUE(s) << s.error().message();
    return s ? *s : nullptr;
  }
  // The framework builds a new fixture for each test, so no test sees another's accounts.
  TempDir dir;
};

TEST_F(FileStoreTest, SavesOnePrivateFilePerAccountAndFindsItAgainAfterReopening) {
  auto s = open();
  Account a = account("0123456789abcdef01234567", "ann.lee@gmail.com", kT);
  ASSERT_TRUE(s->Save(a));
  std::string file = dir / "accounts.json.d/0123456789abcdef01234567.json";
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(file), recordJSON(a));

  auto again = open();
  // Cleaning only trims and lower-cases, so the dots, the "+x" and the older domain are left for
  // ByEmail to fold.
  for (const char* typed : {"ann.lee@gmail.com", "annlee@gmail.com", "ann.lee+x@googlemail.com", "ANN.LEE@gmail.com"}) {
    auto found = again->ByEmail(cleanEmail(typed));
    ASSERT_TRUE(found) << typed;
    EXPECT_EQ(found->id, a.id);
  }
  Account other = account("1123456789abcdef01234567", "b.c@example.com", kT);
  ASSERT_TRUE(again->Save(other));
  // Outside the webmail provider a dot makes a different mailbox, but a "+" suffix is still cut.
  EXPECT_FALSE(again->ByEmail("bc@example.com"));
  EXPECT_TRUE(again->ByEmail("b.c+news@example.com"));
  EXPECT_TRUE(again->ByID(other.id));
  EXPECT_FALSE(again->ByID("nobody"));
}

TEST_F(FileStoreTest, RefusesAnIDWithNothingFitForAFileName) {
  auto s = open();
  auto r = s->Save(account("/./", "x@example.com", kT));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "that account can't be kept");
  // The refusal must leave no trace, neither a file in the folder nor an account in memory that
  // would be gone after the next open.
  EXPECT_TRUE(fs::is_empty(dir / "accounts.json.d"));
  EXPECT_FALSE(s->ByEmail("x@example.com"));
}

TEST_F(FileStoreTest, FindsAPhoneOnlyOnAConfirmedAccount) {
  auto s = open();
  Account a = account("aaaaaaaaaaaaaaaaaaaaaaaa", "a@example.com", kT);
  a.phone = "+447700900123";
  ASSERT_TRUE(s->Save(a));
  EXPECT_FALSE(s->ByPhone("+447700900123"));
  a.verified = true;
  // Saving the same id again replaces the account, and the phone lookup must follow the change at
  // once.
  ASSERT_TRUE(s->Save(a));
  EXPECT_TRUE(s->ByPhone("+447700900123"));
  EXPECT_FALSE(s->ByPhone(""));
}

TEST_F(FileStoreTest, ListsOldestFirstAndSameInstantByIDKeepingPlaceOnSave) {
  auto s = open();
  ASSERT_TRUE(s->Save(account("c", "c@example.com", kT)));
  ASSERT_TRUE(s->Save(account("b", "b@example.com", kT)));
  // One nanosecond later than the other two, so "a" comes last although its id sorts first. "b"
  // and "c" share a time and fall back to their ids.
  ASSERT_TRUE(s->Save(account("a", "a@example.com", kT.add_ns(1))));
  Account b = account("b", "b2@example.com", kT);
  // A second save with a new email must neither move "b" nor list it twice.
  ASSERT_TRUE(s->Save(b));
  std::vector<std::string> ids;
  for (const Account& a : s->All()) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a"}));
  ids.clear();
  // A reopened store has to sort by the saved times, nanosecond included; the order of the file
  // names would give a, b, c.
  for (const Account& a : open()->All()) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(FileStoreTest, TakesOverTheOlderListOnce) {
  Account a = account("aaaaaaaaaaaaaaaaaaaaaaaa", "a@example.com", kT);
  Account b = account("bbbbbbbbbbbbbbbbbbbbbbbb", "b@example.com", kT.add_ns(5));
  // The older form is one JSON array of the same records that now get a file each.
  ASSERT_TRUE(atomicfile::Write(dir / "accounts.json", "[" + recordJSON(a) + "," + recordJSON(b) + "]"));
  auto s = open();
  EXPECT_EQ(s->All().size(), 2u);
  EXPECT_FALSE(fs::exists(dir / "accounts.json"));
  EXPECT_TRUE(fs::exists(dir / "accounts.json.migrated"));
  EXPECT_TRUE(fs::exists(dir / "accounts.json.d/aaaaaaaaaaaaaaaaaaaaaaaa.json"));
  EXPECT_TRUE(fs::exists(dir / "accounts.json.d/bbbbbbbbbbbbbbbbbbbbbbbb.json"));
  // The list has been renamed by now, so this open can only read the two account files.
  EXPECT_EQ(open()->All().size(), 2u);
}

TEST_F(FileStoreTest, SkipsFoldersAndOtherFilesButFailsOnADamagedAccount) {
  auto s = open();
  ASSERT_TRUE(s->Save(account("aaaaaaaaaaaaaaaaaaaaaaaa", "a@example.com", kT)));
  // Its name ends like an account file's, so it has to be passed over for being a folder;
  // notes.txt is passed over for its name.
  fs::create_directory(dir / "accounts.json.d/folder.json");
  ASSERT_TRUE(atomicfile::Write(dir / "accounts.json.d/notes.txt", "not an account"));
  EXPECT_EQ(open()->All().size(), 1u);

  std::string damaged = dir / "accounts.json.d/bbbbbbbbbbbbbbbbbbbbbbbb.json";
  ASSERT_TRUE(atomicfile::Write(damaged, "{\"id\":"));
  auto r = OpenFileStore(dir / "accounts.json");
  ASSERT_FALSE(r);
  // The message carries the full path, so the one bad file can be found among many, and the failed
  // open leaves its bytes as they were.
  EXPECT_NE(r.error().message().find(damaged), std::string::npos) << r.error().message();
  EXPECT_EQ(readFile(damaged), "{\"id\":");
}

TEST_F(FileStoreTest, ADamagedOlderListFailsTheOpenAndStays) {
  // Valid JSON but not a list: the open must fail before the file is renamed or replaced.
  ASSERT_TRUE(atomicfile::Write(dir / "accounts.json", "{}"));
  EXPECT_FALSE(OpenFileStore(dir / "accounts.json"));
  EXPECT_EQ(readFile(dir / "accounts.json"), "{}");
}

}  // namespace
}  // namespace accounts
