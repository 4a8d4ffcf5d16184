// The one walk over the word XML parts of a package that field evaluation
// makes on first need: the revision data of every part and the hidden-text
// flag of the main document, each part inflated and read once. Its results
// are kept with the cached record, which the load leaves without them.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "analysis/document_info.h"

struct ZipDirectory;

/// What one walk found.
struct WordPartsWalk {
  RevisionData revisions;
  bool complete = false;  ///< false when a stop request cut the walk short
  bool hiddenTextKnown = false;
  bool hiddenText = false;
};

/// Walks the word parts of path in directory order, testing `stop` before
/// each part and each element; with `wantHiddenText` it also reads the main
/// document's hidden-text rule from the same pass.
/// The word parts are those under word/ and, wherever they live, the main
/// document and the parts its relationships name (`partNames`, as a load
/// read them). `directory` is the package directory an earlier open of path
/// read (may be null): the walk's open then reads only the parts themselves,
/// neighbouring parts together. The parts in `walked`, which the load read,
/// are not read again, as long as the walk's open uses the directory the load
/// read (the file is still that version).
WordPartsWalk WalkWordParts(const std::string& path, const std::shared_ptr<const ZipDirectory>& directory,
                            const PackagePartNames& partNames, const std::vector<WalkedPart>& walked,
                            bool wantHiddenText, const std::atomic<bool>& stop);

/// True when the walk reads the entry of that stored name.
bool IsWalkedPartName(const PackagePartNames& partNames, const std::string& storedName);

/// What entry `entry` gives the walk, from its whole stored bytes, read as
/// the walk reads a part other than the main document.
WalkedPart ReadWalkedPart(uint64_t entry, const std::string& bytes);

/// The hidden-text rule of the main document a load has found (a stored
/// entry name) alone; nothing stops it.
bool ReadMainDocumentHiddenText(const std::string& path, const std::string& mainDocument);
