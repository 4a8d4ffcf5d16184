#include "host/host_config.h"

#include <algorithm>
#include <cstring>

#include "host/debug_log.h"
#include "host/language.h"
#include "platform/platform.h"
#include "plugin/exports.h"
#include "text/ascii.h"

HostSettings hostSettings;
std::mutex settingsMutex;

namespace {

#if defined(_WIN32)
// Windows hosts hand over a MAX_PATH name field.
constexpr size_t kHostPathLimit = 260;
constexpr char kSeparator[] = "\\";
#else
// Linux hosts of the same interface use a PATH_MAX (4096-byte) name field.
constexpr size_t kHostPathLimit = 4096;
constexpr char kSeparator[] = "/";
#endif

}  // namespace

std::string FindDefaultWinCmdIni() {
  const std::string vendorSuffix = std::string(kSeparator) + "GHISLER" + kSeparator + "wincmd.ini";
  const std::string plainSuffix = std::string(kSeparator) + "wincmd.ini";
  for (const char* variable : {"APPDATA", "LOCALAPPDATA", "WINDIR"}) {
    std::string folder;
    if (!GetEnvironmentValue(variable, &folder)) continue;
    // A value that would not fit the host's path buffer is treated as unset.
    if (folder.empty() || folder.size() >= kHostPathLimit) continue;
    for (const std::string* suffix : {&vendorSuffix, &plainSuffix}) {
      std::string candidate = folder + *suffix;
      if (FileExists(candidate)) return candidate;
    }
  }
  return std::string();
}

std::string ResolveWinCmdIniPath(const std::string& path) {
  if (path.empty() || !FileExists(path)) return std::string();
  const std::string lowered = LowerAscii(path);

  // The host names its plug-in file "contplug.ini"; the main file lives beside it.
  if (EndsWith(lowered, "contplug.ini")) {
    std::string sibling = path.substr(0, path.size() - 12) + "wincmd.ini";
    if (FileExists(sibling)) {
      DebugLog("ResolveWinCmdIniPath: '%s' -> sibling '%s'\n", path.c_str(), sibling.c_str());
      return sibling;
    }
    std::string fallback = FindDefaultWinCmdIni();
    if (!fallback.empty()) {
      DebugLog("ResolveWinCmdIniPath: sibling missing for '%s', fallback '%s'\n", path.c_str(), fallback.c_str());
      return fallback;
    }
  }

  if (EndsWith(lowered, "wincmd.ini")) return path;

  size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) {
    std::string candidate = path.substr(0, slash + 1) + "wincmd.ini";
    if (FileExists(candidate)) {
      DebugLog("ResolveWinCmdIniPath: '%s' -> directory candidate '%s'\n", path.c_str(), candidate.c_str());
      return candidate;
    }
  }

  DebugLog("ResolveWinCmdIniPath: keeping '%s'\n", path.c_str());
  return path;
}

QUILLET_EXPORT void QUILLET_API ContentSetDefaultParams(ContentDefaultParamStruct* dps) {
  try {
    if (dps == nullptr) return;
    // The size comes first: a Linux host's record is longer than the Windows
    // layout and a short one may end inside the name field.
    const int32_t size = dps->size;
    if (size <= kDefaultIniNameOffset) return;
    const char* name = reinterpret_cast<const char*>(dps) + kDefaultIniNameOffset;
    if (name[0] == '\0') return;
    const size_t room = std::min(static_cast<size_t>(size) - kDefaultIniNameOffset, kHostPathLimit);
    const std::string raw(name, strnlen(name, room));

    // A name that cannot be converted names no file: the search takes over.
    std::string path;
    if (!NarrowHostPathToUtf8(raw.c_str(), &path)) path.clear();
    std::string resolved = ResolveWinCmdIniPath(path);
    if (resolved.empty()) resolved = FindDefaultWinCmdIni();

    {
      std::lock_guard<std::mutex> lock(settingsMutex);
      hostSettings.iniPath = resolved;
      hostSettings.iniWriteTime = 0;
      DebugLog("SetPluginDefaultIniPath: raw='%s' stored='%s'\n", path.empty() ? raw.c_str() : path.c_str(),
               hostSettings.iniPath.c_str());
    }
    RefreshLanguageCache();
  } catch (...) {
    // The host expects no result; a failure leaves the previous settings.
  }
}
