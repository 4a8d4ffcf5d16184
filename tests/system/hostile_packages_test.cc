// Packages built to hurt the host: each is read field by field, unit by unit,
// through the wide value export exactly as a file manager asks for values,
// and must answer with the values of an unreadable part, at once, without
// crashing and without taking the host's memory.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "host/translation.h"
#include "package/package_reader.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/handmade_zip.h"
#include "support/package_entry_bytes.h"
#include "support/peak_memory.h"
#include "support/sanitizers.h"
#include "text/text_codec.h"

namespace hostile_packages_test {

// ---------------------------------------------------------------- asking as a host does

/// What one field request returned, as one comparable text.
std::string Ask(const std::u16string& path, int field, int unit) {
  // Larger than any value the catalogue gives, as a host's buffer is.
  alignas(8) unsigned char buffer[2048];
  std::memset(buffer, 0xCD, sizeof buffer);
  const int result = ContentGetValueW(path.c_str(), field, unit, buffer, sizeof buffer, 0);
  int32_t number = 0;
  switch (result) {
    case ft_fieldempty:
      return "empty";
    case ft_numeric_32:
      std::memcpy(&number, buffer, sizeof number);
      return "int:" + std::to_string(number);
    case ft_boolean:
      std::memcpy(&number, buffer, sizeof number);
      return "bool:" + std::to_string(number);
    case ft_multiplechoice:
      return "choice:" + std::string(reinterpret_cast<const char*>(buffer));
    case ft_stringw: {
      std::u16string wide(reinterpret_cast<const char16_t*>(buffer));
      return "text:" + WideToUtf8(wide);
    }
    case ft_datetime:
      return "date";
    default:
      return "result:" + std::to_string(result);
  }
}

/// The units a host asks for: every display form of a date, the index -1 and
/// 0 of a multiple-choice field, unit 0 of everything else.
std::vector<int> UnitsOf(int field) {
  const FieldDescriptor& row = FieldCatalogue[field];
  if (row.fieldType == ft_datetime) return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  if (row.fieldType == ft_multiplechoice) return {-1, 0};
  return {0};
}

/// Every field in every unit, "name[unit]=value" one after another.
std::vector<std::string> ReadEveryField(const std::string& path) {
  const std::u16string wide = U16(path);
  std::vector<std::string> shown;
  for (int field = 0; field < kFieldCount; ++field) {
    for (int unit : UnitsOf(field)) {
      shown.push_back(std::string(FieldCatalogue[field].name) + "[" + std::to_string(unit) +
                      "]=" + Ask(wide, field, unit));
    }
  }
  return shown;
}

/// Values that a readable part of a hostile package still gives, by field.
using KeptValues = std::map<int, std::string>;

/// What a host sees for a package none of whose parts can be read, except
/// for the fields in `kept`: the empty record, field by field.
std::vector<std::string> ExpectedFields(const KeptValues& kept) {
  std::vector<std::string> expected;
  for (int field = 0; field < kFieldCount; ++field) {
    std::string value;
    switch (field) {
      case FIELD_REVISION_NUMBER:
      case FIELD_TOTAL_EDITING_TIME:
      case FIELD_NUMBER_OF_COMMENTS:
      case FIELD_TOTAL_REVISIONS:
      case FIELD_TOTAL_INSERTIONS:
      case FIELD_TOTAL_DELETIONS:
      case FIELD_TOTAL_MOVES:
      case FIELD_TOTAL_FORMATTING_CHANGES:
        value = "int:0";
        break;
      case FIELD_COMPATIBILITY_MODE:
      case FIELD_HIDDEN_TEXT:
      case FIELD_CONTAINS_TRACKED_CHANGES:
        value = "bool:0";
        break;
      case FIELD_DOCUMENT_PROTECTION:
        value = "text:" + TranslatePluginText("No protection");
        break;
      case FIELD_AUTO_UPDATE_STYLES:
      case FIELD_ANONYMISATION:
        value = "choice:No";
        break;
      case FIELD_TRACK_CHANGES_ENABLED_DISABLED:
        value = "choice:Disabled";
        break;
      default:
        value = "empty";
        break;
    }
    auto found = kept.find(field);
    if (found != kept.end()) value = found->second;
    for (int unit : UnitsOf(field)) {
      expected.push_back(std::string(FieldCatalogue[field].name) + "[" + std::to_string(unit) + "]=" + value);
    }
  }
  return expected;
}

/// Reads every field of path twice (a fresh load, then the cached record)
/// and checks both against the expectation.
void ExpectFields(const std::string& what, const std::string& path, const KeptValues& kept) {
  SCOPED_TRACE(what);
  ClearDocumentCache();
  const std::vector<std::string> expected = ExpectedFields(kept);
  for (const char* when : {"first read", "from the cached record"}) {
    const std::vector<std::string> shown = ReadEveryField(path);
    ASSERT_EQ(shown.size(), expected.size());
    std::string differences;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] != expected[i]) differences += "\n  " + shown[i] + " (expected " + expected[i] + ")";
    }
    EXPECT_EQ(differences, "") << when;
  }
  ClearDocumentCache();
}

