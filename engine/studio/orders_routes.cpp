// The order routes: placing an order (its files go up in the "sending" slot), the order list,
// prices, paying, the design to review, the finished files, approving and asking for changes.
// Each is a few lines over the service's `orders`.
#include <future>
#include <memory>
#include <optional>

#include "core/cleanup.h"
#include "orders/orders.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

namespace json = core::json;

// Answered when an order is placed, approved or sent back for changes without a connection or a
// token; the pay, proof and files routes answer with kNeedsSignIn instead.
inline constexpr std::string_view kNeedsInternet = "An internet connection is required to place an order.";
inline constexpr std::string_view kNeedsSignIn = "Connect to the internet and log in to continue.";
inline constexpr std::string_view kUploadBusy = "An upload is already in progress.";

// The field list is written once and expanded twice, for the members and for the walk over them,
// so a new field is added here only.
#define STUDIO_PAY_FIELDS(F) F(std::string, what, kept)
struct payBody {
  TV_DECLARE_FIELDS(STUDIO_PAY_FIELDS)
};
TV_WALK_FIELDS(payBody, STUDIO_PAY_FIELDS)

#define STUDIO_NOTE_FIELDS(F) F(std::string, note, kept)
struct noteBody {
  TV_DECLARE_FIELDS(STUDIO_NOTE_FIELDS)
};
TV_WALK_FIELDS(noteBody, STUDIO_NOTE_FIELDS)

bool goesOnline(const Studio& s, const appState& st) { return !s.online.empty() && !st.token.empty(); }

// Gives an empty string when the matched route has no {id} part.
std::string orderID(const Request& r) {
  auto it = r.params.find("id");
  return it == r.params.end() ? std::string() : it->second;
}

void answered(Response& w) { w.status = 204; }

// The sign-in token of the pay, proof and files routes; none when it has answered 409.
std::optional<std::string> orderToken(Studio& s, Response& w) {
  // One load serves both the check and the token handed back, so the two can't disagree.
  const appState st = s.loadAppState();
  if (!goesOnline(s, st)) {
    sendError(w, 409, kNeedsSignIn);
    return std::nullopt;
  }
  return st.token;
}

// Needs no sign-in check: prices are shown to people who are not logged in too.
void handlePrices(Studio& s, Response& w, const Request&) { sendJSON(w, s.orders.prices()); }

// The body is read before the sign-in check, so a malformed one gets readJSON's own answer even
// when offline.
void handlePay(Studio& s, Response& w, const Request& r) {
  payBody body;
  if (!readJSON(w, r, body)) return;
  auto token = orderToken(s, w);
  if (!token) return;
  auto link = s.orders.payLink(orderID(r), body.what, *token);
  if (!link) return sendError(w, 400, link.error().message());
  // The link comes from the online service and goes straight to the browser, so anything but an
  // https address is refused.
  if (!link->starts_with("https://")) {
    return sendError(w, 502, "The payment page couldn't be opened. Try again in a minute.");
  }
  OpenInBrowser(*link);
  answered(w);
}

void handleReview(Studio& s, Response& w, const Request& r) {
  auto token = orderToken(s, w);
  if (!token) return;
  auto list = s.orders.orderList(*token);
  if (!list) return sendError(w, 502, list.error().message());
  // An empty link covers an order with no design yet as well as one whose link can't be used; both
  // answer 404.
  const std::string link = orders::Orders::proofLinkOf(*list, orderID(r));
  if (link.empty()) return sendError(w, 404, "This order has no design to review yet.");
  OpenInBrowser(link);
  answered(w);
}

void handleFiles(Studio& s, Response& w, const Request& r) {
  auto token = orderToken(s, w);
  if (!token) return;
  auto link = s.orders.filesLink(orderID(r), *token);
  if (!link) return sendError(w, 400, link.error().message());
  // The link must be a path on the online service, since it is appended to the service's address;
  // a full address would give a broken one.
  if (!link->starts_with("/v1/")) return sendError(w, 502, "The download couldn't be opened.");
  std::string base = s.online;
  // With a base ending in "/", "/v1/files/a.zip" would otherwise follow a second slash.
  if (base.ends_with('/')) base.pop_back();
  OpenInBrowser(base + *link);
  answered(w);
}

