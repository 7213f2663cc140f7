#include "folders/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets the variables of one case and puts the old values back afterwards.
class Variables {
 public:
  Variables() {
    for (const char* v : kNames) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  ~Variables() {
    for (auto& [name, value] : saved_) set(name.c_str(), value);
  }
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  static constexpr const char* kNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Folders, FollowTheXdgRulesAndIgnoreRelativePaths) {
  using opt = std::optional<std::string>;
  struct Case {
    opt home, data, cache, tmp;
    opt wantData, wantCache;
    std::string wantTemporary;
  } cases[] = {
      {"/h", "/d", "/c", "/t", "/d", "/c", "/t"},
      {"/h", std::nullopt, "", std::nullopt, "/h/.local/share", "/h/.cache", "/tmp"},
      {"/h/", "rel/d", "rel/c", "rel/t", "/h/.local/share", "/h/.cache", "/tmp"},
      {"rel/h", std::nullopt, "/c", "", std::nullopt, "/c", "/tmp"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/tmp"},
  };
  Variables keep;
  for (const auto& c : cases) {
    Variables::set("HOME", c.home);
    Variables::set("XDG_DATA_HOME", c.data);
    Variables::set("XDG_CACHE_HOME", c.cache);
    Variables::set("TMPDIR", c.tmp);
    SCOPED_TRACE(c.home.value_or("(no home)"));
    EXPECT_EQ(folders::userDataFolder(), c.wantData);
    EXPECT_EQ(folders::userCacheFolder(), c.wantCache);
    EXPECT_EQ(folders::temporaryFolder(), c.wantTemporary);
  }
}

}  // namespace
