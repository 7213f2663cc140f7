/*
 * Turns an order into a list of files, opens it online, sends the files and then follows what
 * becomes of it. filesFor settles the album details and the files, openOrder gets the id that
 * later calls put in their paths, and sendOrderFiles uploads in list order before its closing
 * call. Library albums are tied to orders through designJob and designStatus, which the upload and
 * the status notes write and the order list reads. Each fetched list is also written to
 * orders.json under keptMu_, and ordersWhenOffline reads it back when a fetch fails without an
 * answer.
 */
#include "orders/orders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "core/text.h"

namespace orders {

namespace fs = std::filesystem;
namespace json = core::json;

namespace {

// An album with this status has taken its design; takesStatus then lets nothing but a newer review
// replace it.
inline constexpr const char* kOpened = "opened";
inline constexpr const char* kReview = "review";

constexpr size_t npos = std::string_view::npos;

// Gives t.size() when only blanks are left, so callers check the bound before they read t[i].
size_t skipSpace(std::string_view t, size_t i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
  return i;
}

// Where the JSON value that begins at i ends; npos when the text breaks off.
size_t valueEnd(std::string_view t, size_t i) {
  if (i >= t.size()) return npos;
  if (t[i] == '"') {
    for (++i; i < t.size(); ++i) {
      if (t[i] == '\\') {
        ++i;
      } else if (t[i] == '"') {
        return i + 1;
      }
    }
    return npos;
  }
  if (t[i] == '{' || t[i] == '[') {
    // Depth counts both kinds of bracket together and does not check that they pair up; the value
    // ends where the count returns to 0.
    int depth = 0;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '"') {
        // A string inside is skipped whole, so that its brackets are not counted: in [1e3,
        // {"a":"}"}] the quoted brace leaves the depth at 2.
        const size_t end = valueEnd(t, i);
        if (end == npos) return npos;
        // The loop's ++i then lands on the first character after the closing quote.
        i = end - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return npos;
  }
  // Numbers, true, false and null run up to the next delimiter or the end of the text. The word
  // itself is not checked, only cut out.
  size_t j = i;
  while (j < t.size() && std::strchr(",}] \t\r\n", t[j]) == nullptr) ++j;
  // Nothing before the delimiter means the value is missing, as in {"a":,}, and counts as text
  // that breaks off.
  return j == i ? npos : j;
}

bool sameWithoutCase(std::string_view a, std::string_view b) {
  // The casts matter: std::tolower is undefined for negative values, which a plain char holds for
  // bytes above 127 where char is signed.
  return std::ranges::equal(a, b, [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// The extension of a name in lower case: from its last "." on; none when a "/" follows it.
std::string extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  // The search for "/" starts at the dot, so "dir.jpg/file" has no extension, while ".png" is all
  // extension and gives ".png".
  if (dot == npos || name.find('/', dot) != npos) return {};
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The id is escaped as one path segment, so "d 1" gives /v1/designs/d%201 and a "/" in an id
// cannot add a path level.
std::string designPath(const std::string& id) { return "/v1/designs/" + online::escapeSegment(id); }

std::string textMember(const json::Value& v, std::string_view key) {
  const json::Value* m = json::find(v, key);
  // A missing member and one that is not a string both give an empty text, so callers have a
  // single case to handle.
  return m != nullptr && m->is_string() ? m->get<std::string>() : std::string();
}

// Whether a job's status is noted on an album: not after the album took its design, unless a
// review newer than the one it took has come.
bool takesStatus(const projects::Project& p, const std::string& status, const core::Time& sent) {
  // Until a design has been seen, the time the album was opened stands in as the mark that a
  // review must be newer than.
  const core::Time& seen = p.designSeen.is_zero() ? p.openedAt : p.designSeen;
  const bool newerReview = status == kReview && sent.after(seen);
  return p.designStatus != kOpened || newerReview;
}

// Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole name comes back:
// "/p/two.jpg" and "two.jpg" both give "two.jpg".
std::string lastElement(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What the photographer reads when an order's files cannot be gathered.
inline constexpr const char* kNoFiles = "This folder has no files to send.";
inline constexpr const char* kFolderUnreadable = "This folder can't be opened. Choose it again.";

}  // namespace

// Walks the top-level members once and cuts the value out of the text instead of parsing and
// writing it again, so that numbers such as 1.50 and the spacing stay as they came. Nested objects
// are stepped over by valueEnd, so a "print" inside another member is not found.
std::string rawMember(std::string_view t, std::string_view name) {
  size_t i = skipSpace(t, 0);
  if (i >= t.size() || t[i] != '{') return {};
  std::string exact, loose;
  bool haveExact = false, haveLoose = false;
  i = skipSpace(t, i + 1);
  if (i < t.size() && t[i] == '}') return {};
  while (i < t.size()) {
    // A key must follow the brace or a comma, so a trailing comma as in {"a":1,} gives an empty
    // result even when the member was already found.
    if (t[i] != '"') return {};
    const size_t keyEnd = valueEnd(t, i);
    if (keyEnd == npos) return {};
    // Drops both quotes: in {"print":2} the key starts at i = 1 and keyEnd is 8, so 8 - 1 - 2 = 5
    // characters are taken from 2 on. Escapes in the key are compared as written, not decoded.
    const std::string_view key = t.substr(i + 1, keyEnd - i - 2);
    i = skipSpace(t, keyEnd);
    if (i >= t.size() || t[i] != ':') return {};
    i = skipSpace(t, i + 1);
    const size_t end = valueEnd(t, i);
    if (end == npos) return {};
    // Among repeated exact names the last one wins, while the first loose match is kept. The walk
    // goes on after a loose match because an exact one may follow: {"PRINT":1,"print":2} gives 2.
    if (key == name) {
      exact = std::string(t.substr(i, end - i));
      haveExact = true;
    } else if (!haveLoose && sameWithoutCase(key, name)) {
      loose = std::string(t.substr(i, end - i));
      haveLoose = true;
    }
    i = skipSpace(t, end);
    if (i < t.size() && t[i] == ',') {
      i = skipSpace(t, i + 1);
      continue;
    }
    // Reading stops at the closing brace; whatever follows it is not looked at.
    if (i < t.size() && t[i] == '}') break;
    return {};
  }
  return haveExact ? exact : loose;
}

bool isPhotoName(std::string_view name) {
  const std::string ext = extensionOf(name);
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

bool isPrintFileName(std::string_view name) {
  const std::string ext = extensionOf(name);
  return isPhotoName(name) || ext == ".tif" || ext == ".tiff" || ext == ".pdf";
}

core::Result<std::vector<upload>> folderUploads(std::string_view folderName, bool (*passes)(std::string_view)) {
  // Blanks around the folder name are dropped, and a name of blanks alone is refused like a folder
  // that cannot be opened.
  const std::string folder = core::trim_space(folderName);
  if (folder.empty()) return core::fail(kFolderUnreadable);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return core::fail(kFolderUnreadable);
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return core::fail(kFolderUnreadable);
    std::string name = it->path().filename().string();
    // The name test comes first, so that stat is called just for files that could be sent.
    if (!passes(name)) continue;
    // Only regular files, links followed: a pipe would hold the upload forever, a device would
    // never end, and a link that cannot be followed has nothing to send.
    struct stat st{};
    if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(std::move(name));
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops without running
  // its body again. This check keeps a half-read folder from passing as a complete one.
  if (ec) return core::fail(kFolderUnreadable);
  // A directory is read in no fixed order; sorting makes the upload order repeatable. The
  // comparison is by bytes, so "B.jpg" comes before "a.jpg".
  std::ranges::sort(names);
  if (names.empty()) return core::fail(kNoFiles);
  std::vector<upload> out;
  out.reserve(names.size());
  // Braced initializers are evaluated from left to right, so the path is built before name is
  // moved from. Swapping the two would join the folder to an emptied name.
  for (std::string& name : names) out.push_back({(fs::path(folder) / name).string(), std::move(name)});
  return out;
}

// outgoing/ is in the data folder, which stays private to the user whichever writer makes it.
core::Status writeDesignFile(const std::string& path, const studio::designFile& f) {
  const std::string folder = fs::path(path).parent_path().string();
  if (auto made = atomicfile::MakeFolders(folder, 0700); !made) return made;
  return atomicfile::Write(path, json::to_text(f), 0644, 0700);
}

void Orders::tie(Ties ties) { ties_ = std::move(ties); }

std::shared_ptr<projects::Store> Orders::library() const {
  // Asks the tie on each call, so a library exchanged by the service is picked up. With no tie or
  // a null library an in-memory store stands in, and callers need no null check.
  auto lib = ties_.library ? ties_.library() : nullptr;
  return lib ? lib : projects::Store::inMemory();
}

// The caller is fetched anew for each request, so one upload job may use different callers if the
// service changes them on the way.
online::Caller Orders::caller() const { return ties_.online ? ties_.online() : online::Caller{}; }

// Changes the order it is given: a library album overwrites what was typed, so openOrder should
// get the same order afterwards. Without an album id the typed name and folder are used, and
// gathered.album stays empty.
core::Result<gathered> Orders::filesFor(order& o) const {
  gathered out;
  if (!o.projectId.empty()) {
    auto album = library()->Get(o.projectId);
    if (!album) return core::fail("That album isn't in your library any more.");
    o.name = album->name;
    o.client = album->client;
    o.folder = album->folder;
    o.sizeName = album->sizeName;
    // A count in the order wins over the album's: with 14 spreads in the album, 0 becomes 14 and 9
    // stays 9.
    if (o.spreads == 0 && album->spreads > 0) o.spreads = album->spreads;
    if (o.kind == kPrintKind) {
      auto files = designedAlbumFiles(*album);
      if (!files) return core::fail(files.error());
      out.files = std::move(*files);
    } else {
      auto files = folderUploads(o.folder, isPhotoName);
      // The reason folderUploads gives is replaced here, because the folder came from the album
      // and was not chosen for this order.
      if (!files) return core::fail("This album's photos aren't on this device. Choose their folder instead.");
      out.files = std::move(*files);
    }
    // Moved last, since both branches above still read the album or the order filled from it.
    out.album = std::move(album);
    return out;
  }
  if (core::trim_space(o.name).empty()) return core::fail("Enter an album name.");
  // A print order without a library album takes finished pages too, so .tif, .tiff and .pdf pass
  // along with the photos.
  auto files = folderUploads(o.folder, o.kind == kPrintKind ? isPrintFileName : isPhotoName);
  if (!files) return core::fail(files.error());
  out.files = std::move(*files);
  return out;
}

core::Result<std::vector<upload>> Orders::designedAlbumFiles(const projects::Project& album) const {
  // The id names files: one that could lead elsewhere has no saved album.
  if (!projects::validID(album.id) || ties_.data.empty()) return core::fail("Design this album before ordering a print.");
  const fs::path data(ties_.data);
  auto text = atomicfile::ReadWhole((data / "albums" / (album.id + ".json")).string());
  if (!text) return core::fail("Design this album before ordering a print.");
  auto saved = album::ReadAlbum(*text);
  if (!saved) return core::fail("This album's design couldn't be loaded.");
  // The design file is written anew from the saved album on every call, so edits that are not yet
  // saved are not part of the order.
  const std::string designPath = (data / "outgoing" / (album.id + std::string(studio::kDesignExtension))).string();
  // The data folder holds the photographer's sign-in and library: private, whoever makes it first.
  if (auto made = atomicfile::MakeFolders(ties_.data, 0700); !made) return core::fail(made.error().message());
  if (auto written = writeDesignFile(designPath, studio::designFileOf(album.name, *saved)); !written) {
    return core::fail(written.error().message());
  }
  std::vector<upload> out{{designPath, std::string(kDesignFileName)}};
  // Remembers photo numbers already listed, because one photo may stand in several boxes.
  std::set<int64_t> listed;
  const auto& photos = saved->photos;
  for (const album::Spread& spread : saved->spreads) {
    for (const album::PhotoBox& box : spread.boxes) {
      const int64_t n = box.photoId;
      // photoId is an index into saved->photos. The range is tested first, so numbers outside it
      // are neither looked up nor remembered; insert then reports false for a repeat.
      if (n < 0 || n >= static_cast<int64_t>(photos.size()) || !listed.insert(n).second) continue;
      out.push_back({photos[n].Path, lastElement(photos[n].Path)});
    }
  }
  return out;
}

// Builds the body by hand so that print can go in as raw text; the other members go through
// json::dump, which quotes and escapes them. The folder and the project id are not sent.
std::expected<opened, online::onlineError> Orders::openOrder(const order& o, const std::string& token) const {
  // The print details go on as the JSON text they came in.
  std::string body = "{";
  auto member = [&](std::string_view key, const std::string& valueText) {
    // A size above 1 means that a member already follows the opening brace, so the comma goes
    // before each member but the first.
    if (body.size() > 1) body += ',';
    body += json::dump(json::Value(std::string(key)));
    body += ':';
    body += valueText;
  };
  auto text = [](const std::string& s) { return json::dump(json::Value(s)); };
  member("name", text(o.name));
  member("client", text(o.client));
  member("sizeName", text(o.sizeName));
  member("notes", text(o.notes));
  member("kind", text(o.kind));
  // An empty text would leave "print": without a value and break the body, so null is written.
  member("print", o.print.empty() ? std::string("null") : o.print);
  member("spreads", std::to_string(o.spreads));
  body += '}';
  std::istringstream in(body);
  json::Value reply;
  if (auto made = caller().callOnline("POST", "/v1/designs", token, &in, &reply); !made) {
    return std::unexpected(made.error());
  }
  opened out{textMember(reply, "id"), textMember(reply, "code")};
  // Files sent under an empty id would go to the list of every order.
  if (out.id.empty()) {
    return std::unexpected(online::onlineError{0, core::Error("The order couldn't be placed. Try again in a minute.")});
  }
  return out;
}

core::Status Orders::sendPhoto(const std::string& id, const std::string& path, const std::string& name,
                               const std::string& token) const {
  std::ifstream file(path, std::ios::binary);
  if (!file) return core::fail(core::os_error("open", path, errno));
  // One caller serves the whole call, because its upload client is passed back into it. The file
  // stream lives in this function and must stay open until the call returns.
  const online::Caller c = caller();
  auto sent = c.callOnlineVia(c.upload, "PUT", designPath(id) + "/photos/" + online::escapeSegment(name), token, &file,
                              nullptr);
  if (!sent) return core::fail(sent.error().err);
  return {};
}

core::Result<std::string> Orders::sendOrderFiles(const sending& job, const Report& report) const {
  auto lib = library();
  std::optional<projects::Project> kept;
  // Print orders leave the album's design status alone. For a design order the album is read again
  // from the library, and if it is gone the files are still sent, with nothing to note or put
  // back.
  if (job.album && job.kind != kPrintKind) {
    kept = lib->Get(job.album->id);
    if (kept) {
      (void)lib->Update(kept->id, [&](projects::Project& p) {
        // Set before the first file goes, so that the album already points to this order while the
        // upload runs.
        p.designJob = job.id;
        p.designStatus = std::string(kUploading);
      });
    }
  }
  // Writes back the three design fields from the copy read before the upload. Other fields keep
  // whatever was changed in the meantime, since the whole record is not replaced.
  auto putBack = [&] {
    if (!kept) return;
    (void)lib->Update(kept->id, [&](projects::Project& p) {
      p.designJob = kept->designJob;
      p.designStatus = kept->designStatus;
      p.designSeen = kept->designSeen;
    });
  };
  const auto total = static_cast<int64_t>(job.files.size());
  int64_t done = 0;
  // Progress starts with 0 so that the total is known before the first file: three files give 0,
  // 1, 2 and 3 of 3. The closing call is not counted.
  if (report) report(done, total);
  for (const upload& file : job.files) {
    // The first failure ends the job: later files are not tried, and the closing call is not made.
    if (auto sent = sendPhoto(job.id, file.path, file.name, job.token); !sent) {
      putBack();
      return core::fail(file.name + " couldn't be sent: " + sent.error().message());
    }
    ++done;
    if (report) report(done, total);
  }
  json::Value reply;
  // Has to come after the last file, since it tells the service that the order is complete.
  if (auto sent = caller().callOnline("POST", designPath(job.id) + "/send", job.token, nullptr, &reply); !sent) {
    putBack();
    return core::fail(sent.error().err);
  }
  if (kept) {
    const std::string status = textMember(reply, "status");
    (void)lib->Update(kept->id, [&](projects::Project& p) { p.designStatus = status; });
  }
  return std::string();
}

void Orders::noteDesignStatus(const std::string& id, const std::string& status, const core::Time& sent) const {
  // An empty order id would match every album that never had an order.
  if (id.empty()) return;
  auto lib = library();
  for (const projects::Project& p : lib->All()) {
    // Albums that already have the status are skipped, which spares a library write.
    if (p.designJob != id || p.designStatus == status || !takesStatus(p, status, sent)) continue;
    (void)lib->Update(p.id, [&](projects::Project& rec) {
      // Tested again inside the update, because the record may have taken another order or opened
      // its design since the list was read.
      if (rec.designJob == id && takesStatus(rec, status, sent)) rec.designStatus = status;
    });
  }
}

json::Value Orders::prices() const {
  json::Value reply;
  // The price list is the same for everyone: it goes without the sign-in.
  if (auto got = caller().callOnline("GET", "/v1/designs/prices", "", nullptr, &reply); !got || !reply.is_object()) {
    return json::Value{{"open", false}};
  }
  return reply;
}

std::expected<std::string, online::onlineError> Orders::payLink(const std::string& id, const std::string& what,
                                                                const std::string& token) const {
  const json::Value body{{"what", what}};
  json::Value reply;
  if (auto got = caller().callOnlineJSON("POST", designPath(id) + "/pay", token, &body, &reply); !got) {
    return std::unexpected(got.error());
  }
  // A reply without a link gives an empty string and no error, so the caller has to test for it.
  return textMember(reply, "link");
}

OnlineValue Orders::orderList(const std::string& token) const {
  json::Value reply;
  if (auto got = caller().callOnline("GET", "/v1/designs", token, nullptr, &reply); !got) {
    return std::unexpected(got.error());
  }
  if (!reply.is_array()) {
    // Status 0 marks an error raised here and not a refusal by the service; myOrders then falls
    // back on the kept list as it does for a failed connection.
    return std::unexpected(online::onlineError{0, json::wrong_kind("a list of orders", reply)});
  }
  return reply;
}

std::string Orders::proofLinkOf(const json::Value& list, const std::string& id) {
  if (!list.is_array()) return {};
  for (const json::Value& o : list) {
    if (!o.is_object() || textMember(o, "id") != id) continue;
    std::string link = textMember(o, "proofLink");
    if (link.starts_with("https://")) return link;
  }
  return {};
}

std::expected<std::string, online::onlineError> Orders::filesLink(const std::string& id,
                                                                  const std::string& token) const {
  json::Value reply;
  if (auto got = caller().callOnline("POST", designPath(id) + "/files-link", token, nullptr, &reply); !got) {
    return std::unexpected(got.error());
  }
  return textMember(reply, "link");
}

OnlineValue Orders::answerOrder(const std::string& id, const std::string& action, const std::string& note,
                                const std::string& token) const {
  const json::Value body{{"note", note}};
  json::Value reply;
  if (auto got = caller().callOnlineJSON("POST", designPath(id) + "/" + action, token, &body, &reply); !got) {
    return std::unexpected(got.error());
  }
  // An answer is the photographer's word; no review time goes with it.
  noteDesignStatus(id, textMember(reply, "status"), core::Time{});
  return reply;
}

void Orders::addProjectIDs(json::Value& list) const {
  const std::vector<projects::Project> all = library()->All();  // most recently opened first
  for (json::Value& o : list) {
    if (!o.is_object()) continue;
    const json::Value* id = json::find(o, "id");
    if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>().empty()) continue;
    const std::string& order = id->get_ref<const std::string&>();
    std::string project;
    // The first match ends the search; with the library's order that is the album opened last. An
    // order without an album gets an empty projectId, while one without an id gets no such member.
    for (const projects::Project& p : all) {
      if (p.designJob == order) {
        project = p.id;
        break;
      }
    }
    o["projectId"] = project;
  }
}

json::Value Orders::myOrders(const std::string& token, const std::string& accountID) {
  auto got = orderList(token);
  if (!got) return ordersWhenOffline(got.error(), accountID);
  json::Value list = json::Value::array();
  for (json::Value& o : *got) {
    if (o.is_object()) {
      const json::Value* status = json::find(o, "status");
      // Such an order is left out because its files have not all arrived. Entries that are not
      // objects stay in the list as they are.
      if (status != nullptr && status->is_string() && status->get_ref<const std::string&>() == kUploading) continue;
    }
    list.push_back(std::move(o));
  }
  // Done before keeping, so the list on disk has the same members as the one returned.
  addProjectIDs(list);
  keepOrders(accountID, list);
  return list;
}

json::Value Orders::ordersWhenOffline(const online::onlineError& failure, const std::string& accountID) {
  json::Value none = json::Value::array();
  // The service answered: it refused this sign-in, and the list on disk is no longer to be shown.
  if (failure.status != 0 || accountID.empty()) return none;
  json::Value kept;
  {
    // The lock covers reading and parsing alone; matching against the library goes on without it.
    std::lock_guard lock(keptMu_);
    auto text = atomicfile::ReadWhole(keptPath());
    if (!text) return none;
    auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) return none;
    kept = std::move(*parsed);
  }
  // The file holds one list for the last account, so another account signing in on this computer
  // gets nothing from it.
  if (textMember(kept, "account") != accountID) return none;
  const json::Value* list = json::find(kept, "orders");
  if (list == nullptr || !list->is_array() || list->empty()) return none;
  json::Value out = *list;
  for (json::Value& o : out) {
    // Marks the copy that is returned; the file keeps the list without the mark.
    if (o.is_object()) o["offline"] = true;
  }
  // Looked up again, because the library may have changed since the list was kept.
  addProjectIDs(out);
  return out;
}

void Orders::keepOrders(const std::string& accountID, const json::Value& list) {
  if (accountID.empty() || ties_.data.empty()) return;
  json::Value kept = json::Value::object();
  kept["account"] = accountID;
  kept["orders"] = list;
  // Taken once the document is built, so it is held just for the write. The mutex is not
  // recursive: do not call this while holding it.
  std::lock_guard lock(keptMu_);
  // The list is only shown while offline: a failed write costs nothing now.
  (void)atomicfile::Write(keptPath(), json::dump(kept), 0600, 0700);
}

std::string Orders::keptPath() const {
  return ties_.data.empty() ? std::string() : (fs::path(ties_.data) / "orders.json").string();
}

}  // namespace orders
