// Any bytes as an Exif TIFF block: a refusal, or IFDs that write back into
// a block which reads again into the same IFDs; and as a classic or BigTIFF
// file whose counted pages all read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Meta/CmpMetaRecords.h"
#include "TifCom/TifCom.h"
#include "TifCom/TifComIfd.h"
#include "vkstatus.h"

namespace {

bool Same(const TifComIfd& a, const TifComIfd& b) {
  if (a.entries.size() != b.entries.size())
    return false;
  for (size_t i = 0; i < a.entries.size(); i++)
    if (a.entries[i].tag != b.entries[i].tag || a.entries[i].data != b.entries[i].data)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char buffer[128];
  for (int number : {0, 6, 11, 20})
    TifComGetExifComment(data, size, number, buffer, sizeof buffer);
  TifComExif x;
  if (TifComReadIfdFromBuffer(data, size, &x) == 1) {
    std::vector<uint8_t> block;
    if (TifComBuildPageIfd(x, &block) == 1) {
      TifComExif again;
      if (TifComReadIfdFromBuffer(block.data(), block.size(), &again) != 1)
        __builtin_trap();
      // Pointer entries are rewritten; everything else must survive.
      for (int32_t which : {kTifIfdImage, kTifIfdExif, kTifIfdGps, kTifIfdInterop, kTifIfdThumbnail}) {
        TifComIfd a = *x.Ifd(which), b = *again.Ifd(which);
        for (uint16_t tag : {34665, 34853, 40965}) {
          a.Remove(tag);
          b.Remove(tag);
        }
        if (!Same(a, b))
          __builtin_trap();
      }
      if (again.jpegThumbnail != x.jpegThumbnail)
        __builtin_trap();
    }
    CmpCommentEntry comments[CMP_COMMENT_COUNT] = {};
    comments[4] = {"text", 4};
    std::vector<uint8_t> out;
    TifComSetExifComments(data, size, comments, &out);
    TifComDeleteExifComment(data, size, 6, &out);
  }
  // As a TIFF file: the page count, each page it counts (at most a few)
  // readable, the one after them not.
  const int32_t pages = TifComCountPages(data, size);
  for (int32_t page = 1; pages > 0 && page <= pages && page <= 4; page++) {
    TifComExif p;
    if (TifComReadPageFromBuffer(data, size, page, &p) != 1)
      __builtin_trap();
    std::vector<uint8_t> block;
    TifComFilterExifBlock(p, &block);
  }
  if (pages > 0 && pages < 4) {
    TifComExif p;
    if (TifComReadPageFromBuffer(data, size, pages + 1, &p) != VK_ERR_TAG_ABSENT)
      __builtin_trap();
  }
  int32_t n = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
  if (TifComIsPhotoshopBlock(data, n)) {
    std::vector<uint8_t> out;
    TifComGetIptcComment(data, size, 222, buffer, sizeof buffer);
    TifComRemoveIptcComment(data, size, 222, &out);
  }
  return 0;
}
