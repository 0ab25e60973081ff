// EMF records (libuemf's layouts and record checks) played through the
// metafile canvas. EMF+ comments are skipped: dual files carry the same
// drawing as EMF records after them, and those are what is played.
#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "MetafileCanvas.h"
#include "MetafileCodec.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

using Rec = MetaRecord;

// Six consecutive 32-bit floats, 24 bytes in all, in the order a to f.
MetaXform ReadXform(const Rec& r, size_t off) {
  return {r.F32(off), r.F32(off + 4), r.F32(off + 8), r.F32(off + 12), r.F32(off + 16), r.F32(off + 20)};
}

// Keeps NaN, infinities and magnitudes above 1e7 out of the world transform, from where they would
// reach every later coordinate.
bool SaneXform(const MetaXform& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v) || std::fabs(v) > 1e7) return false;
  return true;
}

MetaFont ReadLogFontW(const Rec& r, size_t off) {
  MetaFont f;
  f.height = r.I32(off + offsetof(U_LOGFONT, lfHeight));
  f.escapement = r.I32(off + offsetof(U_LOGFONT, lfEscapement));
  f.weight = r.I32(off + offsetof(U_LOGFONT, lfWeight));
  // Single-byte fields are tested with Has before At is dereferenced, as the record may end inside
  // the font description.
  f.italic = r.Has(off + offsetof(U_LOGFONT, lfItalic), 1) && *r.At(off + offsetof(U_LOGFONT, lfItalic));
  f.underline = r.Has(off + offsetof(U_LOGFONT, lfUnderline), 1) && *r.At(off + offsetof(U_LOGFONT, lfUnderline));
  f.strikeout = r.Has(off + offsetof(U_LOGFONT, lfStrikeOut), 1) && *r.At(off + offsetof(U_LOGFONT, lfStrikeOut));
  std::u32string face;
  // The name ends at a zero, at the field's full length or at the end of the record, whichever
  // comes first; a cut-off record just gives a shorter name.
  for (size_t i = 0; i < U_LF_FACESIZE; ++i) {
    const size_t at = off + offsetof(U_LOGFONT, lfFaceName) + 2 * i;
    if (!r.Has(at, 2)) break;
    const uint16_t c = r.U16(at);
    if (c == 0) break;
    face.push_back(c);
  }
  f.face = FaceToUtf8(face);
  return f;
}

// What the player needs from the header: the picture's size in pixels at 96 to the inch, the
// mapping from reference-device pixels onto it, the device's resolution and the size of the object
// table.
struct EmfFrame {
  int32_t width = 0, height = 0;
  // Only scale and offset are filled in by ReadEmfHeader; there is no rotation at this level.
  MetaXform toPixels;
  double unitsPerMm = 96.0 / 25.4;
  uint32_t handles = 0;
};

