// The entries of the corpus documents, read whole, for the tests that hold
// the XML scanners against tinyxml2 on real parts.
#pragma once

#include <functional>
#include <string>

/// Calls visit with the document path, the stored entry name and the bytes
/// of every entry that reads whole, document by document in sorted order.
void ForEachCorpusEntry(
    const std::string& dir,
    const std::function<void(const std::string& path, const std::string& name, const std::string& bytes)>& visit);
