/*
 * Runs the folder lookups against a table of environments, with the real variables saved before
 * and restored after.
 */
#include "folders/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets the variables of one case and puts the old values back afterwards.
class Variables {
 public:
  // The values are copied because the text getenv points to may change or go away with a later
  // setenv.
  Variables() {
    for (const char* v : kNames) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  ~Variables() {
    for (auto& [name, value] : saved_) set(name.c_str(), value);
  }
  // An absent value removes the variable, while an empty string sets it to empty; the cases need
  // both.
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Only the variables named here are put back, so one that a case sets must be in this list.
  static constexpr const char* kNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "TMPDIR"};

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Folders, FollowTheXdgRulesAndIgnoreRelativePaths) {
  using opt = std::optional<std::string>;
  // The inputs come first, then the folders expected from them; nullopt stands for an unset
  // variable among the inputs and for no folder among the answers.
  struct Case {
    opt home, data, cache, config, tmp;
    opt wantData, wantCache, wantConfig;
    std::string wantTemporary;
  } cases[] = {
      {"/h", "/d", "/c", "/g", "/t", "/d", "/c", "/g", "/t"},
      {"/h", std::nullopt, "", std::nullopt, std::nullopt, "/h/.local/share", "/h/.cache", "/h/.config", "/tmp"},
      {"/h/", "rel/d", "rel/c", "rel/g", "rel/t", "/h/.local/share", "/h/.cache", "/h/.config", "/tmp"},
      {"rel/h", std::nullopt, "/c", "", "", std::nullopt, "/c", std::nullopt, "/tmp"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/tmp"},
  };
  // Must be made before the first case changes anything; its destructor restores the environment
  // on leaving the test.
  Variables keep;
  for (const auto& c : cases) {
    Variables::set("HOME", c.home);
    Variables::set("XDG_DATA_HOME", c.data);
    Variables::set("XDG_CACHE_HOME", c.cache);
    Variables::set("XDG_CONFIG_HOME", c.config);
    Variables::set("TMPDIR", c.tmp);
    SCOPED_TRACE(c.home.value_or("(no home)"));
    EXPECT_EQ(folders::userDataFolder(), c.wantData);
    EXPECT_EQ(folders::userCacheFolder(), c.wantCache);
    EXPECT_EQ(folders::userConfigFolder(), c.wantConfig);
    EXPECT_EQ(folders::temporaryFolder(), c.wantTemporary);
  }
}

}  // namespace
