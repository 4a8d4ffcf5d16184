/*
 * Recognises JPEG and PNG pictures by their leading bytes and walks them segment by segment or
 * chunk by chunk, splitting them into metadata blocks and the bytes around them. One walker per
 * format hands Pieces in file order to a visitor. ListPictureMetadata turns each metadata Piece
 * into a PictureMetadataBlock with readable values drawn from EXIF, XMP, IPTC, PNG text, JPEG
 * comments or PNG time, and StripPictureMetadata joins only the Pieces that stay. When the walk
 * cannot follow the structure it returns kDamaged, and neither entry point writes its outputs.
 * Values are capped in number per block and in length so the listing stays bounded.
 */
#include "editing/picture_metadata.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>

#include "editing/xml_escaping.h"
#include "text/ascii.h"
#include "text/text_codec.h"
#include "xml/xml_scanner.h"

namespace {

// DetectPictureFormat compares all of these bytes, and WalkPng starts its first chunk right after
// them.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// Given apart from sizeof, which would also count the array's terminating NUL.
constexpr size_t kPngSignatureSize = 8;
// A listing names what a block holds; a picture from a hostile document
// must not turn it into megabytes of text.
constexpr size_t kMostValuesPerBlock = 64;
// Readable stops taking characters once its output reaches this many bytes, then marks the cut
// with "...".
constexpr size_t kLongestValue = 200;

/// One piece of the picture in file order: either a metadata block, which
/// stripping drops, or bytes that stay.
struct Piece {
  // A view into the walked bytes, so a Piece is only valid during the visit.
  std::string_view bytes;      ///< the whole piece, marker or chunk frame included
  // For JPEG the bytes after the marker's length field; for PNG the chunk data without its length,
  // type and CRC.
  std::string_view payload;    ///< a metadata block's data, without its frame
  // The visitors test this alone to tell dropped blocks from kept bytes.
  const char* kind = nullptr;  ///< set for metadata blocks
  // Empty for every piece but PNG text chunks; DescribeBlock relies on this to tell JPEG XMP from
  // a PNG iTXt XMP chunk.
  std::string keyword;         ///< PNG text: the chunk's keyword
};

using PieceVisitor = std::function<void(const Piece&)>;

// ---------------------------------------------------------------- JPEG

const char* JpegMetadataKind(uint8_t marker, std::string_view payload) {
  if (marker == 0xFE) return "JPEG comment";
  // APP1 payloads are told apart by their leading identifier; the main XMP packet and its
  // extension both count as XMP.
  if (marker == 0xE1) {
    if (StartsWith(payload, std::string_view("Exif\0\0", 6))) return "EXIF";
    if (StartsWith(payload, std::string_view("http://ns.adobe.com/xap/1.0/\0", 29))) return "XMP";
    if (StartsWith(payload, std::string_view("http://ns.adobe.com/xmp/extension/\0", 35))) return "XMP";
    return "APP1 data";
  }
  if (marker == 0xED) return StartsWith(payload, std::string_view("Photoshop 3.0\0", 14)) ? "IPTC" : "APP13 data";
  // APP0 (JFIF), APP2 (colour profile, multi-picture index) and APP14
  // (Adobe's colour transform) tell a viewer how to draw the picture; the
  // other application segments only ever describe it.
  if (marker >= 0xE3 && marker <= 0xEF && marker != 0xEE) {
    // Indexed by marker - 0xE3, so the thirteen names cover 0xE3 through 0xEF.
    static const char* const kNames[] = {"APP3 data",  "APP4 data",  "APP5 data",  "APP6 data",  "APP7 data",
                                         "APP8 data",  "APP9 data",  "APP10 data", "APP11 data", "APP12 data",
                                         "APP13 data", "APP14 data", "APP15 data"};
    return kNames[marker - 0xE3];
  }
  // Any other marker, APP0, APP2 and APP14 included, yields null, so its segment stays.
  return nullptr;
}

// Walks segments from after the start-of-image marker up to the first scan or end-of-image; each
// metadata segment goes out as its own piece and everything between them as kept pieces.
PictureScan WalkJpeg(std::string_view bytes, const PieceVisitor& visit) {
  size_t at = 2;  // after the start-of-image marker
  // Offset up to which bytes have already gone to the visitor.
  size_t kept = 0;
  // Flushes [kept, end) as one kept piece; when end equals kept nothing is visited, so adjacent
  // metadata segments leave no empty piece between them.
  auto keep = [&](size_t end) {
    if (end > kept) visit(Piece{bytes.substr(kept, end - kept), {}, nullptr, {}});
    kept = end;
  };
  for (;;) {
    // Every segment must start with 0xFF; anything else means the structure is lost, and callers
    // discard what the visitor already saw.
    if (at >= bytes.size() || static_cast<uint8_t>(bytes[at]) != 0xFF) return PictureScan::kDamaged;
    size_t marker_at = at;
    while (marker_at < bytes.size() && static_cast<uint8_t>(bytes[marker_at]) == 0xFF) ++marker_at;  // fill bytes
    // A run of 0xFF reaching the end leaves no marker byte.
    if (marker_at >= bytes.size()) return PictureScan::kDamaged;
    const uint8_t marker = static_cast<uint8_t>(bytes[marker_at]);
    // 0xD8 is the start-of-image marker DetectPictureFormat already checked, so a second one is
    // damage, as is a 0x00 here.
    if (marker == 0x00 || marker == 0xD8) return PictureScan::kDamaged;
    if (marker == 0xD9) break;  // end of image before any scan: nothing more to follow
    // These markers carry no length field, so only the marker byte is stepped over.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at = marker_at + 1;
      continue;
    }
    if (marker_at + 3 > bytes.size()) return PictureScan::kDamaged;
    // The big-endian length counts its own two bytes but not the marker: for FF E1 00 10 the
    // length is 16, the payload is 14 bytes from marker_at + 3, and end is marker_at + 17.
    const size_t length = static_cast<uint8_t>(bytes[marker_at + 1]) << 8 | static_cast<uint8_t>(bytes[marker_at + 2]);
    // Below 2 the length cannot hold itself, and an end past the buffer means the picture is cut
    // short.
    if (length < 2 || marker_at + 1 + length > bytes.size()) return PictureScan::kDamaged;
    const size_t end = marker_at + 1 + length;
    // The first scan starts the image data; all that follows it is kept as
    // it is.
    if (marker == 0xDA) break;
    const std::string_view payload = bytes.substr(marker_at + 3, length - 2);
    if (const char* kind = JpegMetadataKind(marker, payload)) {
      // Flushes up to the segment's first 0xFF, so any fill bytes before its marker belong to the
      // metadata piece and are dropped with it.
      keep(at);
      visit(Piece{bytes.substr(at, end - at), payload, kind, {}});
      // The next flush starts after the dropped segment.
      kept = end;
    }
    at = end;
  }
  // Everything after the last metadata segment, the scan data and any bytes after an end-of-image
  // marker included, goes out as one kept piece.
  keep(bytes.size());
  return PictureScan::kScanned;
}

