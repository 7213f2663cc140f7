/*
 * Turns an export request into a destination folder and render options, then renders in the
 * background through the studio's printing job. The request handler checks the account, the pages,
 * missing photos and the folder, in that order, so a refusal is answered before a job exists. The
 * job works on a copy of the album and on values taken from the session beforehand, because both
 * may change while it runs. A print export ends with a PDF built from the spread files; clients
 * poll the progress route and can open the folder once the job has a result.
 */
#include "studio/print_files.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>

#include "core/log.h"
#include "photo/decode.h"
#include "printfile/pdf.h"
#include "studio/edit/album_facts.h"
#include "studio/answers.h"
#include "studio/cloud_albums.h"
#include "studio/edit/page_lists.h"
#include "studio/photo_files.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Strips the space character but not tabs or line ends. The result points into the caller's text,
// so that text must outlive it.
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Replaces the two UTF-8 bytes of the multiplication sign with a plain x, so 12×12 becomes 12x12
// in folder names. Other bytes are copied unchanged.
std::string sizeFolder(const album::Spec& spec) {
  std::string name = spec.SizeName();
  std::string out;
  for (size_t i = 0; i < name.size();) {
    if (name.compare(i, 2, "\xC3\x97") == 0) {
      out += 'x';
      i += 2;
    } else {
      out += name[i++];
    }
  }
  return out;
}

// An empty or unknown word gets the middle strength, 0.7, as "medium" does.
double sharpenOf(std::string_view s) {
  if (s == "none") return 0;
  if (s == "low") return 0.4;
  if (s == "high") return 1.1;
  return 0.7;
}

std::string join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

// The page size of the lab's files: the spread with its bleed on every side.
std::pair<double, double> printedSize(const album::Album& a) {
  // Two 12 inch pages with 0.125 of bleed give 24.25 by 12.25. The bleed counts once per outer
  // edge and not at the fold.
  return {2 * a.spec.pageWidth + 2 * a.spec.bleed, a.spec.pageHeight + 2 * a.spec.bleed};
}

constexpr std::string_view kNoSave =
    "Tessavine can't save to this folder. Under Save to, click Change and choose another folder.";

}  // namespace

exportRequest readExportRequest(const core::json::Value& v) {
  exportRequest r;
  if (!v.is_object()) return r;
  (void)core::json::get(v, "kind", r.kind);
  (void)core::json::get(v, "pages", r.pages);
  (void)core::json::get(v, "quality", r.quality);
  (void)core::json::get(v, "fileNames", r.fileNames);
  (void)core::json::get(v, "sharpen", r.sharpen);
  (void)core::json::get(v, "into", r.into);
  (void)core::json::get(v, "keepColours", r.keepColours);
  return r;
}

// Starts from the print settings, lets the kind change them, then applies the request's own
// choices. The quality comes last so that it can replace a kind's default.
std::pair<std::string, printfile::Options> exportPlan(const std::string& base, const exportRequest& req,
                                                      const album::Album& a) {
  printfile::Options t;
  t.DotsPerInch = 300;
  t.Quality = 95;
  printfile::Options o = printfile::withBudget(t);
  o.LabNames = true;
  const std::string size = sizeFolder(a.spec);
  const double spreadWidth = 2 * a.spec.pageWidth;
  // Fits the trimmed spread into a pixel width, rounding down: 2048 over 24 inches gives 85 dpi,
  // so the copy is 2040 wide. The floor of 40 also covers a spread without a width.
  auto dpiFor = [&](double pixels) {
    return std::max(40, spreadWidth > 0 ? static_cast<int>(pixels / spreadWidth) : 40);
  };
  std::string folder;
  if (req.kind == "psd") {
    folder = join(join(base, "Tessavine Photoshop files"), size);
    o.Photoshop = true;
    o.Workers = 1;
  } else if (req.kind == "web") {
    folder = join(join(base, "Tessavine web copies"), size);
    o.DotsPerInch = dpiFor(2048);
    o.TrimBleed = true;
    o.Quality = 85;
  } else if (req.kind == "proof") {
    folder = join(join(base, "Tessavine proofs"), size);
    o.DotsPerInch = dpiFor(1600);
    o.TrimBleed = true;
    o.Quality = 82;
    o.ProofMarks = true;
    o.Overlay = true;
    o.SpreadNames = spreadLabels(a);
  } else if (req.kind == "splits") {
    // Halves get their own folder, so clearing or rewriting them leaves the whole-spread files
    // alone.
    folder = join(join(base, "Tessavine print files"), size + " pages");
    o.Splits = true;
  } else {
    folder = join(join(base, "Tessavine print files"), size);
  }
  o.Sharpen = sharpenOf(req.sharpen);
  o.FileNames = (req.kind == "web" || req.kind == "proof") && req.fileNames;
  o.KeepColours = req.keepColours;
  // An omitted quality is 0, falls outside the range and keeps the kind's default. Proofs stay at
  // 82 whatever is asked.
  if (req.quality >= 60 && req.quality <= 100 && req.kind != "proof") o.Quality = req.quality;
  return {folder, o};
}

