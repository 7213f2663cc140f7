#pragma once
// For the edit layer's cover tests: the cover tests' designed album open in a session, with a
// place in the option cache for each spread.
#include "covers/cover_testing.h"
#include "studio/edit/session.h"

namespace studio::testing {

using covers::testing::em;

struct designedCover : covers::testing::designedCover {
  session sess;

  explicit designedCover(double W = 12, double H = 10) : covers::testing::designedCover(W, H) {
    sess.design = book;
    sess.options.resize(2);
    sess.optionShown.resize(2);
  }
};

}  // namespace studio::testing
