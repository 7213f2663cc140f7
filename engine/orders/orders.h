#pragma once
// Orders placed with the online service's own studio: a designed album sent to be printed, or a
// shoot's photos sent to be designed. Placing one opens it online, then its files go up one after
// another; afterwards the photographer follows it (the list, prices, paying, the design to review,
// the finished files, approving or asking for changes). The order list is kept on disk for the
// account that last fetched it, so that it can be shown while the computer is offline.
//
// The service owns one; it reaches nothing of the service but what it is handed: the data folder,
// the album library and the online calls. Jobs, routes and the browser stay with the service.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/timeval.h"
#include "online/caller.h"
#include "projects/projects.h"
#include "studio/edit/design_file.h"

namespace orders {

// The kind of order that prints an album designed here; every other kind is designed online.
inline constexpr std::string_view kPrintKind = "brovel";
// The name the design file goes up under, always first.
inline constexpr std::string_view kDesignFileName = "album.tessavine";
// A design order's album while its files go up.
inline constexpr std::string_view kUploading = "uploading";

// The body of a new order. Every member may be missing.
#define ORDERS_ORDER_FIELDS(F)    \
  F(std::string, kind, kept)      \
  F(std::string, source, kept)    \
  F(std::string, projectId, kept) \
  F(std::string, name, kept)      \
  F(std::string, client, kept)    \
  F(std::string, folder, kept)    \
  F(std::string, sizeName, kept)  \
  F(int64_t, spreads, kept)       \
  F(std::string, notes, kept)
struct order {
  TV_DECLARE_FIELDS(ORDERS_ORDER_FIELDS)
  // The print and delivery details as the JSON text they came in; empty when there were none.
  std::string print;
};
TV_WALK_FIELDS(order, ORDERS_ORDER_FIELDS)

// The JSON text of a top-level member of an object's text, as it stands there (its name matched
// exactly, else without letter case); empty when there is none or the text is no JSON object.
std::string rawMember(std::string_view object, std::string_view name);

// One file to send: where it is on disk, and the name it goes up under.
struct upload {
  std::string path;
  std::string name;
  bool operator==(const upload&) const = default;
};

// The extension tests: the name from its last "." in lower case (a "/" after it: none).
bool isPhotoName(std::string_view name);      // .jpg .jpeg .png
bool isPrintFileName(std::string_view name);  // those and .tif .tiff .pdf

// The folder's regular files (links followed) that pass the test, in name order.
core::Result<std::vector<upload>> folderUploads(std::string_view folder, bool (*passes)(std::string_view));

// The whole-album design file as compact JSON (0644), its folder made with 0755.
core::Status writeDesignFile(const std::string& path, const studio::designFile& f);

// What the service hands its orders once, before the first request.
struct Ties {
  std::string data;  // the data folder
  // The album library as it is now.
  std::function<std::shared_ptr<projects::Store>()> library;
  // The online calls as the service makes them now.
  std::function<online::Caller()> online;
};

// The files of an order and the library album that goes with it, if any.
struct gathered {
  std::vector<upload> files;
  std::optional<projects::Project> album;
};

// An order opened online.
struct opened {
  std::string id;
  std::string code;
};

// One upload job: the order, its files, its library album and the sign-in token.
struct sending {
  std::string kind;
  std::string id;
  std::vector<upload> files;
  std::optional<projects::Project> album;
  std::string token;
};

// A job's progress: units done, units in all.
using Report = std::function<void(int64_t done, int64_t total)>;

using OnlineValue = std::expected<core::json::Value, online::onlineError>;

class Orders {
 public:
  Orders() = default;
  Orders(const Orders&) = delete;
  Orders& operator=(const Orders&) = delete;

  void tie(Ties ties);

  // ---- placing an order ----
  // The files that go with the order; the error's text is for the photographer. An order of a
  // library album takes that album's name, client, folder, size and (when it names none) spreads.
  core::Result<gathered> filesFor(order& o) const;
  // outgoing/<id>.tessavine first, as "album.tessavine", then every placed photo once, in spread
  // and box order.
  core::Result<std::vector<upload>> designedAlbumFiles(const projects::Project& album) const;
  // POST /v1/designs. A reply without an order id fails.
  std::expected<opened, online::onlineError> openOrder(const order& o, const std::string& token) const;
  // Sends the files one after another, then tells the service they are all there. A design
  // order's album carries the order while its files go up, and is put back as it was when
  // anything fails.
  core::Result<std::string> sendOrderFiles(const sending& job, const Report& report) const;
  // PUT /v1/designs/{id}/photos/{name}, the file streamed from disk as the body.
  core::Status sendPhoto(const std::string& id, const std::string& path, const std::string& name,
                         const std::string& token) const;
  // Notes an order's status on the library albums that go with it; an album that took its design
  // ("opened") only takes a "review" newer than the one it took.
  void noteDesignStatus(const std::string& id, const std::string& status, const core::Time& sent) const;

  // ---- following orders ----
  // GET /v1/designs/prices without a token; {"open": false} whenever that fails.
  core::json::Value prices() const;
  // POST /v1/designs/{id}/pay: the payment page's address.
  std::expected<std::string, online::onlineError> payLink(const std::string& id, const std::string& what,
                                                          const std::string& token) const;
  // GET /v1/designs: the orders as the service lists them.
  OnlineValue orderList(const std::string& token) const;
  // The review page of the order in the list; empty when it has none that may be opened.
  static std::string proofLinkOf(const core::json::Value& list, const std::string& id);
  // POST /v1/designs/{id}/files-link: the download's path under the service.
  std::expected<std::string, online::onlineError> filesLink(const std::string& id, const std::string& token) const;
  // POST /v1/designs/{id}/{action} with the note; the answered status is noted on the order's
  // albums. Gives the reply.
  OnlineValue answerOrder(const std::string& id, const std::string& action, const std::string& note,
                          const std::string& token) const;
  // The order list of the account: still-uploading orders left out, each order's library album
  // added, the list kept on disk. Offline, the kept list.
  core::json::Value myOrders(const std::string& token, const std::string& accountID);
  // The kept list when GET /v1/designs failed: none for a refusal by the service or another
  // account's list; each order marked offline.
  core::json::Value ordersWhenOffline(const online::onlineError& failure, const std::string& accountID);
  // Keeps the list as the account's (nothing for an empty account id).
  void keepOrders(const std::string& accountID, const core::json::Value& list);
  // orders.json in the data folder.
  std::string keptPath() const;

 private:
  std::shared_ptr<projects::Store> library() const;
  online::Caller caller() const;
  // "projectId" on every order with an id: its most recently opened library album.
  void addProjectIDs(core::json::Value& list) const;

  Ties ties_;
  // Guards orders.json: two lists written at once must not interleave.
  std::mutex keptMu_;
};

}  // namespace orders