// Without a sign-in the answer is an empty list with status 200, not an error. The account id goes
// along because the list kept on disk belongs to one account.
void handleMyOrders(Studio& s, Response& w, const Request&) {
  const appState st = s.loadAppState();
  if (!goesOnline(s, st)) return sendJSON(w, json::Value::array());
  sendJSON(w, s.orders.myOrders(st.token, st.account.id));
}

// Only "changes" reads the body. An approval ignores whatever was sent and passes on an empty
// note.
void handleOrderAnswer(Studio& s, Response& w, const Request& r, const std::string& action) {
  noteBody body;
  if (action == "changes" && !readJSON(w, r, body)) return;
  const appState st = s.loadAppState();
  if (!goesOnline(s, st)) return sendError(w, 409, kNeedsInternet);
  auto reply = s.orders.answerOrder(orderID(r), action, body.note, st.token);
  if (!reply) return sendError(w, 400, reply.error().message());
  sendJSON(w, *reply);
}

}  // namespace

// The order of steps matters: the checks that need no connection come first, then the upload slot
// is taken, then the order is opened online, and last the waiting job gets its files.
void handlePlaceOrder(Studio& s, Response& w, const Request& r) {
  orders::order o;
  if (!readJSON(w, r, o)) return;
  // Taken from the request text itself, apart from the order's other fields; an order without
  // print details is opened with null.
  o.print = orders::rawMember(r.body, "print");
  const appState st = s.loadAppState();
  if (!goesOnline(s, st)) return sendError(w, 409, kNeedsInternet);
  auto files = s.orders.filesFor(o);
  if (!files) return sendError(w, 400, files.error().message());
  // The slot is taken before the order is opened online: an order opened while another upload
  // holds it would stay online without its files. The job waits for what the opening gives.
  auto plan = std::make_shared<std::promise<std::optional<orders::sending>>>();
  std::shared_future<std::optional<orders::sending>> planned = plan->get_future().share();
  // The job outlives this request, so it holds a pointer into the service and its own copy of the
  // future, nothing from this stack frame.
  const orders::Orders* ord = &s.orders;
  const bool started = s.sending.start([planned, ord](const Report& report) -> core::Result<std::string> {
    // Blocks the job until the promise is set below. An empty value means the opening failed, and
    // the job ends without sending.
    const std::optional<orders::sending>& job = planned.get();
    if (!job) return std::string();
    return ord->sendOrderFiles(*job, report);
  });
  if (!started) return sendError(w, 409, kUploadBusy);
  bool handed = false;
  // Covers each return before the hand-over: the job is told to stop, which frees the slot.
  // Without it the promise would be destroyed unset and get() would throw in the job.
  core::Cleanup release{[&] {
    if (!handed) plan->set_value(std::nullopt);
  }};
  auto made = s.orders.openOrder(o, st.token);
  if (!made) return sendError(w, 400, made.error().message());
  std::optional<projects::Project> album = std::move(files->album);
  if (!album && o.kind != orders::kPrintKind) {
    // Without a library file the order still goes; only its album is missing from the library.
    auto [record, created] = s.library->Create(o.name, o.client, o.folder, o.sizeName);
    if (created) album = std::move(record);
  }
  // Set before the promise, because setting a promise twice throws.
  handed = true;
  plan->set_value(orders::sending{.kind = o.kind,
                                  .id = made->id,
                                  .files = std::move(files->files),
                                  .album = std::move(album),
                                  .token = st.token});
  // 202, as the files are still going up when this answer leaves.
  w.status = 202;
  sendJSON(w, json::Value{{"id", made->id}, {"code", made->code}});
}

void addOrderActionRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/orders/prices", withStudio(s, handlePrices));
  routes.add("POST /api/orders/{id}/pay", withStudio(s, handlePay));
  routes.add("POST /api/orders/{id}/proof", withStudio(s, handleReview));
  routes.add("POST /api/orders/{id}/files", withStudio(s, handleFiles));
}

void addOrderTrackingRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/orders", withStudio(s, handleMyOrders));
  routes.add("POST /api/orders/{id}/approve", withStudio(s, [](Studio& st, Response& w, const Request& r) {
               handleOrderAnswer(st, w, r, "approve");
             }));
  routes.add("POST /api/orders/{id}/changes", withStudio(s, [](Studio& st, Response& w, const Request& r) {
               handleOrderAnswer(st, w, r, "changes");
             }));
}

}  // namespace studio
