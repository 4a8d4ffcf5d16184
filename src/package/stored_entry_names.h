// Entry names exactly as the central directory stores them. libzip swaps a
// name for the one in an Info-ZIP Unicode Path extra field even when asked
// for raw names, and such a field can name a different entry.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

/// Reads the stored name of every entry of an archive that libzip opened from
/// `source`; the directory read must agree with libzip's entry by entry
/// (count, CRC and sizes), else false.
bool ReadStoredEntryNames(zip_t* archive, zip_source_t* source, std::vector<std::string>* names);
