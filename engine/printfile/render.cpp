/*
 * Renders an album's spreads to JPEG or layered files in a folder. Render sets up the shared
 * limits and spare buffers, then a pool of workers takes spread indexes from a queue and runs
 * renderOne on each. renderSpread paints one canvas from the paper upwards, while photoLooks
 * prepares the photos on separate threads and hands them back in box order for placing. Photo
 * slots are shared by all spreads in progress, and an optional reader goes through the photo files
 * ahead of the workers, paced by the count of finished spreads.
 */
#include "printfile/render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fmt/format.h>

#include "core/cleanup.h"
#include "core/log.h"
#include "core/thread.h"
#include "gentle/gentle.h"
#include "memory/memory.h"
#include "photo/scan.h"
#include "photo/work_queue.h"
#include "printfile/blocks.h"
#include "printfile/canvas.h"
#include "printfile/frames.h"
#include "printfile/jpeg_file.h"
#include "printfile/layered.h"
#include "printfile/looks.h"
#include "printfile/marks.h"
#include "printfile/paper_art.h"
#include "printfile/texts.h"
#include "printfile/turns.h"
#include "safego/safego.h"

namespace printfile {

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// Runs a function when the scope ends, however it ends.
bool validIndex(const album::Album& a, int i) { return i >= 0 && static_cast<size_t>(i) < a.spreads.size(); }

bool validPhoto(const album::Album& a, int64_t id) { return id >= 0 && static_cast<size_t>(id) < a.photos.size(); }

// The path without its extension (from the last "." after the last "/").
std::string withoutExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot in a folder name is no extension: "out.v2/spread" comes back unchanged.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

double bleedOf(const album::Album& a, const Options& o) { return o.TrimBleed ? 0 : a.spec.bleed; }

}  // namespace

picture::Rect photoRect(const album::Album& a, const album::PhotoBox& box, double b, int dpi) {
  // The box grows by the album's bleed even when b is 0, so a trimmed render crops its photos just
  // as the full one does.
  return boxInPixels(dpi, intoBleed(a.spec, a.spec.bleed, box), b);
}

uint64_t totalMemory() {
  uint64_t m = photo::computerMemory();
  // Where the amount of memory is unknown (0), 8 GiB is assumed.
  return m == 0 ? uint64_t(8) << 30 : m;
}

Options withBudgetFor(Options o, uint64_t total, int processors) {
  // An eighth of the memory, held between 512 MiB and 4 GiB, picks the tier. With 16 GiB the
  // budget is 2048 MiB, so 6 workers and 6 photos; 8 processors then cap both at 4. The caller's
  // own values for these fields are overwritten.
  int64_t budget = std::clamp<int64_t>(static_cast<int64_t>(total / 8), 512 * kMiB, 4096 * kMiB);
  int workers, photos;
  if (budget < 900 * kMiB)
    workers = 2, photos = 3;
  else if (budget < 1800 * kMiB)
    workers = 3, photos = 3;
  else if (budget < 3600 * kMiB)
    workers = 6, photos = 6;
  else
    workers = 12, photos = 12;
  // Half the processors, but at least one, so a single-processor machine still gets a worker.
  int cap = std::max(1, processors / 2);
  o.MemoryBudget = budget;
  o.Workers = std::min(workers, cap);
  o.PhotosAtOnce = std::min(photos, cap);
  o.Background = true;
  o.ReadAhead = true;
  return o;
}

Options withBudget(Options o) { return withBudgetFor(std::move(o), totalMemory(), photo::processorCount()); }

Options ForScreens() {
  Options o;
  o.DotsPerInch = 100;
  o.Quality = 85;
  o.TrimBleed = true;
  return withBudget(std::move(o));
}

// The photo slots bound what a render holds; beyond them the budget asks the allocator to give
// memory back promptly while the render runs.
void budgetGiver::operator()() {
  tight.release();
  memory::HandBack();
}

// The amount is not used here: any budget of at least 1 merely switches the hold on, and the
// limits themselves come from the worker and photo counts.
budgetHold keepToBudget(int64_t) { return budgetHold(budgetGiver{memory::Tight()}); }

std::string fileName(int index, bool labNames, const album::Album& a) {
  if (labNames) {
    if (validIndex(a, index) && a.spreads[static_cast<size_t>(index)].kind == "cover") return "cover.jpg";
    // After a leading cover the index already counts from 1: index 1 is spread-01. Without one,
    // index 0 is spread-01.
    bool coverFirst = !a.spreads.empty() && a.spreads[0].kind == "cover";
    return fmt::format("spread-{:02d}.jpg", coverFirst ? index : index + 1);
  }
  return fmt::format("spread-{:02d}.jpg", index + 1);
}