// Replaces forbidden characters first, then trims spaces, then dots: "..:A/B.." becomes "..-A-B.."
// and ends as "-A-B". A name with nothing left becomes "Album".
std::string folderSafe(std::string_view name) {
  std::string out;
  for (char c : name) {
    // Without the unsigned cast, bytes of UTF-8 letters could be negative and count as control
    // characters.
    bool bad = static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    out += bad ? '-' : c;
  }
  std::string_view s = trimSpaces(out);
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return s.empty() ? "Album" : std::string(s);
}

// A blank choice means the photo folder itself, with no album name added. A relative path is
// refused, since it would depend on the process's working directory.
core::Result<std::string> exportBase(Studio& s, const std::string& into) {
  std::string_view chosen = trimSpaces(into);
  if (chosen.empty()) return s.sess.folder;
  if (chosen.front() != '/')
    return core::fail("the export folder in Settings isn't a full folder path: choose it again");
  std::string name;
  // A record name made only of white space counts as none, and the last part of the photo folder's
  // path takes its place.
  if (auto record = s.library->Get(s.sess.projectID);
      record && record->name.find_first_not_of(" \t\r\n") != std::string::npos)
    name = record->name;
  else
    name = fs::path(s.sess.folder).filename().string();
  return join(std::string(chosen), folderSafe(name));
}

// Creates and removes a real file, which also catches read-only mounts that permission bits alone
// would not show.
core::Status canSaveIn(const std::string& folder) {
  fs::path at = folder;
  // Climbs past folders that don't exist yet, since the export would create those. The last two
  // conditions stop the climb at the root.
  std::error_code ec;
  while (!fs::is_directory(at, ec) && at.has_relative_path() && at != at.parent_path()) at = at.parent_path();
  // mkstemp writes the chosen name over the X's, so this needs its own writable string, which then
  // names the file to unlink.
  std::string probe = (at / ".tessavine-check-XXXXXX").string();
  int fd = ::mkstemp(probe.data());
  if (fd < 0) return core::fail(core::os_error("open", (at / ".tessavine-check-").string(), errno));
  ::close(fd);
  if (::unlink(probe.c_str()) != 0) return core::fail(core::os_error("remove", probe, errno));
  return {};
}

void clearOldExport(const std::string& folder) {
  static const char* const patterns[] = {
      "cover*.jpg", "cover*.psd", "spread-*.jpg", "spread-*.psd", "album.pdf",
      // What an export cut off while writing leaves: the private temporaries of its files.
      "cover*.new", "spread-*.new", "album.pdf.*.new"};
  std::error_code ec;
  // Matches are collected before any is removed, because deleting during a directory walk leaves
  // it unspecified what the iterator still returns. A folder that doesn't exist yet yields no
  // entries.
  std::vector<fs::path> doomed;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    for (const char* p : patterns)
      if (::fnmatch(p, name.c_str(), FNM_PERIOD) == 0) {
        doomed.push_back(e.path());
        break;
      }
  }
  for (const auto& p : doomed) fs::remove(p, ec);
}

// Gives nothing when the file can't be opened, its header can't be read or it holds another
// format.
std::optional<std::pair<int, int>> jpegSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  auto h = photo::ReadHeader(f);
  std::fclose(f);
  if (!h || h->format != photo::Format::jpeg) return std::nullopt;
  return std::pair{h->width, h->height};
}

// The PDF comes first, so a failure there leaves the library record unmarked. The fingerprint is
// taken from the album passed in, which is the rendered copy, so edits made meanwhile aren't
// counted as printed.
core::Status finishPrint(Studio& s, const std::string& folder, const std::vector<std::string>& files,
                         const std::string& projectID, const album::Album& a) {
  auto [w, h] = printedSize(a);
  if (auto st = printfile::WritePDF(files, join(folder, "album.pdf"), w, h); !st)
    return core::fail(core::wrapf(st.error(), "the PDF could not be made"));
  if (!projectID.empty()) {
    std::string mark = albumFingerprint(a);
    // The export stands even when the library cannot note it.
    (void)s.library->Update(projectID, [&](projects::Project& p) {
      p.status = projects::StatusPrinted;
      p.printedMark = mark;
    });
  }
  return {};
}

