// Finding the host's main configuration file.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct HostSettings {
  std::string iniPath;
  std::string language = "eng";
  uint64_t iniWriteTime = 0;
};

extern HostSettings hostSettings;
extern std::mutex settingsMutex;

/// Maps a path the host gave to its main configuration file; "" when it does not exist.
std::string ResolveWinCmdIniPath(const std::string& path);

/// Looks for the configuration file in the standard places; "" when none.
std::string FindDefaultWinCmdIni();