std::vector<std::string> FileNames(bool labNames, const album::Album& a) {
  std::vector<std::string> names;
  for (size_t i = 0; i < a.spreads.size(); ++i) names.push_back(fileName(static_cast<int>(i), labNames, a));
  return names;
}

// ---- read-ahead ----

void readThrough(const std::string& path, std::vector<char>& buffer) {
  // The bytes are thrown away; reading them brings the file into the system's cache, so a later
  // decode need not wait for the disk. A file that won't open or read is passed over silently, and
  // the decoder reports it later.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
}

reader::~reader() { stop(); }

void reader::stop() {
  // Both the destructor and the end of Render call this, so the work is done once and later calls
  // do nothing.
  std::call_once(once_, [&] {
    stopSignal_ = true;
    {
      // The flag changes under the mutex so that a thread between testing it and falling asleep in
      // wait cannot miss the notification.
      std::lock_guard lock(mu_);
      stopped_ = true;
    }
    changed_.notify_all();
    if (task_.joinable()) task_.join();
  });
}

void reader::wait(const std::string& path) {
  // A path outside the plan will never be marked read, so waiting for it would last until the
  // reader stops.
  if (!plan_.contains(path)) return;
  std::unique_lock lock(mu_);
  // Being stopped also ends the wait, so returning does not prove that the file was read; wasRead
  // tells the two apart.
  changed_.wait(lock, [&] { return stopped_ || read_.contains(path); });
}

bool reader::wasRead(const std::string& path) {
  std::lock_guard lock(mu_);
  return read_.contains(path);
}

// The task keeps a reference to done, so the counter must outlive it; Render stops the reader
// before its counter goes.
std::shared_ptr<reader> readAhead(const std::vector<int>& list, const std::atomic<int>& done, int workers,
                                  const album::Album& a) {
  std::vector<std::vector<std::string>> byPosition(list.size());
  std::set<std::string> plan;
  for (size_t pos = 0; pos < list.size(); ++pos) {
    if (!validIndex(a, list[pos])) continue;
    for (const auto& box : a.spreads[static_cast<size_t>(list[pos])].boxes) {
      if (!validPhoto(a, box.photoId)) continue;
      const std::string& path = a.photos[static_cast<size_t>(box.photoId)].Path;
      // A photo used on several spreads is read once, at its first position in the list.
      if (path.empty() || !plan.insert(path).second) continue;
      byPosition[pos].push_back(path);
    }
  }
  auto r = std::make_shared<reader>(std::move(plan));
  // The task holds a plain pointer, because a shared one would keep the reader alive from inside
  // itself. The destructor joins the task, so the pointer stays valid.
  reader* self = r.get();
  r->task_ = core::Thread([self, byPosition = std::move(byPosition), &done, workers] {
    std::vector<char> buffer(static_cast<size_t>(kMiB));
    for (size_t i = 0; i < byPosition.size(); ++i) {
      // Keeps the reader a few spreads ahead, so the cache isn't filled long before use. With 2
      // workers and none done, positions 0 to 5 are read and position 6 waits for the first
      // finished spread.
      while (static_cast<int>(i) >= workers + done.load() + 4) {
        if (self->stopSignal_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
      for (const auto& path : byPosition[i]) {
        if (self->stopSignal_) return;
        readThrough(path, buffer);
        {
          // The path is marked even when the file could not be opened; otherwise a task waiting
          // for it would hang.
          std::lock_guard lock(self->mu_);
          self->read_.insert(path);
        }
        self->changed_.notify_all();
      }
    }
  });
  return r;
}

// ---- one spread ----

namespace {

// What became of one photo: err holds an ordinary error, failure a thrown exception, and look
// counts only when both are unset.
struct ready {
  picture::RGBA look;
  std::optional<core::Error> err;
  std::exception_ptr failure;
};

// One box's result, handed from its preparation task to the spread's task.
struct resultBox {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<ready> value;
  void send(ready r) {
    {
      std::lock_guard lock(mu);
      value = std::move(r);
    }
    // One wake-up is enough, since the spread's thread is the only receiver.
    cv.notify_one();
  }
  ready receive() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return value.has_value(); });
    // The value is moved out, so each box can be received only once.
    return std::move(*value);
  }
};

}  // namespace

