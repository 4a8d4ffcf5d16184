/*
 * Builds JPEG and PNG pictures byte by byte from small helpers (big- and little-endian integers,
 * JPEG segments, PNG chunks, little-endian TIFF directories for EXIF) and checks three things.
 * ListPictureMetadata must name each metadata block with its readable values in file order.
 * StripPictureMetadata must drop exactly those blocks. Input it cannot follow must leave both
 * outputs as they were. Each expected stripped picture is rebuilt from the same kept pieces, so
 * any kept byte that changes fails the comparison; one test runs over corpus documents and skips
 * when there is none.
 */
#include "editing/picture_metadata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package/package_reader.h"
#include "support/corpus.h"

namespace {

// Each int is cut to one byte, which lets markers such as 0xFF be written as plain numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// High byte first from the low 16 bits: 0x1234 gives 0x12 0x34; the 32-bit and little-endian
// helpers are built from the same pieces.
std::string Big16(size_t v) { return Bytes({static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)}); }
std::string Big32(uint32_t v) { return Big16(v >> 16) + Big16(v & 0xFFFF); }
std::string Little16(uint32_t v) { return Bytes({static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF)}); }
std::string Little32(uint32_t v) { return Little16(v & 0xFFFF) + Little16(v >> 16); }

// The length after the marker counts its own two bytes but not the marker, so a 13-byte payload is
// written with length 15.
std::string Segment(int marker, const std::string& payload) {
  return Bytes({0xFF, marker}) + Big16(payload.size() + 2) + payload;
}

// A little-endian TIFF directory: each entry's value inline when it fits in
// four bytes, else after the directory.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  // Raw value bytes, already little-endian; their size, not count, decides whether the value is
  // inline or placed after the directory.
  std::string value;
};

// 2 bytes for the entry count, 12 per entry, 4 for the next-directory offset, plus each value
// longer than four bytes rounded up to even. For ExifTiff's first directory: 2 + 48 + 4 = 54, plus
// 10 for the 9-byte "Jane Doe" with its zero and 10 for the UTF-16 author, so 74.
size_t DirectorySize(const std::vector<TiffEntry>& entries) {
  size_t size = 2 + 12 * entries.size() + 4;
  for (const TiffEntry& e : entries) {
    if (e.value.size() > 4) size += (e.value.size() + 1) & ~size_t{1};
  }
  return size;
}

// offset is where the directory sits in the TIFF data, because out-of-line value offsets count
// from the TIFF header; those values follow the zero next-directory offset.
std::string Directory(uint32_t offset, const std::vector<TiffEntry>& entries) {
  std::string head = Little16(static_cast<uint32_t>(entries.size())), data;
  uint32_t dataAt = offset + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  for (const TiffEntry& e : entries) {
    head += Little16(e.tag) + Little16(e.type) + Little32(e.count);
    if (e.value.size() <= 4) {
      head += e.value + std::string(4 - e.value.size(), '\0');
    } else {
      head += Little32(dataAt + static_cast<uint32_t>(data.size()));
      data += e.value;
      // The padding keeps each out-of-line value at an even offset and matches the rounding in
      // DirectorySize.
      if (data.size() % 2 != 0) data += '\0';
    }
  }
  return head + Little32(0) + data;
}

// Type 2 is ASCII; the count includes the terminating zero, so "Jane Doe" has count 9.
TiffEntry Ascii(uint16_t tag, const std::string& text) {
  return {tag, 2, static_cast<uint32_t>(text.size() + 1), text + '\0'};
}

std::string Rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
  std::string out;
  for (auto [n, d] : values) out += Little32(n) + Little32(d);
  return out;
}

