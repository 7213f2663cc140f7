#pragma once
// The profile picture of an account: a file in the data folder, served to the web interface and
// kept level with the online service (a new or removed picture goes up, one that exists only
// online comes down once per run).
#include <cstdint>
#include <optional>
#include <string>

#include "accounts/api.h"

namespace studio {

class Studio;

class profilePicture {
 public:
  explicit profilePicture(Studio& s) : s_(s) {}
  profilePicture(const profilePicture&) = delete;
  profilePicture& operator=(const profilePicture&) = delete;

  // The picture file of an account; empty for an id that cannot name a file.
  std::string picturePath(const std::string& id) const;
  // Its modification time in ms since 1970; 0 when there is none.
  int64_t pictureTime(const std::string& id) const;
  // Sends a new picture (none: the removal) to the online service in a task of its own.
  void sendPictureOnline(std::optional<std::string> bytes);
  // Levels the picture here with the online one, once per account per run.
  void matchPictureOnline(const accounts::Public& account);
  // Fetches the account's online picture into `path`; failures end it silently.
  void bringPictureDown(const std::string& path, const accounts::Public& account);

 private:
  Studio& s_;
};

}  // namespace studio
