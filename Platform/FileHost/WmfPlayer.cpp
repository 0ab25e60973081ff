// WMF records (libuemf's header and record checks) played through the
// metafile canvas. The picture's pixels are the viewport: the file's window
// (the placeable header's box until the file sets one) is mapped onto them.
#include <uwmf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MetafileCanvas.h"
#include "MetafileCodec.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

using Rec = MetaRecord;

// Result of reading the headers: the picture size in pixels, and the logical window to be
// stretched over it. The window extents keep their sign, so a mirrored box stays mirrored, while
// width and height come from absolute values.
struct WmfFrame {
  int32_t width = 0, height = 0;
  size_t start = 0;  // first record after the headers
  uint32_t objects = 0;
  double winOrgX = 0, winOrgY = 0, winExtX = 0, winExtY = 0;
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

int ReadWmfFrame(const uint8_t* data, size_t size, WmfFrame& frame) {
  if (size < 18) return VK_ERR_FORMAT;
  // The headers are read here: libuemf's wmfheader_get refuses sound files
  // of a single drawing record.
  const Rec head(data, size);
  const bool isPlaceable = head.U32(0) == kPlaceableKey;
  U_WMRPLACEABLE placeable;
  std::memset(&placeable, 0, sizeof placeable);
  size_t at = 0;
  if (isPlaceable) {
    // 22 bytes of placeable header plus the 18-byte standard header. This check and the one for 18
    // bytes above keep frame.start at or below size, which every later size - off relies on.
    if (size < 22 + 18) return VK_ERR_FORMAT;
    placeable.Key = kPlaceableKey;
    placeable.Dst.left = head.I16(6), placeable.Dst.top = head.I16(8);
    placeable.Dst.right = head.I16(10), placeable.Dst.bottom = head.I16(12);
    placeable.Inch = head.U16(14);
    at = 22;
  }
  // The header length is counted in 16-bit words, so 9 words are the 18 bytes skipped to reach the
  // first record.
  const uint16_t type = head.U16(at), words = head.U16(at + 2);
  if ((type != 1 && type != 2) || words != 9) return VK_ERR_FORMAT;
  frame.start = at + 18;
  frame.objects = head.U16(at + 10);
  double w = 0, h = 0;
  if (isPlaceable) {
    const double bw = static_cast<double>(placeable.Dst.right) - placeable.Dst.left;
    const double bh = static_cast<double>(placeable.Dst.bottom) - placeable.Dst.top;
    // Inch is a divisor below, and a box without width or height gives no window to map.
    if (placeable.Inch == 0 || bw == 0 || bh == 0) return VK_ERR_FORMAT;
    frame.winOrgX = placeable.Dst.left, frame.winOrgY = placeable.Dst.top;
    frame.winExtX = bw, frame.winExtY = bh;
    // Box units to pixels at 96 per inch: a box 2880 wide with Inch 1440 gives 2880 * 96 / 1440 =
    // 192 pixels.
    w = std::round(std::fabs(bw) * 96 / placeable.Inch);
    h = std::round(std::fabs(bh) * 96 / placeable.Inch);
  } else {
    // No box: the window the file sets first is the picture, in pixels when
    // small, else taken as twips.
    bool haveOrg = false, haveExt = false;
    // Looks ahead through at most 4096 records without drawing. The first origin and the first
    // extent win, and later ones take effect only while playing.
    size_t off = frame.start;
    for (uint32_t n = 0; n < 4096 && size - off >= 6; ++n) {
      const Rec r(data + off, size - off);
      // Record sizes are counted in 16-bit words. Doubling in 64 bits keeps a huge count from
      // wrapping to a small one. Six bytes is the least a record can have: its size and its
      // function number.
      const uint64_t bytes = static_cast<uint64_t>(r.U32(0)) * 2;
      if (bytes < 6 || bytes > size - off) break;
      const uint16_t fn = r.U16(4);
      if (fn == 0) break;
      if (fn == 0x020B && !haveOrg) frame.winOrgY = r.I16(6), frame.winOrgX = r.I16(8), haveOrg = true;
      if (fn == 0x020C && !haveExt) frame.winExtY = r.I16(6), frame.winExtX = r.I16(8), haveExt = true;
      off += static_cast<size_t>(bytes);
    }
    // The extent is required because the picture size is derived from it; a missing origin simply
    // stays at 0, 0.
    if (!haveExt || frame.winExtX == 0 || frame.winExtY == 0) return VK_ERR_FORMAT;
    const double big = std::max(std::fabs(frame.winExtX), std::fabs(frame.winExtY));
    // A window 14400 wide is taken as twips and becomes 960 pixels, while one of exactly 4000
    // still counts as pixels.
    const double scale = big > 4000 ? 96.0 / 1440 : 1.0;
    w = std::round(std::fabs(frame.winExtX) * scale);
    h = std::round(std::fabs(frame.winExtY) * scale);
  }
  if (w < 1 || h < 1) return VK_ERR_FORMAT;
  // The product is formed in double, so it cannot overflow before it is compared with the limit.
  if (w * h > static_cast<double>(kMaxPixels)) return VK_ERR_NO_MEMORY;
  frame.width = static_cast<int32_t>(w);
  frame.height = static_cast<int32_t>(h);
  return VK_SUCCESS;
}

// The file never names a slot when it creates an object, but later selects and deletes by slot
// number. Each create record must therefore pass through here, even for kinds that are not drawn.
// With no free slot the object is dropped.
void AddObject(MetafileCanvas& c, const MetaObject& o) {
  const int32_t slot = c.FreeSlot();
  if (slot >= 0) c.objects[static_cast<size_t>(slot)] = o;
}

// Size of a packed bitmap's header and colours; 0 when it does not fit.
size_t DibHeaderSize(const Rec& r, size_t off, uint16_t usage) {
  const uint32_t hdr = r.U32(off);
  // With usage 1 the colour table holds 16-bit palette indices, otherwise four-byte colours.
  size_t colors = 0, entry = usage == 1 ? 2 : 4;
  size_t extra = 0;
  if (hdr == 12) {
    // The 12-byte header keeps its bit depth at offset 10 and uses three-byte colours.
    const uint16_t bpp = r.U16(off + 10);
    colors = bpp <= 8 ? (1u << bpp) : 0;
    if (usage != 1) entry = 3;
  } else if (hdr >= 40 && hdr <= 124) {
    const uint16_t bpp = r.U16(off + 14);
    const uint32_t compression = r.U32(off + 16), used = r.U32(off + 32);
    // A used count of zero means the full table for the depth. An 8-bit bitmap with a 40-byte
    // header then takes 40 + 256 * 4 = 1064 bytes. Depths above 8 have no implied table, which
    // also keeps the shift small.
    colors = used ? used : (bpp <= 8 ? (1u << bpp) : 0);
    if (colors > 256 && bpp <= 8) colors = 256;
    if (colors > 65536) return 0;
    // Compression 3 puts three 32-bit channel masks after a 40-byte header; longer headers have
    // room for them inside.
    if (compression == 3 && hdr == 40) extra = 12;
  } else {
    return 0;
  }
  const size_t total = hdr + extra + colors * entry;
  return r.Has(off, total) ? total : 0;
}

void PlayDib(MetafileCanvas& c, const Rec& r, size_t dib, uint16_t usage, double dx, double dy, double dw, double dh,
             double sx, double sy, double sw, double sh, uint32_t rop) {
  // The bitmap is skipped unless at least one pixel byte follows the header and colours. The same
  // test keeps the remaining length passed on from wrapping below zero.
  const size_t head = DibHeaderSize(r, dib, usage);
  if (head == 0 || r.Size() <= dib + head) return;
  c.Dib(r.At(dib), head, r.At(dib + head), r.Size() - dib - head, dx, dy, dw, dh, sx, sy, sw, sh, rop);
}

// Decodes n bytes to code points, one each; a range outside the record gives an empty string. Byte
// 0x80 takes table entry 0, U+20AC, and byte 0xE9 stays U+00E9.
std::u32string Latin1(const Rec& r, size_t off, size_t n) {
  std::u32string s;
  if (!r.Has(off, n)) return s;
  // 8-bit text of the common Western code page; the 0x80-0x9F block is
  // where it differs from Latin-1.
  static const char16_t k1252[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
                                     0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                     0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = *r.At(off + i);
    s.push_back(b >= 0x80 && b < 0xA0 ? k1252[b - 0x80] : b);
  }
  return s;
}

// Plays one record, where r covers that record alone and parameters start at offset 6. Most are
// stored last to first, so y comes before x and a rectangle reads bottom, right, top, left; the
// calls below put them back in order.
void WmfPlayRecord(MetafileCanvas& c, uint16_t fn, const Rec& r) {
  std::vector<vkdrw::PointD> pts;
  const auto i16 = [&](size_t off) { return static_cast<double>(r.I16(off)); };
  // The low byte alone selects the operation; the high byte relates to the parameter count.
  switch (fn & 0xFF) {
    case U_WMR_SETWINDOWORG: c.dc.winOrgY = i16(6), c.dc.winOrgX = i16(8); return;
    case U_WMR_SETWINDOWEXT:
      // If either extent is zero the whole record is ignored and the previous window stays in
      // force.
      if (r.I16(6) != 0 && r.I16(8) != 0) c.dc.winExtY = i16(6), c.dc.winExtX = i16(8);
      return;
    case U_WMR_OFFSETWINDOWORG: c.dc.winOrgY += i16(6), c.dc.winOrgX += i16(8); return;
    case U_WMR_SCALEWINDOWEXT: {
      // Each divisor precedes its multiplier. With xn 1 and xd 2, an extent of 1000 becomes 500; a
      // zero in any of the four leaves both axes alone.
      const double yd = i16(6), yn = i16(8), xd = i16(10), xn = i16(12);
      if (xd != 0 && yd != 0 && xn != 0 && yn != 0) c.dc.winExtX = c.dc.winExtX * xn / xd, c.dc.winExtY = c.dc.winExtY * yn / yd;
      return;
    }
    case U_WMR_SETBKCOLOR: c.dc.bkColor = r.U32(6) & 0xFFFFFF; return;
    case U_WMR_SETTEXTCOLOR: c.dc.textColor = r.U32(6) & 0xFFFFFF; return;
    case U_WMR_SETBKMODE: c.dc.bkMode = r.U16(6); return;
    case U_WMR_SETPOLYFILLMODE: c.dc.polyFill = r.U16(6); return;
    case U_WMR_SETTEXTALIGN: c.dc.textAlign = r.U16(6); return;
    case U_WMR_MOVETO: c.MoveTo(i16(8), i16(6)); return;
    case U_WMR_LINETO: c.LineTo(i16(8), i16(6)); return;
    case U_WMR_RECTANGLE: c.Rectangle(i16(12), i16(10), i16(8), i16(6)); return;
    case U_WMR_ELLIPSE: c.Ellipse(i16(12), i16(10), i16(8), i16(6)); return;
    case U_WMR_ROUNDRECT: c.RoundRect(i16(16), i16(14), i16(12), i16(10), i16(8), i16(6)); return;
    case U_WMR_ARC: case U_WMR_PIE: case U_WMR_CHORD: {
      const int kind = (fn & 0xFF) == U_WMR_ARC ? 0 : (fn & 0xFF) == U_WMR_CHORD ? 1 : 2;
      c.ArcShape(kind, i16(20), i16(18), i16(16), i16(14), i16(12), i16(10), i16(8), i16(6));
      return;
    }
    case U_WMR_POLYGON: case U_WMR_POLYLINE: {
      if (!r.Points(8, r.U16(6), false, pts)) return;
      if ((fn & 0xFF) == U_WMR_POLYGON) c.Polygon(pts);
      else c.Polyline(pts, false);
      return;
    }
    // All the counts come first, then all the points in one run. With two polygons of 3 and 4
    // points, the counts sit at 8 and 10, the points start at 12, and the slices are 0 to 3 and 3
    // to 7.
    case U_WMR_POLYPOLYGON: {
      const uint16_t n = r.U16(6);
      if (!r.Has(8, static_cast<size_t>(n) * 2)) return;
      uint64_t total = 0;
      for (uint16_t i = 0; i < n; ++i) total += r.U16(8 + 2 * static_cast<size_t>(i));
      if (!r.Points(8 + static_cast<size_t>(n) * 2, total, false, pts)) return;
      std::vector<std::vector<vkdrw::PointD>> polys;
      size_t at = 0;
      for (uint16_t i = 0; i < n; ++i) {
        const size_t k = r.U16(8 + 2 * static_cast<size_t>(i));
        polys.emplace_back(pts.begin() + static_cast<std::ptrdiff_t>(at), pts.begin() + static_cast<std::ptrdiff_t>(at + k));
        at += k;
      }
      c.PolyPolygon(polys);
      return;
    }
    case U_WMR_SAVEDC: c.SaveDc(); return;
    // Read as signed, since a negative value counts back from the latest saved state.
    case U_WMR_RESTOREDC: c.RestoreDc(r.I16(6)); return;
    case U_WMR_SELECTOBJECT: c.SelectObject(r.U16(6)); return;
    case U_WMR_DELETEOBJECT: c.DeleteObject(r.U16(6)); return;
    case U_WMR_CREATEPENINDIRECT: {
      MetaObject o;
      o.kind = MetaObjectKind::Pen;
      o.pen = MetaPen{r.U16(6), i16(8), r.U32(12) & 0xFFFFFF};
      AddObject(c, o);
      return;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
      MetaObject o;
      o.kind = MetaObjectKind::Brush;
      o.brush = MetaBrush{r.U16(6), r.U32(8) & 0xFFFFFF, r.U16(12)};
      AddObject(c, o);
      return;
    }
    // The pattern itself is not read: the brush gets a plain mid grey, and still takes its slot.
    case U_WMR_CREATEPATTERNBRUSH: case U_WMR_DIBCREATEPATTERNBRUSH: {
      MetaObject o;
      o.kind = MetaObjectKind::Brush;
      o.brush = MetaBrush{5, 0x808080, 0};
      AddObject(c, o);
      return;
    }
    case U_WMR_CREATEFONTINDIRECT: {
      MetaObject o;
      o.kind = MetaObjectKind::Font;
      o.font.height = i16(6);
      o.font.escapement = i16(10);
      o.font.weight = r.I16(14);
      o.font.italic = r.Has(16, 1) && *r.At(16);
      o.font.underline = r.Has(17, 1) && *r.At(17);
      o.font.strikeout = r.Has(18, 1) && *r.At(18);
      // The face name ends at a zero byte, after 32 bytes or at the end of the record, whichever
      // comes first.
      size_t n = 0;
      while (n < 32 && r.Has(24 + n, 1) && *r.At(24 + n)) ++n;
      o.font.face = FaceToUtf8(Latin1(r, 24, n));
      AddObject(c, o);
      return;
    }
    // Nothing is kept of these, but without an object in the slot the numbers of later objects
    // would shift.
    case U_WMR_CREATEPALETTE: case U_WMR_CREATEREGION: {
      MetaObject o;
      o.kind = MetaObjectKind::Other;
      AddObject(c, o);
      return;
    }
    case U_WMR_INTERSECTCLIPRECT: c.IntersectClip(i16(12), i16(10), i16(8), i16(6)); return;
    case U_WMR_EXCLUDECLIPRECT: c.ExcludeClip(i16(12), i16(10), i16(8), i16(6)); return;
    case U_WMR_TEXTOUT: {
      const int16_t n = r.I16(6);
      if (n <= 0 || !r.Has(8, static_cast<size_t>(n))) return;
      // Text is padded to an even length, and the position follows it: 5 characters take 6 bytes,
      // so y is at 14 and x at 16.
      const size_t after = 8 + ((static_cast<size_t>(n) + 1) & ~static_cast<size_t>(1));
      c.Text(i16(after + 2), i16(after), Latin1(r, 8, static_cast<size_t>(n)), 0, nullptr);
      return;
    }
    case U_WMR_EXTTEXTOUT: {
      const double y = i16(6), x = i16(8);
      const int16_t n = r.I16(10);
      const uint16_t options = r.U16(12);
      size_t at = 14;
      double rect[4] = {0, 0, 0, 0};
      // Either the opaque or the clipping bit means a rectangle is stored before the text, moving
      // the text from 14 to 22. Unlike most parameters, it is in left, top, right, bottom order.
      const bool hasRect = (options & 0x6) != 0;
      if (hasRect) {
        rect[0] = i16(14), rect[1] = i16(16), rect[2] = i16(18), rect[3] = i16(20);
        at = 22;
      }
      // Zero characters are let through, so a record with only a rectangle still reaches Text.
      if (n < 0 || !r.Has(at, static_cast<size_t>(n))) return;
      c.Text(x, y, Latin1(r, at, static_cast<size_t>(n)), options, hasRect ? rect : nullptr);
      return;
    }
    case U_WMR_PATBLT: c.PatternBlt(i16(16), i16(14), i16(12), i16(10), r.U32(6)); return;
    case U_WMR_DIBBITBLT: {
      const uint32_t rop = r.U32(6);
      if (r.Size() < 22 + 12) {  // no bitmap: a pattern blit
        c.PatternBlt(i16(18), i16(16), i16(14), i16(12), rop);
        return;
      }
      // One width and height serve both source and destination, so this blit does not scale.
      const double w = i16(16), h = i16(14);
      PlayDib(c, r, 22, 0, i16(20), i16(18), w, h, i16(12), i16(10), w, h, rop);
      return;
    }
    case U_WMR_DIBSTRETCHBLT: {
      const uint32_t rop = r.U32(6);
      // The bitmap would start at 26 and its smallest header is 12 bytes, so a shorter record
      // cannot hold one.
      if (r.Size() < 26 + 12) {  // no bitmap: a reserved word before the destination
        c.PatternBlt(i16(26), i16(24), i16(22), i16(20), rop);
        return;
      }
      PlayDib(c, r, 26, 0, i16(24), i16(22), i16(20), i16(18), i16(16), i16(14), i16(12), i16(10), rop);
      return;
    }
    // Laid out like the stretch blit above, but the colour usage word at 10 moves the geometry and
    // the bitmap two bytes further on.
    case U_WMR_STRETCHDIB:
      PlayDib(c, r, 28, r.U16(10), i16(26), i16(24), i16(22), i16(20), i16(18), i16(16), i16(14), i16(12), r.U32(6));
      return;
    // This record carries no raster operation, so a plain source copy is passed.
    case U_WMR_SETDIBTODEV: {
      const double w = i16(18), h = i16(16);
      PlayDib(c, r, 24, r.U16(6), i16(22), i16(20), w, h, i16(14), i16(12), w, h, 0x00CC0020);
      return;
    }
    default: return;  // records without drawing here
  }
}

}  // namespace