/// ExpectFields, checking also that the resident set rose by less than
/// `bound` bytes meanwhile, where that can be measured.
void ExpectFieldsWithin(const std::string& what, const std::string& path, const KeptValues& kept, uint64_t bound) {
  uint64_t growth = 0;
  std::string why;
  const bool measured = MeasurePeakGrowth([&] { ExpectFields(what, path, kept); }, &growth, &why);
  // The address sanitizer keeps freed blocks in quarantine and pads every
  // block; the thread sanitizer maps shadow memory: their resident set says
  // nothing about ours.
  if (kAddressSanitizer || kThreadSanitizer) why = "a sanitizer runtime changes what is resident";
  if (kAddressSanitizer || kThreadSanitizer || !measured) {
    std::cout << "[ NOTE     ] memory of \"" << what << "\" not checked: " << why << "\n";
    return;
  }
  EXPECT_LT(growth, bound) << what << ": the resident set rose by " << growth / 1024 << " KiB";
}

// ---------------------------------------------------------------- the sound package

// The parts of a package whose every part is readable; each hostile package
// spoils some of them, and the fields of the others must still be read.
const char kWitnessTitle[] = "Witness title";
const char kWitnessCompany[] = "Witness company";

std::string SoundCore() { return CoreXml(std::string("<dc:title>") + kWitnessTitle + "</dc:title>"); }
std::string SoundApp() { return AppXml(std::string("<Company>") + kWitnessCompany + "</Company>"); }
std::string SoundSettings() { return SettingsXml("<w:trackRevisions/>"); }
std::string SoundDocument() {
  return DocumentXml(
      "<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r>"
      "<w:ins w:id=\"1\" w:author=\"Ann\"><w:r><w:t>added</w:t></w:r></w:ins></w:p>");
}

const KeptValues kCoreValues = {{FIELD_TITLE, std::string("text:") + kWitnessTitle}};
const KeptValues kAppValues = {{FIELD_COMPANY, std::string("text:") + kWitnessCompany}};
const KeptValues kSettingsValues = {{FIELD_TRACK_CHANGES_ENABLED_DISABLED, "choice:Enabled"}};
const KeptValues kDocumentValues = {{FIELD_HIDDEN_TEXT, "bool:1"},
                                    {FIELD_CONTAINS_TRACKED_CHANGES, "bool:1"},
                                    {FIELD_TRACKED_CHANGES_AUTHORS, "text:Ann"},
                                    {FIELD_TOTAL_REVISIONS, "int:1"},
                                    {FIELD_TOTAL_INSERTIONS, "int:1"}};

KeptValues Join(std::initializer_list<KeptValues> parts) {
  KeptValues all;
  for (const KeptValues& part : parts) {
    for (const auto& [field, value] : part) all[field] = value;
  }
  return all;
}

const KeptValues kAllValues = Join({kCoreValues, kAppValues, kSettingsValues, kDocumentValues});

/// The sound package's parts, with `replaced` put in place of (or beside) them.
FixtureEntries SoundEntriesWith(const FixtureEntries& replaced) {
  FixtureEntries entries = DocxWith({{kDocumentEntry, SoundDocument()},
                                     {kCorePropertiesEntry, SoundCore()},
                                     {kAppPropertiesEntry, SoundApp()},
                                     {kSettingsEntry, SoundSettings()}});
  for (const auto& [name, text] : replaced) {
    auto same = std::find_if(entries.begin(), entries.end(), [&name = name](const auto& e) { return e.first == name; });
    if (same != entries.end()) {
      same->second = text;
    } else {
      entries.emplace_back(name, text);
    }
  }
  return entries;
}

std::vector<HandmadeEntry> StoredEntries(const FixtureEntries& entries) {
  std::vector<HandmadeEntry> stored;
  for (const auto& [name, text] : entries) stored.emplace_back(name, text);
  return stored;
}

// ---------------------------------------------------------------- deflated data

/// A deflate stream as libzip stores it, with what its directory record says.
struct DeflatedData {
  std::string stream;
  uint32_t crc = 0;
  uint64_t size = 0;
};