framing frameFor(const album::Album& a, const album::Spread& s, const album::PhotoBox& box, int dpi) {
  // Covers ignore the album's style and start from the defaults; a box's own frame still replaces
  // border, colour and corner.
  album::Style st = s.kind == "cover" ? album::Style{} : a.style;
  double border = st.border, corner = st.corner;
  std::string colour = st.borderColour;
  if (box.frame) border = box.frame->border, colour = box.frame->borderColour, corner = box.frame->corner;
  framing f = frameIn(colour, dpi, border, corner, st.shadow);
  // The stronger shadow wins, so a box can deepen the album's shadow but not lessen it.
  f.shadow = std::max(st.shadow, box.shadow);
  f.mask = box.mask;
  f.melt = box.melt;
  // A masked or rotated box has no straight side along the spread's edge, so its edges keep their
  // defaults.
  if (box.mask.empty() && box.rotate == 0) {
    Edges e = touching(a.spec, box.area);
    f.edges = {e.left, e.top, e.right, e.bottom};
  }
  return f;
}

core::Status photoLooks(const std::function<void(int, const picture::RGBA&)>& place, double b, const album::Album& a,
                        const album::Spread& s, const Options& o) {
  // Without shared slots the photos are prepared one at a time.
  std::shared_ptr<slotCount> slots = o.slots ? o.slots : std::make_shared<slotCount>(1);
  const size_t n = s.boxes.size();
  std::vector<resultBox> results(n);
  std::vector<core::Thread> tasks;
  tasks.reserve(n);
  core::Thread feeder([&] {
    for (size_t i = 0; i < n; ++i) {
      // Slots are taken in box order, the same order in which looks are placed. Taken by the tasks
      // themselves, later boxes could hold every slot while the next one to place still waited for
      // its own, and nothing would move.
      slots->acquire();
      tasks.emplace_back([&, i] {
        gentle::ThreadHold restore;
        if (o.Background) restore = gentle::Thread();
        ready r;
        try {
          const album::PhotoBox& box = s.boxes[i];
          if (!validPhoto(a, box.photoId)) {
            r.err = core::errorf("photo {} is not in the album's photo list", box.photoId);
          } else {
            const photo::Photo& p = a.photos[static_cast<size_t>(box.photoId)];
            picture::Rect rect = photoRect(a, box, b, o.DotsPerInch);
            // Waits until the read-ahead has gone through this file, so the two do not read it
            // from the disk at once.
            if (o.ahead) o.ahead->wait(p.Path);
            auto piece = photoPiece(rect, o.Load, o.KeepColours, p, box);
            if (!piece)
              r.err = piece.error();
            else
              r.look = sharpened(applyLook(*piece, box), o.DotsPerInch, o.Sharpen);
          }
        } catch (...) {
          // An exception leaving a thread would end the program, so it is carried to the spread's
          // thread and rethrown there.
          r.failure = std::current_exception();
        }
        restore.release();
        results[i].send(std::move(r));
      });
    }
  });
  std::optional<core::Error> first;
  std::exception_ptr failure;
  // All n results are received even after an error: the tasks write into results by reference, and
  // each slot must be given back for the other spreads. The first error in box order is kept,
  // whichever came first in time.
  for (size_t i = 0; i < n; ++i) {
    ready r = results[i].receive();
    if (!first && !failure) {
      if (r.failure)
        failure = r.failure;
      else if (r.err)
        first = r.err;
      else
        // A failure while placing still lets every preparation end before it is passed on.
        try {
          place(static_cast<int>(i), r.look);
        } catch (...) {
          failure = std::current_exception();
        }
    }
    // The pixels go before the slot does, so the slot count bounds the looks held in memory.
    r.look = {};
    slots->release();
  }
  // The feeder is joined first because it is the one adding to tasks; only then can the list be
  // walked.
  feeder.join();
  for (auto& t : tasks) t.join();
  if (failure) std::rethrow_exception(failure);
  if (first) return core::fail(*first);
  return {};
}

core::Status savePages(const picture::RGBA& canvas, const album::Spec& spec, const std::string& path, double b,
                       const Options& o, std::string_view pages) {
  std::string base = withoutExtension(path);
  int fold = foldColumn(spec, b, o.DotsPerInch);
  picture::Rect whole = canvas.bounds;
  picture::Rect halves[2] = {{whole.x0, whole.y0, fold, whole.y1}, {fold, whole.y0, whole.x1, whole.y1}};
  const char* names[2] = {"left", "right"};
  for (int i = 0; i < 2; ++i) {
    std::string file = base + "-" + names[i] + ".jpg";
    if (pages == "both" || pages == names[i]) {
      if (auto st = saveJPEG(canvas, halves[i], file, o.Quality, o.DotsPerInch, !o.KeepColours); !st) return st;
    } else {
      std::error_code ec;
      // A half that is not wanted is deleted, so none remains from an earlier render. The error is
      // dropped, since usually there is nothing to delete.
      std::filesystem::remove(file, ec);
    }
  }
  return {};
}

