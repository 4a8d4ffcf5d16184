// The read side of the package layer: a .docx is a ZIP archive of XML parts.
// Nothing is kept between calls; every operation opens and closes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/package_part_names.h"

/// The declaration put in front of parts that lack a UTF-8 one.
extern const char StandardXmlDeclaration[];  // "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"

/// Entries that inflate to more than this are treated as unreadable, before
/// anything is allocated for them.
constexpr uint64_t kMaxEntrySize = 256ull * 1024 * 1024;

struct PackageArchiveData;

/// An open package; closes itself.
class PackageArchive {
 public:
  PackageArchive();
  ~PackageArchive();
  PackageArchive(const PackageArchive&) = delete;
  PackageArchive& operator=(const PackageArchive&) = delete;
  bool IsOpen() const;
  std::unique_ptr<PackageArchiveData> data;
};

/// Opens a package for reading. Fails when the file is missing, shorter than
/// an end-of-central-directory record, or not a ZIP archive.
bool OpenPackage(const std::string& path, PackageArchive* archive);

struct ZipDirectory;

/// Opens a package for reading fields: positioned reads of exactly the ranges
/// asked for, through the platform seam. `known` (may be null) is the
/// directory an earlier open of the same file read (PackageDirectoryOf);
/// when the file is still that version it is not read again. The functions
/// below work on it as on any open package. Fails as OpenPackage fails.
bool OpenPackageForFields(const std::string& path, const std::shared_ptr<const ZipDirectory>& known,
                          PackageArchive* archive);

/// The directory of a package opened by OpenPackageForFields, to be kept for
/// the next open of the same file; null for other packages.
std::shared_ptr<const ZipDirectory> PackageDirectoryOf(const PackageArchive& archive);

/// Tells a package opened by OpenPackageForFields which entries are going to
/// be read, so that neighbouring ones come in one read; entries that are not
/// named are still read, each on its own. Does nothing for other packages.
void PlanPackageReads(const PackageArchive& archive, const std::vector<uint64_t>& indices);

/// PlanPackageReads by entry names (found as LocatePackageEntry finds them).
void PlanPackageReads(const PackageArchive& archive, const std::vector<std::string>& names);

/// Number of entries, or 0.
uint64_t PackageEntryCount(const PackageArchive& archive);

/// The raw stored name of entry `index` (never an Info-ZIP Unicode name).
bool PackageEntryName(const PackageArchive& archive, uint64_t index, std::string* name);

/// Index of an entry by name, ignoring ASCII letter case; -1 when absent.
int64_t LocatePackageEntry(const PackageArchive& archive, const char* name);

/// Whole uncompressed bytes of an entry; false (bytes untouched) when the
/// entry is damaged, encrypted, too large or cannot be inflated.
bool ExtractPackageEntry(const PackageArchive& archive, uint64_t index, std::string* bytes);

/// ExtractPackageEntry with another size limit in place of kMaxEntrySize.
bool ExtractPackageEntryWithin(const PackageArchive& archive, uint64_t index, uint64_t maxSize, std::string* bytes);

/// Complete bytes of one entry of an open archive by name (found as
/// LocatePackageEntry finds it).
bool ReadArchiveEntry(const PackageArchive& archive, const char* entryName, std::string* bytes);

/// Applies the normalisation (encoding, byte order mark, declaration) to the
/// bytes of the named entry in place.
void NormalizePartText(const char* entryName, std::string* text);

/// Legacy single-byte text to UTF-8 through the platform; empty on failure.
std::string ConvertAnsiToUtf8(const std::string& bytes);

/// True for stored names that begin with "word/" and contain ".xml".
bool IsWordXmlPartName(const std::string& name);

// Reading one entry in pieces, so that a large part is never held whole (a
// fresh buffer of its size costs more than inflating it).
/// Inflates entry `index` and hands its bytes to `piece` in order. The bytes
/// are inflated into `buffer`, which the caller keeps from entry to entry so
/// that no fresh memory is touched; its size sets how much is inflated at a
/// time. `piece` sees `size` bytes of which the last `fresh` are new; through
/// `keep` it asks for its last bytes to be handed over again at the front of
/// the next piece (a construct that goes on there), without a copy of the
/// rest. True when the whole entry was read and checked as
/// ExtractPackageEntry checks it (declared size within kMaxEntrySize, not
/// encrypted, size and CRC right); false on any failure or when `piece`
/// returned false, which ends the reading.
bool ReadPackageEntryPieces(
    const PackageArchive& archive, uint64_t index, std::vector<char>* buffer,
    const std::function<bool(const char* data, size_t size, size_t fresh, size_t* keep)>& piece);