// ---------------------------------------------------------------- PNG

uint32_t ReadBigEndian32(std::string_view bytes, size_t at) {
  // Callers check that the four bytes lie within `bytes` before calling.
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// For text chunks the keyword is the bytes before the first NUL, or empty when there is none.
const char* PngMetadataKind(std::string_view type, std::string_view data, std::string* keyword) {
  const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
  if (text) {
    const size_t nul = data.find('\0');
    *keyword = std::string(data.substr(0, nul == std::string_view::npos ? 0 : nul));
    // Only an iTXt chunk with this keyword counts as XMP; the same keyword in tEXt or zTXt stays
    // plain PNG text.
    if (type == "iTXt" && *keyword == "XML:com.adobe.xmp") return "XMP";
    return "PNG text";
  }
  if (type == "eXIf") return "EXIF";
  if (type == "tIME") return "PNG time";
  // Any other chunk type yields null and stays.
  return nullptr;
}

// Walks chunks from after the signature through IEND, dropping text, eXIf and tIME chunks and
// keeping the rest in runs.
PictureScan WalkPng(std::string_view bytes, const PieceVisitor& visit) {
  size_t at = kPngSignatureSize;
  size_t kept = 0;
  for (;;) {
    // Each chunk has 12 bytes of frame around its data: length, type and CRC.
    if (at + 12 > bytes.size()) return PictureScan::kDamaged;
    const uint32_t length = ReadBigEndian32(bytes, at);
    // Compared with what is left after the frame, written as a subtraction so at + 12 + length
    // cannot overflow: with 100 bytes past `at`, any length above 88 is damage.
    if (length > 0x7FFFFFFFu || bytes.size() - at - 12 < length) return PictureScan::kDamaged;
    const std::string_view type = bytes.substr(at + 4, 4);
    // A type that is not four ASCII letters means the walk has lost its place.
    for (char c : type) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return PictureScan::kDamaged;
    }
    const size_t end = at + 12 + length;
    const std::string_view data = bytes.substr(at + 8, length);
    std::string keyword;
    if (const char* kind = PngMetadataKind(type, data, &keyword)) {
      if (at > kept) visit(Piece{bytes.substr(kept, at - kept), {}, nullptr, {}});
      visit(Piece{bytes.substr(at, end - at), data, kind, std::move(keyword)});
      kept = end;
    }
    at = end;
    // IEND is tested after advancing, so it is kept with the bytes before it; without an IEND the
    // loop runs off the end and reports damage.
    if (type == "IEND") break;
  }
  // Bytes after IEND are kept.
  if (bytes.size() > kept) visit(Piece{bytes.substr(kept), {}, nullptr, {}});
  return PictureScan::kScanned;
}

