#include "album/json.h"

namespace album {

core::Result<Album> ReadAlbum(std::string_view text) {
  auto v = core::json::parse(text);
  if (!v) return core::fail(core::wrapf(v.error(), "reading album"));
  // A file that holds anything but an object (null included) is damaged, not an empty album.
  if (!v->is_object()) {
    return core::fail(core::errorf("reading album: the document should be an object, not {}", core::json::kind_of(*v)));
  }
  Album a;
  if (auto s = core::json::read_value(*v, a); !s) return core::fail(core::wrapf(s.error(), "reading album"));
  return a;
}

std::string WriteAlbum(const Album& a, int indent) { return core::json::to_text(a, indent); }

}  // namespace album
