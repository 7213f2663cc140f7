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
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ConfigHome() {
    if (saved) setenv("XDG_CONFIG_HOME", saved->c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  }
  std::string entry() const { return path + "/autostart/tessavine.desktop"; }
  studio::testing::TempDir dir;
  std::string path = dir.path();
  std::optional<std::string> saved;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string execLine(const std::string& entry) {
  auto at = entry.find("\nExec=");
  if (at == std::string::npos) return "";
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
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home.path + "/autostart")) files++;
  EXPECT_EQ(files, 1);
}

TEST(Autostart, WhatRegistersNothingAndWhatFails) {
  {
    ConfigHome home;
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
    EXPECT_NE(r.error().message().find("autostart"), std::string::npos) << r.error().message();
  }
}

TEST(Autostart, TheProgramKnowsItsOwnPath) {
  EXPECT_EQ(desktop::ownExecutable(), fs::canonical("/proc/self/exe").string());
}

}  // namespace