/// Deflates what `content` yields by writing it into an archive in memory
/// with libzip and taking the stored bytes back out. Takes `content`.
bool DeflateWithLibzip(zip_source_t* content, DeflatedData* out) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* writer = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!writer) {
    zip_source_free(content);
    if (memory) zip_source_free(memory);
    return false;
  }
  zip_source_keep(memory);
  const zip_int64_t index = zip_file_add(writer, "entry", content, 0);
  if (index < 0) zip_source_free(content);
  const bool written = index >= 0 &&
                       zip_set_file_compression(writer, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) == 0 &&
                       zip_close(writer) == 0;
  if (!written) {
    zip_discard(writer);
    zip_source_free(memory);
    return false;
  }
  zip_error_init(&error);
  zip_t* reader = zip_open_from_source(memory, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!reader) {
    zip_source_free(memory);
    return false;
  }
  bool ok = false;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(reader, 0, 0, &stat) == 0 && stat.comp_method == ZIP_CM_DEFLATE) {
    zip_file_t* file = zip_fopen_index(reader, 0, ZIP_FL_COMPRESSED);
    if (file) {
      out->stream.resize(static_cast<size_t>(stat.comp_size));
      ok = zip_fread(file, &out->stream[0], out->stream.size()) == static_cast<zip_int64_t>(out->stream.size());
      zip_fclose(file);
    }
    out->crc = stat.crc;
    out->size = stat.size;
  }
  zip_discard(reader);
  return ok;
}

DeflatedData DeflateText(const std::string& text) {
  DeflatedData data;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(text.data(), text.size(), 0, &error);
  zip_error_fini(&error);
  EXPECT_TRUE(source && DeflateWithLibzip(source, &data));
  return data;
}

/// Bits of a deflate stream, least significant first as the format wants.
struct DeflateBits {
  std::string bytes;
  unsigned pending = 0;
  int count = 0;
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      pending |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        bytes += static_cast<char>(pending);
        pending = 0;
        count = 0;
      }
    }
  }
  /// A Huffman code goes out from its most significant bit.
  void PutCode(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
  }
  std::string Finish() {
    if (count > 0) bytes += static_cast<char>(pending);
    return bytes;
  }
};

/// A block of literal bytes under the format's fixed codes.
void PutLiteralBlock(DeflateBits* out, const std::string& bytes, bool last) {
  out->Put(last ? 1 : 0, 1);
  out->Put(1, 2);  // fixed codes
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 144) {
      out->PutCode(0x30u + byte, 8);
    } else {
      out->PutCode(0x190u + (byte - 144u), 9);
    }
  }
  out->PutCode(0, 7);  // end of block
}

/// A block that inflates to `size` bytes 'a' (at least one), whose codes give
/// the longest match two bits: about a thousandth of its size, made at once.
void PutRunOfABlock(DeflateBits* out, uint64_t size, bool last) {
  out->Put(last ? 1 : 0, 1);
  out->Put(2, 2);   // codes of its own
  out->Put(29, 5);  // 286 literal/length codes (up to 285, length 258)
  out->Put(0, 5);   // 1 distance code (distance 1)
  out->Put(14, 4);  // 18 code-length code lengths
  // Code-length codes, in the format's order: 18 (a run of zeros) gets 1
  // bit (code 0); lengths 1 and 2 get 2 bits (codes 10 and 11).
  const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (int symbol : order) out->Put(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
  auto zeros = [&](uint32_t n) {
    out->PutCode(0, 1);
    out->Put(n - 11, 7);
  };
  // Literal/length lengths: 'a' (97) 2, end of block (256) 2, length 258
  // (285) 1; then the one distance code, 1. Codes: 285 is 0, 'a' is 10, the
  // end of block 11, distance 1 is 0.
  zeros(97);
  out->PutCode(3, 2);
  zeros(138);
  zeros(20);
  out->PutCode(3, 2);
  zeros(28);
  out->PutCode(2, 2);
  out->PutCode(2, 2);
  out->PutCode(2, 2);  // the first 'a'
  const uint64_t rest = size - 1;
  for (uint64_t i = 0; i < rest / 258; ++i) out->Put(0, 2);  // length 258, distance 1
  for (uint64_t i = 0; i < rest % 258; ++i) out->PutCode(2, 2);
  out->PutCode(3, 2);
}

std::string DeflatedRunOfA(uint64_t size) {
  DeflateBits out;
  PutRunOfABlock(&out, size, true);
  return out.Finish();
}

/// CRC-32 of text that arrives in pieces.
struct Crc32 {
  uint32_t table[256];
  uint32_t state = 0xFFFFFFFFu;
  Crc32() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      table[n] = c;
    }
  }
  void Add(const std::string& bytes) {
    for (char c : bytes) state = table[(state ^ static_cast<unsigned char>(c)) & 0xFF] ^ (state >> 8);
  }
  void AddRunOfA(uint64_t size) {
    for (uint64_t i = 0; i < size; ++i) state = table[(state ^ 'a') & 0xFF] ^ (state >> 8);
  }
  uint32_t Value() const { return ~state; }
};