// Derives the picture from the frame rectangle and the reference device. Both sizing and playing
// go through here, so they cannot disagree. frame is only meaningful when VK_SUCCESS is returned.
int ReadEmfHeader(const uint8_t* data, size_t size, EmfFrame& frame) {
  // 88 bytes is the shortest header accepted; the fields read without a further test lie within
  // it.
  if (size < 88) return VK_ERR_FORMAT;
  const Rec h(data, size);
  const uint32_t nSize = h.U32(4);
  if (h.U32(0) != U_EMR_HEADER || nSize < 88 || nSize > size || h.U32(offsetof(U_EMRHEADER, dSignature)) != 0x464D4520)
    return VK_ERR_FORMAT;
  const double fl = h.I32(offsetof(U_EMRHEADER, rclFrame)), ft = h.I32(offsetof(U_EMRHEADER, rclFrame) + 4);
  const double fr = h.I32(offsetof(U_EMRHEADER, rclFrame) + 8), fb = h.I32(offsetof(U_EMRHEADER, rclFrame) + 12);
  const double devW = h.I32(offsetof(U_EMRHEADER, szlDevice)), devH = h.I32(offsetof(U_EMRHEADER, szlDevice) + 4);
  double mmW = h.I32(offsetof(U_EMRHEADER, szlMillimeters)), mmH = h.I32(offsetof(U_EMRHEADER, szlMillimeters) + 4);
  // Longer headers also give the device size in micrometres. It replaces the whole millimetres,
  // which are rounded, but only when both values are positive.
  if (nSize >= offsetof(U_EMRHEADER, szlMicrometers) + 8) {
    const double umW = h.I32(offsetof(U_EMRHEADER, szlMicrometers));
    const double umH = h.I32(offsetof(U_EMRHEADER, szlMicrometers) + 4);
    if (umW > 0 && umH > 0) mmW = umW / 1000, mmH = umH / 1000;
  }
  if (devW <= 0 || devH <= 0 || mmW <= 0 || mmH <= 0) return VK_ERR_FORMAT;
  const double fw = fr - fl, fh = fb - ft;  // hundredths of a millimetre
  if (!(fw > 0) || !(fh > 0)) return VK_ERR_FORMAT;
  // An inch is 2540 units of the frame: a width of 21000 gives 793.7, rounded to 794 pixels.
  const double w = std::round(fw * 96 / 2540), hgt = std::round(fh * 96 / 2540);
  // Checked while still floating point, so that the casts to int32_t below are in range.
  if (w < 1 || hgt < 1 || w * hgt > static_cast<double>(kMaxPixels) || w > 1e6 || hgt > 1e6) return VK_ERR_NO_MEMORY;
  frame.width = static_cast<int32_t>(w);
  frame.height = static_cast<int32_t>(hgt);
  // Reference-device pixels to hundredths of a millimetre, then the frame
  // onto the picture.
  const double pxToMmX = mmW / devW, pxToMmY = mmH / devH;
  // With 0.25 mm per device pixel, a frame 2540 wide starting at 254 and w = 96, a is 0.25 * 100 *
  // 96 / 2540 = 0.945 and e is -9.6. The frame's left edge, device x 10.16, then lands on 0.
  frame.toPixels.a = pxToMmX * 100 * w / fw;
  frame.toPixels.d = pxToMmY * 100 * hgt / fh;
  frame.toPixels.e = -fl * w / fw;
  frame.toPixels.f = -ft * hgt / fh;
  // Device pixels per millimetre, taken from the horizontal direction alone: 0.25 mm per pixel
  // gives 4.
  frame.unitsPerMm = 1 / pxToMmX;
  frame.handles = std::min<uint32_t>(h.U16(offsetof(U_EMRHEADER, nHandles)), 65535);
  return VK_SUCCESS;
}

// Indexes come from the file, so one outside the table is ignored. An occupied slot is simply
// overwritten.
void CreateObject(MetafileCanvas& c, uint32_t index, const MetaObject& o) {
  if (index == 0 || index >= c.objects.size()) return;  // 0 is the file itself
  c.objects[index] = o;
}

// Shared by the bitmap records. offBmiField and offBitsField are the places in the record where an
// offset and a byte count stand side by side, for the bitmap header and for its pixels.
void EmfDib(MetafileCanvas& c, const Rec& r, size_t offBmi, size_t offBmiField, size_t offBitsField, double dx, double dy,
         double dw, double dh, double sx, double sy, double sw, double sh, uint32_t rop) {
  (void)offBmi;
  const uint32_t ob = r.U32(offBmiField), cb = r.U32(offBmiField + 4);
  const uint32_t obits = r.U32(offBitsField), cbits = r.U32(offBitsField + 4);
  // A blit without a source is legal and fills with the brush, so it goes to PatternBlt. Offsets
  // pointing outside the record are treated the same way.
  if (cb == 0 || cbits == 0 || !r.Has(ob, cb) || !r.Has(obits, cbits)) {
    c.PatternBlt(dx, dy, dw, dh, rop);
    return;
  }
  c.Dib(r.At(ob), cb, r.At(obits), cbits, dx, dy, dw, dh, sx, sy, sw, sh, rop);
}