PictureScan WalkPicture(std::string_view bytes, const PieceVisitor& visit) {
  switch (DetectPictureFormat(bytes)) {
    case PictureFormat::kJpeg:
      return WalkJpeg(bytes, visit);
    case PictureFormat::kPng:
      return WalkPng(bytes, visit);
    case PictureFormat::kUnknown:
      break;
  }
  // An unknown format visits nothing.
  return PictureScan::kUnknownFormat;
}

// ---------------------------------------------------------------- values

/// Text as it can be shown: UTF-8 kept, other bytes taken as Latin-1 (what
/// old cameras and PNG text chunks write), control characters and trailing
/// blanks dropped, long texts cut.
std::string Readable(std::string_view raw) {
  while (!raw.empty() && (raw.back() == '\0' || raw.back() == ' ')) raw.remove_suffix(1);
  std::string text;
  // Valid UTF-8 stays as it is; otherwise each byte becomes the code point of the same value, so
  // 0xE9 turns into é, the two bytes C3 A9.
  if (IsValidUtf8(raw)) {
    text.assign(raw);
  } else {
    for (char c : raw) AppendUtf8(static_cast<uint8_t>(c), &text);
  }
  std::string shown;
  size_t at = 0;
  // The cap is tested on output bytes before each character, so the result can pass kLongestValue
  // by up to one character's bytes.
  while (at < text.size() && shown.size() < kLongestValue) {
    const char32_t c = ReadUtf8Character(text, &at);
    // Control characters, line breaks and tabs included, collapse into one space, never a leading
    // one: "a\r\nb" becomes "a b".
    if (c < 0x20 || c == 0x7F) {
      if (!shown.empty() && shown.back() != ' ') shown += ' ';
      continue;
    }
    AppendUtf8(c, &shown);
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  // Added only when characters were left unread.
  if (at < text.size()) shown += "...";
  return shown;
}

void AddValue(std::vector<std::string>* values, const std::string& name, const std::string& value) {
  // Empty values, and any past kMostValuesPerBlock, are dropped without notice.
  if (value.empty() || values->size() >= kMostValuesPerBlock) return;
  values->push_back(name + ": " + value);
}

/// The TIFF structure inside an EXIF block, every read bounds-checked.
class TiffReader {
 public:
  // Offsets in the structure count from the start of `data`, which is the TIFF header.
  explicit TiffReader(std::string_view data) : data_(data) {}

  // "II" selects little-endian and "MM" big-endian; anything else, or fewer than 8 bytes, is
  // refused, and `first` gets the first directory's offset stored at byte 4.
  bool Open(uint32_t* first) {
    if (data_.size() < 8) return false;
    if (StartsWith(data_, "II*\0")) {
      little_ = true;
    } else if (!StartsWith(data_, std::string_view("MM\0*", 4))) {
      return false;
    }
    return Read32(4, first);
  }

  bool Read16(size_t at, uint16_t* value) const {
    // Written as a subtraction so a huge `at` cannot wrap round.
    if (at > data_.size() || data_.size() - at < 2) return false;
    const auto b0 = static_cast<uint8_t>(data_[at]), b1 = static_cast<uint8_t>(data_[at + 1]);
    *value = little_ ? static_cast<uint16_t>(b0 | b1 << 8) : static_cast<uint16_t>(b0 << 8 | b1);
    return true;
  }

  bool Read32(size_t at, uint32_t* value) const {
    uint16_t first = 0, second = 0;
    if (!Read16(at, &first) || !Read16(at + 2, &second)) return false;
    *value = little_ ? static_cast<uint32_t>(second) << 16 | first : static_cast<uint32_t>(first) << 16 | second;
    return true;
  }

  struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // Views bytes inside data_, which Rational and the directory pointer reads rely on to get back
    // the value's offset.
    std::string_view value;
  };

  /// Calls visit for every entry of the directory at `offset` whose value
  /// lies within the block.
  void ForEachEntry(uint32_t offset, const std::function<void(const Entry&)>& visit) const {
    uint16_t count = 0;
    if (!Read16(offset, &count)) return;
    for (uint32_t i = 0; i < count; ++i) {
      // Each entry is 12 bytes, after the directory's 2-byte count.
      const size_t at = offset + 2 + 12 * static_cast<size_t>(i);
      Entry entry;
      uint32_t pointer = 0;
      if (!Read16(at, &entry.tag) || !Read16(at + 2, &entry.type) || !Read32(at + 4, &entry.count) ||
          !Read32(at + 8, &pointer)) {
        // A cut-off directory ends the walk; entries already visited stand.
        return;
      }
      static const uint8_t kTypeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
      // Unknown types skip only their entry, not the directory.
      if (entry.type >= sizeof kTypeSizes || kTypeSizes[entry.type] == 0) continue;
      // Computed in 64 bits so a count near 2^32 times an 8-byte type cannot overflow.
      const uint64_t size = static_cast<uint64_t>(kTypeSizes[entry.type]) * entry.count;
      // Values of four bytes or fewer sit in the entry's own last four bytes; longer ones are at
      // `pointer`, so a 3-byte text is read from at + 8.
      const uint64_t start = size <= 4 ? at + 8 : pointer;
      // Entries whose value lies outside the block are skipped.
      if (start > data_.size() || data_.size() - start < size) continue;
      entry.value = data_.substr(static_cast<size_t>(start), static_cast<size_t>(size));
      visit(entry);
    }
  }

  /// The n-th unsigned rational of a value as a number.
  bool Rational(std::string_view value, size_t n, double* number) const {
    // The value's offset within data_, so Read32 applies the file's byte order.
    const size_t base = static_cast<size_t>(value.data() - data_.data()) + 8 * n;
    if (8 * n + 8 > value.size()) return false;
    uint32_t numerator = 0, denominator = 0;
    // A zero denominator is refused rather than divided by.
    if (!Read32(base, &numerator) || !Read32(base + 4, &denominator) || denominator == 0) return false;
    *number = static_cast<double>(numerator) / denominator;
    return true;
  }

 private:
  std::string_view data_;
  bool little_ = false;
};