/// A deflated entry holding `before`, `size` bytes 'a' and `after`, made
/// without ever holding the long run: fresh memory is what costs here.
HandmadeEntry DeflatedEntryAroundRun(const std::string& name, const std::string& before, uint64_t size,
                                     const std::string& after) {
  DeflateBits out;
  PutLiteralBlock(&out, before, false);
  PutRunOfABlock(&out, size, false);
  PutLiteralBlock(&out, after, true);
  Crc32 crc;
  crc.Add(before);
  crc.AddRunOfA(size);
  crc.Add(after);
  HandmadeEntry entry(name, out.Finish());
  entry.method = ZIP_CM_DEFLATE;
  entry.crc = crc.Value();
  entry.declaredSize = static_cast<uint32_t>(before.size() + size + after.size());
  return entry;
}

// Past the entry size limit by a margin that no rounding can hide.
constexpr uint64_t kBombSize = kMaxEntrySize + 16 * 1024 * 1024;

HandmadeEntry DeflatedEntry(const std::string& name, const DeflatedData& data) {
  HandmadeEntry entry(name, data.stream);
  entry.method = ZIP_CM_DEFLATE;
  entry.crc = data.crc;
  entry.declaredSize = static_cast<uint32_t>(data.size);
  return entry;
}

/// The sound package, stored, with `hostile` put in place of the entry of the same name.
std::string SoundArchiveWith(const std::vector<HandmadeEntry>& hostile) {
  std::vector<HandmadeEntry> entries = StoredEntries(SoundEntriesWith({}));
  for (const HandmadeEntry& replacement : hostile) {
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&](const HandmadeEntry& e) { return e.name == replacement.name; });
    if (same != entries.end()) {
      *same = replacement;
    } else {
      entries.push_back(replacement);
    }
  }
  return HandmadeZip(entries);
}

/// Offset of the directory record of the named entry in handmade archive bytes.
size_t DirectoryRecordOf(const std::string& archive, const std::string& name) {
  for (size_t at = archive.find("PK\1\2"); at != std::string::npos; at = archive.find("PK\1\2", at + 4)) {
    if (archive.compare(at + 46, name.size(), name) == 0) return at;
  }
  ADD_FAILURE() << "no directory record for " << name;
  return 0;
}

void Patch32(std::string* bytes, size_t at, uint32_t value) {
  std::string field;
  HandmadePut32(&field, value);
  bytes->replace(at, 4, field);
}

uint32_t Read32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(k)]);
  return value;
}

// Offsets inside a directory record.
constexpr size_t kRecordCompressedSize = 20;
constexpr size_t kRecordSize = 24;

// ---------------------------------------------------------------- the cases

TEST(HostilePackages, ZipBombsAreTurnedAwayWithoutInflatingThem) {
  // The stream is sound: a small run of it reads back whole.
  {
    const std::string run(100000, 'a');
    HandmadeEntry entry(kDocumentEntry, DeflatedRunOfA(run.size()));
    entry.method = ZIP_CM_DEFLATE;
    entry.declaredSize = static_cast<uint32_t>(run.size());
    entry.crc = HandmadeCrc32(run);
    TempDir dir;
    const std::string path = dir.File("run.docx");
    ASSERT_TRUE(WriteFileBytes(path, HandmadeZip({entry})));
    std::string bytes;
    ASSERT_TRUE(ReadPackageEntry(path, kDocumentEntry, &bytes));
    EXPECT_TRUE(bytes == run);
    ASSERT_TRUE(WriteFileBytes(path, HandmadeZip({DeflatedEntryAroundRun(kDocumentEntry, "<x \xE9", 1000, "/>")})));
    ASSERT_TRUE(ReadPackageEntry(path, kDocumentEntry, &bytes));
    EXPECT_EQ(bytes, "<x \xE9" + std::string(1000, 'a') + "/>");
  }
  const std::string bomb = DeflatedRunOfA(kBombSize);
  // Small on disk: the whole point of a bomb.
  ASSERT_LT(bomb.size(), 300u * 1024);
  // The checksum of the run is never reached: every case stops before.
  auto bombAs = [&](const char* name, uint32_t declaredSize) {
    HandmadeEntry entry(name, bomb);
    entry.method = ZIP_CM_DEFLATE;
    entry.declaredSize = declaredSize;
    entry.crc = 0;
    return entry;
  };
  const uint32_t truth = static_cast<uint32_t>(kBombSize);
  const struct {
    const char* what;
    std::vector<HandmadeEntry> hostile;
    KeptValues kept;
  } cases[] = {
      {"main document past the limit",
       {bombAs(kDocumentEntry, truth)},
       Join({kCoreValues, kAppValues, kSettingsValues})},
      {"core properties past the limit",
       {bombAs(kCorePropertiesEntry, truth)},
       Join({kAppValues, kSettingsValues, kDocumentValues})},
      {"both past the limit",
       {bombAs(kDocumentEntry, truth), bombAs(kCorePropertiesEntry, truth)},
       Join({kAppValues, kSettingsValues})},
      // The directory claims a small part; the data inflates far beyond it.
      {"main document that lies small",
       {bombAs(kDocumentEntry, 4096)},
       Join({kCoreValues, kAppValues, kSettingsValues})},
      {"core properties that lie small",
       {bombAs(kCorePropertiesEntry, 4096)},
       Join({kAppValues, kSettingsValues, kDocumentValues})},
      {"both claiming to be empty",
       {bombAs(kDocumentEntry, 0), bombAs(kCorePropertiesEntry, 0)},
       Join({kAppValues, kSettingsValues})},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.File("bomb.docx");
    ASSERT_TRUE(WriteFileBytes(path, SoundArchiveWith(c.hostile)));
    // Nothing of the run is held: at most a piece of it is inflated before
    // the reading stops, into a buffer of a few hundred KB.
    ExpectFieldsWithin(c.what, path, c.kept, 16u * 1024 * 1024);
  }
}