core::Status paintPaper(const picture::RGBA& canvas, double b, const album::Album& a, const album::Spread& s,
                        const Options& o) {
  // The order of the calls is the order of the layers, each covering the one before. Blocks and
  // ornaments are drawn here with one value of their flag, and renderSpread draws them with the
  // other once the photos are placed.
  const int dpi = o.DotsPerInch;
  if (!s.rightPaper.empty()) paintRightPage(canvas, a.spec, b, dpi, colourOf(s.rightPaper, kWhite));
  if (auto st = drawBackdrop(canvas, dpi, o.Load, o.KeepColours, b, a, s); !st) return st;
  drawTexture(canvas, s.texture, dpi, b, a.spec.pageWidth);
  drawBlocks(canvas, s.blocks, dpi, false, b);
  drawPattern(canvas, s.pattern, dpi, b, a.spec.pageWidth);
  drawOrnaments(canvas, s.ornaments, dpi, true, b);
  return {};
}

core::Status renderSpread(const std::string& path, const album::Album& a, const album::Spread& s, const Options& o) {
  const double b = bleedOf(a, o);
  const int dpi = o.DotsPerInch;
  const int number = static_cast<int>(s.index) + 1;
  auto spreadError = [&](const core::Error& e) { return core::fail(core::wrapf(e, "spread {}", number)); };
  picture::RGBA canvas = blankSpread(a.spec, b, dpi, colourOf(s.background, kWhite));
  // Gives the canvas back on every way out, errors and exceptions included. It is declared after
  // the canvas, so it runs while the canvas still exists.
  core::Cleanup giveBack{[&] { returnCanvas(std::move(canvas)); }};
  if (auto st = paintPaper(canvas, b, a, s, o); !st) return spreadError(st.error());
  // Called twice, for the texts beneath the photos and for those above them.
  auto texts = [&](bool under) -> core::Status {
    std::vector<album::TextBox> chosen;
    for (const auto& t : s.texts)
      if (t.under == under) chosen.push_back(t);
    if (chosen.empty()) return {};
    return drawTexts(canvas, chosen, dpi, wordsPhotos(a, o), b);
  };
  if (auto st = texts(true); !st) return spreadError(st.error());
  // photoLooks calls this on the spread's own thread, one box after another, so the canvas needs
  // no lock and later boxes lie over earlier ones.
  auto place = [&](int i, const picture::RGBA& look) {
    const album::PhotoBox& box = s.boxes[static_cast<size_t>(i)];
    picture::Rect rect = photoRect(a, box, b, dpi);
    framing f = frameFor(a, s, box, dpi);
    if (box.rotate != 0)
      placeTurned(canvas, look, rect, box.fade, box.rotate, f);
    else
      placeFramed(canvas, look, rect, box.fade, f);
    // The index needs no check: a box whose photo is not in the album ends in an error and is
    // never placed.
    const std::string& photoPath = a.photos[static_cast<size_t>(box.photoId)].Path;
    // Names and numbers go on what the canvas keeps of the photo.
    picture::Rect shown = boxInPixels(dpi, intoBleed(a.spec, b, box), b);
    // With no slash in the path, npos + 1 wraps to 0 and the whole path is the name.
    if (o.FileNames) labelPhoto(canvas, photoPath.substr(photoPath.rfind('/') + 1), shown, dpi);
    if (o.ProofMarks) {
      auto it = o.numbers.find(box.photoId);
      numberBadge(canvas, it == o.numbers.end() ? 0 : it->second, shown, dpi);
    }
  };
  if (auto st = photoLooks(place, b, a, s, o); !st) return spreadError(st.error());
  drawBlocks(canvas, s.blocks, dpi, true, b);
  drawOrnaments(canvas, s.ornaments, dpi, false, b);
  if (auto st = texts(false); !st) return spreadError(st.error());
  overlayTitle(canvas, o.Overlay, dpi);
  if (o.ProofMarks && s.index >= 0 && static_cast<size_t>(s.index) < o.SpreadNames.size())
    spreadMark(canvas, o.SpreadNames[static_cast<size_t>(s.index)], dpi);
  if (o.Splits) {
    // A closing spread has only its left page and an opening one only its right; savePages removes
    // the other half's file.
    std::string_view pages = s.kind == "closing" ? "left" : s.kind == "opening" ? "right" : "both";
    return savePages(canvas, a.spec, path, b, o, pages);
  }
  if (auto st = saveJPEG(canvas, canvas.bounds, path, o.Quality, dpi, !o.KeepColours); !st) return st;
  return o.Saved ? o.Saved(canvas, path) : core::Status{};
}

