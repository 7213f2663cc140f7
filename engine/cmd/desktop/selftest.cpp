/*
 * Checks that a finished build can take a photo folder all the way to print files and a PDF.
 * selfTest gets the folder from the environment and turns the status of checkSelf into the
 * process's exit code. checkSelf runs its steps in order and returns at the first failure. The
 * image library check, the AI and the scan are reached through selfChecks, while the album, the
 * rendering and the PDF are called directly. Progress is flushed as steps pass, so the output ends
 * at the last one reported.
 */
#include "desktop/selftest.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <fmt/format.h>

#include "album/album.h"
#include "core/cleanup.h"
#include "printfile/pdf.h"
#include "printfile/render.h"
#include "vips/vips.h"

namespace desktop {
namespace fs = std::filesystem;

selfChecks selfChecks::real() {
  selfChecks c;
  c.imageLibraryWhy = [] { return vips::Why(); };
  c.photoAIMissing = [] { return photo::PhotoAINeeds().toFetch; };
  c.beautyMissing = [] { return photo::BeautyNeeds().toFetch; };
  c.photoAIWorks = [] { return photo::PhotoAIWorks(); };
  c.scan = [](const std::string& folder, const photo::ScanOptions& o) { return photo::Scan(folder, o); };
  c.scoreBeauty = [](const std::vector<photo::Photo>& photos) {
    return photo::ScoreBeauty(photos, nullptr, 1, nullptr, nullptr);
  };
  return c;
}

core::Status checkSelf(const std::string& folder, std::ostream& out, const selfChecks& checks) {
  if (std::string why = checks.imageLibraryWhy(); !why.empty()) {
    return core::fail(fmt::format("the image library won't load: {}", why));
  }
  out << "image library: loaded\n" << std::flush;
  // Counts as bytes still to fetch: anything but 0 fails, and is told apart from an AI that is
  // there but won't run.
  if (int64_t missing = checks.photoAIMissing(); missing != 0) {
    return core::fail(fmt::format("the photo AI isn't all inside the app: {} bytes would be downloaded", missing));
  }
  if (int64_t missing = checks.beautyMissing(); missing != 0) {
    return core::fail(fmt::format("the choosing AI isn't inside the app: {} bytes would be downloaded", missing));
  }
  if (auto works = checks.photoAIWorks(); !works) return core::fail(core::wrapf(works.error(), "the photo AI won't run"));
  out << "photo AI: inside the app, running\n" << std::flush;

  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  // hardware_concurrency may give 0 when the count is unknown, hence the floor: 0 or 4 threads
  // give 2 workers, 16 give 8.
  options.Workers = std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2);
  options.LookCloser = true;
  auto read = checks.scan(folder, options);
  if (!read) return core::fail(core::wrapf(read.error(), "reading photos"));
  auto [scored, failed] = checks.scoreBeauty(*read);
  if (failed) return core::fail(core::wrapf(*failed, "the choosing AI won't run"));
  // A score of exactly 0 counts as not judged, and one such photo fails the whole test. The scores
  // go no further: the album below is built from `read`.
  for (const photo::Photo& p : scored) {
    if (!p.Looked || p.Beauty == 0) {
      return core::fail(
          fmt::format("the photo AI loaded but could not judge {}", fs::path(p.Path).filename().string()));
    }
  }
  out << "photo AI: judged every photo\n" << fmt::format("photos read: {}\n", read->size()) << std::flush;

  auto spec = album::SpecFromSizeName("12x12", 1);
  if (!spec) return core::fail(spec.error());
  album::Album a;
  a.spec = *spec;
  a.spec.spreads = static_cast<int64_t>(read->size());
  // One spread per photo, each with a single box tied to its photo by ID.
  for (size_t i = 0; i < read->size(); ++i) {
    a.photos.push_back((*read)[i]);
    album::Spread s;
    s.index = static_cast<int64_t>(i);
    album::PhotoBox b;
    b.photoId = (*read)[i].ID;
    b.area = {1, 1, 10, 10};
    b.focusX = 0.5;
    b.focusY = 0.5;
    s.boxes.push_back(b);
    a.spreads.push_back(std::move(s));
  }
  a.photos.MarkArray();
  a.spreads.MarkArray();

  std::string tmpl = (fs::temp_directory_path() / "tessavine-self-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so from here `tmpl` is the folder's real name.
  if (::mkdtemp(tmpl.data()) == nullptr) return core::fail(core::os_error("mkdtemp", tmpl, errno));
  // Set up only once the folder exists, it covers every return below. The error_code form keeps a
  // failed removal from throwing.
  core::Cleanup gone([&tmpl] {
    std::error_code ec;
    fs::remove_all(tmpl, ec);
  });
  printfile::Options o;
  o.DotsPerInch = 300;
  o.Quality = 95;
  auto [files, rendered] = printfile::Render(tmpl, a, printfile::withBudget(o));
  if (!rendered) return core::fail(core::wrapf(rendered.error(), "making print files"));
  if (files.empty()) return core::fail("no print files came out");
  // The sheet is two pages wide with bleed on its outer edges only: 12 by 12 pages with a bleed of
  // 0.125 give 24.25 by 12.25.
  double width = 2 * a.spec.pageWidth + 2 * a.spec.bleed;
  double height = a.spec.pageHeight + 2 * a.spec.bleed;
  if (auto pdf = printfile::WritePDF(files, (fs::path(tmpl) / "album.pdf").string(), width, height); !pdf) {
    return core::fail(core::wrapf(pdf.error(), "making the PDF"));
  }
  out << fmt::format("export: {} print files and a PDF\n", files.size()) << std::flush;
  return {};
}

void selfTest() {
  const char* folder = std::getenv("TESSAVINE_SELF_TEST");
  if (folder == nullptr || *folder == 0) return;
  // std::exit doesn't unwind this stack, but checkSelf has returned by then and its folder is
  // already removed.
  auto checked = checkSelf(folder, std::cout);
  if (!checked) {
    std::cout << "SELF TEST FAILED: " << checked.error().message() << "\n" << std::flush;
    std::exit(1);
  }
  std::cout << "SELF TEST PASSED\n" << std::flush;
  std::exit(0);
}

}  // namespace desktop
