// Opening files that must be regular: a document, the host's ini file, the
// language file. Shared by the POSIX parts of the seam.
#pragma once

#include <string>

/// Opens path with `flags` (O_CLOEXEC added) without ever blocking, and only
/// when the open descriptor is a regular file; blocking is on again for the
/// reads and writes. -1 otherwise, errno telling why where the open failed.
int OpenRegularFile(const std::string& path, int flags);
