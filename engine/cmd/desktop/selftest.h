#pragma once
// The self-test: a finished build checks itself on a real photo folder without a window, when
// TESSAVINE_SELF_TEST names the folder.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "photo/beauty.h"
#include "photo/photo_ai.h"
#include "photo/scan.h"

namespace desktop {

// What the test runs on; the real ones unless a test fakes the photo AI.
struct selfChecks {
  std::function<std::string()> imageLibraryWhy;
  std::function<int64_t()> photoAIMissing;
  std::function<int64_t()> beautyMissing;
  std::function<core::Status()> photoAIWorks;
  std::function<core::Result<std::vector<photo::Photo>>(const std::string&, const photo::ScanOptions&)> scan;
  std::function<std::pair<std::vector<photo::Photo>, std::optional<core::Error>>(const std::vector<photo::Photo>&)>
      scoreBeauty;
  static selfChecks real();
};

// Reads the photo folder, judges it, and makes print files and a PDF from it; progress lines go
// to `out`. The temporary folder it works in is gone when it returns.
core::Status checkSelf(const std::string& folder, std::ostream& out, const selfChecks& checks = selfChecks::real());

// With TESSAVINE_SELF_TEST set: runs the test, prints its result and ends the process (0 passed,
// 1 failed). Otherwise returns at once.
void selfTest();

}  // namespace desktop
