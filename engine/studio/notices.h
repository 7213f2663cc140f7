#pragma once
// The notices bell: one list gathered afresh at every request from the application update, the
// clients' answers to proofs, the design orders and the sync, with the ids already seen kept in
// notices-seen.json. The clients' answers and the orders come from the "news" task, at most
// once in 120 s, started by a notices request.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloudsync/cloudsync.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/timeval.h"
#include "projects/projects.h"
#include "studio/library.h"
#include "updates/updater.h"

namespace studio {

class Studio;

#define STUDIO_SHIPPING_NEWS_FIELDS(F) \
  F(std::string, courier, omit)        \
  F(std::string, tracking, omit)
struct shippingNews {
  TV_DECLARE_FIELDS(STUDIO_SHIPPING_NEWS_FIELDS)
};
TV_WALK_FIELDS(shippingNews, STUDIO_SHIPPING_NEWS_FIELDS)

// One order as the news check fetches it.
#define STUDIO_ORDER_NEWS_FIELDS(F)               \
  F(std::string, id, kept)                        \
  F(std::string, name, kept)                      \
  F(std::string, status, kept)                    \
  F(core::Time, updatedAt, omit)                  \
  F(std::optional<shippingNews>, shipping, omit)
struct orderNews {
  TV_DECLARE_FIELDS(STUDIO_ORDER_NEWS_FIELDS)
};
TV_WALK_FIELDS(orderNews, STUDIO_ORDER_NEWS_FIELDS)

// One entry of the bell.
#define STUDIO_NOTICE_FIELDS(F)     \
  F(std::string, id, kept)          \
  F(std::string, kind, kept)        \
  F(std::string, title, kept)       \
  F(std::string, words, omit)       \
  F(core::Time, at, omit)           \
  F(std::string, projectId, omit)   \
  F(std::string, action, omit)      \
  F(int64_t, percent, omit)         \
  F(bool, seen, kept)
struct notice {
  TV_DECLARE_FIELDS(STUDIO_NOTICE_FIELDS)
};
TV_WALK_FIELDS(notice, STUDIO_NOTICE_FIELDS)

// The news the bell is built from, the member `notices` of the service.
struct noticeNews {
  std::mutex mu;
  std::optional<std::chrono::steady_clock::time_point> heardAt;  // when the last fetch ended
  bool asking = false;
  std::vector<clientNews> clients;
  std::vector<orderNews> orders;
  // Raised each time a client's answer changed an album's status in the library.
  int64_t words = 0;
};

// The most seen ids kept.
inline constexpr size_t kMostSeen = 500;
// The least time between two fetches of news.
inline constexpr std::chrono::seconds kNewsEvery{120};

// The bell's answer: {"notices", "unseen", "albumWords"}; starts a fetch of news when one is due.
core::json::Text noticesNow(Studio& s);
// Starts the "news" task when none runs, the last ended over 120 s ago and there is a sign-in
// and an online service.
void hearNewsSoon(Studio& s);

// The notices of each source, in the bell's words.
std::vector<notice> updateNotices(const updates::updateStatus& u);
std::vector<notice> clientNotices(const std::vector<clientNews>& clients,
                                  const std::map<std::string, std::string>& byLink);
std::vector<notice> orderNotices(const std::vector<orderNews>& orders, const std::vector<projects::Project>& library);
std::vector<notice> syncNotices(const cloudsync::syncStatus& sync, const core::Time& now);
// Client link id → library album id, from the proof file of every library album.
std::map<std::string, std::string> albumsByLink(Studio& s);
// The ids in notices-seen.json, oldest first; empty when it can't be read.
std::vector<std::string> seenNotices(const std::string& dataFolder);
// The seen list with the new ids added in order (those not already seen), the last 500 kept.
std::vector<std::string> withSeen(std::vector<std::string> seen, const std::vector<std::string>& ids);

}  // namespace studio
