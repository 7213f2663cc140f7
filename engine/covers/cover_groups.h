#pragma once
// The cover catalogue's group tables, each in a topic file of its own beside its draw functions;
// designs.cpp joins them into the one catalogue.
#include <vector>

#include "covers/designs.h"

namespace covers {

const std::vector<coverDesign>& neutralDesigns();
const std::vector<coverDesign>& birthdayDesigns();
const std::vector<coverDesign>& weddingDesigns();
const std::vector<coverDesign>& familyDesigns();
const std::vector<coverDesign>& portraitDesigns();
const std::vector<coverDesign>& graduationDesigns();
const std::vector<coverDesign>& newbornDesigns();
const std::vector<coverDesign>& travelDesigns();
const std::vector<coverDesign>& properDesigns();

}  // namespace covers
