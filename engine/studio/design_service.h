#pragma once
// The local side of the online design service: photos go up to a design job, the jobs' statuses
// are noted on the library's albums, and a finished design comes down into incoming/<id>.tessavine
// to be installed the next time its album opens.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/timeval.h"
#include "studio/http.h"

namespace studio {

class Studio;

// One design job as the service lists it. designSent is zero when the job was never in review.
struct orderStep {
  std::string ID;
  std::string Status;
  core::Time DesignSent;
};

// The incoming design of an album; empty for an id that may not name a file.
std::string incomingDesignPath(const Studio& s, const std::string& albumID);

// GET /v1/designs: every job with the time of the last "review" in its history.
core::Result<std::vector<orderStep>> orderSteps(Studio& s, const std::string& token);
// When the job's design was sent for review; zero when that is not known.
core::Time designSentAt(Studio& s, const std::string& job, const std::string& token);
// Writes the bytes to the path, making its folder first (0755 folders, a 0644 file).
core::Status saveIncoming(const std::string& path, std::string_view bytes);
// Installs the open album's incoming design, when there is one that fits the shoot, with an empty
// history; anything that does not fit is left where it is for the next opening. The caller holds
// the album lock.
void useIncomingDesign(Studio& s);

}  // namespace studio
