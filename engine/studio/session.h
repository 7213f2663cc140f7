#pragma once
// The open shoot and album, guarded by the service's album lock. The album document, the undo
// history, the layout option cache and the shoot's analysis join this record with the code that
// owns them; the fields here are the ones the service frame itself reads.
#include <cstdint>
#include <memory>
#include <string>

namespace album {
struct Album;
}  // namespace album

namespace studio {

struct session {
  std::string projectID;  // library id of the open album; empty for a folder without a record
  std::string folder;     // the open photo folder
  std::string shootKey;   // identifies the open shoot; passes compare it before merging
  // The open album; none while no album is open.
  std::shared_ptr<album::Album> design;
  int64_t seed = 1;  // the layout seed
  int64_t edits = 0;       // changes to the open album
  int64_t savedEdits = 0;  // `edits` when the album was last written
};

// A fresh session: nothing open, layout seed 1.
session freshSession();

}  // namespace studio
