// What the fuzz targets share: a private folder for the documents they write,
// and the host's way of reading every field of a file. Files are written,
// read and listed with the test fixture's helpers (support/docx_fixture.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/docx_fixture.h"

/// A private folder made once per process (ends without a separator),
/// removed with everything in it when the process ends normally.
const std::string& FuzzFolder();

/// A name in FuzzFolder() no run has used before, ending in ".docx", so the
/// plug-in's cache can never answer with a previous run's record.
std::string FreshDocumentPath();

/// Deletes the file if it is there.
void RemoveIfPresent(const std::string& path);

/// Asks for every field 0..33 in every unit, wide and narrow, into buffers
/// exactly as large as the maxlen passed, and traps on an answer that breaks
/// the interface (a wrong type code, text without its NUL inside the buffer).
void ReadEveryField(const std::u16string& hostPath);

/// Empties the plug-in's cache the way a host does when it moves on.
void ForgetDocument(const std::u16string& hostPath);
