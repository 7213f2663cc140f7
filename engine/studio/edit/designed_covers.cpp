/*
 * Draws cover designs on the session's open album by handing `*sess.design` to the functions of
 * the same names in the cover package, so an album must be open. The three that draw a front pass
 * their result through one helper that clears the spread's layout options; the back page alone
 * skips it. The classic looks also receive the shoot's occasion.
 */
#include "studio/edit/designed_covers.h"

#include "covers/cover_classic.h"
#include "covers/cover_kit.h"
#include "studio/edit/layout_choice.h"

namespace studio {

namespace {

// The layouts offered for the old cover go once a design is drawn.
core::Status forgetOptions(session& sess, int64_t index, core::Status drawn) {
  // Only on success: after a failed drawing the options stay and the error is passed on.
  if (drawn) resetLayoutOptions(sess, index);
  return drawn;
}

}  // namespace

covers::occasion classicOccasion(const session& sess) {
  // With no occasion set, the blank kind gives the table's default, "A celebration".
  return sess.designOccasion ? *sess.designOccasion : covers::occasionFor("");
}

core::Status designNeutralCover(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                                std::string_view title, std::string_view date, const covers::measurer& m) {
  // The drawing is an argument, so it has finished before the helper looks at its status.
  return forgetOptions(sess, index, covers::designNeutralCover(*sess.design, index, id, picks, title, date, m));
}

core::Status designCover(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                         std::string_view title, std::string_view date, const covers::measurer& m) {
  return forgetOptions(sess, index,
                       covers::designCover(*sess.design, index, id, picks, title, date, classicOccasion(sess), m));
}

core::Status designQuietCover(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                              std::string_view title, std::string_view date, const covers::measurer& m) {
  return forgetOptions(sess, index,
                       covers::designQuietCover(*sess.design, index, id, picks, title, date, classicOccasion(sess), m));
}

core::Status designCoverBack(session& sess, int64_t index, std::string_view look, const std::vector<int64_t>& picks,
                             std::string_view names, std::string_view date, const covers::measurer& m) {
  return covers::designCoverBack(*sess.design, index, look, picks, names, date, classicOccasion(sess), m);
}

}  // namespace studio
