/*
 * Turns a folder or a list of files into photos in story order. Scan lists the folder and passes
 * the paths to ScanFiles, whose readAll lets worker threads take indices from a queue while the
 * calling thread reads files ahead. Results stay at the index of their path until keepReadable
 * drops the failures, and only then do the steps that need the whole set run. The workers share
 * one memory budget through the options.
 */
#include "photo/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "core/log.h"
#include "core/thread.h"
#include "gentle/gentle.h"
#include "memory/memory.h"
#include "photo/camera_clocks.h"
#include "photo/measures.h"
#include "photo/photo_ai.h"
#include "photo/read.h"
#include "photo/story_order.h"
#include "photo/work_queue.h"
#include "safego/safego.h"

namespace photo {

// ---- the memory budget -----------------------------------------------------------------------

memoryBudget::Taken memoryBudget::take(int64_t cost) {
  std::unique_lock lock(mu_);
  // A cost above the whole limit is let in when nothing else is held, otherwise it would wait
  // forever. With a 2 GiB limit and 1.5 GiB in use, a cost of 1 GiB waits.
  free_.wait(lock, [&] { return used_ <= 0 || used_ + cost <= limit_; });
  used_ += cost;
  peak_ = std::max(peak_, used_);
  // The cost stays counted until giveBack runs. It holds a plain pointer, so the budget must
  // outlive it.
  return Taken(giveBack{this, cost});
}

void memoryBudget::giveBack::operator()() const {
  {
    // The inner scope releases the lock before waking anyone, so the woken threads don't run
    // straight into it.
    std::lock_guard l(budget->mu_);
    budget->used_ -= cost;
  }
  // Waiters want different amounts. Waking just one could pick a cost that still doesn't fit and
  // leave a smaller one asleep.
  budget->free_.notify_all();
}

int64_t memoryBudget::used() {
  std::lock_guard lock(mu_);
  return used_;
}

int64_t memoryBudget::peak() {
  std::lock_guard lock(mu_);
  return peak_;
}

// Returns 0 when the system doesn't tell, which memoryLimitFor answers with a fixed 2 GiB.
uint64_t computerMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

// A quarter of the memory, kept between 1 and 8 GiB: 2 GiB installed gives 1, 16 gives 4 and 64
// gives 8.
int64_t memoryLimitFor(uint64_t installed) {
  constexpr int64_t GiB = int64_t{1} << 30;
  if (installed == 0) return 2 * GiB;
  uint64_t q = installed / 4;
  if (q < static_cast<uint64_t>(GiB)) return GiB;
  if (q > static_cast<uint64_t>(8 * GiB)) return 8 * GiB;
  return static_cast<int64_t>(q);
}

int64_t scanMemoryLimit() { return memoryLimitFor(computerMemory()); }

// Zero or less means one worker per processor.
int workerCount(int workers) { return workers < 1 ? processorCount() : workers; }

// ---- listing ---------------------------------------------------------------------------------

bool IsPhotoFile(std::string_view path) {
  // The folder part is cut off first, so a dot in a folder name isn't taken for the start of an
  // extension.
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  // Lowers ASCII letters only, independent of the locale, so ".JPG" passes.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

core::Result<std::vector<std::string>> listImageFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    return core::fail(core::wrapf(core::os_error("open", folder, errno), "reading folder {}", folder));
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it has to
  // start at zero.
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    names.emplace_back(n);
  }
  // Saved at once, because closedir may change errno.
  int err = errno;
  ::closedir(dir);
  if (err != 0) return core::fail(core::wrapf(core::os_error("readdirent", folder, err), "reading folder {}", folder));
  // The order of readdir is arbitrary; sorting makes the list the same on every run.
  std::sort(names.begin(), names.end());
  std::vector<std::string> out;
  for (const std::string& n : names) {
    if (!IsPhotoFile(n)) continue;
    std::string path = (std::filesystem::path(folder) / n).lexically_normal().string();
    // Only regular files are read: a folder, a pipe or a device named like a photo is left out.
    struct stat st;
    // stat follows links, so a link to a photo counts. A file that vanished since the listing is
    // skipped without an error.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back(std::move(path));
  }
  if (out.empty()) return core::fail(core::errorf("no JPEG or PNG photos in {}", folder));
  return out;
}

// ---- reading ahead ---------------------------------------------------------------------------

void readAhead::read(const std::string& path) {
  // The bytes are read and dropped. What helps is that the system's file cache then holds them
  // when a worker opens the file, so failures here are ignored and left to the real read.
  if (off_) return;
  // Without O_NONBLOCK, opening a pipe with no writer would hang before the check below could
  // reject it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // Checks the opened file itself, as the path may have come to mean something else since it was
  // listed.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  auto start = std::chrono::steady_clock::now();
  // Never more than the file's size at the start: a file that keeps growing must not keep
  // the scan reading.
  int64_t left = st.st_size, copied = 0;
  while (left > 0) {
    ssize_t n = ::read(fd, buffer_.data(), static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer_.size()))));
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means the file became shorter than its size at the start.
    if (n <= 0) break;
    left -= n;
    copied += n;
  }
  ::close(fd);
  time_ += std::chrono::steady_clock::now() - start;
  bytes_ += copied;
  ++files_;
  // Decided once, on the totals of the first eight files read. After that reading ahead either
  // goes on or stays off.
  if (files_ == 8 && tooFastToHelp(bytes_, time_)) off_ = true;
}

