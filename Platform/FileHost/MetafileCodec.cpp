/*
 * Tells WMF, EMF and PICT data apart by their leading bytes and turns the first two into a
 * picture. MetafileDecode detects the kind, asks the matching size function, then either fills in
 * the size fields or plays the records through a canvas. PICT is recognised but answered as not
 * available.
 */
#include "MetafileCodec.h"

#include "ImageCodecs.h"
#include "MetafileCanvas.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

uint32_t MetaLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t MetaLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// PICT: version-2 opcode after the size and frame, with or without the
// 512-byte file header.
bool IsPict(const uint8_t* data, size_t size) {
  // The opcode sits at byte 10, or at 512 + 10 = 522 behind the file header. Each try needs four
  // bytes, so 14 or 526 in all.
  for (size_t at : {static_cast<size_t>(522), static_cast<size_t>(10)})
    if (size >= at + 4 && data[at] == 0x00 && data[at + 1] == 0x11 && data[at + 2] == 0x02 && data[at + 3] == 0xFF)
      return true;
  return false;
}

}  // namespace

MetafileKind DetectMetafile(const uint8_t* data, size_t size) {
  if (!data) return MetafileKind::None;
  if (size >= 22 && MetaLe32(data) == 0x9AC6CDD7u) return MetafileKind::Wmf;
  // Data starting with a 32-bit 1 has 0 in its second word, so the standard WMF test below, which
  // wants 9 there, cannot claim an EMF.
  if (size >= 44 && MetaLe32(data) == 1 && MetaLe32(data + 40) == 0x464D4520u) return MetafileKind::Emf;
  // Standard WMF header: memory or disk metafile, 9-word header, version 0x100 or 0x300.
  if (size >= 18 && (MetaLe16(data) == 1 || MetaLe16(data) == 2) && MetaLe16(data + 2) == 9 &&
      (MetaLe16(data + 4) == 0x0100 || MetaLe16(data + 4) == 0x0300))
    return MetafileKind::Wmf;
  if (IsPict(data, size)) return MetafileKind::Pict;
  return MetafileKind::None;
}

int MetafileDecode(const uint8_t* data, size_t size, Picture& pic, int32_t& format) {
  const MetafileKind kind = DetectMetafile(data, size);
  if (kind == MetafileKind::Pict) {
    format = VK_FMT_PICT;
    return VK_ERR_NOT_AVAILABLE;
  }
  if (kind == MetafileKind::None) return VK_ERR_FORMAT;
  const bool emf = kind == MetafileKind::Emf;
  format = emf ? VK_FMT_EMF : VK_FMT_WMF;
  int32_t w = 0, h = 0;
  int st = emf ? EmfPictureSize(data, size, w, h) : WmfPictureSize(data, size, w, h);
  if (st != VK_SUCCESS) return st;
  if (pic.headerOnly) {
    pic.width = w, pic.height = h, pic.bpp = 24;
    pic.stride = Picture::StrideFor(w, 24);
    pic.xdpi = pic.ydpi = 96;
    return VK_SUCCESS;
  }
  {
    MetafileCanvas canvas;  // drawing ends before the picture is handed on
    st = emf ? PlayEmf(data, size, canvas, pic) : PlayWmf(data, size, canvas, pic);
  }
  if (st != VK_SUCCESS) {
    // Some records may have been drawn before the failure, so the partial picture is dropped;
    // format keeps the detected kind.
    pic = Picture{};
    return st;
  }
  pic.xdpi = pic.ydpi = 96;
  return VK_SUCCESS;
}

}  // namespace vkfil