core::Status renderOne(int index, const std::string& path, const album::Album& a, const Options& o) {
  try {
    const album::Spread& s = a.spreads.at(static_cast<size_t>(index));
    if (o.Photoshop) return renderLayered(path, a, index, s, o);
    return renderSpread(path, a, s, o);
  } catch (...) {
    // The log gets the exception's text and stack, while the caller gets a short message. Catching
    // here also keeps one broken spread from ending the worker and the program with it.
    core::logf("making spread {}: {}\n{}", index + 1, safego::FailureText(), safego::FailureStack());
    return core::fail(core::errorf("spread {} couldn't be made", index + 1));
  }
}

// ---- the render ----

std::pair<std::vector<std::string>, core::Status> Render(const std::string& folder, const album::Album& a,
                                                         Options o) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    core::Error cause = ec ? core::os_error("mkdir", folder, ec.value()) : core::Error("not a folder");
    return {{}, core::fail(core::wrapf(cause, "creating {}", folder))};
  }
  if (o.ProofMarks) o.numbers = photoNumbers(a);
  // One count serves all spreads being made. It is raised to at least the number of workers: 1
  // photo at once with 6 workers still gives 6 slots.
  o.slots = std::make_shared<slotCount>(std::max(std::max(o.PhotosAtOnce, 1), o.Workers));
  budgetHold undoBudget;
  if (o.MemoryBudget >= 1) undoBudget = keepToBudget(o.MemoryBudget);
  // Photo-sized pixel buffers let go by one piece serve the next: a fresh one costs thousands of
  // new pages from the system, more than decoding into it. They go when the render ends.
  photo::PixelSpares spares;
  // Spread canvases are kept for the next spread only while the render runs.
  CanvasSpares canvases;
  gentle::WorkHold background;
  if (o.Background) background = gentle::Work();

  std::vector<int> list;
  // The caller's list sets the order and may repeat an index; indexes outside the album are
  // skipped when the queue is filled.
  if (o.Only)
    list = *o.Only;
  else
    for (size_t i = 0; i < a.spreads.size(); ++i) list.push_back(static_cast<int>(i));
  std::atomic<int> done{0};
  const int workers = std::max(o.Workers, 1);
  // With a loader the pixels need not come from the photo files, so reading ahead would be wasted.
  if (o.ReadAhead && !o.Load) o.ahead = readAhead(list, done, workers, a);

  // Declared after list and done, so it runs before they are destroyed, while the reader may still
  // be looking at done.
  core::Cleanup cleanup{[&] {
    if (o.ahead) o.ahead->stop();
    background.release();
    undoBudget.release();
  }};

  std::vector<std::string> names(a.spreads.size());
  std::vector<std::optional<core::Error>> errors(a.spreads.size());
  std::mutex namesMu;  // an index listed twice may be on two workers at once
  const int total = static_cast<int>(list.size());
  photo::WorkQueue<int> queue(1);
  std::vector<core::Thread> pool;
  for (int w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      gentle::ThreadHold restore;
      if (o.Background) restore = gentle::Thread();
      while (auto index = queue.take()) {
        size_t i = static_cast<size_t>(*index);
        std::string path = folder + "/" + fileName(*index, o.LabNames, a);
        if (o.Photoshop) path = withoutExtension(path) + ".psd";
        {
          std::lock_guard lock(namesMu);
          // Recorded before the spread is made, so the path of a failed spread is in the returned
          // list too.
          names[i] = path;
        }
        auto st = renderOne(*index, path, a, o);
        if (!st) {
          std::lock_guard lock(namesMu);
          errors[i] = st.error();
        }
        // The incremented value is kept, so each call reports a different number. Calls come from
        // several workers, perhaps at once and out of order, so OnProgress must bear that. The
        // same counter lets the reader move on.
        int now = ++done;
        if (o.OnProgress) o.OnProgress(now, total);
      }
      restore.release();
    });
  }
  for (int i : list)
    if (validIndex(a, i)) queue.put(i);
  // Closing lets the workers finish what is queued and then leave their loops; without it the
  // joins would never return.
  queue.close();
  for (auto& t : pool) t.join();

  std::vector<std::string> files;
  for (int i : list)
    if (validIndex(a, i) && !names[static_cast<size_t>(i)].empty()) files.push_back(names[static_cast<size_t>(i)]);
  // The error reported is that of the lowest spread index, not the earliest in time. One failure
  // does not stop the others, so the files already made are returned with it.
  for (auto& e : errors)
    if (e) return {files, core::fail(*e)};
  return {files, {}};
}

}  // namespace printfile
