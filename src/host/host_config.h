// Finding the host's main configuration file.
#pragma once

#include <string>

#include "contract/ini_name_size.h"

/// Maps a path the host gave to its main configuration file; "" when it does not exist.
std::string ResolveWinCmdIniPath(const std::string& path);

/// Looks for the configuration file in the standard places; "" when none.
std::string FindDefaultWinCmdIni();
