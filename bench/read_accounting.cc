/*
 * Counts what a cold read costs. NeededBytes uses the ZIP central directory to sum the bytes any
 * reader must touch for the needed parts. MeasureReadCost reads all fields of each file with the
 * cache emptied first, and counts opens, reads and bytes as the difference in the platform's
 * positioned-read tally before and after each read.
 */
#include "read_accounting.h"

#include "host_calls.h"
#include "package/package_reader.h"
#include "package/zip_directory.h"
#include "platform/platform.h"
#include "platform/test_control.h"
#include "text/ascii.h"

namespace {

bool IsNeededEntry(const std::string& name) {
  for (const char* property :
       {kCorePropertiesEntry, kAppPropertiesEntry, kCommentsEntry, kSettingsEntry, kDocumentEntry}) {
    if (EqualsIgnoringAsciiCase(name, property)) return true;
  }
  return IsWordXmlPartName(name);
}

}  // namespace

uint64_t NeededBytes(const std::string& path) {
  PositionedFileStamp stamp;
  PositionedFile* file = OpenFileForPositionedReading(path, &stamp);
  if (!file) return 0;
  ZipDirectory directory;
  uint64_t needed = 0;
  if (ReadZipDirectory(file, stamp, &directory)) {
    needed = directory.neededBytes;
    for (const ZipDirectoryEntry& entry : directory.entries) {
      if (!IsNeededEntry(entry.name)) continue;
      unsigned char header[30];
      uint64_t extra = entry.extraLength;
      // The extra length is taken from the local header, at offsets 28 and 29 in little-endian
      // order, because it may differ from the central directory's. The directory's value is kept
      // when the header cannot be read.
      if (ReadFileAt(file, entry.localOffset, header, sizeof header)) extra = header[28] | (header[29] << 8);
      needed += sizeof header + entry.name.size() + extra + entry.compressedSize;
    }
  }
  ClosePositionedFile(file);
  return needed;
}

ReadCost MeasureReadCost(const std::vector<std::string>& files, const std::vector<std::u16string>& hostPaths) {
  ReadCost cost;
  for (size_t i = 0; i < files.size(); ++i) {
    cost.needed += NeededBytes(files[i]);
    FileStatus status;
    if (GetFileStatus(files[i], &status)) cost.fileBytes += status.size;
    // Emptying the cache first makes each count a cold read; a cached record would otherwise show
    // no reads at all.
    ForgetCachedFile();
    const PositionedReadTally before = CurrentPositionedReadTally();
    ReadAllFields(hostPaths[i]);
    const PositionedReadTally after = CurrentPositionedReadTally();
    cost.documents++;
    cost.opens += after.opens - before.opens;
    cost.reads += after.reads - before.reads;
    cost.bytes += after.bytes - before.bytes;
  }
  return cost;
}
