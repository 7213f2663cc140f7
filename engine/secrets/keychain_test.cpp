/*
 * Checks the system's secret store in two situations: with no session bus to reach, where the
 * calls must answer kRefused, and with a real keyring, where items are added, changed, read and
 * removed. The keyring test runs as two processes. The outer one prepares a temporary home and
 * starts this same program on a private bus with TV_KEYRING_INNER set; the inner one makes the
 * keychain calls, and the outer one judges it by its log and exit status.
 */
#include "secrets/keychain.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ids.h"
#include "secrets/cipher.h"

namespace fs = std::filesystem;

namespace {

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Only the variable's presence counts, so even an empty value marks the inner process.
bool inner() { return std::getenv("TV_KEYRING_INNER") != nullptr; }

TEST(SystemKeychain, RefusesWhenNoKeyringAnswers) {
  if (inner()) GTEST_SKIP() << "runs outside the keyring session only";
  // A session bus that is not there: every call refuses, none hangs.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessavine-test-bus", 1);
  // The bus address stays changed for the rest of this process. The keyring test is not disturbed,
  // since dbus-run-session gives its child an address of its own.
  auto k = secrets::systemKeychain();
  std::string out = "untouched";
  EXPECT_EQ(k->get(secrets::kService, "file-test", out), secrets::kRefused);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(k->set(secrets::kService, "file-test", "v"), secrets::kRefused);
  EXPECT_EQ(k->remove(secrets::kService, "file-test"), secrets::kRefused);
}

// The real Secret Service: this program runs itself again inside a private session bus with
// an unlocked keyring of its own in a temporary home.
TEST(SystemKeychain, KeepsItemsInARealKeyring) {
  if (!inner()) {
    if (!onPath("dbus-run-session") || !onPath("gnome-keyring-daemon")) {
      GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    }
    fs::path home = fs::temp_directory_path() / ("keyring-test-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::path log = home / "log.txt";
    // The link is resolved to an absolute path because the command changes directory before it
    // starts the program.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    // The script for sh stands in single quotes, so the outer shell leaves $0 alone and the inner
    // one fills it with the program's path. Through exec the test's own exit status comes back,
    // and timeout ends a keyring that hangs.
    std::string cmd = "cd '" + home.string() + "' && HOME='" + home.string() + "' XDG_DATA_HOME='" +
                      (home / "share").string() + "' XDG_RUNTIME_DIR='" + (home / "run").string() +
                      "' XDG_CONFIG_HOME='" + (home / "config").string() +
                      "' TV_KEYRING_INNER=1 timeout 60 dbus-run-session -- sh -c "
                      "'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; "
                      "exec \"$0\" --gtest_filter=SystemKeychain.KeepsItemsInARealKeyring' '" +
                      self + "' > '" + log.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    // The log lies inside the temporary home, so it is read before the home is removed.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove_all(home);
    // A skipped test still exits with 0, so without this look at the log a keyring that never
    // started would count as a pass.
    if (text.str().find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "the keyring did not start:\n" << text.str();
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << text.str();
    return;
  }

  auto k = secrets::systemKeychain();
  std::string account = "sign-in-" + core::random_hex(8);
  std::string out;
  int first = k->get(secrets::kService, account, out);
  if (first == secrets::kRefused) GTEST_SKIP() << "no keyring answered in the test session";
  ASSERT_EQ(first, secrets::kItemNotFound);

  ASSERT_EQ(k->set(secrets::kService, account, "first"), secrets::kStatusOK);
  ASSERT_EQ(k->set(secrets::kService, account, "second"), secrets::kStatusOK);
  ASSERT_EQ(k->get(secrets::kService, account, out), secrets::kStatusOK);
  EXPECT_EQ(out, "second");
  // Another service's item of the same account is another item.
  EXPECT_EQ(k->get("com.example.other", account, out), secrets::kItemNotFound);
  EXPECT_EQ(k->remove(secrets::kService, account), secrets::kStatusOK);
  EXPECT_EQ(k->remove(secrets::kService, account), secrets::kItemNotFound);

  // The whole road: a file key made in the keyring opens what it sealed.
  std::string folder = "/data/" + core::random_hex(8);
  auto sealed = secrets::lockBytes(folder, "{\"onboarded\": true}");
  ASSERT_TRUE(sealed);
  // Finding the item under the folder's fingerprint shows that the key came to rest in the
  // keyring.
  EXPECT_EQ(secrets::keychainLook("file-" + secrets::fingerprint(folder)).second, secrets::kStatusOK);
  EXPECT_EQ(secrets::unlockBytes(folder, *sealed), "{\"onboarded\": true}");
  auto token = secrets::sealSecret(folder, "token-abc");
  ASSERT_TRUE(token);
  EXPECT_EQ(secrets::openSecret(folder, *token), "token-abc");
  secrets::forgetSecret(folder);
  EXPECT_FALSE(secrets::openSecret(folder, *token));
}

}  // namespace