bool readAhead::tooFastToHelp(int64_t bytes, std::chrono::nanoseconds time) {
  // The floor of a microsecond avoids dividing by zero.
  double seconds = std::max(std::chrono::duration<double>(time).count(), 0.000001);
  // The threshold is 300 MiB per second: 40 MiB in 0.1 s is 400 and counts as too fast, in 0.2 s
  // it is 200 and does not.
  return static_cast<double>(bytes) / seconds > 314572800.0;
}

// ---- the scan --------------------------------------------------------------------------------

namespace {

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Turns every exception into an error in the result, so that none escapes into the worker thread.
// The log gets the cause and the stack, the caller a short message with the file name.
readResult readSafely(const std::string& path, const ScanOptions& options) {
  readResult r;
  auto fail_with = [&](const std::string& what) {
    core::logf("reading {}: {}\n{}", base_name(path), what, safego::Stack());
    r.photo = Photo{};
    r.error = core::errorf("{} couldn't be read", base_name(path));
  };
  try {
    auto p = readPhoto(path, options);
    if (p) {
      r.photo = std::move(*p);
    } else {
      r.error = p.error();
    }
  } catch (const std::exception& e) {
    fail_with(e.what());
  } catch (...) {
    fail_with("unknown failure");
  }
  return r;
}

// Takes the options by value because it sets the budget and perhaps the slots for this run.
std::vector<readResult> readAll(const std::vector<std::string>& paths, ScanOptions options) {
  auto hold = memory::Tight();
  auto work = gentle::Work();
  PixelSpares spares;
  // Sized before the workers start: each writes only the element of its own job, so no lock is
  // needed and nothing moves.
  std::vector<readResult> results(paths.size());
  options.budget = std::make_shared<memoryBudget>(scanMemoryLimit());
  if (options.LookCloser && !options.slots) options.slots = std::make_shared<aiSlots>(PhotoAIWorkers());

  WorkQueue<size_t> jobs(8);
  std::atomic<int> done{0};
  const int total = static_cast<int>(paths.size());
  std::vector<core::Thread> workers;
  int n = workerCount(options.Workers);
  for (int i = 0; i < n; ++i) {
    workers.emplace_back([&] {
      auto lowered = gentle::Thread();
      while (auto job = jobs.take()) {
        results[*job] = readSafely(paths[*job], options);
        // fetch_add returns the old value, so each file gets its own number from 1 up. OnProgress
        // runs on the worker threads, and calls may overlap or arrive out of order.
        int d = done.fetch_add(1) + 1;
        if (options.OnProgress) options.OnProgress(d, total);
      }
    });
  }
  readAhead ahead;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Files never queued keep an empty result, with neither photo nor error.
    if (options.Stop && options.Stop()) break;
    // Comes before the put, so the file is already cached when a worker takes the job.
    ahead.read(paths[i]);
    jobs.put(i);
  }
  // The workers loop until take returns nothing, so the queue must be closed before they are
  // joined.
  jobs.close();
  for (auto& w : workers) w.join();
  return results;
}

std::vector<Photo> keepReadable(const std::vector<std::string>& paths, std::vector<readResult>& results,
                                const ScanOptions& options) {
  std::vector<Photo> photos;
  for (size_t i = 0; i < results.size(); ++i) {
    readResult& r = results[i];
    // A result with no error and an empty path was never read; it is reported as left out like a
    // failure. Photos are moved out, so `results` is used up afterwards.
    if (!r.error && !r.photo.Path.empty()) {
      photos.push_back(std::move(r.photo));
    } else if (options.OnLeftOut && i < paths.size()) {
      options.OnLeftOut(paths[i], r.error ? *r.error : core::errorf("{} couldn't be read", base_name(paths[i])));
    }
  }
  return photos;
}

core::Result<std::vector<Photo>> ScanFiles(const std::vector<std::string>& paths, const ScanOptions& options) {
  auto results = readAll(paths, options);
  // Asked again because readAll returns normally after a stop, with part of the results missing.
  if (options.Stop && options.Stop()) return core::fail(ErrStopped);
  std::vector<Photo> photos = keepReadable(paths, results, options);
  // An empty `paths` also ends here, with a count of 0.
  if (photos.empty()) return core::fail(core::errorf("none of the {} files could be read as photos", paths.size()));
  alignCameraClocks(photos);
  sortIntoStoryOrder(photos);
  normaliseSharpness(photos);
  numberInOrder(photos);
  return photos;
}

core::Result<std::vector<Photo>> Scan(const std::string& folder, const ScanOptions& options) {
  auto list = listImageFiles(folder);
  if (!list) return core::fail(list.error());
  return ScanFiles(*list, options);
}

}  // namespace photo
