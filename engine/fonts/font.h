#pragma once
// A parsed font file, shared read-only by every face made from it (the package's own).
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"
#include "fonts/fonts.h"

struct hb_face_t;

namespace fonts {

class Font {
 public:
  // Checks that FreeType can open the bytes as an outline font and keeps them.
  static core::Result<std::shared_ptr<const Font>> parse(std::string bytes);
  ~Font();

  std::string bytes;
  std::string familyName;
  hb_face_t* hb = nullptr;
};

// A FreeType face over bytes that outlive it; nullptr (and the error) when it cannot be opened.
FT_FaceRec_* openFace(std::string_view bytes, int* error);
void closeFace(FT_FaceRec_* face);
std::string freetypeMessage(int error);

// ASCII letters in lower case; font and file names are compared this way.
std::string lowerCase(std::string_view s);
bool sameLetters(std::string_view a, std::string_view b);

}  // namespace fonts
