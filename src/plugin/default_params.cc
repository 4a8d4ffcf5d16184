// The host's notice of its configuration file, which names the language the
// plug-in's texts follow.
#include <algorithm>
#include <cstring>
#include <string>

#include "contract/exports.h"
#include "host/debug_log.h"
#include "host/host_config.h"
#include "host/language.h"
#include "platform/platform.h"

QUILLET_EXPORT void QUILLET_API ContentSetDefaultParams(ContentDefaultParamStruct* dps) {
  try {
    if (dps == nullptr) return;
    // The size comes first: a Linux host's record is longer than the Windows
    // layout and a short one may end inside the name field.
    const int32_t size = dps->size;
    if (size <= kDefaultIniNameOffset) return;
    const char* name = reinterpret_cast<const char*>(dps) + kDefaultIniNameOffset;
    if (name[0] == '\0') return;
    const size_t room = std::min(static_cast<size_t>(size) - kDefaultIniNameOffset, kHostIniNameSize);
    const std::string raw(name, strnlen(name, room));

    // A name that cannot be converted names no file: the search takes over.
    std::string path;
    if (!NarrowHostPathToUtf8(raw.c_str(), &path)) path.clear();
    std::string resolved = ResolveWinCmdIniPath(path);
    if (resolved.empty()) resolved = FindDefaultWinCmdIni();

    UseHostConfiguration(resolved);
    DebugLog("SetPluginDefaultIniPath: raw='%s' stored='%s'\n", path.empty() ? raw.c_str() : path.c_str(),
             resolved.c_str());
    RefreshLanguageCache();
  } catch (...) {
    // The host expects no result; a failure leaves the previous settings.
  }
}