// Reads byte pairs in the given order up to the first zero unit, ignoring an odd last byte, then
// passes the result through Readable.
std::string Utf16Text(std::string_view value, bool little) {
  std::u16string wide;
  for (size_t i = 0; i + 1 < value.size(); i += 2) {
    const auto b0 = static_cast<uint8_t>(value[i]), b1 = static_cast<uint8_t>(value[i + 1]);
    const char16_t c = little ? static_cast<char16_t>(b0 | b1 << 8) : static_cast<char16_t>(b0 << 8 | b1);
    if (c == 0) break;
    wide += c;
  }
  std::string text;
  AppendUtf16AsUtf8(wide, &text);
  return Readable(text);
}

// Reads the first directory, the directory its 0x8769 entry points at, then the directory its
// 0x8825 entry points at for a position.
void ExifValues(std::string_view tiff, std::vector<std::string>* values) {
  TiffReader reader(tiff);
  uint32_t first = 0;
  if (!reader.Open(&first)) return;
  struct Named {
    uint16_t tag;
    const char* name;
  };
  // What names, places or dates a person or a device; the rest of EXIF is
  // how the picture was taken.
  static const Named kTexts[] = {
      {0x010E, "Image description"}, {0x010F, "Camera make"},        {0x0110, "Camera model"},
      {0x0131, "Software"},          {0x0132, "Date and time"},      {0x013B, "Artist"},
      {0x8298, "Copyright"},         {0x9003, "Date taken"},         {0x9004, "Date digitised"},
      {0xA420, "Image id"},          {0xA430, "Camera owner"},       {0xA431, "Camera serial number"},
      {0xA434, "Lens model"},        {0xA435, "Lens serial number"},
  };
  // Taken whatever the entry's type, and decoded as little-endian UTF-16.
  static const Named kWideTexts[] = {
      {0x9C9B, "Title"}, {0x9C9C, "Comment"}, {0x9C9D, "Author"}, {0x9C9E, "Keywords"}, {0x9C9F, "Subject"}};
  uint32_t exif = 0, gps = 0;
  std::set<uint32_t> seen;
  auto directory = [&](uint32_t offset) {
    if (!seen.insert(offset).second) return;  // a directory that points back at itself
    reader.ForEachEntry(offset, [&](const TiffReader::Entry& entry) {
      // Only 4-byte values are followed, and they are read through the reader so the file's byte
      // order applies.
      if (entry.tag == 0x8769 && entry.value.size() == 4) reader.Read32(entry.value.data() - tiff.data(), &exif);
      if (entry.tag == 0x8825 && entry.value.size() == 4) reader.Read32(entry.value.data() - tiff.data(), &gps);
      for (const Named& named : kTexts) {
        // Type 2 is TIFF's ASCII type; these tags are read only when it holds text.
        if (named.tag == entry.tag && entry.type == 2) AddValue(values, named.name, Readable(entry.value));
      }
      for (const Named& named : kWideTexts) {
        if (named.tag == entry.tag) AddValue(values, named.name, Utf16Text(entry.value, true));
      }
    });
  };
  directory(first);
  if (exif != 0) directory(exif);
  if (gps == 0) return;
  // A position pointer that lands on a directory already read is not decoded, only reported as
  // present.
  if (!seen.insert(gps).second) {
    AddValue(values, "GPS", "present");
    return;
  }
  double latitude[3] = {}, longitude[3] = {};
  char latitudeRef = 0, longitudeRef = 0;
  bool haveLatitude = false, haveLongitude = false;
  reader.ForEachEntry(gps, [&](const TiffReader::Entry& entry) {
    if (entry.tag == 1 && !entry.value.empty()) latitudeRef = entry.value[0];
    if (entry.tag == 3 && !entry.value.empty()) longitudeRef = entry.value[0];
    // Type 5 is checked because Rational reads unsigned numerator and denominator pairs.
    if (entry.tag == 2 && entry.type == 5) {
      haveLatitude = reader.Rational(entry.value, 0, &latitude[0]) && reader.Rational(entry.value, 1, &latitude[1]) &&
                     reader.Rational(entry.value, 2, &latitude[2]);
    }
    if (entry.tag == 4 && entry.type == 5) {
      haveLongitude = reader.Rational(entry.value, 0, &longitude[0]) &&
                      reader.Rational(entry.value, 1, &longitude[1]) && reader.Rational(entry.value, 2, &longitude[2]);
    }
  });
  if (haveLatitude && haveLongitude) {
    // Degrees, minutes and seconds become decimal degrees: 48, 51 and 29.6 give 48 + 0.85 +
    // 0.008222 = 48.858222.
    double lat = latitude[0] + latitude[1] / 60 + latitude[2] / 3600;
    double lon = longitude[0] + longitude[1] / 60 + longitude[2] / 3600;
    if (latitudeRef == 'S') lat = -lat;
    if (longitudeRef == 'W') lon = -lon;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f, %.6f", lat, lon);
    AddValue(values, "GPS position", text);
  } else {
    // A missing or unreadable coordinate leaves only the fact that the directory exists.
    AddValue(values, "GPS", "present");
  }
}

