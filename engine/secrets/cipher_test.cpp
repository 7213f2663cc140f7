/*
 * Tests the cipher layer against an in-memory keychain, whose call counters show when the keychain
 * was asked and whose failure setting imitates a refusing one. Names and AES-GCM are checked
 * against fixed values; the folder tests follow a key through making, storing, caching and
 * replacing. The token tests cover the same keychain without the cipher.
 */
#include "secrets/cipher.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/ids.h"
#include "secrets/keychain.h"

namespace {

using secrets::FakeKeychain;

// Installs a fresh fake before each test. TearDown passes null, after which the next keychain use
// would pick the system one again.
class CipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = std::make_shared<FakeKeychain>();
    secrets::useKeychain(fake_);
    // The key cache lives for the process, so every test takes folders of its own.
    folder_ = "/data/" + core::random_hex(8);
  }
  void TearDown() override { secrets::useKeychain(nullptr); }

  std::shared_ptr<FakeKeychain> fake_;
  std::string folder_;
};

TEST(Names, FingerprintAndAccountAreDigestPrefixes) {
  // SHA-256 of the empty text begins e3b0c44298fc1c149afbf4c8 996fb924...
  EXPECT_EQ(secrets::fingerprint(""), "e3648f741d82e54f33fc86c9");
  // Eight digest bytes give 16 hexadecimal characters, the first 16 of the fingerprint above.
  EXPECT_EQ(secrets::keychainAccount(""), "sign-in-e3b0c44298fc1c14");
  EXPECT_EQ(secrets::fingerprint("abc").size(), 24u);
}

