#pragma once
// The user's folders as the XDG base-folder rules give them, found in one place for every part
// of the program that keeps files.
#include <optional>
#include <string>

namespace folders {

// $XDG_CACHE_HOME and $XDG_DATA_HOME when they hold an absolute path (relative ones are to be
// ignored), else their usual places under $HOME; nothing when neither is an absolute path.
std::optional<std::string> userCacheFolder();
std::optional<std::string> userDataFolder();
// $XDG_CONFIG_HOME by the same rule, else .config under $HOME.
std::optional<std::string> userConfigFolder();
// $XDG_PICTURES_DIR when it holds an absolute path, else Pictures under $HOME.
std::optional<std::string> userPicturesFolder();

// The folder that stands in for a user folder that cannot be found: $TMPDIR when it holds an
// absolute path, else /tmp.
std::string temporaryFolder();

}  // namespace folders
