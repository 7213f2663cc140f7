#pragma once
// While sign-ups are closed: invite links, each an invite file named by the hash of its secret,
// and the waitlist of everybody else. The desktop's service has neither.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "accounts/record.h"
#include "core/error.h"
#include "core/json_fields.h"
#include "core/timeval.h"

namespace accounts {

#define ACCOUNTS_INVITE_FIELDS(F) \
  F(std::string, name, kept)      \
  F(core::Time, made, kept)       \
  F(core::Time, ends, kept)       \
  F(std::vector<std::string>, emails, omit)
struct Invite {
  TV_DECLARE_FIELDS(ACCOUNTS_INVITE_FIELDS)
};
TV_WALK_FIELDS(Invite, ACCOUNTS_INVITE_FIELDS)

// The SHA-256 of a secret as 64 lower-case hexadecimal digits: the invite file's name.
std::string keyOf(std::string_view secret);
// The text after the last "~" of the trimmed link.
std::string secretOf(std::string_view link);
// The readable first part of a link: "oko-cafe-studio" for "Ọkọ Café Studio".
std::string inAddress(std::string_view name);

class Invites {
 public:
  std::string Folder;

  // A new invite for the name: the link to hand over.
  core::Result<std::string> Make(std::string_view name, core::Time now) const;
  core::Result<Invite> Read(std::string_view link) const;
  core::Result<Invite> byKey(std::string_view key) const;
  // Notes an address that signed up with the link; at most five per invite.
  core::Status noteEmail(std::string_view link, const std::string& email) const;
  std::vector<Invite> All() const;
  core::Status save(std::string_view secret, const Invite& invite) const;
  std::string path(std::string_view secret) const;

 private:
  core::Result<Invite> readFile(const std::string& file) const;
  // Two notes on one invite at the same moment would otherwise overwrite each other.
  mutable std::mutex noteMu_;
};

#define ACCOUNTS_WAITING_FIELDS(F) \
  F(std::string, name, kept)       \
  F(std::string, email, kept)      \
  F(core::Time, joinedAt, kept)    \
  F(std::optional<Place>, from, omit) \
  F(std::string, button, omit)
struct Waiting {
  TV_DECLARE_FIELDS(ACCOUNTS_WAITING_FIELDS)
};
TV_WALK_FIELDS(Waiting, ACCOUNTS_WAITING_FIELDS)

class Waitlist {
 public:
  static constexpr size_t kMost = 200000;
  // The list in its file; a missing file is an empty list.
  static core::Result<std::shared_ptr<Waitlist>> Open(std::string path);
  Waitlist(std::string path, std::vector<Waiting> list = {}) : path_(std::move(path)), list_(std::move(list)) {}

  size_t Len() const;
  std::vector<Waiting> All() const;
  // (added, count, error)
  std::tuple<bool, size_t, core::Status> add(Waiting entry);

 private:
  std::string path_;
  mutable std::mutex mu_;
  std::vector<Waiting> list_;
};

// An allowance of 20 team notes per hour.
struct teamNotes {
  std::mutex mu;
  core::Time since;
  int sent = 0;
  bool allow(core::Time now);
};

}  // namespace accounts