// Plays one record on the canvas. Offsets count from the start of the record, whose type and size
// take the first 8 bytes, so arguments begin at 8. A record that fails a check returns without
// drawing, and the caller goes on with the next.
void EmfPlayRecord(MetafileCanvas& c, uint32_t type, const Rec& r) {
  std::vector<vkdrw::PointD> pts;
  switch (type) {
    case U_EMR_POLYBEZIER: case U_EMR_POLYGON: case U_EMR_POLYLINE: case U_EMR_POLYBEZIERTO: case U_EMR_POLYLINETO:
    case U_EMR_POLYBEZIER16: case U_EMR_POLYGON16: case U_EMR_POLYLINE16: case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16: {
      // The 16-bit variants have the higher type numbers, so a comparison tells the coordinate
      // width.
      const bool wide = type < U_EMR_POLYBEZIER16;
      // Bytes 8 to 23 hold the bounds, which are not used; the count is at 24 and the points
      // follow.
      if (!r.Points(28, r.U32(24), wide, pts)) return;
      // Both families are numbered in the same order, so subtracting the distance between them
      // maps each short type to its wide twin: 89 - (85 - 2) = 6, U_EMR_POLYLINETO.
      const uint32_t kind = wide ? type : type - (U_EMR_POLYBEZIER16 - U_EMR_POLYBEZIER);
      if (kind == U_EMR_POLYBEZIER) c.Beziers(pts, false);
      else if (kind == U_EMR_POLYGON) c.Polygon(pts);
      else if (kind == U_EMR_POLYLINE) c.Polyline(pts, false);
      else if (kind == U_EMR_POLYBEZIERTO) c.Beziers(pts, true);
      else c.Polyline(pts, true);
      return;
    }
    case U_EMR_POLYPOLYLINE: case U_EMR_POLYPOLYGON: case U_EMR_POLYPOLYLINE16: case U_EMR_POLYPOLYGON16: {
      const bool wide = type < U_EMR_POLYPOLYLINE16;
      const uint32_t nPolys = r.U32(24), total = r.U32(28);
      // The count table starts at 32, one 4-byte entry per figure, and the points follow it: with
      // 3 figures they begin at 44. Bounding nPolys by the record size keeps a false count from
      // driving the loop.
      if (nPolys > r.Size() / 4 || !r.Has(32, static_cast<size_t>(nPolys) * 4)) return;
      if (!r.Points(32 + static_cast<size_t>(nPolys) * 4, total, wide, pts)) return;
      std::vector<std::vector<vkdrw::PointD>> polys;
      size_t at = 0;
      for (uint32_t i = 0; i < nPolys; ++i) {
        const uint32_t n = r.U32(32 + 4 * static_cast<size_t>(i));
        // Compared against what is left, since at + n could wrap. Figures that claim more points
        // than were read drop the whole record.
        if (n > pts.size() - at) return;
        polys.emplace_back(pts.begin() + static_cast<std::ptrdiff_t>(at), pts.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
      }
      if (type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16) c.PolyPolygon(polys);
      else c.PolyPolyline(polys);
      return;
    }
    case U_EMR_SETWINDOWEXTEX: c.dc.winExtX = r.I32(8), c.dc.winExtY = r.I32(12); return;
    case U_EMR_SETWINDOWORGEX: c.dc.winOrgX = r.I32(8), c.dc.winOrgY = r.I32(12); return;
    case U_EMR_SETVIEWPORTEXTEX: c.dc.vpExtX = r.I32(8), c.dc.vpExtY = r.I32(12); return;
    case U_EMR_SETVIEWPORTORGEX: c.dc.vpOrgX = r.I32(8), c.dc.vpOrgY = r.I32(12); return;
    case U_EMR_SCALEVIEWPORTEXTEX: case U_EMR_SCALEWINDOWEXTEX: {
      // Numerator and denominator alternate, x before y. A zero denominator leaves both extents
      // unchanged.
      const int32_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
      if (xd == 0 || yd == 0) return;
      double& ex = type == U_EMR_SCALEVIEWPORTEXTEX ? c.dc.vpExtX : c.dc.winExtX;
      double& ey = type == U_EMR_SCALEVIEWPORTEXTEX ? c.dc.vpExtY : c.dc.winExtY;
      // Extents are kept as doubles, so 100 scaled by 1/3 stays 33.33 and repeated scaling does
      // not lose whole units.
      ex = ex * xn / xd, ey = ey * yn / yd;
      return;
    }
    case U_EMR_SETMAPMODE: c.dc.mapMode = r.I32(8); return;
    case U_EMR_SETBKMODE: c.dc.bkMode = r.I32(8); return;
    case U_EMR_SETPOLYFILLMODE: c.dc.polyFill = r.I32(8); return;
    case U_EMR_SETTEXTALIGN: c.dc.textAlign = r.U32(8); return;
    // Only the low 24 bits are colour; the top byte is dropped here and in the other colour
    // fields.
    case U_EMR_SETTEXTCOLOR: c.dc.textColor = r.U32(8) & 0xFFFFFF; return;
    case U_EMR_SETBKCOLOR: c.dc.bkColor = r.U32(8) & 0xFFFFFF; return;
    case U_EMR_SETARCDIRECTION: c.dc.arcClockwise = r.U32(8) == 2; return;
    case U_EMR_MOVETOEX: c.MoveTo(r.I32(8), r.I32(12)); return;
    case U_EMR_LINETO: c.LineTo(r.I32(8), r.I32(12)); return;
    case U_EMR_EXCLUDECLIPRECT: c.ExcludeClip(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return;
    case U_EMR_INTERSECTCLIPRECT: c.IntersectClip(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return;
    case U_EMR_SAVEDC: c.SaveDc(); return;
    case U_EMR_RESTOREDC: c.RestoreDc(r.I32(8)); return;
    case U_EMR_SETWORLDTRANSFORM: {
      const MetaXform m = ReadXform(r, 8);
      // An unusable matrix leaves the previous one in force.
      if (SaneXform(m)) c.dc.world = m;
      return;
    }
    case U_EMR_MODIFYWORLDTRANSFORM: {
      const MetaXform m = ReadXform(r, 8);
      // The mode follows the 24 bytes of the matrix that starts at 8.
      const uint32_t mode = r.U32(32);
      // Reset comes before the matrix check because it ignores the matrix, which may then hold
      // anything.
      if (mode == 1) c.dc.world = MetaXform{};
      else if (!SaneXform(m)) return;
      else if (mode == 2) c.dc.world = m.Then(c.dc.world);   // left multiply
      else if (mode == 3) c.dc.world = c.dc.world.Then(m);   // right multiply
      else if (mode == 4) c.dc.world = m;
      // Two acceptable matrices can multiply to an unacceptable one: scaling by 1000 three times
      // gives 1e9. Falling back to identity keeps the stored transform within SaneXform's limits.
      if (!SaneXform(c.dc.world)) c.dc.world = MetaXform{};
      return;
    }
    case U_EMR_SELECTOBJECT: c.SelectObject(r.U32(8)); return;
    case U_EMR_DELETEOBJECT: c.DeleteObject(r.U32(8)); return;
    case U_EMR_CREATEPEN: {
      MetaObject o;
      o.kind = MetaObjectKind::Pen;
      // The width is the x half of a point; its y half at 20 is not read, hence the jump to 24 for
      // the colour.
      o.pen = MetaPen{r.U32(12), static_cast<double>(r.I32(16)), r.U32(24) & 0xFFFFFF};
      CreateObject(c, r.U32(8), o);
      return;
    }
    case U_EMR_EXTCREATEPEN: {
      const size_t elp = offsetof(U_EMREXTCREATEPEN, elp);
      MetaObject o;
      o.kind = MetaObjectKind::Pen;
      const uint32_t style = r.U32(elp);
      // No pen type bits means a cosmetic pen, whose width is passed as 0 instead of the stored
      // value.
      const bool cosmetic = (style & 0x000F0000) == 0;
      o.pen = MetaPen{style, cosmetic ? 0.0 : static_cast<double>(r.U32(elp + 4)), r.U32(elp + 12) & 0xFFFFFF};
      // The low four bits hold the line style; they are replaced while the remaining bits stay.
      if (r.U32(elp + 8) == 1) o.pen.style = (style & ~0xFu) | 5;  // hollow brush: no line
      CreateObject(c, r.U32(8), o);
      return;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
      MetaObject o;
      o.kind = MetaObjectKind::Brush;
      o.brush = MetaBrush{r.U32(12), r.U32(16) & 0xFFFFFF, r.U32(20)};
      CreateObject(c, r.U32(8), o);
      return;
    }
    case U_EMR_CREATEMONOBRUSH: case U_EMR_CREATEDIBPATTERNBRUSHPT: {
      MetaObject o;
      o.kind = MetaObjectKind::Brush;
      // The pattern's pixels are not read: such a brush is recorded with style 5 and mid grey.
      o.brush = MetaBrush{5, 0x808080, 0};
      CreateObject(c, r.U32(8), o);
      return;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      MetaObject o;
      o.kind = MetaObjectKind::Font;
      // The font description starts after the handle at 8.
      o.font = ReadLogFontW(r, 12);
      CreateObject(c, r.U32(8), o);
      return;
    }
    case U_EMR_CREATEPALETTE: case U_EMR_CREATECOLORSPACE: case U_EMR_CREATECOLORSPACEW: {
      MetaObject o;
      // Nothing is drawn with these, but they take up a handle, so the slot is filled to replace
      // whatever object stood there before.
      o.kind = MetaObjectKind::Other;
      CreateObject(c, r.U32(8), o);
      return;
    }
    case U_EMR_RECTANGLE: c.Rectangle(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return;
    case U_EMR_ELLIPSE: c.Ellipse(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return;
    case U_EMR_ROUNDRECT: c.RoundRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20), r.I32(24), r.I32(28)); return;
    case U_EMR_ARC: case U_EMR_CHORD: case U_EMR_PIE: case U_EMR_ARCTO:
      // The first argument picks open arc, chord or pie. U_EMR_ARCTO is an open arc told apart by
      // the last argument. The box comes first, then the two points that fix where the arc starts
      // and ends.
      c.ArcShape(type == U_EMR_CHORD ? 1 : type == U_EMR_PIE ? 2 : 0, r.I32(8), r.I32(12), r.I32(16), r.I32(20),
                 r.I32(24), r.I32(28), r.I32(32), r.I32(36), type == U_EMR_ARCTO);
      return;
    case U_EMR_BEGINPATH: c.BeginPath(); return;
    case U_EMR_ENDPATH: c.EndPath(); return;
    case U_EMR_ABORTPATH: c.AbortPath(); return;
    case U_EMR_CLOSEFIGURE: c.CloseFigure(); return;
    // The first flag asks for the outline, the second for the filling.
    case U_EMR_FILLPATH: c.FillPath(false, true); return;
    case U_EMR_STROKEPATH: c.FillPath(true, false); return;
    case U_EMR_STROKEANDFILLPATH: c.FillPath(true, true); return;
    case U_EMR_SELECTCLIPPATH: c.SelectClipPath(r.U32(8)); return;
    case U_EMR_EXTSELECTCLIPRGN: {
      const uint32_t cb = r.U32(8), mode = r.U32(12);
      std::vector<vkdrw::RectD> rects;
      // The region data starts at 16 and must hold at least its own header before the rectangle
      // count in it is read.
      if (cb >= sizeof(U_RGNDATAHEADER) && r.Has(16, cb)) {
        const uint32_t n = r.U32(16 + 8);
        // Each rectangle takes 16 bytes, so a count larger than the data can hold is refused
        // before the loop.
        if (n > (cb - sizeof(U_RGNDATAHEADER)) / 16) return;
        for (uint32_t i = 0; i < n; ++i) {
          const size_t at = 16 + sizeof(U_RGNDATAHEADER) + 16 * static_cast<size_t>(i);
          // Region rectangles are in device units: the reference device's pixels.
          const vkdrw::PointD a = {c.pageToPixels.a * r.I32(at) + c.pageToPixels.e,
                                   c.pageToPixels.d * r.I32(at + 4) + c.pageToPixels.f};
          const vkdrw::PointD b = {c.pageToPixels.a * r.I32(at + 8) + c.pageToPixels.e,
                                   c.pageToPixels.d * r.I32(at + 12) + c.pageToPixels.f};
          // Corners are sorted after the mapping, so width and height come out non-negative
          // whichever corner was stored first.
          rects.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
        }
      } else if (mode != 5) {
        // Without region data only mode 5 goes on, handing SelectClipRects an empty list; other
        // modes have nothing to combine.
        return;
      }
      c.SelectClipRects(rects, mode);
      return;
    }
    case U_EMR_BITBLT: {
      const double dx = r.I32(24), dy = r.I32(28), dw = r.I32(32), dh = r.I32(36);
      // This record has no source size of its own, so the destination size is passed for both and
      // nothing is scaled.
      EmfDib(c, r, 0, offsetof(U_EMRBITBLT, offBmiSrc), offsetof(U_EMRBITBLT, offBitsSrc), dx, dy, dw, dh,
          r.I32(offsetof(U_EMRBITBLT, Src)), r.I32(offsetof(U_EMRBITBLT, Src) + 4), dw, dh, r.U32(40));
      return;
    }
    case U_EMR_STRETCHBLT: {
      // Unlike U_EMR_BITBLT, the source size is stored separately, so the image may be stretched.
      const size_t cs = offsetof(U_EMRSTRETCHBLT, cSrc);
      EmfDib(c, r, 0, offsetof(U_EMRSTRETCHBLT, offBmiSrc), offsetof(U_EMRSTRETCHBLT, offBitsSrc), r.I32(24), r.I32(28),
          r.I32(32), r.I32(36), r.I32(offsetof(U_EMRSTRETCHBLT, Src)), r.I32(offsetof(U_EMRSTRETCHBLT, Src) + 4),
          r.I32(cs), r.I32(cs + 4), r.U32(40));
      return;
    }
    case U_EMR_STRETCHDIBITS: {
      // Destination corner, source corner and source size follow one another from base; the
      // destination size stands elsewhere, at cDest.
      const size_t base = offsetof(U_EMRSTRETCHDIBITS, Dest);
      const size_t cd = offsetof(U_EMRSTRETCHDIBITS, cDest);
      EmfDib(c, r, 0, offsetof(U_EMRSTRETCHDIBITS, offBmiSrc), offsetof(U_EMRSTRETCHDIBITS, offBitsSrc), r.I32(base),
          r.I32(base + 4), r.I32(cd), r.I32(cd + 4), r.I32(base + 8), r.I32(base + 12), r.I32(base + 16),
          r.I32(base + 20), r.U32(offsetof(U_EMRSTRETCHDIBITS, dwRop)));
      return;
    }
    case U_EMR_SETDIBITSTODEVICE: case U_EMR_ALPHABLEND: case U_EMR_TRANSPARENTBLT: {
      if (type == U_EMR_SETDIBITSTODEVICE) {
        const size_t base = offsetof(U_EMRSETDIBITSTODEVICE, Dest);
        // One size serves source and destination. No raster operation is read, so a plain copy is
        // passed.
        const double w = r.I32(base + 16), h = r.I32(base + 20);
        EmfDib(c, r, 0, offsetof(U_EMRSETDIBITSTODEVICE, offBmiSrc), offsetof(U_EMRSETDIBITSTODEVICE, offBitsSrc),
            r.I32(base), r.I32(base + 4), w, h, r.I32(base + 8), r.I32(base + 12), w, h, 0x00CC0020);
      } else {  // same layout as STRETCHBLT
        const size_t cs = offsetof(U_EMRSTRETCHBLT, cSrc);
        // Blending and the transparent colour are not applied: the image is drawn as a plain copy,
        // and the word at 40 is not taken as a raster operation.
        EmfDib(c, r, 0, offsetof(U_EMRSTRETCHBLT, offBmiSrc), offsetof(U_EMRSTRETCHBLT, offBitsSrc), r.I32(24),
            r.I32(28), r.I32(32), r.I32(36), r.I32(offsetof(U_EMRSTRETCHBLT, Src)),
            r.I32(offsetof(U_EMRSTRETCHBLT, Src) + 4), r.I32(cs), r.I32(cs + 4), 0x00CC0020);
      }
      return;
    }
    case U_EMR_EXTTEXTOUTW: case U_EMR_EXTTEXTOUTA: {
      const size_t t = offsetof(U_EMREXTTEXTOUTW, emrtext);
      const double x = r.I32(t), y = r.I32(t + 4);
      const uint32_t n = r.U32(t + 8), off = r.U32(t + 12), options = r.U32(t + 16);
      const bool wide = type == U_EMR_EXTTEXTOUTW;
      // The text offset counts from the start of the record. n is bounded first, then the whole
      // string, so the loop can read each unit without a further test.
      if (n > r.Size() || !r.Has(off, static_cast<size_t>(n) * (wide ? 2 : 1))) return;
      std::u32string text;
      for (uint32_t i = 0; i < n; ++i) {
        if (wide) {
          char32_t u = r.U16(off + 2 * static_cast<size_t>(i));
          // Joins a surrogate pair into one character: D83D DE00 becomes 0x10000 + 0xF400 + 0x200
          // = 0x1F600. A half without its partner is passed on as it is.
          if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            const char32_t lo = r.U16(off + 2 * static_cast<size_t>(i) + 2);
            if (lo >= 0xDC00 && lo < 0xE000) u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), ++i;
          }
          text.push_back(u);
        } else {
          // Each byte becomes the code point of the same value; no code page is applied.
          text.push_back(*r.At(off + i));
        }
      }
      double rect[4] = {static_cast<double>(r.I32(t + 20)), static_cast<double>(r.I32(t + 24)),
                        static_cast<double>(r.I32(t + 28)), static_cast<double>(r.I32(t + 32))};
      // Option 0x100 means that no rectangle is given, so the four values just read are withheld.
      c.Text(x, y, text, options, (options & 0x100) ? nullptr : rect);
      return;
    }
    default: return;  // records without drawing here (EMF+ comments among them)
  }
}

}  // namespace