TEST(HostilePackages, TruncatedArchivesHaveNoValues) {
  const std::string sound = SoundArchiveWith({});
  TempDir dir;
  const std::string path = dir.File("cut.docx");
  ASSERT_TRUE(WriteFileBytes(path, sound));
  ExpectFields("the whole archive", path, kAllValues);

  const size_t directory = DirectoryRecordOf(sound, "[Content_Types].xml");
  const size_t documentData = sound.find("<w:document");
  const size_t endRecord = sound.rfind("PK\5\6");
  ASSERT_NE(documentData, std::string::npos);
  ASSERT_NE(endRecord, std::string::npos);
  const struct {
    const char* what;
    size_t length;
  } cuts[] = {
      {"inside the first local header", 17},        {"inside the main document's data", documentData + 40},
      {"at the start of the directory", directory}, {"inside the directory", directory + 30},
      {"before the end record", endRecord},         {"inside the end record", endRecord + 12},
      {"one byte short", sound.size() - 1},
  };
  for (const auto& cut : cuts) {
    ASSERT_TRUE(WriteFileBytes(path, sound.substr(0, cut.length)));
    ExpectFields(cut.what, path, {});
  }
}

TEST(HostilePackages, DirectorySizesThatLie) {
  // Deflated parts, so that a wrong compressed size cuts or overruns a stream.
  const std::vector<HandmadeEntry> deflated = {DeflatedEntry(kDocumentEntry, DeflateText(SoundDocument())),
                                               DeflatedEntry(kCorePropertiesEntry, DeflateText(SoundCore()))};
  const std::string sound = SoundArchiveWith(deflated);
  TempDir dir;
  const std::string path = dir.File("lying.docx");
  ASSERT_TRUE(WriteFileBytes(path, sound));
  ExpectFields("sizes that tell the truth", path, kAllValues);

  const KeptValues withoutDocument = Join({kCoreValues, kAppValues, kSettingsValues});
  const KeptValues withoutCore = Join({kAppValues, kSettingsValues, kDocumentValues});
  const struct {
    const char* what;
    const char* entry;
    size_t field;
    int64_t change;
    KeptValues kept;
  } cases[] = {
      {"main document larger than it inflates", kDocumentEntry, kRecordSize, 1000, withoutDocument},
      {"main document smaller than it inflates", kDocumentEntry, kRecordSize, -10, withoutDocument},
      {"main document stream shorter than written", kDocumentEntry, kRecordCompressedSize, -20, withoutDocument},
      // The stream itself ends where it ends: the extra bytes are never read.
      {"main document stream longer than written", kDocumentEntry, kRecordCompressedSize, 30, kAllValues},
      {"main document stream past the end of the file", kDocumentEntry, kRecordCompressedSize, 1 << 30, kAllValues},
      {"core properties larger than they inflate", kCorePropertiesEntry, kRecordSize, 1, withoutCore},
      {"core properties smaller than they inflate", kCorePropertiesEntry, kRecordSize, -1, withoutCore},
      {"core properties stream shorter than written", kCorePropertiesEntry, kRecordCompressedSize, -5, withoutCore},
      {"core properties past the size limit", kCorePropertiesEntry, kRecordSize, 0x7FFFFFFF, withoutCore},
  };
  for (const auto& c : cases) {
    std::string lying = sound;
    const size_t at = DirectoryRecordOf(lying, c.entry) + c.field;
    Patch32(&lying, at, static_cast<uint32_t>(Read32(lying, at) + c.change));
    ASSERT_TRUE(WriteFileBytes(path, lying));
    ExpectFields(c.what, path, c.kept);
  }
}

