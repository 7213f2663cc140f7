#include "vips/vips.h"

namespace vips {

namespace {
constexpr const char* kNotWorking = "libvips isn't working on this computer";
}  // namespace

std::string Why() { return kNotWorking; }

bool Ready() { return Why().empty(); }

core::Result<picture::RGBA> Cut(const std::string&, int, const std::function<Cutting(int, int)>&) {
  return core::fail(kNotWorking);
}

std::pair<bool, core::Status> JPEG(const picture::RGBA&, picture::Rect, int,
                                   const std::function<core::Status(std::string_view)>&) {
  return {false, {}};
}

bool SaveCopies(const picture::Picture&, int, const std::vector<Copy>&) { return false; }

bool SaveCopyOfFile(const std::string&, int, int, const std::string&) { return false; }

}  // namespace vips