// Reads the header alone, without a canvas. width and height are left untouched on failure.
int EmfPictureSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
  EmfFrame frame;
  const int st = ReadEmfHeader(data, size, frame);
  if (st != VK_SUCCESS) return st;
  width = frame.width, height = frame.height;
  return VK_SUCCESS;
}

// Header, canvas, mapping and object table must be set up in this order before the first record,
// since records use all of them.
int PlayEmf(const uint8_t* data, size_t size, MetafileCanvas& canvas, Picture& pic) {
  EmfFrame frame;
  int st = ReadEmfHeader(data, size, frame);
  if (st != VK_SUCCESS) return st;
  st = canvas.Begin(pic, frame.width, frame.height);
  if (st != VK_SUCCESS) return st;
  canvas.pageToPixels = frame.toPixels;
  canvas.pageUnitsPerMm = frame.unitsPerMm;
  // At least one slot, as index 0 is reserved for the file even when the header declares no
  // handles.
  canvas.objects.resize(std::max<uint32_t>(frame.handles, 1));
  size_t off = 0;
  uint32_t played = 0;
  // off never passes size, so the subtraction cannot wrap. The record limit and Exhausted end
  // files that would otherwise take too long. The header is walked as the first record and draws
  // nothing.
  while (size - off >= 8 && played < MetafileCanvas::kMaxRecords && !canvas.Exhausted()) {
    uint32_t type, nSize;
    // Copied out because data need not be aligned for 32-bit reads.
    std::memcpy(&type, data + off, 4);
    std::memcpy(&nSize, data + off + 4, 4);
    // A record that claims more than what remains ends the picture.
    if (nSize < 8 || nSize % 4 != 0 || nSize > size - off) break;
    if (type == U_EMR_EOF) break;
    const char* rec = reinterpret_cast<const char*>(data + off);
    // A record of unknown type, or one that libuemf's check refuses, is skipped; its size was
    // already verified, so the walk can continue after it.
    if (type >= U_EMR_MIN && type <= U_EMR_MAX && U_emf_record_safe(rec)) EmfPlayRecord(canvas, type, Rec(data + off, nSize));
    off += nSize;
    ++played;
  }
  // Reached by damaged or cut-off files too: what was drawn up to that point is kept as the
  // picture.
  return VK_SUCCESS;
}

}  // namespace vkfil
