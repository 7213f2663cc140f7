#pragma once
// A whole album as one design file: its size, style, page rules and spreads, with every photo named
// by its file name rather than its number, so that a design travels between computers and back
// from the online design service.
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "photo/record.h"

namespace studio {

inline constexpr std::string_view kDesignKind = "tessavine-design";
// What design files were called before the rename; they read the same.
inline constexpr std::string_view kOldDesignKind = "corvelland-design";
inline constexpr std::string_view kDesignExtension = ".tessavine";

// Each box's photoId is an index into photoNames.
#define STUDIO_DESIGN_FILE_FIELDS(F)               \
  F(std::string, kind, kept)                       \
  F(int64_t, version, kept)                        \
  F(std::string, name, kept)                       \
  F(album::Spec, spec, kept)                       \
  F(album::Style, style, kept)                     \
  F(album::PageRules, rules, kept)                 \
  F(album::List<album::Spread>, spreads, kept)     \
  F(std::vector<std::string>, photoNames, kept)
struct designFile {
  TV_DECLARE_FIELDS(STUDIO_DESIGN_FILE_FIELDS)
};
TV_WALK_FIELDS(designFile, STUDIO_DESIGN_FILE_FIELDS)

// The album as a design file; the album is not changed.
designFile designFileOf(const std::string& name, const album::Album& a);
// The design file's text: JSON indented by one space.
std::string designFileText(const designFile& f);
// Reads the text of a design file; text that is no JSON object of that form is an error.
core::Result<designFile> readDesignFile(std::string_view text);

// The album a design file makes over the shoot's photos, matched by file name without letter case;
// boxes, backdrops and photo-filled words whose photo is not in the folder are dropped.
core::Result<album::Album> albumFrom(const std::vector<photo::Photo>& photos, const designFile& f);

// A design that came from outside, made fit to open: a page size no album can have is refused,
// spacing and bleed are limited as the album-wide settings limit them, boxes and drawn frames are
// kept on the spread and texts go through the text check.
core::Status checkOutsideDesign(album::Album& a);

// The name without white space at either end, control characters and the characters file
// systems refuse (< > : " / \ | ? *); "Album" when nothing is left.
std::string safeFileName(std::string_view name);
// The last element of a folder's path, a closing "/" aside: the name of an album without a record.
std::string folderName(std::string_view path);
// Writes the album's design file, named after `name`, into the folder, whole or not at all; gives
// its path.
core::Result<std::string> saveDesignFile(const std::string& folder, const std::string& name, const album::Album& a);

}  // namespace studio