/// The text of every element of an XMP packet that holds text, named by its
/// element ("dc:creator: Jane Doe" for the list item inside dc:creator is
/// named by the item's nearest named ancestor).
void XmpValues(std::string_view packet, std::vector<std::string>* values) {
  // Copied so ReadXmlToken can take the packet as a std::string.
  const std::string text(packet);
  // Names of the start tags not yet closed, innermost last.
  std::vector<std::string> open;
  size_t at = 0;
  XmlToken token;
  std::vector<XmlAttribute> attributes;
  // Stops at the first token that cannot be read, keeping the values found so far.
  while (at < text.size() && ReadXmlToken(text, at, &token, &attributes)) {
    const std::string name = text.substr(token.nameStart, token.nameEnd - token.nameStart);
    switch (token.kind) {
      case XmlTokenKind::kStartTag:
        open.push_back(name);
        break;
      case XmlTokenKind::kEndTag:
        if (!open.empty()) open.pop_back();
        break;
      case XmlTokenKind::kEmptyElementTag:
        // Simple properties are often written as attributes of rdf:Description.
        for (const XmlAttribute& attribute : attributes) {
          const std::string attributeName = text.substr(attribute.nameStart, attribute.nameEnd - attribute.nameStart);
          // Namespace declarations and rdf: or x: attributes are structure, not values.
          if (attributeName.compare(0, 6, "xmlns:") == 0 || attributeName.compare(0, 4, "rdf:") == 0 ||
              attributeName.compare(0, 2, "x:") == 0 || attributeName == "xmlns") {
            continue;
          }
          AddValue(values, attributeName,
                   Readable(UnescapeXml(text.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart))));
        }
        break;
      case XmlTokenKind::kText: {
        const std::string value = Readable(UnescapeXml(text.substr(token.start, token.end - token.start)));
        // Whitespace-only text between elements names nothing and is skipped.
        if (value.find_first_not_of(" \t\r\n") == std::string::npos) break;
        std::string owner;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
          if (it->compare(0, 4, "rdf:") != 0) {
            owner = *it;
            break;
          }
        }
        // Text whose open elements are all rdf: ones is named "XMP".
        AddValue(values, owner.empty() ? "XMP" : owner, value);
        break;
      }
      default:
        break;
    }
    at = token.end;
  }
}

