#pragma once
// Exporting an album: print files for a lab, layered files, web copies, proofs or page halves,
// made as a job in the printing slot from a copy of the album, so the photographer can keep
// editing while it runs.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "printfile/render.h"
#include "studio/http.h"
#include "studio/router.h"

namespace studio {

class Studio;

// The body of POST /api/print-files; every member optional.
// kind: "", "print", "psd", "web", "proof" or "splits".
#define STUDIO_EXPORT_REQUEST_FIELDS(F) \
  F(std::string, kind, omit)            \
  F(std::string, pages, omit)           \
  F(int, quality, omit)                 \
  F(bool, fileNames, omit)              \
  F(std::string, sharpen, omit)         \
  F(std::string, into, omit)            \
  F(bool, keepColours, omit)
struct exportRequest {
  TV_DECLARE_FIELDS(STUDIO_EXPORT_REQUEST_FIELDS)
};
TV_WALK_FIELDS(exportRequest, STUDIO_EXPORT_REQUEST_FIELDS)
// Reads what can be read; members that are missing or of the wrong kind stay empty.
exportRequest readExportRequest(const core::json::Value& v);

// The export folder and the render options of a kind.
std::pair<std::string, printfile::Options> exportPlan(const std::string& base, const exportRequest& req,
                                                      const album::Album& a);

// The base folder of an export: the photo folder, or the chosen folder with the album's name
// under it. The caller holds the album lock.
core::Result<std::string> exportBase(Studio& s, const std::string& into);
// A name made safe to be a folder's name.
std::string folderSafe(std::string_view name);
// Whether a file can be made at the folder (or its nearest existing parent); leaves nothing.
core::Status canSaveIn(const std::string& folder);

// Removes the files of an earlier export, with temporaries a cut-off export left behind.
void clearOldExport(const std::string& folder);
// Writes album.pdf from the files of a whole export and marks the album in the library.
core::Status finishPrint(Studio& s, const std::string& folder, const std::vector<std::string>& files,
                         const std::string& projectID, const album::Album& a);
// After a partial export: rebuilds album.pdf when every spread has a file of one size, else
// removes it.
core::Status matchPDF(const std::string& folder, const album::Album& a);
// A JPEG file's pixel size from its header.
std::optional<std::pair<int, int>> jpegSize(const std::string& path);

void handleMakePrintFiles(Studio& s, Response& w, const Request& r);
void handlePrintProgress(Studio& s, Response& w, const Request& r);
void handleOpenExport(Studio& s, Response& w, const Request& r);

void addPrintRoutes(Studio& s, Router& routes);

}  // namespace studio