// Looks at the files of the whole album, not just those exported now. One missing or differing
// file removes the old PDF, and that still counts as success.
core::Status matchPDF(const std::string& folder, const album::Album& a) {
  std::vector<std::string> files;
  std::optional<std::pair<int, int>> first;
  for (const auto& name : printfile::FileNames(true, a)) {
    std::string path = join(folder, name);
    auto size = jpegSize(path);
    if (!size || (first && *size != *first)) {
      std::error_code ec;
      fs::remove(join(folder, "album.pdf"), ec);
      return {};
    }
    first = size;
    files.push_back(path);
  }
  auto [w, h] = printedSize(a);
  if (auto st = printfile::WritePDF(files, join(folder, "album.pdf"), w, h); !st)
    return core::fail(core::wrapf(st.error(), "the PDF could not be made"));
  return {};
}

void handleMakePrintFiles(Studio& s, Response& w, const Request& r) {
  if (!s.hasAccount) return sendError(w, 401, "Log in to export.");
  if (s.refuseIfBusy(w)) return;
  exportRequest req;
  // A body that doesn't parse is treated like an empty one: a print export of the whole album.
  if (!r.body.empty())
    if (auto v = core::json::parse(r.body)) req = readExportRequest(*v);
  album::Album& open = *s.sess.design;
  // Keys are settled before the copy is taken, so the open album and the job's copy agree on them.
  ensureKeys(open);
  auto job = std::make_shared<album::Album>(open);
  auto pages = parsePages(req.pages, *job);
  if (!pages) return sendError(w, 400, pages.error().message());
  if (std::string missing = missingProblem(*pages, *job); !missing.empty()) return sendError(w, 409, missing);
  auto base = exportBase(s, req.into);
  if (!base) return sendError(w, 400, base.error().message());
  if (auto st = canSaveIn(*base); !st) {
    core::logf("export: can't save in {}: {}", *base, st.error());
    return sendError(w, 400, kNoSave);
  }
  auto [folder, options] = exportPlan(*base, req, *job);
  // An empty page list means the whole album, and Only then stays unset.
  if (!pages->empty()) options.Only = *pages;
  std::optional<projects::Project> record = s.library->Get(s.sess.projectID);
  std::vector<std::string> paths = photosOn(*pages, *job);
  std::string projectID = s.sess.projectID;
  const bool all = !options.Only.has_value();
  std::string kind = req.kind;
  bool started = s.printing.start([&s, job, folder, options, record, paths, projectID, all, kind](
                                      const Report& report) mutable -> core::Result<std::string> {
    // Fetching comes before the old files are cleared, so a failed download leaves the earlier
    // export in place.
    if (record && record->photosOnline) {
      s.printing.setStage("photos");
      if (auto st = fetchOriginals(s, paths, report, *record); !st) return core::fail(st.error());
      s.printing.setStage("");
    }
    options.OnProgress = [&report](int done, int total) { report(done, total); };
    // A partial export must keep the other spreads' files, since matchPDF builds the PDF from them
    // too.
    if (all) clearOldExport(folder);
    auto [files, err] = printfile::Render(folder, *job, options);
    if (!err) return core::fail(core::wrapf(err.error(), "the files could not be made"));
    // Just an empty kind and "print" go on to the PDF; the others are done once rendered.
    if (!kind.empty() && kind != "print") return folder;
    auto st = all ? finishPrint(s, folder, files, projectID, *job) : matchPDF(folder, *job);
    if (!st) return core::fail(st.error());
    return folder;
  });
  if (!started) return sendError(w, 409, "An export is already in progress.");
  core::json::Value answer = core::json::Value::object();
  // This answer goes out once the job has started, so the folder may not hold the files yet.
  answer["folder"] = folder;
  sendJSON(w, answer);
}

void handlePrintProgress(Studio& s, Response& w, const Request&) { sendJSON(w, s.printing.progress().json()); }

void handleOpenExport(Studio& s, Response& w, const Request&) {
  jobProgress p = s.printing.progress();
  // The result is also empty before the first export, so that case is refused here too.
  if (p.running || !p.error.empty() || p.result.empty())
    return sendError(w, 409, "There's no completed export to open.");
  showInFiles(p.result);
  w.status = 204;
}

void addPrintRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/print-files", withAlbum(s, handleMakePrintFiles));
  routes.add("GET /api/print-files", withStudio(s, handlePrintProgress));
  routes.add("POST /api/print-files/open", withStudio(s, handleOpenExport));
  routes.add("GET /api/album/photo-names", withAlbum(s, handlePhotoNames));
  routes.add("POST /api/album/export-photos", withAlbum(s, handleExportPhotos));
}

}  // namespace studio