TEST(HostilePackages, DuplicateEntryNames) {
  const std::string secondCore = CoreXml("<dc:title>Second title</dc:title>");
  const std::string secondDocument =
      DocumentXml("<w:p><w:del w:id=\"2\" w:author=\"Bob\"><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>");
  TempDir dir;
  const std::string path = dir.File("twice.docx");
  // The first entry of a name is the part, as a lookup by name finds it; the
  // walk over the word parts visits every entry, so both copies count there.
  const struct {
    const char* what;
    std::vector<HandmadeEntry> extra;
    KeptValues kept;
  } cases[] = {
      {"two core properties parts", {{kCorePropertiesEntry, secondCore}}, kAllValues},
      {"two main documents",
       {{kDocumentEntry, secondDocument}},
       Join({kAllValues,
             {{FIELD_TRACKED_CHANGES_AUTHORS, "text:Ann, Bob"},
              {FIELD_TOTAL_REVISIONS, "int:2"},
              {FIELD_TOTAL_DELETIONS, "int:1"}}})},
  };
  for (const auto& c : cases) {
    std::vector<HandmadeEntry> entries = StoredEntries(SoundEntriesWith({}));
    entries.insert(entries.end(), c.extra.begin(), c.extra.end());
    ASSERT_TRUE(WriteFileBytes(path, HandmadeZip(entries)));
    ExpectFields(c.what, path, c.kept);
  }
}

TEST(HostilePackages, EncryptedEntriesAreUnreadable) {
  TempDir dir;
  const std::string path = dir.File("locked.docx");
  const KeptValues unlockedParts = Join({kAppValues, kSettingsValues});

  // The traditional encryption bit on plain bytes: the flag alone decides.
  std::vector<HandmadeEntry> hostile = {{kDocumentEntry, SoundDocument()}, {kCorePropertiesEntry, SoundCore()}};
  for (HandmadeEntry& entry : hostile) entry.flags = 1;
  ASSERT_TRUE(WriteFileBytes(path, SoundArchiveWith(hostile)));
  ExpectFields("traditional encryption", path, unlockedParts);

  if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) {
    GTEST_SKIP() << "this libzip cannot write AES-encrypted entries";
  }
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  const FixtureEntries entries = SoundEntriesWith({});
  for (const auto& [name, text] : entries) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0);
    if (name == kDocumentEntry || name == kCorePropertiesEntry) {
      ASSERT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secret"), 0);
    }
  }
  ASSERT_EQ(zip_close(archive), 0);
  ExpectFields("AES encryption", path, unlockedParts);
}

/// An OLE compound file as Word writes an encrypted document: header, one
/// allocation sector, a directory naming the encryption streams, and data.
std::string CompoundFile() {
  std::string file;
  file += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  file += std::string(16, '\0');  // class id
  HandmadePut16(&file, 0x003E);   // minor version
  HandmadePut16(&file, 0x0003);   // major version
  HandmadePut16(&file, 0xFFFE);   // byte order
  HandmadePut16(&file, 9);        // 512-byte sectors
  HandmadePut16(&file, 6);        // 64-byte mini sectors
  file += std::string(6, '\0');
  HandmadePut32(&file, 0);  // directory sectors (none for version 3)
  HandmadePut32(&file, 1);  // allocation sectors
  HandmadePut32(&file, 1);  // first directory sector
  HandmadePut32(&file, 0);  // transaction
  HandmadePut32(&file, 0x1000);
  HandmadePut32(&file, 0xFFFFFFFE);  // no mini allocation
  HandmadePut32(&file, 0);
  HandmadePut32(&file, 0xFFFFFFFE);  // no further allocation list
  HandmadePut32(&file, 0);
  HandmadePut32(&file, 0);  // allocation sector 0
  while (file.size() < 512) HandmadePut32(&file, 0xFFFFFFFF);

  // Sector 0: the allocation table (itself, the directory, the data).
  std::string table;
  HandmadePut32(&table, 0xFFFFFFFD);
  HandmadePut32(&table, 0xFFFFFFFE);
  HandmadePut32(&table, 3);
  HandmadePut32(&table, 0xFFFFFFFE);
  while (table.size() < 512) HandmadePut32(&table, 0xFFFFFFFF);
  file += table;

  // Sector 1: the directory.
  std::string directory;
  for (const char* name : {"Root Entry", "EncryptionInfo", "EncryptedPackage"}) {
    std::string entry;
    for (const char* c = name; *c; ++c) HandmadePut16(&entry, static_cast<unsigned char>(*c));
    HandmadePut16(&entry, 0);
    entry.resize(64, '\0');
    HandmadePut16(&entry, static_cast<uint32_t>(2 * (std::strlen(name) + 1)));
    entry += std::string(1, name[0] == 'R' ? '\5' : '\2');  // root or stream
    entry += '\1';
    entry.resize(128, '\0');
    directory += entry;
  }
  directory.resize(512, '\0');
  file += directory;

  // Sectors 2 and 3: encrypted bytes, which look like nothing.
  std::mt19937 random(7);
  for (int i = 0; i < 1024; ++i) file += static_cast<char>(random() & 0xFF);
  return file;
}

