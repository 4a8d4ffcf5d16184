/*
 * Maps the path the host hands over to its main configuration file, searching standard places when
 * needed. ResolveWinCmdIniPath returns "" for a path that does not exist. Otherwise it tries, in
 * order: a sibling wincmd.ini for a name ending in contplug.ini, then the search in
 * FindDefaultWinCmdIni, then the input itself when it already ends in wincmd.ini, then wincmd.ini
 * in the input's folder, and last the input unchanged. Each redirect, and the final keep, leaves
 * one DebugLog line.
 */
#include "host/host_config.h"

#include <cstring>

#include "host/debug_log.h"
#include "platform/platform.h"
#include "text/ascii.h"

namespace {

#if defined(_WIN32)
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

}  // namespace

std::string FindDefaultWinCmdIni() {
  // Within each variable's folder the vendor subfolder is tried before the folder itself; with
  // APPDATA set to C:\r, C:\r\GHISLER\wincmd.ini wins over C:\r\wincmd.ini.
  const std::string vendorSuffix = std::string(kSeparator) + "GHISLER" + kSeparator + "wincmd.ini";
  const std::string plainSuffix = std::string(kSeparator) + "wincmd.ini";
  for (const char* variable : {"APPDATA", "LOCALAPPDATA", "WINDIR"}) {
    std::string folder;
    if (!GetEnvironmentValue(variable, &folder)) continue;
    // A value that would not fit the host's path buffer is treated as unset.
    if (folder.empty() || folder.size() >= kHostIniNameSize) continue;
    for (const std::string* suffix : {&vendorSuffix, &plainSuffix}) {
      std::string candidate = folder + *suffix;
      // The tests show that a folder named wincmd.ini is passed over here.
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
    // 12 is the length of "contplug.ini". The prefix keeps the caller's spelling, while the match
    // ran on the lowered copy: "mycontplug.ini" gives "mywincmd.ini", and "CONTPLUG.INI" gives
    // "wincmd.ini".
    std::string sibling = path.substr(0, path.size() - 12) + "wincmd.ini";
    if (FileExists(sibling)) {
      DebugLog("ResolveWinCmdIniPath: '%s' -> sibling '%s'\n", path.c_str(), sibling.c_str());
      return sibling;
    }
    // When the search finds nothing as well, control falls through: the folder candidate is the
    // same sibling that was just missed, so the input is kept.
    std::string fallback = FindDefaultWinCmdIni();
    if (!fallback.empty()) {
      DebugLog("ResolveWinCmdIniPath: sibling missing for '%s', fallback '%s'\n", path.c_str(), fallback.c_str());
      return fallback;
    }
  }

  // An input already named as the main file returns with no log line.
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
