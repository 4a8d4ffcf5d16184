// The name a new package is written under beside the document it will
// replace, and how to tell such a name again (the command-line tool links
// this file alone to point out a complete new copy that an interrupted
// change left behind). Nothing but the standard library, so it can.
//
// The name is the document's own name followed by ".<pid>.<tick>.tmp"
// (".<pid>.<tick>.<attempt>.tmp" after a collision). File systems hold at
// most 255 bytes in one name (NTFS: 255 UTF-16 units, never fewer than the
// UTF-8 bytes), so where the whole would be longer the document's part is
// cut on a UTF-8 character boundary and followed by "~" and eight hex digits
// of a hash of the whole name: a document of any name that fits can be
// changed, and two long names that share their start still get temporary
// names of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// The most bytes a temporary file's name (its last path component) may have.
constexpr size_t kTemporaryNameMaxBytes = 255;

/// The temporary file's name for a document named `documentFileName` (the
/// last path component only).
std::string TemporaryPackageName(const std::string& documentFileName, uint32_t processId, uint32_t tick,
                                 unsigned attempt);

/// The temporary file's path beside the package at `packagePath`: the folder
/// part kept, the last component as TemporaryPackageName gives it.
std::string TemporaryPackagePath(const std::string& packagePath, uint32_t processId, uint32_t tick, unsigned attempt);

/// True when `candidateFileName` is a name TemporaryPackageName gives for
/// `documentFileName` with some process id, tick and attempt (the shortened
/// form included). Both are last path components.
bool IsTemporaryPackageNameOf(const std::string& documentFileName, const std::string& candidateFileName);