/// The IPTC datasets of a Photoshop block (its resource 0x0404) that name
/// people, places and dates.
void IptcValues(std::string_view block, std::vector<std::string>* values) {
  size_t at = 14;  // "Photoshop 3.0\0"
  // Each resource is "8BIM", a 2-byte id, a name padded to even length, a 4-byte size and data
  // padded to even length.
  while (at + 12 <= block.size() && StartsWith(block.substr(at), "8BIM")) {
    const uint16_t id =
        static_cast<uint16_t>(static_cast<uint8_t>(block[at + 4]) << 8 | static_cast<uint8_t>(block[at + 5]));
    size_t nameLength = static_cast<uint8_t>(block[at + 6]);
    // The name field is a length byte plus the name, padded: length 0 gives 2 bytes, length 3
    // gives 4.
    size_t nameSize = (1 + nameLength + 1) & ~size_t{1};  // padded to even
    size_t sizeAt = at + 6 + nameSize;
    if (sizeAt + 4 > block.size()) return;
    const uint32_t size = ReadBigEndian32(block, sizeAt);
    const size_t dataAt = sizeAt + 4;
    // A size larger than the rest of the block ends the walk.
    if (size > block.size() - dataAt) return;
    if (id == 0x0404) {
      const std::string_view iptc = block.substr(dataAt, size);
      struct Named {
        uint8_t dataset;
        const char* name;
      };
      static const Named kNames[] = {{5, "Object name"},    {25, "Keywords"}, {55, "Date created"}, {80, "By-line"},
                                     {85, "By-line title"}, {90, "City"},     {95, "Province"},     {101, "Country"},
                                     {110, "Credit"},       {115, "Source"},  {116, "Copyright"},   {118, "Contact"},
                                     {120, "Caption"},      {122, "Writer"}};
      size_t i = 0;
      // Each dataset is a 0x1C byte, a record number, a dataset number and a 2-byte length.
      while (i + 5 <= iptc.size() && static_cast<uint8_t>(iptc[i]) == 0x1C) {
        const uint8_t record = static_cast<uint8_t>(iptc[i + 1]), dataset = static_cast<uint8_t>(iptc[i + 2]);
        const size_t length = static_cast<uint8_t>(iptc[i + 3]) << 8 | static_cast<uint8_t>(iptc[i + 4]);
        if (length & 0x8000 || i + 5 + length > iptc.size()) break;  // extended lengths are not followed
        // Only record 2 is read.
        if (record == 2) {
          for (const Named& named : kNames) {
            if (named.dataset == dataset) AddValue(values, named.name, Readable(iptc.substr(i + 5, length)));
          }
        }
        i += 5 + length;
      }
    }
    // Data is padded to even length, so a size of 5 puts the next resource at dataAt + 6.
    at = dataAt + size + (size & 1);
  }
}

