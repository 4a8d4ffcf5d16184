// A ZIP package held in memory, such as a document embedded in another,
// read whole: its entries are small next to the document that carries them,
// and reading them once spares a second open for every part the walk asks for.
#pragma once

#include <map>
#include <string>
#include <vector>

/// The entries of a package in memory.
struct MemoryPackage {
  std::vector<std::string> names;               ///< stored names, in directory order
  std::map<std::string, std::string> contents;  ///< stored name -> bytes, for the entries that could be read
};

/// Reads the package in `bytes`. False, with the reason, when it is no
/// readable ZIP package; an entry that cannot be read (encrypted, damaged,
/// larger than kMaxEntrySize) is only left out of `contents`.
bool ReadMemoryPackage(const std::string& bytes, MemoryPackage* package, std::string* reason);
