// Loading the plug-in library as a file manager does: by path, at run time,
// reaching it only through its exported names.
//
// library-posix.cc and library-win32.cc are the tool's only contact with the
// operating system; they also implement console.h.
#pragma once

#include <string>

/// A loaded plug-in library.
struct PluginLibrary {
  void* handle = nullptr;
  std::string path;
};

/// Loads the library at `path` (UTF-8). On failure `error` holds the
/// system's reason.
bool LoadPluginLibrary(const std::string& path, PluginLibrary* library, std::string* error);

/// The address of an export by its plain name, or null.
void* FindLibraryExport(const PluginLibrary& library, const char* name);

/// Unloads the library; the record is empty afterwards.
void UnloadPluginLibrary(PluginLibrary* library);

/// The folder holding the running executable (UTF-8), "" when unknown.
std::string ExecutableFolder();

/// The path of the file or folder `path` names as the system resolves it:
/// absolute, every link on the way followed, "." and ".." taken as the
/// system takes them (after a link, ".." is the link target's parent).
/// "" when the path names nothing.
std::string ResolvedFilePath(const std::string& path);

/// An environment variable in UTF-8, "" when unset.
std::string EnvironmentVariable(const char* name);