TEST(Gcm, MatchesThePublishedVector) {
  // AES-256-GCM, zero key, zero nonce, one zero block: the published test case.
  std::string key(32, '\0'), nonce(12, '\0'), plain(16, '\0');
  auto c = secrets::fileCipher(key);
  ASSERT_TRUE(c);
  std::string sealed = c->seal(nonce, plain);
  // 32 bytes in hexadecimal: 16 of ciphertext, then the 16-byte tag.
  EXPECT_EQ(core::hex(sealed), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(c->open(nonce, sealed), plain);
  // Flipping a single bit of the ciphertext is enough for the tag check to refuse the whole text.
  sealed[3] ^= 1;
  EXPECT_FALSE(c->open(nonce, sealed));
  EXPECT_FALSE(secrets::fileCipher(std::string(31, 'k')));
}

TEST_F(CipherTest, FirstSealingMakesStoresAndCachesTheKey) {
  auto a = secrets::lockBytes(folder_, "hello");
  ASSERT_TRUE(a);
  // One lookup that finds nothing, then one write of the new key.
  EXPECT_EQ(fake_->gets, 1);
  EXPECT_EQ(fake_->sets, 1);
  std::string stored = fake_->value("file-" + secrets::fingerprint(folder_));
  // 32 key bytes take 44 characters in padded base64.
  EXPECT_EQ(stored.size(), 44u);
  ASSERT_EQ(core::base64_decode(stored)->size(), 32u);

  // The second sealing does not ask the keychain again.
  auto b = secrets::lockBytes(folder_, "hello");
  ASSERT_TRUE(b);
  EXPECT_EQ(fake_->gets, 1);
  EXPECT_EQ(fake_->sets, 1);
  EXPECT_NE(*a, *b);  // fresh nonces
  EXPECT_EQ(secrets::unlockBytes(folder_, *a), "hello");
  EXPECT_EQ(secrets::unlockBytes(folder_, *b), "hello");
  EXPECT_EQ(a->find('\n'), std::string::npos);
}

TEST_F(CipherTest, ReadingNeverMakesAKey) {
  EXPECT_FALSE(secrets::fileKey(folder_, false));
  // The key is looked up before the text is decoded, so the missing key alone refuses this.
  EXPECT_FALSE(secrets::unlockBytes(folder_, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
  EXPECT_EQ(fake_->sets, 0);
  EXPECT_EQ(fake_->size(), 0u);
}

TEST_F(CipherTest, ARefusingKeychainGivesNoKeyEvenWhenMakingIsAllowed) {
  fake_->failWith = -25308;
  EXPECT_FALSE(secrets::fileKey(folder_, true));
  EXPECT_FALSE(secrets::lockBytes(folder_, "x"));
  // The fake counts a set before it applies failWith, so zero means that no write was even tried.
  EXPECT_EQ(fake_->sets, 0);
}

TEST_F(CipherTest, AWriteThatFailsGivesNoKey) {
  // Lookups answer "missing", writes fail: no key, and nothing is cached.
  struct WriteRefuser : FakeKeychain {
    int set(const std::string&, const std::string&, const std::string&) override { return secrets::kRefused; }
  };
  // Only set is overridden; the inherited lookup finds an empty store, so fileKey gets as far as
  // making a key and fails on storing it.
  auto refuser = std::make_shared<WriteRefuser>();
  secrets::useKeychain(refuser);
  EXPECT_FALSE(secrets::fileKey(folder_, true));
  secrets::useKeychain(fake_);
  EXPECT_TRUE(secrets::fileKey(folder_, true));
}

// Without permission to make a key the bad value is refused and left in place; with permission a
// new key overwrites it under the same account.
TEST_F(CipherTest, AnUnusableStoredKeyIsReplacedWhenSealing) {
  std::string account = "file-" + secrets::fingerprint(folder_);
  fake_->put(account, "not a key");
  EXPECT_FALSE(secrets::fileKey(folder_, false));
  auto key = secrets::fileKey(folder_, true);
  ASSERT_TRUE(key);
  EXPECT_EQ(core::base64_decode(fake_->value(account)), *key);
}

TEST_F(CipherTest, UnlockingRefusesStrayCharactersAndShortTexts) {
  auto sealed = secrets::lockBytes(folder_, "plain text");
  ASSERT_TRUE(sealed);
  // Line breaks may stand anywhere in the text, but spaces and other strays are refused rather
  // than skipped. The 11-byte case is too short even for the nonce.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {*sealed, true},
      {*sealed + "\n", true},
      {sealed->substr(0, 8) + "\r\n" + sealed->substr(8), true},
      {" " + *sealed, false},
      {*sealed + " ", false},
      {sealed->substr(0, 8) + "*" + sealed->substr(9), false},
      {core::base64_encode(std::string(11, 'n')), false},
      {core::base64_encode(std::string(12, 'n')), false},  // nonce only: no tag
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(secrets::unlockBytes(folder_, c.text).has_value(), c.ok) << c.text;
  }
  EXPECT_EQ(secrets::unlockBytes(folder_, *sealed + "\n"), "plain text");
}

TEST_F(CipherTest, ATextSealedForAnotherFolderDoesNotOpen) {
  auto sealed = secrets::lockBytes(folder_, "mine");
  // Gives the other folder a key of its own, so the refusal below comes from the tag check and not
  // from a missing key.
  ASSERT_TRUE(secrets::lockBytes(folder_ + "-other", "theirs"));
  EXPECT_FALSE(secrets::unlockBytes(folder_ + "-other", *sealed));
}

TEST_F(CipherTest, TokensAreSealedOpenedAndForgotten) {
  auto sealed = secrets::sealSecret(folder_, "tok-123");
  ASSERT_TRUE(sealed);
  EXPECT_EQ(*sealed, "keychain:" + secrets::keychainAccount(folder_));
  EXPECT_EQ(fake_->value(secrets::keychainAccount(folder_)), "tok-123");
  EXPECT_EQ(secrets::openSecret(folder_, *sealed), "tok-123");

  // Replacing keeps one item with the new value.
  ASSERT_TRUE(secrets::sealSecret(folder_, "tok-456"));
  EXPECT_EQ(fake_->size(), 1u);
  // The sealed form names only the account, so the one made for the first token now opens the
  // second.
  EXPECT_EQ(secrets::openSecret(folder_, *sealed), "tok-456");

  secrets::forgetSecret(folder_);
  EXPECT_FALSE(secrets::openSecret(folder_, *sealed));
  EXPECT_EQ(fake_->size(), 0u);
}

TEST_F(CipherTest, ASealedFormOfAnotherFolderIsRefusedWithoutAsking) {
  fake_->put(secrets::keychainAccount("/elsewhere"), "their token");
  // Taken after put, which does not count as a lookup; the count must then stay still through both
  // refusals, one for a foreign account and one for a text without the prefix.
  int before = fake_->gets;
  EXPECT_FALSE(secrets::openSecret(folder_, "keychain:" + secrets::keychainAccount("/elsewhere")));
  EXPECT_FALSE(secrets::openSecret(folder_, "plain-token"));
  EXPECT_EQ(fake_->gets, before);
}

// The refusal status reaches keychainLook's caller unchanged, with an empty value beside it.
TEST_F(CipherTest, ARefusingKeychainRefusesTokens) {
  fake_->failWith = secrets::kRefused;
  EXPECT_FALSE(secrets::sealSecret(folder_, "t"));
  auto [v, status] = secrets::keychainLook("x");
  EXPECT_EQ(v, "");
  EXPECT_EQ(status, secrets::kRefused);
}

}  // namespace
