// The cached record of a document as a whole, for tests that look at the
// cache itself; the library copies out only what a field request shows.
#pragma once

#include <string>

#include "analysis/document_info.h"

/// Makes the cache hold the record of path, as the first request for any of
/// its fields does. Always true: an unreadable file gives the empty record.
bool LoadDocument(const std::string& path);

/// A copy of the record of path, loading it first when the cache does not
/// hold it, with the hidden-text flag of the main document read and kept.
DocumentInfo SnapshotDocument(const std::string& path);
