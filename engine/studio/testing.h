#pragma once
// Helpers for the service's tests: a temporary folder and a service over it.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "studio/studio.h"

namespace studio::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "studio-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A service over a temporary data and cache folder.
struct TestStudio {
  TempDir dir;
  std::unique_ptr<Studio> s = New(dir.path() + "/cache", dir.path() + "/data");
  Studio* operator->() { return s.get(); }
};

}  // namespace studio::testing
