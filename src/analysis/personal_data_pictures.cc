// Personal data in pictures: the metadata blocks of JPEG and PNG files
// (camera, place, author, software), listed and stripped. A picture that
// cannot be read or parsed is named and left as it was; other media are
// counted, their metadata not read.
#include <string>
#include <vector>

#include "analysis/personal_data_text.h"
#include "analysis/personal_data_walk.h"
#include "editing/picture_metadata.h"

namespace personal_data {

namespace {

bool IsPictureName(const std::string& name) {
  for (const char* extension : {".jpg", ".jpeg", ".jpe", ".jfif", ".png"}) {
    if (EndsWithNoCase(name, extension)) return true;
  }
  return false;
}

}  // namespace

// One too large to read (a video, say) is media whose metadata this walk
// does not read either.
void WalkUnreadableMedia(Walk* walk, const std::string& entry) {
  if (IsPictureName(entry)) {
    walk->Found(kPictures, entry, "the picture cannot be read; its metadata is unknown");
    walk->scan->notes.push_back(entry + ": the picture cannot be read; it was left as it was");
  } else {
    ++walk->otherMedia;
  }
}

void WalkMedia(Walk* walk, const std::string& entry, const std::string& bytes) {
  const PictureFormat format = DetectPictureFormat(bytes);
  if (format == PictureFormat::kUnknown) {
    if (entry.find("/media/") != std::string::npos) ++walk->otherMedia;
    return;
  }
  std::vector<PictureMetadataBlock> blocks;
  if (ListPictureMetadata(bytes, &blocks) != PictureScan::kScanned) {
    walk->Found(kPictures, entry, "the picture cannot be parsed; its metadata is unknown");
    walk->scan->notes.push_back(entry + ": the picture cannot be parsed; it was left as it was");
    return;
  }
  for (const PictureMetadataBlock& block : blocks) {
    std::string value = block.kind;
    for (const std::string& item : block.values) value += (value == block.kind ? ": " : "; ") + item;
    walk->Found(kPictures, entry, value);
  }
  if (walk->rules.remove && !blocks.empty()) {
    std::string stripped;
    size_t removed = 0;
    if (StripPictureMetadata(bytes, &stripped, &removed) == PictureScan::kScanned && removed > 0) {
      walk->scan->edits[entry] = std::move(stripped);
      walk->Removed(kPictures);
    }
  }
}

}  // namespace personal_data