TEST(HostilePackages, FilesThatAreNoPackage) {
  TempDir dir;
  std::mt19937 random(20240);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  // The end record alone: an archive with no entries.
  const std::string noEntries = HandmadeZip({});

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an empty file", ""},
      {"random bytes", noise},
      {"an encrypted Word document (a compound file)", CompoundFile()},
      {"an archive without entries", noEntries},
      {"an end record after random bytes", noise + noEntries},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File("nothing.docx");
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    ExpectFields(c.what, path, {});
  }

  const std::string folder = dir.File("x.docx");
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder)));
  ExpectFields("a folder", folder, {});
}

// A part that ends in `tail` after readable values, for each part whose
// refusal shows: a refused part gives none of its values.
struct RefusedPart {
  const char* what;
  const char* entry;
  std::string text;
  KeptValues kept;
};

std::vector<RefusedPart> PartsEndingIn(const std::string& tail) {
  return {
      {"main document", kDocumentEntry,
       DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Ann\"><w:r><w:t>a</w:t></w:r></w:ins></w:p>" + tail),
       Join({kCoreValues, kAppValues, kSettingsValues})},
      {"core properties", kCorePropertiesEntry, CoreXml("<dc:title>Refused</dc:title>" + tail),
       Join({kAppValues, kSettingsValues, kDocumentValues})},
      // A settings part that does not parse says so in the protection field.
      {"settings", kSettingsEntry, SettingsXml("<w:trackRevisions/>" + tail),
       Join({kCoreValues,
             kAppValues,
             kDocumentValues,
             {{FIELD_DOCUMENT_PROTECTION, "text:" + TranslatePluginText("Error parsing settings.xml")}}})},
  };
}

TEST(HostilePackages, DeepNestingIsRefusedPartByPart) {
  auto nested = [](int depth) {
    std::string text;
    text.reserve(static_cast<size_t>(depth) * 8);
    for (int i = 0; i < depth; ++i) text += "<w:x>";
    for (int i = 0; i < depth; ++i) text += "</w:x>";
    return text;
  };
  TempDir dir;
  const std::string path = dir.File("deep.docx");
  for (int depth : {10000, 100000}) {
    for (const RefusedPart& c : PartsEndingIn(nested(depth))) {
      ASSERT_TRUE(WriteDocx(path, SoundEntriesWith({{c.entry, c.text}})));
      ExpectFields(std::string(c.what) + " nested " + std::to_string(depth) + " deep", path, c.kept);
    }
  }
}

TEST(HostilePackages, AnElementOfVeryManyAttributesIsRefused) {
  // tinyxml2 checks each attribute against all earlier ones of its element:
  // this tag alone would hold the reading for minutes. The main document is
  // read by the word-part scan instead (src/xml/reading_scan_test.cc has its case).
  std::string crowded = "<w:x";
  for (int i = 0; i < 100000; ++i) crowded += " a" + std::to_string(i) + "=\"\"";
  crowded += "/>";
  TempDir dir;
  const std::string path = dir.File("crowded.docx");
  for (const RefusedPart& c : PartsEndingIn(crowded)) {
    if (std::string(c.entry) == kDocumentEntry) continue;
    ASSERT_TRUE(WriteDocx(path, SoundEntriesWith({{c.entry, c.text}})));
    ExpectFields(std::string(c.what) + " with an element of 100000 attributes", path, c.kept);
  }
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    bytes += bigEndian ? '\0' : c;
    bytes += bigEndian ? c : '\0';
  }
  return bytes;
}

std::string DeclaredUtf16(const std::string& part) {
  std::string text = part;
  const std::string utf8 = "encoding=\"UTF-8\"";
  text.replace(text.find(utf8), utf8.size(), "encoding=\"UTF-16\"");
  return text;
}

