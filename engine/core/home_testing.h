#pragma once
// A test program's own home folder: HOME and the XDG data, cache and config folders point into a
// fresh temporary folder for the whole run, set before anything asks for a folder, removed at the
// end. The config folder too: what the program registers there (start at sign-in) must never
// land in the tester's own.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace coretest {

struct TemporaryHome : ::testing::Environment {
  explicit TemporaryHome(std::string prefix) : prefix_(std::move(prefix)) {}
  std::filesystem::path root;
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
    root = ::mkdtemp(t.data());
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

 private:
  std::string prefix_;
};

// Registers the home folder for every test of the program.
inline TemporaryHome* useTemporaryHome(std::string prefix) {
  return static_cast<TemporaryHome*>(::testing::AddGlobalTestEnvironment(new TemporaryHome(std::move(prefix))));
}

}  // namespace coretest
