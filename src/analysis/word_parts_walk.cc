#include "analysis/word_parts_walk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "analysis/revision_vocabulary.h"
#include "analysis/word_part_reading.h"
#include "package/archive_part_names.h"
#include "package/package_reader.h"
#include "package/spare_buffers.h"
#include "package/zip_directory.h"
#include "text/ascii.h"
#include "text/text_codec.h"

namespace {

// True when NormalizePartText would leave the text as it is, so that the
// raw bytes the revision walk reads are also what the load's rules read.
bool IsNormalPartText(const std::string& text) {
  if (!StartsWith(text, "<?xml") || !HasUtf8Form(text)) return false;
  const size_t close = text.find("?>");
  if (close == std::string::npos) return true;
  const char* utf8 = "UTF-8";
  return std::search(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(close + 2), utf8, utf8 + 5) !=
         text.begin() + static_cast<std::ptrdiff_t>(close + 2);
}

// The main document's hidden-text rule on its extracted bytes, which are
// normalised first as the load reads every part.
bool HiddenTextOfDocumentBytes(std::string text) {
  if (!IsNormalPartText(text)) {
    try {
      NormalizePartText(kDocumentEntry, &text);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  PartReading reading;
  reading.wantHiddenText = true;
  return ReadWordPart(text, &reading) == PartOutcome::kRead && reading.hiddenText;
}

// ---------------------------------------------------------------- parts in pieces

// Inflated bytes handed to the scan at a time: small enough to stay in the
// memory the process already has, large enough to make the calls cheap.
constexpr size_t kPieceSize = 256 * 1024;

// IsNormalPartText over a text that arrives in pieces: its first five bytes,
// whether "UTF-8" stands before the first "?>", and the UTF-8 check. Only a
// few bytes are kept between pieces, for tokens that straddle two of them.
struct NormalCheck {
  std::string start;  // the first five bytes
  std::string carry;  // the last bytes of the text so far
  bool declarationClosed = false;
  bool utf8BeforeClose = false;
  Utf8FormCheck utf8;
  void Add(const char* data, size_t size) {
    utf8.Add(data, size);
    if (start.size() < 5) start.append(data, std::min(size, 5 - start.size()));
    if (declarationClosed) return;
    std::string joined = carry;
    joined.append(data, size);
    const size_t close = joined.find("?>");
    const size_t utf8At = joined.find("UTF-8");
    if (close != std::string::npos) {
      declarationClosed = true;
      if (utf8At != std::string::npos && utf8At + 5 <= close + 2) utf8BeforeClose = true;
      carry.clear();
      return;
    }
    if (utf8At != std::string::npos) utf8BeforeClose = true;
    carry = joined.substr(joined.size() > 4 ? joined.size() - 4 : 0);
  }
  bool Normal() const {
    if (start.compare(0, 5, "<?xml") != 0 || start.size() < 5 || !utf8.HasUtf8Form()) return false;
    return !declarationClosed || utf8BeforeClose;
  }
};

// One part read in pieces through the element scan.
struct StreamedPart {
  bool extracted = false;  // the whole entry inflated and checked
  bool empty = true;
  bool stopped = false;  // a start handler saw the stop request
  XmlScanOutcome outcome = XmlScanOutcome::kAccepted;
  bool normal = false;  // NormalizePartText would leave it unchanged (when checked)
};

// The memory a walk reads its parts through, kept from part to part and
// handed on to the next walk.
struct PieceMemory {
  std::vector<char> piece = TakeSpareBuffer(kPieceSize);
  PieceMemory() { piece.resize(kPieceSize); }
  ~PieceMemory() { ReturnSpareBuffer(std::move(piece)); }
  PieceMemory(const PieceMemory&) = delete;
  PieceMemory& operator=(const PieceMemory&) = delete;
};

StreamedPart StreamWordPart(const PackageArchive& archive, uint64_t index, bool checkNormal, PartReading* reading,
                            PieceMemory* memory) {
  StreamedPart part;
  const XmlElementHandlers handlers = PartReadingHandlers(reading);
  XmlScanState scan;
  NormalCheck normal;
  bool textEnded = false;  // the first NUL byte was met: tinyxml2 reads no further
  size_t lastKept = 0;     // what the scan has yet to read, at the front of the buffer
  auto feed = [&](const char* data, size_t size, bool last, size_t* keep) {
    size_t consumed = 0;
    part.outcome = ScanXmlPiece(&scan, data, size, last, handlers, &consumed);
    if (part.outcome == XmlScanOutcome::kAccepted && !last) *keep = size - consumed;
  };
  part.extracted = ReadPackageEntryPieces(
      archive, index, &memory->piece, [&](const char* data, size_t size, size_t fresh, size_t* keep) {
        if (fresh > 0) part.empty = false;
        if (checkNormal) normal.Add(data + size - fresh, fresh);
        if (textEnded || part.outcome != XmlScanOutcome::kAccepted) return true;  // read on for the checks
        // Only the fresh bytes can hold the first NUL: what was kept had none.
        const void* nul = std::memchr(data + size - fresh, '\0', fresh);
        if (nul) {
          textEnded = true;
          feed(data, static_cast<size_t>(static_cast<const char*>(nul) - data), true, keep);
        } else {
          feed(data, size, false, keep);
        }
        if (part.outcome == XmlScanOutcome::kEnded) {
          part.stopped = true;
          return false;
        }
        if (part.outcome != XmlScanOutcome::kAccepted) *keep = 0;
        lastKept = *keep;
        return true;
      });
  if (part.stopped) return part;
  if (part.extracted && !part.empty && !textEnded && part.outcome == XmlScanOutcome::kAccepted) {
    // The end of the text: what is still unread is handed over once more.
    size_t unused = 0;
    const std::vector<char>& kept = memory->piece;
    feed(kept.data(), lastKept, true, &unused);
    if (part.outcome == XmlScanOutcome::kEnded) part.stopped = true;
  }
  part.normal = checkNormal && normal.Normal();
  return part;
}

// Besides the XML parts under word/, the walk reads the main document and
// every XML part its relationships name, wherever the package keeps them;
// for a package laid out as Word lays it out these are under word/ anyway.
bool IsRelatedXmlPart(const PackagePartNames& names, const std::string& name) {
  if (name == names.mainDocument) return true;
  if (name.find(".xml") == std::string::npos) return false;
  return std::find(names.documentParts.begin(), names.documentParts.end(), name) != names.documentParts.end();
}

// The part of `walked` for entry i, or null.
const WalkedPart* FindWalked(const std::vector<WalkedPart>* walked, uint64_t i) {
  if (!walked) return nullptr;
  for (const WalkedPart& part : *walked) {
    if (part.entry == i) return &part;
  }
  return nullptr;
}

// A part the load read already is read again only to join the reads of the
// parts stored on either side of it, and only when it is this small: a read
// call saved is worth a few kilobytes more on the wire, not a large part.
constexpr uint64_t kLargestBridgingPart = 16 * 1024;

// Every part the walk reads, so that parts stored side by side come in one
// read; those the load read already are left out, but for a small one
// between two that the walk reads.
void PlanWalkReads(const PackageArchive& archive, const PackagePartNames& names, int64_t documentIndex,
                   const std::vector<WalkedPart>* walked) {
  const uint64_t count = PackageEntryCount(archive);
  std::vector<char> read(static_cast<size_t>(count), 0);
  std::string name;
  for (uint64_t i = 0; i < count; ++i) {
    read[i] = static_cast<int64_t>(i) == documentIndex ||
              (PackageEntryName(archive, i, &name) && (IsWordXmlPartName(name) || IsRelatedXmlPart(names, name)));
  }
  const std::shared_ptr<const ZipDirectory> directory = PackageDirectoryOf(archive);
  if (walked && !walked->empty() && directory && directory->entries.size() == count) {
    // The entries in the order they are stored.
    std::vector<uint64_t> stored(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) stored[i] = i;
    std::sort(stored.begin(), stored.end(), [&](uint64_t a, uint64_t b) {
      return directory->entries[a].localOffset < directory->entries[b].localOffset;
    });
    // A stretch of parts the load read, stored between two the walk reads.
    auto loadRead = [&](uint64_t i) { return read[i] && FindWalked(walked, i) != nullptr; };
    for (size_t at = 0; at < stored.size();) {
      if (!loadRead(stored[at])) {
        ++at;
        continue;
      }
      size_t after = at;
      uint64_t bytes = 0;
      while (after < stored.size() && loadRead(stored[after]))
        bytes += directory->entries[stored[after++]].compressedSize;
      const bool bridging = at > 0 && read[stored[at - 1]] && after < stored.size() && read[stored[after]] &&
                            bytes <= kLargestBridgingPart;
      for (size_t k = at; k < after; ++k) read[stored[k]] = bridging;
      at = after;
    }
  }
  std::vector<uint64_t> indices;
  for (uint64_t i = 0; i < count; ++i) {
    if (read[i]) indices.push_back(i);
  }
  PlanPackageReads(archive, indices);
}

WordPartsWalk WalkOpenPackage(const PackageArchive& archive, const PackagePartNames& names,
                              const std::vector<WalkedPart>* walked, bool wantHiddenText,
                              const std::atomic<bool>& stop) {
  WordPartsWalk walk;
  bool stopped = false;
  // The main document as the load found it through the relationships.
  const int64_t documentIndex =
      wantHiddenText && !names.mainDocument.empty() ? LocatePackageEntry(archive, names.mainDocument.c_str()) : -1;
  if (wantHiddenText && documentIndex < 0) walk.hiddenTextKnown = true;

  PieceMemory memory;
  const uint64_t count = PackageEntryCount(archive);
  PlanWalkReads(archive, names, documentIndex, walked);
  for (uint64_t i = 0; i < count && !stopped; ++i) {
    if (stop.load(std::memory_order_relaxed)) {
      stopped = true;
      break;
    }
    std::string name;
    if (!PackageEntryName(archive, i, &name)) continue;
    const bool wordPart = IsWordXmlPartName(name) || IsRelatedXmlPart(names, name);
    const bool document = static_cast<int64_t>(i) == documentIndex;
    if (!wordPart && !document) continue;
    if (const WalkedPart* known = document ? nullptr : FindWalked(walked, i)) {
      AddPartRevisions(known->revisions, &walk.revisions);
      continue;
    }
    if (!wordPart) {
      // A main document the walk would not visit otherwise (names read from an older load).
      std::string text;
      walk.hiddenText = ExtractPackageEntry(archive, i, &text) && HiddenTextOfDocumentBytes(std::move(text));
      walk.hiddenTextKnown = true;
      continue;
    }
    PartReading reading;
    reading.stop = &stop;
    reading.wantHiddenText = document;
    const StreamedPart part = StreamWordPart(archive, i, document, &reading, &memory);
    if (part.stopped) {
      stopped = true;  // what this part had shown so far is dropped with it
      break;
    }
    if (!part.extracted || part.empty) {
      // Skipped by the walk; for the load's rules an unreadable or empty
      // main document hides nothing.
      if (document) walk.hiddenTextKnown = true;
      continue;
    }
    if (part.outcome == XmlScanOutcome::kAccepted && (!document || part.normal)) {
      AddPartRevisions(reading.revisions, &walk.revisions);
      if (document) {
        walk.hiddenText = reading.hiddenText;
        walk.hiddenTextKnown = true;
      }
      continue;
    }
    // Rare: the whole text is needed, for the tree or for normalising.
    std::string text;
    if (!ExtractPackageEntry(archive, i, &text)) {
      if (document) walk.hiddenTextKnown = true;
      continue;
    }
    if (part.outcome == XmlScanOutcome::kAccepted) {
      AddPartRevisions(reading.revisions, &walk.revisions);
    } else {
      RevisionData tree;
      const PartOutcome outcome = ReadPartTree(text, &tree, stop);
      if (outcome != PartOutcome::kNotParsed) AddPartRevisions(tree, &walk.revisions);
      if (outcome == PartOutcome::kStopped) stopped = true;
    }
    if (document) {
      walk.hiddenText = HiddenTextOfDocumentBytes(std::move(text));
      walk.hiddenTextKnown = true;
    }
  }
  SumRevisionTotal(&walk.revisions.statistics);
  walk.complete = !stopped;
  return walk;
}

bool ReadOpenPackageHiddenText(const PackageArchive& archive, const std::string& mainDocument) {
  const int64_t index = mainDocument.empty() ? -1 : LocatePackageEntry(archive, mainDocument.c_str());
  if (index < 0) return false;
  PartReading reading;
  reading.wantHiddenText = true;
  PieceMemory memory;
  const StreamedPart part = StreamWordPart(archive, static_cast<uint64_t>(index), true, &reading, &memory);
  if (!part.extracted) return false;
  if (part.outcome == XmlScanOutcome::kAccepted && part.normal) return reading.hiddenText;
  std::string text;
  return ExtractPackageEntry(archive, static_cast<uint64_t>(index), &text) &&
         HiddenTextOfDocumentBytes(std::move(text));
}

// What a walk of a file that is no readable package knows: that it has
// nothing to show.
WordPartsWalk UnreadablePackageWalk() {
  WordPartsWalk walk;
  walk.complete = true;
  walk.hiddenTextKnown = true;
  return walk;
}

}  // namespace

WordPartsWalk WalkWordParts(const std::string& path, const std::shared_ptr<const ZipDirectory>& directory,
                            const PackagePartNames& partNames, const std::vector<WalkedPart>& walked,
                            bool wantHiddenText, const std::atomic<bool>& stop) {
  PackageArchive archive;
  if (!OpenPackageForFields(path, directory, &archive)) return UnreadablePackageWalk();
  // The load's entry numbers hold only in the directory it read: a file
  // changed since then is walked whole.
  const bool sameDirectory = directory && PackageDirectoryOf(archive) == directory;
  return WalkOpenPackage(archive, partNames, sameDirectory ? &walked : nullptr, wantHiddenText, stop);
}

bool IsWalkedPartName(const PackagePartNames& partNames, const std::string& storedName) {
  return IsWordXmlPartName(storedName) || IsRelatedXmlPart(partNames, storedName);
}

WalkedPart ReadWalkedPart(uint64_t entry, const std::string& bytes) {
  WalkedPart part;
  part.entry = entry;
  if (bytes.empty()) return part;  // the walk skips an empty part
  PartReading reading;
  if (ScanXmlElements(bytes, PartReadingHandlers(&reading)) == XmlScanOutcome::kAccepted) {
    part.revisions = std::move(reading.revisions);
    return part;
  }
  static const std::atomic<bool> kNeverStopped{false};
  RevisionData tree;
  if (ReadPartTree(bytes, &tree, kNeverStopped) != PartOutcome::kNotParsed) part.revisions = std::move(tree);
  return part;
}

bool ReadMainDocumentHiddenText(const std::string& path, const std::string& mainDocument) {
  PackageArchive archive;
  if (!OpenPackageForFields(path, nullptr, &archive)) return false;
  return ReadOpenPackageHiddenText(archive, mainDocument);
}
