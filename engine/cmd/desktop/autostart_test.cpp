/*
 * Tests the sign-in autostart entry and the handler for the program's link scheme. Text builders
 * such as autostartEntry and withSchemeDefault are compared directly with expected strings, while
 * the functions that write files run against temporary folders and their output is read back with
 * slurp. The writers find their folders through XDG_CONFIG_HOME and XDG_DATA_HOME, which are
 * process-wide, so a test must set them before the call and put them back afterwards. ConfigHome
 * does this for the config folder by its lifetime.
 */
#include "desktop/autostart.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "studio/testing.h"

namespace {

namespace fs = std::filesystem;

// A config folder of the test's own for as long as it lives.
struct ConfigHome {
  ConfigHome() {
    // The old value is copied into a string before setenv, because the pointer from getenv may not
    // survive the change.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ConfigHome() {
    // An unset variable is not the same as an empty one, so it is unset again when there was no
    // value. This body runs before dir is destroyed, so the variable never names a deleted folder.
    if (saved) setenv("XDG_CONFIG_HOME", saved->c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  }
  std::string entry() const { return path + "/autostart/tessavine.desktop"; }
  studio::testing::TempDir dir;
  // Must stay declared after dir, since members are initialised in order of declaration and this
  // one reads dir.
  std::string path = dir.path();
  std::optional<std::string> saved;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the Exec line without its line break, or the empty text when there is none. The search
// includes the preceding newline, so keys that merely end in "Exec" don't match.
std::string execLine(const std::string& entry) {
  auto at = entry.find("\nExec=");
  if (at == std::string::npos) return "";
  // Skips the newline at `at` and stops before the next one: in "A\nExec=x\n" at is 1 and the next
  // break is at 8, giving 8 - 1 - 1 = 6 characters, "Exec=x". Without a closing break the count is
  // huge and substr cuts it at the end of the text.
  return entry.substr(at + 1, entry.find('\n', at + 1) - at - 1);
}

TEST(Autostart, TheEntryStartsTheProgramInTheBackgroundWithItsPathQuoted) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/tessavine", R"(Exec="/usr/bin/tessavine" --background)"},
      {"/opt/My Apps/tessavine", R"(Exec="/opt/My Apps/tessavine" --background)"},
      // Reserved inside quotes: " ` $ \ ; then every backslash doubled and % as %%.
      {R"(/opt/a$b"c\d%e`f/tessavine)", R"(Exec="/opt/a\\$b\\"c\\\\d%%e\\`f/tessavine" --background)"},
      {"", "Exec=tessavine --background"},
  };
  for (auto [exe, want] : cases) {
    std::string entry = desktop::autostartEntry(exe);
    EXPECT_EQ(execLine(entry), want) << exe;
    // rfind with position 0 can only match at the very start, so this is a prefix check.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\nName=Tessavine\n", 0), 0u) << entry;
  }
}

TEST(Autostart, EveryStartWritesTheEntryWhole) {
  ConfigHome home;
  fs::create_directories(home.path + "/autostart");
  { std::ofstream(home.entry()) << "[Desktop Entry]\nExec=/old/tessavine\n"; }
  ASSERT_TRUE(desktop::startAtSignIn("/usr/bin/tessavine"));
  EXPECT_EQ(slurp(home.entry()), desktop::autostartEntry("/usr/bin/tessavine"));
  struct stat st {};
  ASSERT_EQ(::stat(home.entry().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Nothing is left beside it.
  int files = 0;
  // A temporary file left over from writing the entry would raise the count to 2.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home.path + "/autostart")) files++;
  EXPECT_EQ(files, 1);
}

TEST(Autostart, WhatRegistersNothingAndWhatFails) {
  {
    ConfigHome home;
    // Registering nothing counts as success here, not as an error. The folder is spelled
    // "WindowsApps", so the match has to ignore letter case.
    EXPECT_TRUE(desktop::startAtSignIn("/mnt/c/Program Files/WindowsApps/tessavine"));
    EXPECT_FALSE(fs::exists(home.entry()));
  }
  {
    // A line break would end the Exec line and start another.
    ConfigHome home;
    auto r = desktop::startAtSignIn("/opt/x\nExec=/bin/evil/tessavine");
    ASSERT_FALSE(r);
    EXPECT_FALSE(fs::exists(home.entry()));
  }
  {
    // A plain file where the autostart folder should be: the error is the caller's to log.
    ConfigHome home;
    { std::ofstream(home.path + "/autostart") << "x"; }
    auto r = desktop::startAtSignIn("/usr/bin/tessavine");
    ASSERT_FALSE(r);
    // The message has to name the path that failed, or the log line would not tell which folder is
    // blocked.
    EXPECT_NE(r.error().message().find("autostart"), std::string::npos) << r.error().message();
  }
}

TEST(Autostart, TheProgramKnowsItsOwnPath) {
  // /proc/self/exe is a link to the running binary, here the test program itself; canonical
  // resolves it to the real path.
  EXPECT_EQ(desktop::ownExecutable(), fs::canonical("/proc/self/exe").string());
}

TEST(SchemeLinks, TheEntryIsTheCarriedOneNamingThisProgram) {
  std::string carried = slurp(TV_SOURCE_DIR "/engine/cmd/desktop/tessavine.desktop");
  std::string entry = desktop::schemeHandlerEntry("/opt/tv/bin/tessavine");
  // Only the Exec line differs from the entry the install carries.
  std::string exec = "Exec=\"/opt/tv/bin/tessavine\" %u\n";
  ASSERT_NE(entry.find(exec), std::string::npos) << entry;
  std::string back = entry;
  // Puts the plain Exec line back so that the whole text can be compared with the carried file,
  // which proves no other byte changed. The assertion above guarantees that find succeeds; replace
  // would throw on npos.
  back.replace(back.find(exec), exec.size(), "Exec=tessavine %u\n");
  EXPECT_EQ(back, carried);
  EXPECT_EQ(desktop::schemeHandlerEntry(""), carried);
}

TEST(SchemeLinks, TheDefaultIsSetAndEverythingElseKept) {
  const std::string line = "x-scheme-handler/tessavine=tessavine.desktop\n";
  // In order: an empty list gets the group; a list without the group gets it at the end after a
  // blank line; an existing group gets the line at its own end, before the next header; an older
  // default is replaced in place even with spaces around "="; the same key under another group is
  // left alone.
  struct Case {
    std::string was, want;
  } cases[] = {
      {"", "[Default Applications]\n" + line},
      {"[Added Associations]\nimage/png=eog.desktop;\n",
       "[Added Associations]\nimage/png=eog.desktop;\n\n[Default Applications]\n" + line},
      {"[Default Applications]\ntext/html=firefox.desktop\n[Added Associations]\nimage/png=eog.desktop;\n",
       "[Default Applications]\ntext/html=firefox.desktop\n" + line + "[Added Associations]\nimage/png=eog.desktop;\n"},
      {"[Default Applications]\nx-scheme-handler/tessavine = old.desktop\ntext/html=firefox.desktop\n",
       "[Default Applications]\n" + line + "text/html=firefox.desktop\n"},
      {"[Added Associations]\nx-scheme-handler/tessavine=other.desktop;\n[Default Applications]\n",
       "[Added Associations]\nx-scheme-handler/tessavine=other.desktop;\n[Default Applications]\n" + line},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::withSchemeDefault(c.was), c.want) << c.was;
    // Feeding the result back in must give the same text, otherwise each start would add another
    // line.
    EXPECT_EQ(desktop::withSchemeDefault(c.want), c.want) << "a second start changes nothing";
  }
}

TEST(SchemeLinks, TheProgramBecomesTheHandler) {
  ConfigHome config;
  studio::testing::TempDir data;
  std::optional<std::string> saved;
  // ConfigHome covers only the config folder, so the data folder is saved and restored by hand
  // here.
  if (const char* old = std::getenv("XDG_DATA_HOME")) saved = old;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // handler reads it.
  std::ofstream(config.path + "/mimeapps.list") << "[Default Applications]\ntext/html=firefox.desktop\n";
  ASSERT_TRUE(desktop::handleSchemeLinks("/opt/tv/bin/tessavine"));
  EXPECT_EQ(slurp(data.path() + "/applications/tessavine.desktop"), desktop::schemeHandlerEntry("/opt/tv/bin/tessavine"));
  EXPECT_EQ(slurp(config.path + "/mimeapps.list"),
            "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/tessavine=tessavine.desktop\n");
  if (saved) setenv("XDG_DATA_HOME", saved->c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

}  // namespace
