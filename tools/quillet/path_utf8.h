// A path as the UTF-8 text the tool prints and passes on, whatever the
// platform's own form of it.
#pragma once

#include <filesystem>
#include <string>

std::string Utf8Of(const std::filesystem::path& path);