TEST(HostilePackages, Utf16PartsReadLikeTheirUtf8Form) {
  // XML allows UTF-16 in either byte order, told by a byte order mark or by
  // the declaration's first characters: such parts read as their UTF-8 form.
  TempDir dir;
  const std::string path = dir.File("wide.docx");
  const struct {
    const char* what;
    FixtureEntries parts;
    KeptValues kept;
  } cases[] = {
      {"little-endian core properties",
       {{kCorePropertiesEntry, Utf16(DeclaredUtf16(SoundCore()), false)}},
       Join({kCoreValues, kAppValues, kSettingsValues, kDocumentValues})},
      {"big-endian core properties",
       {{kCorePropertiesEntry, Utf16(DeclaredUtf16(SoundCore()), true)}},
       Join({kCoreValues, kAppValues, kSettingsValues, kDocumentValues})},
      {"core properties without a byte order mark",
       {{kCorePropertiesEntry, Utf16(DeclaredUtf16(SoundCore()), false).substr(2)}},
       Join({kCoreValues, kAppValues, kSettingsValues, kDocumentValues})},
      {"little-endian main document",
       {{kDocumentEntry, Utf16(DeclaredUtf16(SoundDocument()), false)}},
       Join({kCoreValues, kAppValues, kSettingsValues, kDocumentValues})},
      {"big-endian main document",
       {{kDocumentEntry, Utf16(DeclaredUtf16(SoundDocument()), true)}},
       Join({kCoreValues, kAppValues, kSettingsValues, kDocumentValues})},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteDocx(path, SoundEntriesWith(c.parts)));
    ExpectFields(c.what, path, c.kept);
  }
}

TEST(HostilePackages, NulBytesEndAPart) {
  auto withNul = [](std::string text, const std::string& before) {
    text.insert(text.find(before), 1, '\0');
    return text;
  };
  TempDir dir;
  // Not "nul.docx": Windows reads that name as its null device.
  const std::string path = dir.File("nul-bytes.docx");
  const KeptValues withoutCore = Join({kAppValues, kSettingsValues, kDocumentValues});
  const struct {
    const char* what;
    FixtureEntries parts;
    KeptValues kept;
  } cases[] = {
      {"inside the title", {{kCorePropertiesEntry, withNul(SoundCore(), "title</dc:title>")}}, withoutCore},
      {"between elements", {{kCorePropertiesEntry, withNul(SoundCore(), "<dc:title>")}}, withoutCore},
      {"inside the main document",
       {{kDocumentEntry, withNul(SoundDocument(), "<w:ins")}},
       Join({kCoreValues, kAppValues, kSettingsValues})},
      // Whatever follows a complete root element is never read.
      {"after the main document's end", {{kDocumentEntry, SoundDocument() + std::string("\0<w:ins>", 8)}}, kAllValues},
      {"after the core properties' end",
       {{kCorePropertiesEntry, SoundCore() + std::string("\0\xFF\xFE", 3)}},
       kAllValues},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteDocx(path, SoundEntriesWith(c.parts))) << c.what;
    ExpectFields(c.what, path, c.kept);
  }
}

TEST(HostilePackages, OneHugeAttributeStaysWithinItsMemory) {
  constexpr uint64_t kAttributeSize = 50u * 1024 * 1024;
  constexpr uint64_t kSmallParts = 16u * 1024 * 1024;
  const std::string longName(1023, 'a');  // what a host buffer of 2048 bytes shows of it
  const struct {
    const char* what;
    std::string before;
    std::string after;
    KeptValues kept;
    uint64_t bound;
  } cases[] = {
      // The main document is read in pieces, but a start tag is never split:
      // the piece buffer doubles until it holds the whole tag, up to twice
      // its size, and the old buffer lives while the new one is filled.
      {"a paragraph attribute", "<w:p w:rsidR=\"", "\"><w:r><w:t>x</w:t></w:r></w:p>",
       Join({kCoreValues, kAppValues, kSettingsValues}), 3 * kAttributeSize + kSmallParts},
      // A reviser's name is a value the plug-in keeps and shows: besides the
      // piece buffer (twice the tag) it is held by the part's reading and
      // by the walk's total when the part ends.
      {"a reviser's name", "<w:p><w:ins w:id=\"1\" w:author=\"", "\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>",
       Join({kCoreValues,
             kAppValues,
             kSettingsValues,
             {{FIELD_CONTAINS_TRACKED_CHANGES, "bool:1"},
              {FIELD_TRACKED_CHANGES_AUTHORS, "text:" + longName},
              {FIELD_TOTAL_REVISIONS, "int:1"},
              {FIELD_TOTAL_INSERTIONS, "int:1"}}}),
       5 * kAttributeSize + kSmallParts},
  };
  TempDir dir;
  const std::string path = dir.File("huge.docx");
  for (const auto& c : cases) {
    // The document around the attribute's value.
    const std::string document = DocumentXml(c.before + "|" + c.after);
    const size_t value = document.find('|');
    ASSERT_TRUE(
        WriteFileBytes(path, SoundArchiveWith({DeflatedEntryAroundRun(kDocumentEntry, document.substr(0, value),
                                                                      kAttributeSize, document.substr(value + 1))})));
    ExpectFieldsWithin(c.what, path, c.kept, c.bound);
  }
}

}  // namespace hostile_packages_test