// EXIF naming the artist in ASCII and in Windows' UTF-16 tag, the camera's
// owner in the EXIF directory and a position in the GPS directory.
std::string ExifTiff() {
  std::vector<TiffEntry> exif = {Ascii(0xA430, "J. Doe")};
  // Degree, minute and second rationals with N and W references: 48 + 51/60 + 30.12/3600 =
  // 48.858367, and W turns 2 + 17/60 + 40.13/3600 = 2.294481 negative, as the expected listing
  // shows.
  std::vector<TiffEntry> gps = {
      {1, 2, 2, std::string("N\0", 2)},
      {2, 5, 3, Rationals({{48, 1}, {51, 1}, {3012, 100}})},
      {3, 2, 2, std::string("W\0", 2)},
      {4, 5, 3, Rationals({{2, 1}, {17, 1}, {4013, 100}})},
  };
  // UTF-16LE text with a two-byte terminator, stored as 10 bytes of type 1; the expected listing
  // has it as UTF-8.
  const std::string wideAuthor = std::string("J\0a\0n\0\xE9\0\0\0", 10);
  std::vector<TiffEntry> first = {
      Ascii(0x013B, "Jane Doe"), {0x9C9D, 1, 10, wideAuthor}, {0x8769, 4, 1, ""}, {0x8825, 4, 1, ""}};
  // The two pointer entries are still empty while sizes are computed, so they count as inline and
  // filling in four bytes later changes nothing. With the first directory at 8 and 74 bytes, EXIF
  // starts at 82 and, at 26 bytes, puts GPS at 108.
  const uint32_t exifAt = 8 + static_cast<uint32_t>(DirectorySize(first));
  const uint32_t gpsAt = exifAt + static_cast<uint32_t>(DirectorySize(exif));
  first[2].value = Little32(exifAt);
  first[3].value = Little32(gpsAt);
  return std::string("II*\0", 4) + Little32(8) + Directory(8, first) + Directory(exifAt, exif) + Directory(gpsAt, gps);
}

// The &amp; in the attribute is expected back as "&", and the creator comes from the rdf:li inside
// the sequence.
const std::string kXmp =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Scanner &amp; Co\"/>"
    "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator><rdf:Seq><rdf:li>Jane Doe</rdf:li>"
    "</rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";

// An APP13 payload: the Photoshop header, one 8BIM resource with an empty name (the two zero
// bytes), its 4-byte size and two IPTC datasets, padded to an even length; the datasets are listed
// as By-line and City in that order.
std::string IptcBlock() {
  const std::string byline = "Jane Doe";
  const std::string iptc =
      Bytes({0x1C, 2, 80}) + Big16(byline.size()) + byline + Bytes({0x1C, 2, 90}) + Big16(5) + "Paris";
  return std::string("Photoshop 3.0\0", 14) + "8BIM" + Big16(0x0404) + Bytes({0, 0}) + Big32(iptc.size()) + iptc +
         (iptc.size() % 2 ? std::string(1, '\0') : "");
}

// The expected stripped JPEG is rebuilt from these segments, so they must come through unchanged.
const std::string kJfif = Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
const std::string kIcc = Segment(0xE2, std::string("ICC_PROFILE\0\x01\x01profile", 21));
const std::string kQuantisation = Segment(0xDB, std::string(65, '\x01'));
// Scan header, entropy-coded bytes holding a 0xFF 0x00 pair, then end of image; every Jpeg() ends
// with these bytes, so each stripping check compares them exactly.
const std::string kImageData =
    Segment(0xDA, std::string("\x01\x01\0\0\x3f\0", 6)) + std::string("\x12\x34\xFF\0\x56", 5) + Bytes({0xFF, 0xD9});

std::string Jpeg(const std::vector<std::string>& segments) {
  std::string out = Bytes({0xFF, 0xD8});
  for (const std::string& s : segments) out += s;
  return out + kImageData;
}