void PngTextValues(const Piece& piece, std::vector<std::string>* values) {
  // The type is read from the chunk frame, bytes 4 to 7 of the piece.
  const std::string_view type = piece.bytes.substr(4, 4);
  const size_t nul = piece.payload.find('\0');
  // A text chunk without a NUL after its keyword gives no value.
  if (nul == std::string_view::npos) return;
  std::string_view rest = piece.payload.substr(nul + 1);
  // tEXt text follows the keyword's NUL as it is.
  if (type == "tEXt") {
    AddValue(values, piece.keyword, Readable(rest));
  } else if (type == "iTXt" && rest.size() >= 2 && rest[0] == 0) {
    // Uncompressed international text: flag, method, language and
    // translated keyword, each ended by a NUL, then the text.
    rest.remove_prefix(2);
    // Skips the language tag and the translated keyword.
    for (int skip = 0; skip < 2; ++skip) {
      const size_t end = rest.find('\0');
      if (end == std::string_view::npos) return;
      rest.remove_prefix(end + 1);
    }
    if (piece.keyword == "XML:com.adobe.xmp") {
      XmpValues(rest, values);
    } else {
      AddValue(values, piece.keyword, Readable(rest));
    }
  } else {
    // zTXt and compressed iTXt are not inflated, only reported; an iTXt too short to hold its
    // flags lands here too.
    AddValue(values, piece.keyword, "(compressed text)");
  }
}

