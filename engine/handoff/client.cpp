/*
 * Talks to the online service that holds photo selections: it trades an approval code for a token,
 * lists a selection, fetches the download addresses of its photos, and disconnects. The four
 * public calls all go through Client::call, which builds the request, applies the time limits and
 * collects the answer up to a size limit. An answer with any status comes back from call as a
 * success, so each caller checks the status itself and uses failure to turn it into a sentence for
 * the user. Exchange comes first, since the other calls need the token it returns.
 */
#include "handoff/client.h"

#include <algorithm>
#include <sstream>

#include "core/json.h"
#include "handoff/link.h"
#include "online/caller.h"

namespace handoff {

namespace {

using namespace std::chrono_literals;

// Ends in a slash, so callers append the rest of the path without one. It follows Base directly in
// the address.
constexpr std::string_view kPath = "/api/integrations/tessavine/";

// The body went past the most that is read.
const core::Error ErrTooLarge("the answer is too large");

// A missing member and one of another type both give an empty string, so callers cannot tell them
// apart. Exchange therefore checks the type of "account" itself before it calls this.
std::string optionalText(const core::json::Value& obj, const char* key) {
  const core::json::Value* v = core::json::find(obj, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

// The host as the address writes it: after the scheme's "//", up to the next "/", "?" or "#",
// without a user part or a port. URL parsers that mend "https:/c" or "https:///c" into the host
// "c" would let an address that names no host through.
std::string_view writtenHost(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") return {};
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Searches from the end, so an "@" inside the user part does not cut the host short.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // A bracketed host contains colons, so it has to be taken whole before the port is cut off at
  // the first colon. Without a closing bracket, npos + 1 wraps to 0 and the host comes out empty,
  // which the caller rejects.
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

const core::Error ErrDisconnected("Galvoren has been disconnected. Connect it again.");

// Gives a copy whose deadline can move earlier but not later: asking for 60 seconds when 5 are
// left keeps the 5. The stop signal is carried over.
Context Context::within(std::chrono::milliseconds d) const {
  Context c = *this;
  auto by = std::chrono::steady_clock::now() + d;
  if (by < c.deadline) c.deadline = by;
  return c;
}

online::Client plainClient(std::chrono::milliseconds limit) {
  online::Client c;
  c.limit = limit;
  c.redirects = online::Redirects::refuse;
  return c;
}

// Turns a status the caller did not accept into an error. It has no case for success: a 204 passed
// in here would read as the service being unavailable.
core::Error failure(int status, std::string_view body) {
  switch (status) {
    case 401:
      return ErrDisconnected;
    case 403: {
      // For 403 the service may give its own reason in "error", and that text is shown as it is. A
      // body that is not a JSON object, or has no such text, falls through to the fixed sentence.
      auto v = core::json::parse(body);
      if (v && v->is_object()) {
        std::string said = optionalText(*v, "error");
        if (!said.empty()) return core::Error(said);
      }
      return core::Error("You do not have access to this selection.");
    }
    case 404:
      return core::Error("This selection is no longer available on Galvoren.");
    case 429:
      return core::Error("Galvoren is busy. Try again in a few minutes.");
    default:
      return core::errorf("Galvoren is unavailable ({}). Try again later.", status);
  }
}

// Sends one request and returns its status and body. Failures to send, a deadline that has passed
// and a missing Base share one message, while an answer that is too large is reported as
// unexpected.
core::Result<Client::Answer> Client::call(const Context& ctx, std::string_view method, std::string_view path,
                                          const std::string& token, const std::string* body) const {
  // With no address set for the service nothing is ever sent.
  if (Base.empty()) return core::fail(std::string(kNotReached));
  online::Request req;
  req.method = std::string(method);
  req.url = Base + std::string(path);
  auto origin = online::originOf(req.url);
  if (!origin || (origin->scheme != "https" && origin->scheme != "http")) return core::fail("This link can't be used.");
  req.headers.push_back({"Accept", "application/json"});
  // Declared here and not inside the if, because req.body keeps a pointer to it that must stay
  // valid until send returns.
  std::istringstream sent(body != nullptr ? *body : std::string());
  if (body != nullptr) {
    req.headers.push_back({"Content-Type", "application/json"});
    req.body = &sent;
  }
  if (!token.empty()) req.signIn.push_back({"Authorization", "Bearer " + token});
  req.stop = ctx.stop;
  // A copy, so the limit can be shortened below without changing the client that HTTP points to.
  online::Client client = HTTP ? *HTTP : plainClient(20s);
  // The largest time point stands for no deadline, and then the client's own limit applies alone.
  if (ctx.deadline != std::chrono::steady_clock::time_point::max()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.deadline - std::chrono::steady_clock::now());
    // Rounding down to whole milliseconds turns less than one into 0. It has to stop here, because
    // a limit of 0 counts as none in the next line.
    if (left <= 0ms) return core::fail(std::string(kNotReached));
    if (client.limit == 0ms || left < client.limit) client.limit = left;
  }
  std::string got;
  req.take = [&got](std::string_view piece) -> core::Status {
    // Checked before the piece is added, so got never grows past kMaxAnswer. An answer of exactly
    // that size is accepted.
    if (got.size() + piece.size() > kMaxAnswer) return core::fail(ErrTooLarge);
    got.append(piece);
    return {};
  };
  auto answer = online::send(client, req);
  if (!answer) {
    // The error raised in take comes back through send, and this tells an oversized answer from a
    // connection that failed.
    if (answer.error().is(ErrTooLarge)) return core::fail(std::string(kUnexpected));
    return core::fail(std::string(kNotReached));
  }
  return Answer{answer->status, std::move(got)};
}

core::Result<Token> Client::Exchange(const Context& ctx, const std::string& code, const std::string& verifier,
                                     const std::string& device) const {
  core::json::Writer w;
  w.begin_object();
  w.key("code");
  w.value(code);
  w.key("device");
  w.value(device);
  w.key("verifier");
  w.value(verifier);
  w.end_object();
  std::string body = w.take();
  // The token is empty because there is none yet, so call adds no Authorization header. The code
  // and verifier in the body take its place.
  auto a = call(ctx, "POST", std::string(kPath) + "token", "", &body);
  if (!a) return core::fail(a.error());
  // Handled before failure, which has no case for 410 and would call the service unavailable.
  if (a->status == 410) return core::fail("This approval has expired. Connect Galvoren again.");
  if (a->status != 200) return core::fail(failure(a->status, a->body));
  auto v = core::json::parse(a->body);
  if (!v || !v->is_object()) return core::fail(std::string(kUnexpected));
  const core::json::Value* tok = core::json::find(*v, "token");
  const core::json::Value* acc = core::json::find(*v, "account");
  // The token must be a string. The account may be missing or null and then becomes empty, but any
  // other type means the answer is not the one expected.
  if (tok == nullptr || !tok->is_string() || (acc != nullptr && !acc->is_string() && !acc->is_null())) {
    return core::fail(std::string(kUnexpected));
  }
  Token t{tok->get<std::string>(), optionalText(*v, "account")};
  if (t.token.empty()) return core::fail(std::string(kUnexpected));
  return t;
}

core::Result<Listed> Client::Selection(const Context& ctx, const std::string& token, const std::string& listID) const {
  // Checked before anything is sent, so an ID of the wrong form costs no request and is reported
  // as a selection that was not found.
  if (!isListID(listID)) return core::fail(std::string(kNotFoundSelection));
  auto a = call(ctx, "GET", std::string(kPath) + "selections/" + online::escapeSegment(listID), token, nullptr);
  if (!a) return core::fail(a.error());
  if (a->status != 200) return core::fail(failure(a->status, a->body));
  Listed out;
  // Read leniently: what is not JSON has no photos, a member of the wrong type is passed over.
  auto v = core::json::parse(a->body);
  const core::json::Value* photos = nullptr;
  if (v && v->is_object()) {
    out.name = optionalText(*v, "name");
    out.gallery = optionalText(*v, "gallery");
    photos = core::json::find(*v, "photos");
    if (photos != nullptr && !photos->is_array()) photos = nullptr;
  }
  if (photos == nullptr || photos->empty()) return core::fail("This selection has no photos yet.");
  // Tested before the reserve below, so the memory set aside is bounded by kMaxPhotos and not by
  // the answer.
  if (photos->size() > kMaxPhotos) return core::fail("This selection is too large to open.");
  std::vector<selection::Entry> entries;
  entries.reserve(photos->size());
  for (const auto& p : *photos) {
    if (!p.is_object()) continue;
    selection::Entry e;
    e.Name = optionalText(p, "name");
    if (const core::json::Value* size = core::json::find(p, "size"); size != nullptr && size->is_number()) {
      // Whole numbers are read directly, since a double cannot hold every 64-bit value exactly. A
      // size written as a fraction is cut off, so 1200.7 becomes 1200.
      if (size->is_number_integer()) {
        e.Size = size->get<int64_t>();
      } else {
        e.Size = static_cast<int64_t>(size->get<double>());
      }
    }
    // An entry without a name or size is still added, and Clean decides what becomes of the list.
    entries.push_back(std::move(e));
  }
  out.entries = selection::Clean(entries);
  if (out.name.empty()) out.name = "Galvoren selection";
  return out;
}

// Stricter than Selection: a photo that is not an object, or a member that cannot be read, fails
// the whole call instead of being passed over.
core::Result<std::vector<Original>> Client::Originals(const Context& ctx, const std::string& token,
                                                      const std::string& listID) const {
  if (!isListID(listID)) return core::fail(std::string(kNotFoundSelection));
  auto a = call(ctx, "GET", std::string(kPath) + "selections/" + online::escapeSegment(listID) + "/originals", token, nullptr);
  if (!a) return core::fail(a.error());
  if (a->status != 200) return core::fail(failure(a->status, a->body));
  auto v = core::json::parse(a->body);
  if (!v || !v->is_object()) return core::fail(std::string(kUnexpected));
  const core::json::Value* photos = core::json::find(*v, "photos");
  // Null is treated like a missing list, so both end in the message about no photos and not in the
  // one for an unexpected answer.
  if (photos != nullptr && photos->is_null()) photos = nullptr;
  if (photos != nullptr && !photos->is_array()) return core::fail(std::string(kUnexpected));
  std::vector<Original> out;
  if (photos != nullptr) {
    for (const auto& p : *photos) {
      if (!p.is_object()) return core::fail(std::string(kUnexpected));
      Original o;
      if (auto st = core::json::get(p, "name", o.Name); !st) return core::fail(std::string(kUnexpected));
      if (auto st = core::json::get(p, "size", o.Size); !st) return core::fail(std::string(kUnexpected));
      if (auto st = core::json::get(p, "url", o.URL); !st) return core::fail(std::string(kUnexpected));
      if (o.Name.empty()) continue;
      auto origin = online::originOf(o.URL);
      // Leaves out a photo whose address is not https or names no host, and keeps the rest. The
      // written host is checked as well because originOf alone may accept an address that a parser
      // has mended.
      if (!origin || origin->scheme != "https" || writtenHost(o.URL).empty()) continue;
      out.push_back(std::move(o));
    }
  }
  if (out.empty()) return core::fail("This selection has no photos to download.");
  return out;
}

core::Status Client::Disconnect(const Context& ctx, const std::string& token) const {
  // An empty object rather than no body, so that call also sends the JSON content type.
  const std::string body = "{}";
  auto a = call(ctx, "POST", std::string(kPath) + "disconnect", token, &body);
  if (!a) return core::fail(a.error());
  // A token that is already refused gives 401 and so comes back as ErrDisconnected, not as
  // success.
  if (a->status != 200) return core::fail(failure(a->status, a->body));
  return {};
}

}  // namespace handoff
