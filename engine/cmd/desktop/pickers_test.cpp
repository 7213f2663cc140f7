/*
 * Checks the pickers without opening a real panel, by handing them a fake chooser that records the
 * panel and returns a preset answer. Each test calls a picker and then reads the recorded panel or
 * the returned value. The record holds just the latest panel, so the checks on it must come before
 * the next picker call.
 */
#include "desktop/pickers.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

// A chooser that remembers the panel it was shown and answers as told.
struct FakeChooser {
  desktop::Panel shown;
  // An empty list is what a cancelled panel gives, so a test that sets no answer plays a cancel.
  core::Result<Paths> answer = Paths{};
  desktop::Chooser chooser() {
    // The lambda points back to this object, so the fake must outlive the pickers, and an answer
    // changed later takes effect on the next call.
    return [this](const desktop::Panel& p) {
      shown = p;
      return answer;
    };
  }
};

TEST(Pickers, ShowTheirTitlesButtonsAndFilters) {
  // This must be a folder that exists, or existingFolder would drop it and the start checks below
  // would fail.
  const std::string here = std::filesystem::temp_directory_path().string();
  const Paths pictures = {"*.jpg", "*.jpeg", "*.png"};
  FakeChooser fake;
  fake.answer = Paths{"/a/b"};
  desktop::Pickers p = desktop::pickersOver(fake.chooser());

  EXPECT_EQ(p.folder(here), "/a/b");
  EXPECT_EQ(fake.shown.title, "Choose the folder with your photos");
  EXPECT_EQ(fake.shown.message, "Choose the folder with your photos: only the photos you want in the album.");
  EXPECT_EQ(fake.shown.button, "Use this folder");
  EXPECT_TRUE(fake.shown.folders);
  EXPECT_FALSE(fake.shown.several);
  EXPECT_EQ(fake.shown.start, here);

  EXPECT_EQ(p.picture(), "/a/b");
  EXPECT_EQ(fake.shown.title, "Choose the lab's cover template");
  EXPECT_EQ(fake.shown.message, "Choose the lab's cover template: a JPEG or PNG picture.");
  EXPECT_EQ(fake.shown.button, "Use this picture");
  EXPECT_FALSE(fake.shown.folders);
  EXPECT_EQ(fake.shown.filterName, "Pictures (*.jpg, *.png)");
  EXPECT_EQ(fake.shown.patterns, pictures);
  // The folder call before left its start in the record; the empty text here shows that each
  // picker builds a fresh panel.
  EXPECT_EQ(fake.shown.start, "");

  ASSERT_TRUE(p.photos(here));
  EXPECT_EQ(fake.shown.title, "Choose the photos to add to this album");
  EXPECT_EQ(fake.shown.message, "Choose the photos to add to this album.");
  EXPECT_EQ(fake.shown.button, "Add photos");
  EXPECT_TRUE(fake.shown.several);
  EXPECT_EQ(fake.shown.filterName, "Photos (*.jpg, *.png)");
  EXPECT_EQ(fake.shown.patterns, pictures);
  EXPECT_EQ(fake.shown.start, here);

  EXPECT_EQ(p.program(), "/a/b");
  EXPECT_EQ(fake.shown.title, "Choose your photo app");
  EXPECT_EQ(fake.shown.message, "Choose the app you edit photos in, such as Photoshop or Lightroom.");
  EXPECT_EQ(fake.shown.button, "Use this app");
  EXPECT_EQ(fake.shown.filterName, "Apps");
}

TEST(Pickers, AStartThatIsNoFolderIsDropped) {
  FakeChooser fake;
  desktop::Pickers p = desktop::pickersOver(fake.chooser());
  // Three ways to be no folder: no path, a missing path and a path that is not a directory.
  for (const std::string start : {"", "/no/such/folder", "/etc/hostname"}) {
    p.folder(start);
    EXPECT_EQ(fake.shown.start, "") << start;
    (void)p.photos(start);
    EXPECT_EQ(fake.shown.start, "") << start;
  }
}

TEST(Pickers, CancelAndFailureGiveEmptyTextButPhotosPassTheErrorOn) {
  FakeChooser fake;
  desktop::Pickers p = desktop::pickersOver(fake.chooser());
  EXPECT_EQ(p.picture(), "");  // cancelled: nothing chosen
  fake.answer = core::fail(core::errorf("no portal"));
  EXPECT_EQ(p.folder("/"), "");
  EXPECT_EQ(p.picture(), "");
  EXPECT_EQ(p.program(), "");
  auto photos = p.photos("/");
  ASSERT_FALSE(photos);
  EXPECT_EQ(photos.error().message(), "no portal");
  // Both paths must come back in order, whereas a single-item picker would keep just /p/1.jpg.
  fake.answer = Paths{"/p/1.jpg", "/p/2.jpg"};
  EXPECT_EQ(*p.photos("/"), (Paths{"/p/1.jpg", "/p/2.jpg"}));
}

}  // namespace
