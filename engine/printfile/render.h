#pragma once
// Rendering an album into picture files at print resolution: one JPEG a spread (or its two page
// halves, or one layered file), painted from the album document in a fixed order of layers.
// Spreads go to workers; the photos of a spread are prepared in parallel under one render-wide
// count of photo slots, while a read-ahead pulls the photo files of upcoming spreads into the
// system's file cache.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/hold.h"
#include "core/thread.h"
#include "memory/memory.h"
#include "picture/picture.h"
#include "printfile/frames.h"
#include "printfile/photo_cuts.h"

namespace printfile {

class reader;

// The photo slots of one render: at most this many photos are being prepared at once.
using slotCount = std::counting_semaphore<1 << 20>;

struct Options {
  int DotsPerInch = 0;
  int Quality = 0;
  int Workers = 0;       // spreads at the same time; at least 1 is used
  int PhotosAtOnce = 0;  // photos prepared at the same time across the render
  int64_t MemoryBudget = 0;
  bool Background = false;
  bool ReadAhead = false;  // only when Load is empty
  // The canvas is the trimmed spread; photos at its edges are still cut for the bleed they fill.
  bool TrimBleed = false;
  Loader Load;
  bool LabNames = false;
  std::optional<std::vector<int>> Only;  // spreads to render, in this order
  bool Splits = false;
  bool FileNames = false;
  double Sharpen = 0;
  bool ProofMarks = false;
  bool Overlay = false;
  std::vector<std::string> SpreadNames;  // indexed by a spread's own index
  bool Photoshop = false;
  bool KeepColours = false;
  // Called after every spread with (done, total), possibly from several workers at once.
  std::function<void(int, int)> OnProgress;
  // Called by the worker that drew a flat spread once its file is saved, with the finished
  // canvas and the file's path (more copies of the picture are made from the pixels in hand);
  // its error is the spread's.
  std::function<core::Status(const picture::RGBA& canvas, const std::string& path)> Saved;

  // Set by Render for the spreads it runs.
  std::map<int64_t, int> numbers;
  std::shared_ptr<slotCount> slots;
  std::shared_ptr<reader> ahead;
};

// The memory tiers: budget, workers and photo slots from the computer's memory and processors.
Options withBudget(Options o);
Options withBudgetFor(Options o, uint64_t totalMemory, int processors);
// The computer's memory in bytes; 8 GiB when it cannot be read.
uint64_t totalMemory();
// Pictures shown on screen rather than printed: 100 dots per inch, quality 85, no bleed, with the
// memory tiers of `withBudget`. Callers narrow it (dots, workers, spreads) to what they draw.
Options ForScreens();

// What a render's memory budget gives back when it ends: the tight setting let go and the freed
// memory handed back.
struct budgetGiver {
  memory::Hold tight;
  void operator()();
};
using budgetHold = core::Hold<budgetGiver>;
// Keeps memory tight for the render until the hold is given back.
budgetHold keepToBudget(int64_t budget);

// Renders the chosen spreads into the folder: the paths in list order (failed spreads included)
// and the error of the lowest failing spread index.
std::pair<std::vector<std::string>, core::Status> Render(const std::string& folder, const album::Album& a,
                                                         Options o);

// The bare file name of each spread, in album order.
std::vector<std::string> FileNames(bool labNames, const album::Album& a);
std::string fileName(int index, bool labNames, const album::Album& a);

// One spread with unexpected failures caught.
core::Status renderOne(int index, const std::string& path, const album::Album& a, const Options& o);
// Paints the paper under the photos on a canvas holding the left page's colour: the right page's
// colour, backdrop, grain, blocks under the photos, pattern and ornaments under the photos.
core::Status paintPaper(const picture::RGBA& canvas, double bleed, const album::Album& a, const album::Spread& s,
                        const Options& o);
// Paints and saves one flat spread.
core::Status renderSpread(const std::string& path, const album::Album& a, const album::Spread& s, const Options& o);

// Prepares every photo of the spread in parallel and hands each look to place in box order.
core::Status photoLooks(const std::function<void(int, const picture::RGBA&)>& place, double bleed,
                        const album::Album& a, const album::Spread& s, const Options& o);

// Where a box's photo lies on a canvas of bleed b. A photo at the spread's edge is cut for the area
// the print grows it to, whatever the canvas keeps of the bleed, so that a trimmed render frames it
// as the printed page does.
picture::Rect photoRect(const album::Album& a, const album::PhotoBox& box, double b, int dpi);

// The framing of a placed box: the album style's (none on a cover), the box's own frame over it.
framing frameFor(const album::Album& a, const album::Spread& s, const album::PhotoBox& box, int dpi);

// Writes the canvas as page halves: "left", "right" or "both".
core::Status savePages(const picture::RGBA& canvas, const album::Spec& spec, const std::string& path, double bleed,
                       const Options& o, std::string_view pages);

// The read-ahead of one render.
class reader {
 public:
  reader(std::set<std::string> plan) : plan_(std::move(plan)) {}
  ~reader();
  // Waits until the path was read through or the read-ahead stopped; at once when not planned.
  void wait(const std::string& path);
  // Stops the task and waits for it; later calls do nothing.
  void stop();
  bool wasRead(const std::string& path);

 private:
  friend std::shared_ptr<reader> readAhead(const std::vector<int>&, const std::atomic<int>&, int,
                                           const album::Album&);
  std::set<std::string> plan_;
  std::mutex mu_;
  std::set<std::string> read_;
  bool stopped_ = false;
  std::condition_variable changed_;
  std::atomic<bool> stopSignal_{false};
  std::once_flag once_;
  core::Thread task_;
};

// Starts reading the photo files of the listed spreads in list order, no further ahead than
// workers + done + 4 spreads.
std::shared_ptr<reader> readAhead(const std::vector<int>& list, const std::atomic<int>& done, int workers,
                                  const album::Album& a);
// Reads a file to its end in the buffer's steps, ignoring every failure.
void readThrough(const std::string& path, std::vector<char>& buffer);

}  // namespace printfile
