// The resumable, verified download of a release archive.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "core/cleanup.h"
#include "core/thread.h"
#include "online/caller.h"
#include "updates/updates.h"

namespace updates {
namespace {

// Ends the request when its answer's head has not come within the wait. The body's stalls are
// the client's own watch.
class headWatch {
 public:
  headWatch(std::chrono::milliseconds wait, std::stop_token outer) {
    thread_ = core::Thread([this, wait, outer] {
      std::unique_lock lock(mu_);
      auto until = std::chrono::steady_clock::now() + wait;
      while (!arrived_ && !done_ && !outer.stop_requested()) {
        // The outer stop does not signal cv_, so the thread wakes at least every 200 ms to look at
        // it. A wait of 500 ms is slept in steps of about 200, 200 and 100.
        if (cv_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(200))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= until) {
          break;
        }
      }
      // Reached on a timeout or an outer stop too; only an arrived head or the destructor leaves
      // the token alone.
      if (!arrived_ && !done_) stop_.request_stop();
    });
  }
  ~headWatch() {
    {
      std::lock_guard lock(mu_);
      // Set under the lock, so the thread can't miss the notification between testing done_ and
      // going to sleep.
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void arrived() {
    {
      std::lock_guard lock(mu_);
      arrived_ = true;
    }
    cv_.notify_all();
  }
  std::stop_token token() const { return stop_.get_token(); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool arrived_ = false, done_ = false;
  std::stop_source stop_;
  core::Thread thread_;
};

// Whether the destination already holds the verified archive. One of the right size that can't
// be read now is not fetched again over it: the run fails, and the next one reads it again.
core::Result<bool> finished(const Download& d) {
  // The cheap size test comes first, so the archive is hashed only when its length is right.
  if (sizeOf(d.destination) != d.release.size) return false;
  auto digest = fingerprint(d.destination);
  if (!digest) return core::fail(digest.error());
  return *digest == d.release.sha256 && VerifyRelease(d.platform, d.release);
}

core::Status fetchFrom(const Download& d, std::stop_token stop, const online::Client& client, int64_t offset) {
  if (!online::originOf(d.source)) return core::fail(core::errorf("the address {} is not valid", d.source));
  const std::string part = d.destination + ".part";
  headWatch watch(d.headWait, stop);
  // Declared before the two callbacks that use it, so it outlives them. Either the caller's stop
  // or a late head ends the request through it.
  std::stop_source both;
  std::stop_callback outerStop(stop, [&] { both.request_stop(); });
  std::stop_callback headStop(watch.token(), [&] { both.request_stop(); });

  struct {
    int fd = -1;
  } file;
  core::Cleanup closeFile{[&file] {
    if (file.fd >= 0) ::close(file.fd);
  }};
  int64_t count = offset;
  std::optional<core::Error> ours;  // a refusal of this side, returned as it is
  online::Request req;
  req.url = d.source;
  req.signIn.push_back({"Authorization", "Bearer " + d.token});
  req.from = offset;
  req.stop = both.get_token();
  req.head = [&](const online::Answer& a) -> core::Status {
    watch.arrived();
    // O_NOFOLLOW makes the open fail when the part name is a symbolic link, so nothing is written
    // through it.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    // 206 brings only the bytes from offset on, so they are appended; 200 brings the whole
    // archive, so the part is emptied and the count restarts. With 400 bytes held, the next byte
    // counted is number 401 or number 1. Any other answer is refused, a 206 to a request from 0
    // included.
    if (a.status == 206 && offset > 0) {
      flags |= O_APPEND;
    } else if (a.status == 200) {
      flags |= O_TRUNC;
      count = 0;
    } else {
      std::string reason = a.reason.empty() ? std::string(online::statusText(a.status)) : a.reason;
      ours = core::errorf("the online service answered {} {} for the new version", a.status, reason);
      return core::fail(*ours);
    }
    file.fd = ::open(part.c_str(), flags, 0644);
    if (file.fd < 0) {
      ours = core::os_error("open", part, errno);
      return core::fail(*ours);
    }
    return {};
  };
  bool pastTheEnd = false;
  req.take = [&](std::string_view piece) -> core::Status {
    // A body longer than the release is not the release: it is not read on to its end.
    if (static_cast<int64_t>(piece.size()) > d.release.size - count) {
      pastTheEnd = true;
      ours = core::Error(kDamaged);
      return core::fail(*ours);
    }
    while (!piece.empty()) {
      ssize_t n = ::write(file.fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ours = core::os_error("write", part, errno);
        return core::fail(*ours);
      }
      // write may take only part of a piece, so the rest goes round again.
      piece.remove_prefix(static_cast<size_t>(n));
      count += n;
    }
    if (d.progress) d.progress(count, d.release.size);
    return {};
  };
  auto sent = online::send(client, req);
  // An overlong body's bytes can't be resumed from, so the part goes. Other failures here leave it
  // for the next run to continue.
  if (pastTheEnd) {
    ::close(std::exchange(file.fd, -1));
    std::remove(part.c_str());
  }
  // A refusal from head or take comes before send's own failure, which is reported only as
  // ErrCantReach.
  if (ours) return core::fail(*ours);
  if (!sent) return core::fail(ErrCantReach);
  if (file.fd >= 0) {
    int fd = file.fd;
    // Given up before the close, so that closeFile does not close the same number a second time.
    file.fd = -1;
    if (::close(fd) != 0) return core::fail(core::os_error("close", part, errno));
  }
  return {};
}

core::Status check(const Download& d) {
  const std::string part = d.destination + ".part";
  int64_t have = sizeOf(part);
  // A short part stays in place, and the next run resumes from its end.
  if (have != d.release.size) {
    return core::fail(core::errorf("the new version stopped at {} of {} bytes", have, d.release.size));
  }
  auto digest = fingerprint(part);
  if (!digest) return core::fail(digest.error());
  // A part of full size with the wrong bytes has to go: Run would skip the fetch and fail here
  // each time.
  if (*digest != d.release.sha256) {
    std::remove(part.c_str());
    return core::fail(kDamaged);
  }
  if (auto signedBy = VerifyRelease(d.platform, d.release); !signedBy) {
    std::remove(part.c_str());
    return signedBy;
  }
  // The destination name appears only after size, digest and VerifyRelease have all passed.
  if (::rename(part.c_str(), d.destination.c_str()) != 0) {
    return core::fail(core::os_error("rename", part, errno));
  }
  return {};
}

}  // namespace

core::Status Download::Run(std::stop_token stop, const online::Client& client) const {
  auto done = finished(*this);
  if (!done) return core::fail(done.error());
  if (*done) return {};
  const std::string part = destination + ".part";
  int64_t have = sizeOf(part);
  // A part that is too long can't be continued and is fetched afresh. One of exactly the right
  // size skips the fetch and goes straight to check, as after a run that ended before its rename.
  if (have > release.size) {
    std::remove(part.c_str());
    have = 0;
  }
  if (have < release.size) {
    if (auto got = fetchFrom(*this, stop, client, have < 0 ? 0 : have); !got) return got;
  }
  return check(*this);
}

}  // namespace updates
