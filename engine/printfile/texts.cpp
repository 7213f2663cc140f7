#include "printfile/texts.h"

namespace printfile {

wordsSource wordsPhotos(const album::Album&, const Options&) {
  return [](picture::Rect, const album::TextBox&) -> core::Result<picture::RGBA> { return picture::RGBA(); };
}

core::Status drawTexts(const picture::RGBA&, const std::vector<album::TextBox>&, int, const wordsSource&, double) {
  return {};
}

void labelPhoto(const picture::RGBA&, const std::string&, picture::Rect, int) {}

}  // namespace printfile
