#pragma once
// Scanning a folder of photos into a shoot: every JPEG and PNG read on low-priority workers
// within a memory budget, the files read ahead into the file cache, the result put in story
// order and numbered.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/hold.h"
#include "photo/decode.h"
#include "photo/faces.h"
#include "photo/record.h"

namespace photo {

class aiSlots;

// The error of a stopped scan; callers test for it by identity.
inline const core::Error ErrStopped{"the photos stopped being read"};

// Bounds the summed opening costs of the photos being read at once.
class memoryBudget {
 public:
  explicit memoryBudget(int64_t limit) : limit_(limit) {}
  struct giveBack {
    memoryBudget* budget;
    int64_t cost;
    void operator()() const;
  };
  // A cost taken from the budget; given back once, at the latest when it goes out of scope.
  using Taken = core::Hold<giveBack>;
  // Waits until the cost fits (or nothing else is in use) and takes it.
  Taken take(int64_t cost);
  int64_t used();
  int64_t limit() const { return limit_; }
  // The most ever taken at once.
  int64_t peak();

 private:
  std::mutex mu_;
  std::condition_variable free_;
  int64_t used_ = 0;
  int64_t peak_ = 0;
  int64_t limit_;
};

// The choices of a scan or of reading one photo. The callbacks run on the reading workers,
// several at a time.
struct ScanOptions {
  bool DecodeWhenNoPreview = false;
  int Workers = 0;  // below 1: one per processor
  std::function<void(int done, int total)> OnProgress;
  // Called last for each photo, with the reader's own decoded picture: nothing reads it after, so
  // the receiver may take its pixels over (move from it) instead of copying them.
  std::function<void(const Photo&, Image&)> OnLook;
  bool FacesLater = false;
  std::function<void(FaceCopy)> OnFaceCopy;
  bool LookCloser = false;
  std::function<bool()> Stop;
  // Told, once the reading is done and on the caller's task, of every file that was left out of
  // the shoot and why, in path order.
  std::function<void(const std::string& path, const core::Error& why)> OnLeftOut;
  // Set by the scan itself.
  std::shared_ptr<memoryBudget> budget;
  std::shared_ptr<aiSlots> slots;  // with LookCloser: how many photos the photo AI looks at at once
};

struct readResult {
  Photo photo;
  std::optional<core::Error> error;
};

core::Result<std::vector<Photo>> Scan(const std::string& folder, const ScanOptions& options);
core::Result<std::vector<Photo>> ScanFiles(const std::vector<std::string>& paths, const ScanOptions& options);
bool IsPhotoFile(std::string_view path);
core::Result<std::vector<std::string>> listImageFiles(const std::string& folder);
std::vector<readResult> readAll(const std::vector<std::string>& paths, ScanOptions options);
// The photos read, in path order; the files that gave none go to the options' OnLeftOut.
std::vector<Photo> keepReadable(const std::vector<std::string>& paths, std::vector<readResult>& results,
                                const ScanOptions& options);
readResult readSafely(const std::string& path, const ScanOptions& options);

// The budget's limit: a quarter of the installed memory, at least 1 GiB, at most 8 GiB;
// 2 GiB when the installed memory is unknown (0).
int64_t memoryLimitFor(uint64_t installed);
int64_t scanMemoryLimit();
uint64_t computerMemory();

// The memory a photo of w × h stored pixels costs while it is open.
int64_t openingCost(int64_t w, int64_t h);
int workerCount(int workers);

// Puts a file into the operating system's file cache before a worker opens it, until the
// storage proves fast enough not to need it.
class readAhead {
 public:
  void read(const std::string& path);
  bool off() const { return off_; }
  // Whether storage that gave these bytes in this time is faster than reading ahead can help
  // (above 300 MiB a second).
  static bool tooFastToHelp(int64_t bytes, std::chrono::nanoseconds time);
  int files() const { return files_; }

 private:
  std::vector<char> buffer_ = std::vector<char>(1 << 20);
  int files_ = 0;
  int64_t bytes_ = 0;
  std::chrono::nanoseconds time_{0};
  bool off_ = false;
};

}  // namespace photo
