// The picture metadata remover on any bytes. Listing and stripping must
// follow the same structure; a stripped picture must list nothing, strip to
// itself, and never grow; a refusal must leave the output alone.
//
// Input: the picture's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editing/picture_metadata.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string picture(reinterpret_cast<const char*>(data), size);
  std::vector<PictureMetadataBlock> blocks;
  const PictureScan listed = ListPictureMetadata(picture, &blocks);
  std::string stripped = "untouched";
  size_t removed = 0;
  const PictureScan scan = StripPictureMetadata(picture, &stripped, &removed);
  if (scan != listed) Fail("listing and stripping followed the picture differently");
  if (scan != PictureScan::kScanned) {
    if (stripped != "untouched" || removed != 0) Fail("a refused picture changed the output");
    if (!blocks.empty()) Fail("a refused picture listed blocks");
    return 0;
  }
  if (removed != blocks.size()) Fail("stripping removed another number of blocks than were listed");
  if (stripped.size() > picture.size()) Fail("stripping made the picture larger");
  if (removed == 0 && stripped != picture) Fail("a picture without metadata changed");
  for (const PictureMetadataBlock& block : blocks) {
    if (block.kind.empty() || block.values.empty()) Fail("a listed block says nothing");
  }
  std::vector<PictureMetadataBlock> after;
  if (ListPictureMetadata(stripped, &after) != PictureScan::kScanned) Fail("a stripped picture cannot be followed");
  if (!after.empty()) Fail("a stripped picture still lists metadata");
  std::string again;
  size_t removedAgain = 0;
  if (StripPictureMetadata(stripped, &again, &removedAgain) != PictureScan::kScanned || again != stripped ||
      removedAgain != 0) {
    Fail("stripping twice changed the picture again");
  }
  return 0;
}
