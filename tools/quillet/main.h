// The tool's start, shared by the entry points of both systems.
#pragma once

#include <string>
#include <vector>

/// Runs quillet with its arguments in UTF-8 (the program name first) and
/// returns the exit code.
int RunQuillet(const std::vector<std::string>& arguments);