std::string Chunk(const std::string& type, const std::string& data) {
  return Big32(static_cast<uint32_t>(data.size())) + type + data + Big32(0x01020304);  // CRCs are not checked
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";
// Every Png() begins with this header chunk and ends with IDAT and IEND, the chunks that must
// stay.
const std::string kHeader = Chunk("IHDR", std::string("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13));
const std::string kPngImage = Chunk("IDAT", "pixels") + Chunk("IEND", "");

std::string Png(const std::vector<std::string>& chunks) {
  std::string out = kPngSignature + kHeader;
  for (const std::string& c : chunks) out += c;
  return out + kPngImage;
}

using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;

// EXPECT rather than ASSERT because gtest's ASSERT needs a void function; pairs make a mismatch
// print kinds and values.
Listing List(const std::string& picture) {
  std::vector<PictureMetadataBlock> blocks;
  EXPECT_EQ(ListPictureMetadata(picture, &blocks), PictureScan::kScanned);
  Listing listing;
  for (const auto& b : blocks) listing.emplace_back(b.kind, b.values);
  return listing;
}

// APP12 has no readable value, so it shows its size: 5 bytes for "Ducky". The comment's trailing
// newline is not in its value. JFIF, ICC and the quantisation table are neither listed nor
// removed, and keep their order.
TEST(PictureMetadata, ListsAndStripsEveryBlockOfAJpegKeepingWhatDrawsIt) {
  const std::string picture =
      Jpeg({kJfif, Segment(0xE1, std::string("Exif\0\0", 6) + ExifTiff()),
            Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + kXmp), kIcc, Segment(0xED, IptcBlock()),
            Segment(0xFE, "made by jdoe\n"), Segment(0xEC, "Ducky"), kQuantisation});
  const Listing expected = {
      {"EXIF",
       {"Artist: Jane Doe", "Author: Jan\xC3\xA9", "Camera owner: J. Doe", "GPS position: 48.858367, -2.294481"}},
      {"XMP", {"xmp:CreatorTool: Scanner & Co", "dc:creator: Jane Doe"}},
      {"IPTC", {"By-line: Jane Doe", "City: Paris"}},
      {"JPEG comment", {"Comment: made by jdoe"}},
      {"APP12 data", {"5 bytes"}},
  };
  EXPECT_EQ(List(picture), expected);

  std::string stripped;
  size_t removed = 0;
  ASSERT_EQ(StripPictureMetadata(picture, &stripped, &removed), PictureScan::kScanned);
  EXPECT_EQ(removed, 5u);
  EXPECT_EQ(stripped, Jpeg({kJfif, kIcc, kQuantisation}));
  EXPECT_TRUE(List(stripped).empty());
}

// tEXt text is Latin-1, listed as UTF-8 (0xF6 becomes 0xC3 0xB6), and compressed zTXt text is not
// shown. The iTXt's five zeros are the keyword's terminator, compression flag and method, and an
// empty language tag and translated keyword, each ended by a zero: 17 + 5 = 22 bytes.
TEST(PictureMetadata, ListsAndStripsThePngChunksThatDescribeThePicture) {
  const std::string xmpChunk = Chunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + kXmp);
  const std::string picture = Png({Chunk("tEXt", std::string("Author\0J\xF6rg", 11)), Chunk("gAMA", "gama"),
                                   Chunk("zTXt", std::string("Comment\0\0compressed", 19)), xmpChunk,
                                   Chunk("eXIf", ExifTiff()), Chunk("tIME", Bytes({0x07, 0xE6, 3, 4, 5, 6, 7}))});
  const Listing expected = {
      {"PNG text", {"Author: J\xC3\xB6rg"}},
      {"PNG text", {"Comment: (compressed text)"}},
      {"XMP", {"xmp:CreatorTool: Scanner & Co", "dc:creator: Jane Doe"}},
      {"EXIF",
       {"Artist: Jane Doe", "Author: Jan\xC3\xA9", "Camera owner: J. Doe", "GPS position: 48.858367, -2.294481"}},
      {"PNG time", {"Modified: 2022-03-04 05:06:07"}},
  };
  EXPECT_EQ(List(picture), expected);

  std::string stripped;
  size_t removed = 0;
  ASSERT_EQ(StripPictureMetadata(picture, &stripped, &removed), PictureScan::kScanned);
  // Two text chunks, the iTXt, eXIf and tIME make five; gAMA is the only other chunk that stays.
  EXPECT_EQ(removed, 5u);
  EXPECT_EQ(stripped, Png({Chunk("gAMA", "gama")}));
}

// Outputs are preset and the block list holds one entry, so any write, append or clear on failure
// shows up.
TEST(PictureMetadata, RefusesWhatItCannotFollowAndLeavesTheOutputAlone) {
  const std::string jpeg = Jpeg({kJfif, Segment(0xFE, "note")});
  const std::string png = Png({Chunk("tEXt", std::string("Author\0X", 8))});
  struct Case {
    const char* what;
    std::string picture;
    PictureScan expected;
  };
  // jpeg is 20 bytes of start and JFIF, then an 8-byte comment segment, so cutting at 25 ends
  // inside it. The PNG cut drops IEND's 12 bytes and 8 of IDAT's, ending inside IDAT's data. A
  // segment length of 1 cannot even cover its own length field.
  const Case cases[] = {
      {"empty", "", PictureScan::kUnknownFormat},
      {"a GIF", "GIF89a\x01\0\x01\0", PictureScan::kUnknownFormat},
      {"a JPEG cut inside a segment", jpeg.substr(0, 25), PictureScan::kDamaged},
      {"a JPEG cut after its start", jpeg.substr(0, 3), PictureScan::kDamaged},
      {"a JPEG segment length below two", Bytes({0xFF, 0xD8, 0xFF, 0xFE, 0, 1}) + kImageData, PictureScan::kDamaged},
      {"a JPEG with bytes between segments", Bytes({0xFF, 0xD8}) + kJfif + "x" + kImageData, PictureScan::kDamaged},
      {"a second start of image", Bytes({0xFF, 0xD8, 0xFF, 0xD8}) + kImageData, PictureScan::kDamaged},
      {"a PNG cut inside a chunk", png.substr(0, png.size() - 20), PictureScan::kDamaged},
      {"a PNG chunk longer than the file", kPngSignature + Big32(0x7FFFFFF0) + "tEXt", PictureScan::kDamaged},
      {"a PNG chunk type that is no name", kPngSignature + Chunk("t3Xt", "a") + kPngImage, PictureScan::kDamaged},
      {"a PNG without an end", kPngSignature + kHeader, PictureScan::kDamaged},
  };
  for (const Case& c : cases) {
    std::string stripped = "untouched";
    size_t removed = 7;
    EXPECT_EQ(StripPictureMetadata(c.picture, &stripped, &removed), c.expected) << c.what;
    EXPECT_EQ(stripped, "untouched") << c.what;
    EXPECT_EQ(removed, 7u) << c.what;
    std::vector<PictureMetadataBlock> blocks = {PictureMetadataBlock{"kept", {}}};
    EXPECT_EQ(ListPictureMetadata(c.picture, &blocks), c.expected) << c.what;
    EXPECT_EQ(blocks.size(), 1u) << c.what;
  }
}

TEST(PictureMetadata, ExifThatPointsAnywhereIsReadWithinItsBlock) {
  // Directories that point back at the first one and values whose offsets
  // and counts reach past the block.
  std::vector<TiffEntry> first = {
      {0x8769, 4, 1, Little32(8)}, {0x8825, 4, 1, Little32(8)}, {0x013B, 2, 0x40000000, ""}, Ascii(0x8298, "(c) Jane")};
  std::string tiff = std::string("II*\0", 4) + Little32(8) + Directory(8, first);
  // 8 header bytes, 2 for the count, two 12-byte entries, then the third entry's tag, type and
  // count: its value field, which gets an offset far past the block.
  tiff.replace(8 + 2 + 2 * 12 + 8, 4, Little32(0xFFFFFFF0));
  const std::string picture = Jpeg({Segment(0xE1, std::string("Exif\0\0", 6) + tiff)});
  const Listing expected = {{"EXIF", {"Copyright: (c) Jane", "GPS: present"}}};
  EXPECT_EQ(List(picture), expected);
}

// Every JPEG and PNG picture of the real documents: followed to its image
// data, which stripping leaves byte for byte, and nothing listed afterwards.
TEST(PictureMetadata, CorpusPicturesKeepTheirImageData) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus folder here";
  size_t pictures = 0;
  for (const std::string& file : files) {
    PackageArchive archive;
    if (!OpenPackage(file, &archive)) continue;
    for (uint64_t i = 0; i < PackageEntryCount(archive); ++i) {
      std::string name, bytes;
      // Only entries under a "media/" path are tried, and of those only JPEG or PNG signatures;
      // packages that do not open are passed over.
      if (!PackageEntryName(archive, i, &name) || name.find("media/") == std::string::npos) continue;
      if (!ExtractPackageEntry(archive, i, &bytes) || DetectPictureFormat(bytes) == PictureFormat::kUnknown) continue;
      ++pictures;
      std::string stripped;
      size_t removed = 0;
      ASSERT_EQ(StripPictureMetadata(bytes, &stripped, &removed), PictureScan::kScanned) << file << " " << name;
      EXPECT_TRUE(List(stripped).empty()) << file << " " << name;
      if (DetectPictureFormat(bytes) == PictureFormat::kJpeg) {
        // The image data from the first scan on ends both, byte for byte.
        const size_t scan = stripped.find("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos) << file << " " << name;
        const std::string tail = stripped.substr(scan);
        ASSERT_GE(bytes.size(), tail.size());
        // The original must end with the same bytes from the first scan marker on.
        EXPECT_EQ(bytes.compare(bytes.size() - tail.size(), tail.size(), tail), 0) << file << " " << name;
      }
    }
  }
  // At least one picture must be found, so a corpus without pictures does not pass silently.
  EXPECT_GT(pictures, 0u);
}

}  // namespace
