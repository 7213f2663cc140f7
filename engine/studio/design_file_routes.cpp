// The route that writes the open album's design file into its photo folder.
#include "studio/edit/design_file.h"

#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

void handleSaveDesignFile(Studio& s, Response& w, const Request&) {
  auto record = s.library->Get(s.sess.projectID);
  const std::string name = record ? record->name : folderName(s.sess.folder);
  auto path = saveDesignFile(s.sess.folder, name, *s.sess.design);
  if (!path) {
    sendError(w, 500, "The design file couldn't be saved: " + path.error().message());
    return;
  }
  core::json::Value v = core::json::Value::object();
  v["path"] = *path;
  sendJSON(w, v);
}

}  // namespace studio
