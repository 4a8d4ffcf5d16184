// Finding the host's main configuration file.
#pragma once

#include <cstddef>
#include <string>

/// The longest configuration path a host hands over (the size of its name field).
extern const size_t kHostPathLimit;

/// Maps a path the host gave to its main configuration file; "" when it does not exist.
std::string ResolveWinCmdIniPath(const std::string& path);

/// Looks for the configuration file in the standard places; "" when none.
std::string FindDefaultWinCmdIni();
