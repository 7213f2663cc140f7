#pragma once
// The program's side of crash reports: this run's log, the consent dialog, the sign-in token for
// the upload, and failures of the window layer.
#include <string>
#include <string_view>
#include <utility>

#include "crashreport/crashreport.h"
#include "online/online.h"

namespace desktop {

// The running version from the build record stored in the program; empty when the record can't
// be read.
std::string productVersion();
// The version of a build record's text: "info", then "productVersion".
std::string versionOf(std::string_view record);

// The crash folder: "crashes" beside the data folder.
std::string crashFolder(const std::string& dataFolder);

// Starts this run's crash log and, when there is an online service, offers and sends the crash
// reports of earlier runs (the consent dialog holds start-up until answered).
void reportCrashes(const std::string& dataFolder);
// The same against a given service and client; without a base address nothing is offered.
void reportCrashesTo(const std::string& dataFolder, const std::string& base, const online::Client& client,
                     const crashreport::Ask& ask);

// The consent dialog: (send, automatic). (false, false) when no dialog could be shown.
std::pair<bool, bool> askToSendCrash();

// Records a failure of the window layer in the crash log and ends the process with status 2.
[[noreturn]] void crashInWindow(std::string_view message);
// Routes fatal messages of the window libraries to crashInWindow.
void watchWindowFailures();

}  // namespace desktop
