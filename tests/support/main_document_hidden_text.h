// The hidden-text rule of a package's main document, found without a load,
// for tests that hold the walk's answer against the main document's own read;
// the library reads it with the part names its load found.
#pragma once

#include <string>

/// The main document the package's relationships name (the usual name where
/// they name none), read as ReadMainDocumentHiddenText reads it; false when
/// the package cannot be opened. Nothing stops it.
bool ReadMainDocumentHiddenText(const std::string& path);
