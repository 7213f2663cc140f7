#pragma once
// Text boxes on a spread, photo names on photos, and letters filled with a photo.
#include <functional>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "picture/picture.h"
#include "printfile/render.h"

namespace printfile {

// Cuts the photo a text box's letters are filled with: no picture and no error when it has none.
using wordsSource = std::function<core::Result<picture::RGBA>(picture::Rect, const album::TextBox&)>;

wordsSource wordsPhotos(const album::Album& a, const Options& o);

core::Status drawTexts(const picture::RGBA& canvas, const std::vector<album::TextBox>& boxes, int dpi,
                       const wordsSource& words, double bleed);

// Writes a photo's file name on it.
void labelPhoto(const picture::RGBA& canvas, const std::string& name, picture::Rect r, int dpi);

}  // namespace printfile
