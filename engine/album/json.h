#pragma once
// The album document as JSON. Keys come out in the document's fixed order; keys that may be
// left out are left out when empty; an absent list or record that is always written is null.
// Reading matches keys without letter case, ignores unknown keys, reads a missing key or null as
// the empty value, and fails with an error naming where the document is damaged (for example
// "spreads[2]: boxes[0]: area: field "x" should be a number, not text").
// The document carries no version: a file from a later version reads as long as the members
// this version knows keep their types (new members are ignored), and fails with such an error
// where they do not.
#include <string_view>

#include "album/album.h"
#include "core/json.h"

namespace album {

core::json::Value ToJSON(const Area& v);
core::json::Value ToJSON(const PageSpacing& v);
core::json::Value ToJSON(const Spacing& v);
core::json::Value ToJSON(const Spec& v);  // the right-page spacing is never written
core::json::Value ToJSON(const Style& v);
core::json::Value ToJSON(const PageRules& v);
core::json::Value ToJSON(const CoverGuide& v);
core::json::Value ToJSON(const BoxFrame& v);
core::json::Value ToJSON(const BoxLook& v);
core::json::Value ToJSON(const Holder& v);
core::json::Value ToJSON(const PhotoBox& v);
core::json::Value ToJSON(const TextLook& v);
core::json::Value ToJSON(const WordsPhoto& v);
core::json::Value ToJSON(const Echo& v);
core::json::Value ToJSON(const TextBox& v);
core::json::Value ToJSON(const Block& v);
core::json::Value ToJSON(const Ornament& v);
core::json::Value ToJSON(const Pattern& v);
core::json::Value ToJSON(const Texture& v);
core::json::Value ToJSON(const Backdrop& v);
core::json::Value ToJSON(const Paper& v);
core::json::Value ToJSON(const Look& v);
core::json::Value ToJSON(const Shape& v);
core::json::Value ToJSON(const PatternDesign& v);
core::json::Value ToJSON(const Spread& v);
core::json::Value ToJSON(const Album& v);

// Decoding one record from a JSON value. null leaves `out` as it is; a value that is not an
// object, or a member of the wrong kind, is an error.
template <core::json::Record R>
core::Status Decode(const core::json::Value& v, R& out) {
  return core::json::read_value(v, out);
}

// Reads an album document from the text of an album file. Text that is no JSON, a document that
// is not a JSON object, and members of the wrong type give an error that says so; the caller's
// album is not touched on failure.
core::Result<Album> ReadAlbum(std::string_view text);

// The album document as JSON text; the saved files use indent 2.
std::string WriteAlbum(const Album& a, int indent = 0);

}  // namespace album