// Uses the same header reader as PlayWmf, so the size reported is the size played. The outputs are
// written only on success.
int WmfPictureSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
  WmfFrame frame;
  const int st = ReadWmfFrame(data, size, frame);
  if (st != VK_SUCCESS) return st;
  width = frame.width, height = frame.height;
  return VK_SUCCESS;
}

// Fails only on the headers or on Begin. A damaged or cut-off record ends the loop, and what was
// drawn up to there counts as success.
int PlayWmf(const uint8_t* data, size_t size, MetafileCanvas& canvas, Picture& pic) {
  WmfFrame frame;
  int st = ReadWmfFrame(data, size, frame);
  if (st != VK_SUCCESS) return st;
  st = canvas.Begin(pic, frame.width, frame.height);
  if (st != VK_SUCCESS) return st;
  canvas.dc.mapMode = 8;  // the window is always stretched over the picture
  canvas.dc.winOrgX = frame.winOrgX, canvas.dc.winOrgY = frame.winOrgY;
  canvas.dc.winExtX = frame.winExtX, canvas.dc.winExtY = frame.winExtY;
  canvas.dc.vpExtX = frame.width, canvas.dc.vpExtY = frame.height;
  // At least one slot exists even when the header announces no objects.
  canvas.objects.resize(std::max<uint32_t>(frame.objects, 1));
  const char* base = reinterpret_cast<const char*>(data);
  size_t off = frame.start;
  uint32_t played = 0;
  // Each pass advances by at least 6 bytes and never past size, so the subtraction cannot wrap and
  // the loop must end.
  while (size - off >= 6 && played < MetafileCanvas::kMaxRecords && !canvas.Exhausted()) {
    const uint64_t bytes = static_cast<uint64_t>(Rec(data + off, 4).U32(0)) * 2;
    if (bytes < 6 || bytes > size - off) break;
    if (U_WMRRECSAFE_get(base + off, base + size) == 0) break;
    // The view ends with the record, not the file; the blits depend on this when they use Size to
    // tell whether a bitmap is present.
    const Rec r(data + off, static_cast<size_t>(bytes));
    const uint16_t fn = r.U16(4);
    if (fn == 0) break;  // end of file
    WmfPlayRecord(canvas, fn, r);
    off += static_cast<size_t>(bytes);
    ++played;
  }
  return VK_SUCCESS;
}

}  // namespace vkfil
