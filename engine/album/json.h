#pragma once
// The album document as JSON. Keys come out in the document's fixed order; keys that may be
// left out are left out when empty; an absent list or record that is always written is null.
// Reading matches keys without letter case, ignores unknown keys, reads a missing key or null as
// the empty value, and fails with an error naming where the document is damaged (for example
// "spreads[2]: boxes[0]: area: field "x" should be a number, not text").
// Every record writes and reads through its field list (album.h): `core::json::to_text` and
// `core::json::write_value` write one, `Decode` reads one.
// The document carries no version: a file from a later version reads as long as the members
// this version knows keep their types (new members are ignored), and fails with such an error
// where they do not.
#include <string_view>

#include "album/album.h"
#include "core/json.h"
#include "core/json_fields.h"

namespace album {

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
