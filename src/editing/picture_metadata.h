// What a picture carries about who made it, where and with what: the
// metadata blocks of JPEG and PNG pictures (EXIF, XMP, IPTC, comments, text
// chunks), listed with their readable values, and removed. Only whole blocks
// are dropped; the image data and every block a viewer needs to draw the
// picture (JFIF, colour profiles, Adobe colour transform, the PNG chunks
// other than text, EXIF and time) stay byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class PictureFormat { kJpeg, kPng, kUnknown };

/// The format by the picture's signature, whatever its name says.
PictureFormat DetectPictureFormat(std::string_view bytes);

struct PictureMetadataBlock {
  /// "EXIF", "XMP", "IPTC", "JPEG comment", "APP12 data", "PNG text",
  /// "PNG time", ...
  std::string kind;
  /// Readable values found in it, "Artist: Jane Doe", "GPS position:
  /// 48.858370, 2.294481"; a block whose values cannot be read shows its size.
  std::vector<std::string> values;
};

enum class PictureScan {
  kScanned,        ///< the structure was followed to the image data
  kUnknownFormat,  ///< neither JPEG nor PNG
  kDamaged,        ///< the block structure cannot be followed: nothing is known
};

/// The metadata blocks of a JPEG or PNG picture, in file order.
PictureScan ListPictureMetadata(std::string_view bytes, std::vector<PictureMetadataBlock>* blocks);

/// The picture without its metadata blocks; `removed` counts them. Unless
/// kScanned, `stripped` is left as it was.
PictureScan StripPictureMetadata(std::string_view bytes, std::string* stripped, size_t* removed);
