#pragma once
// The photographer's saved layouts in my-designs.json in the data folder, shared by every album.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "studio/edit/my_designs.h"
#include "studio/edit/session.h"

namespace studio {

// The file's keeper: every read-change-write holds its own lock, which is taken after the album
// lock where both are held, never before it. The parsed list is kept until the file's stamp
// changes.
class savedLayouts {
 public:
  // `data` is the service's data folder, read at each use.
  explicit savedLayouts(const std::string& data) : data_(data) {}
  savedLayouts(const savedLayouts&) = delete;
  savedLayouts& operator=(const savedLayouts&) = delete;

  // The saved layouts in file order; a missing file is none, a damaged one the layouts read
  // before the fault. Never fails.
  std::vector<myDesign> loadDesigns();
  // Writes the whole list.
  core::Status saveDesigns(const std::vector<myDesign>& list);
  // One read-change-write of the file. A file that does not read is kept aside as
  // my-designs.json.bad before anything is written; an edit that fails writes nothing.
  core::Status changeDesigns(const std::function<core::Status(std::vector<myDesign>&)>& edit);
  // Keeps the spread's frames as a new layout; an empty name becomes "<n> boxes". The caller
  // holds the album lock, as for the one below.
  core::Result<myDesign> saveSpreadAsDesign(const session& sess, int64_t index, std::string_view name);
  // The layout takes the spread's frames; its name stays.
  core::Result<myDesign> updateDesign(const session& sess, int64_t index, std::string_view id);

 private:
  // What the file holds now, read again only when it changed. The caller holds mu_.
  const designsRead& designsNow();
  // Writes the whole list. The caller holds mu_.
  core::Status writeDesigns(const std::vector<myDesign>& list);

  const std::string& data_;
  std::mutex mu_;
  std::optional<designsKnown> seen_;  // guarded by mu_
};

}  // namespace studio