void DescribeBlock(const Piece& piece, PictureMetadataBlock* block) {
  const std::string kind = piece.kind;
  if (kind == "EXIF") {
    // JPEG EXIF begins with a six-byte identifier, which is skipped; a PNG eXIf chunk holds TIFF
    // bytes directly.
    const bool jpeg = StartsWith(piece.payload, std::string_view("Exif\0\0", 6));
    ExifValues(jpeg ? piece.payload.substr(6) : piece.payload, &block->values);
  } else if (kind == "XMP" && piece.keyword.empty()) {
    const size_t nul = piece.payload.find('\0');
    if (nul != std::string_view::npos) XmpValues(piece.payload.substr(nul + 1), &block->values);
  } else if (kind == "XMP" || kind == "PNG text") {
    PngTextValues(piece, &block->values);
  } else if (kind == "IPTC") {
    IptcValues(piece.payload, &block->values);
  } else if (kind == "JPEG comment") {
    AddValue(&block->values, "Comment", Readable(piece.payload));
  } else if (kind == "PNG time" && piece.payload.size() == 7) {
    char text[32];
    std::snprintf(
        text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u",
        static_cast<unsigned>(static_cast<uint8_t>(piece.payload[0]) << 8 | static_cast<uint8_t>(piece.payload[1])),
        static_cast<uint8_t>(piece.payload[2]), static_cast<uint8_t>(piece.payload[3]),
        static_cast<uint8_t>(piece.payload[4]), static_cast<uint8_t>(piece.payload[5]),
        static_cast<uint8_t>(piece.payload[6]));
    AddValue(&block->values, "Modified", text);
  }
  // A block with no readable values is listed by payload size, so every block shows at least one
  // line.
  if (block->values.empty()) block->values.push_back(std::to_string(piece.payload.size()) + " bytes");
}

}  // namespace

PictureFormat DetectPictureFormat(std::string_view bytes) {
  // JPEG needs these three leading bytes, PNG the full eight-byte signature.
  if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8 &&
      static_cast<uint8_t>(bytes[2]) == 0xFF) {
    return PictureFormat::kJpeg;
  }
  if (StartsWith(bytes, std::string_view(kPngSignature, kPngSignatureSize))) return PictureFormat::kPng;
  return PictureFormat::kUnknown;
}

PictureScan ListPictureMetadata(std::string_view bytes, std::vector<PictureMetadataBlock>* blocks) {
  std::vector<PictureMetadataBlock> found;
  const PictureScan scan = WalkPicture(bytes, [&](const Piece& piece) {
    if (piece.kind == nullptr) return;
    PictureMetadataBlock block;
    block.kind = piece.kind;
    DescribeBlock(piece, &block);
    found.push_back(std::move(block));
  });
  // Assigned only on a full walk, so a damaged picture leaves `blocks` as the caller passed it.
  if (scan == PictureScan::kScanned) *blocks = std::move(found);
  return scan;
}

// `kept` gathers every non-metadata piece in file order; a JPEG with one EXIF segment comes back
// without that segment and with `removed` set to 1.
PictureScan StripPictureMetadata(std::string_view bytes, std::string* stripped, size_t* removed) {
  std::string kept;
  size_t count = 0;
  const PictureScan scan = WalkPicture(bytes, [&](const Piece& piece) {
    if (piece.kind != nullptr) {
      ++count;
    } else {
      kept.append(piece.bytes);
    }
  });
  // `stripped` and `removed` are written only after a full walk.
  if (scan != PictureScan::kScanned) return scan;
  *stripped = std::move(kept);
  *removed = count;
  return scan;
}
