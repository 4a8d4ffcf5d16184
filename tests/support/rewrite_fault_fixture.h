// A document whose "Last saved by" is edited through the host's set call
// (a route that reads nothing before its rewrite), for the tests
// that make the file seam fail or die under a package rewrite.
#pragma once

#include <string>

/// The "Last saved by" the fixture document carries before any edit.
extern const char kSavedByBeforeEdit[];

/// Writes the fixture document (entries to copy and one to edit, so a
/// rewrite reads, writes and seeks) to path.
bool WriteRewriteFaultFixture(const std::string& path);

/// The same document with an incompressible part of 256 KiB besides, so an
/// in-place copy of it takes several writes.
bool WriteLargeRewriteFaultFixture(const std::string& path);

/// Sets "Last saved by" through ContentSetValueW as a host does; the host's result.
int SetSavedByAsHost(const std::string& path, const std::string& title);

/// "Last saved by" as the host reads it through ContentGetValueW ("" when none).
std::string SavedByAsHost(const std::string& path);
