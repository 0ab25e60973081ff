// PCL XL stream reader: tags, attribute lists, embedded data and operators,
// drawn into the page drawing in the page's user units (Y up).
#include "PclXl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <memory>

#include "vkbitmap.h"
#include "vkstatus.h"

namespace {
namespace xl {

constexpr double kPi = 3.14159265358979323846;
// 2^27 is 134,217,728 bytes. BeginImage refuses an image whose rowBytes times height goes over it.
// ReadImage applies the same bound to the unpacked run-length data of one block and to the JPEG
// bytes gathered over the blocks of an image.
constexpr int64_t kMaxImageBytes = int64_t(1) << 27;  // decoded image buffer
// PathRoom enforces this. Once the path is full, MoveTo, LineTo and CurveTo drop their points
// silently, so an oversized path is drawn cut short and the parse goes on.
constexpr size_t kMaxPathPoints = 4000000;
constexpr int kMaxFonts = 4096;
// Operator returns it as if it were a status, and ParseBuffer turns it into VK_SUCCESS and leaves
// its loop. The value must stay distinct from the VK_ codes that Operator can return.
constexpr int kStop = 1000;  // EndSession: not a status

// One operand value. `kind` tells which storage holds: the first `kind` entries of v for 1, 2 and
// 4, or the array `a` for 7. Entries of v past that count are not reset between values, so check
// `kind` before reading a second number.
struct Attr {
  bool set = false;
  int kind = 0;  // 1 scalar, 2 xy, 4 box, 7 array
  double v[4] = {0, 0, 0, 0};
  std::vector<double> a;
};

// A 1-bit glyph in the font's own dots. left and top are signed offsets from the cursor to the
// bitmap's top left corner, with top counted upward. bits holds ceil(width / 8) * height bytes,
// top row first.
struct BitmapGlyph {
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> bits;  // rows of ceil(width / 8) bytes
};

// A font downloaded by the stream. Find does a binary search, so `glyphs` must stay sorted by code
// without duplicates; ReadChar keeps it so by inserting at the lower bound or replacing the entry
// that is there.
struct XlFont {
  std::string name;
  int type = 0;  // 254 bitmap, 1 TrueType (glyphs not drawn)
  // Dots per measure unit of the glyph bitmaps. 300 stands when the header has no resolution
  // segment or gives zero. TextTrueType also fills these two fields on an otherwise empty XlFont,
  // just to pass a resolution to DrawBitmapGlyph.
  double resX = 300, resY = 300;
  std::vector<uint8_t> header;
  std::vector<std::pair<uint16_t, BitmapGlyph>> glyphs;
  std::shared_ptr<PclSoftFont> tt;  // TrueType fonts: outlines through the soft-font path
  // Returns null for a code without a glyph. The pointer refers to an element of the vector and is
  // lost when a later character is inserted.
  const BitmapGlyph* Find(uint16_t code) const {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                               [](const std::pair<uint16_t, BitmapGlyph>& g, uint16_t c) { return g.first < c; });
    return it != glyphs.end() && it->first == code ? &it->second : nullptr;
  }
};

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
  void Apply(double x, double y, double* ox, double* oy) const {
    *ox = a * x + c * y + e;
    *oy = b * x + d * y + f;
  }
  // this = m applied before this
  void Pre(const Matrix& m) {
    // The product is built in a separate matrix because several lines read the old a to d, and
    // writing in place would corrupt the later ones. With a current scale of 2, Pre of a
    // translation by 10 gives e = 2 * 10 = 20, so x = 1 lands at 22: moved first, then scaled.
    Matrix r;
    r.a = a * m.a + c * m.b;
    r.b = b * m.a + d * m.b;
    r.c = a * m.c + c * m.d;
    r.d = b * m.c + d * m.d;
    r.e = a * m.e + c * m.f + e;
    r.f = b * m.e + d * m.f + f;
    *this = r;
  }
  // Square root of the area factor, a single number for lengths that have no direction, such as
  // pen width and text height. Scales of 2 by 8 give 4; a pure rotation gives 1.
  double Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// The graphics state, copied whole when it is pushed and popped. A field added here is saved and
// restored without more work, and its default is what a new page starts with, since BeginPage
// assigns a fresh Gs and carries over just the cursor.
struct Gs {
  Matrix ctm;
  // Colours are 0x00BBGGRR as built by Rgb, so 0 is black.
  uint32_t pen = 0, brush = 0;
  bool nullPen = false, nullBrush = false;
  double penWidth = 1;
  int colorSpace = 1;  // 0 bi-level? 1 gray, 2 RGB (PCL XL eGray 1, eRGB 2)
  // Being non-empty is itself a switch: SourceColour then reads grey and RGB operands as indexes
  // into it. SetColorSpace empties it even when no new palette comes along.
  std::vector<uint8_t> palette;  // RGB triples
  int fillMode = 0;
  double cx = 0, cy = 0;  // cursor in user units
  std::string fontName;
  double charSize = 0;
  double charScaleX = 1, charScaleY = 1;
  // Clip in drawing points; no points: the whole page.
  std::vector<VecPoint> clipPts;
  // One code per entry of clipPts, in the same coding as Xl::types. The two lists must change
  // together.
  std::vector<uint8_t> clipTypes;
  // The fill rule of the clip that is held now. clipMode below is different: it is the rule the
  // next clip path will be read with, and changing it leaves the held clip alone.
  bool clipAlternate = false;
  int clipMode = 0;  // 0 non-zero winding, 1 even-odd
  // Raster pattern brush: id (-1 none), origin and tile size in user units
  // (size 0: the pattern's own destination size).
  int brushPattern = -1;
  double patOx = 0, patOy = 0, patW = 0, patH = 0;
};

// A downloaded raster pattern: BGR pixels and its destination size.
struct XlPattern {
  int id = 0;
  // w and h count pixels, while dstW and dstH below are the tile's size in user units.
  int32_t w = 0, h = 0;
  double dstW = 0, dstH = 0;
  // w * h * 3 bytes, rows packed without padding, first row at the top. FillWithPattern indexes it
  // directly on that layout.
  std::vector<uint8_t> bgr;
};

// The state of one parse, shared by the functions below. Operands reach an operator through attrs,
// its bulk data through `data`, and longer-lived results (path, fonts, patterns, image rows) stay
// here until a later operator uses them. ParseBuffer creates it and it ends with the call.
struct Xl {
  PclInterpreterState* s = nullptr;
  const uint8_t* p = nullptr;
  // Offsets into p. Multi-byte reads are preceded by Need, and a failed read leaves the status to
  // end the loop in ParseBuffer.
  int64_t pos = 0, end = 0;
  bool little = true;
  Attr attrs[256];
  // The ids whose `set` flag is on, each listed once, so ClearAttrs can reset them without walking
  // 256 entries after every operator.
  std::vector<int> setIds;
  std::vector<uint8_t> data;  // last embedded data block
  // Tells a block of length zero from no block at all. TakeData clears it before looking and
  // ReadData sets it.
  bool haveData = false;
  // Session.
  double upmX = 300, upmY = 300;
  int measure = 0;
  // Page.
  int32_t pageIndex = 0, target = 1;
  // True from BeginPage of the target page until its end-of-page operator. Other pages still run
  // through the operators, because fonts, patterns, the cursor and the page count carry on from
  // them; just the drawing calls are skipped.
  bool drawing = false;
  double pageW = 2550, pageH = 3300;  // user units
  Gs gs;
  // Emptied by BeginPage, so a state pushed on one page cannot be popped on the next.
  std::vector<Gs> gsStack;
  // Path in user-to-page mapped coordinates (page units, Y down).
  std::vector<VecPoint> path;
  // One code per path point: 6 starts a figure, 2 ends a line, 4 is one of the three points of a
  // Bezier segment. The low bit closes the figure at that point. A rectangle from AppendRectangle
  // reads 6, 2, 2, 2, 3.
  std::vector<uint8_t> types;
  // SetCursor or CloseSubPath since the last segment: the next one starts a figure.
  bool figureDue = false;
  // Scan lines: between BeginScan and EndScan, the y of the last line.
  bool inScan = false;
  double scanY = 0;
  // Work left for exact clip intersections in this parse (edge pairs and
  // beam edges), so that a stream of many large clips stays bounded in time.
  int64_t clipWork = int64_t(1) << 25;
  // Image.
  bool inImage = false;
  // imgDepth is bits per component (1, 4 or 8). imgMapping 1 means the samples are palette
  // indexes; imgComponents is 3 just for direct samples in colour space 2.
  int32_t imgW = 0, imgH = 0, imgDepth = 8, imgMapping = 0, imgComponents = 1;
  double imgDstW = 0, imgDstH = 0;
  std::vector<uint8_t> img;  // decoded rows, rowBytes each
  // Bytes of one row without the padding of the stream. ReadImage works out the padded stride on
  // its own, and the number of rows received is img.size() / rowBytes.
  int64_t rowBytes = 0;
  // The previous row for delta-row data. It starts as zeros and is kept between the blocks of one
  // image, so a block may continue from the last row of the block before it.
  std::vector<uint8_t> seed;
  // Fonts.
  std::vector<XlFont> fonts;
  // The font whose header is being gathered. EndFontHeader moves it into `fonts` and leaves it
  // blank; after that its name serves as the default font name for ReadChar.
  XlFont pending;
  bool inFontHeader = false;
  // True once EnsureLayer has found or made the layer for this page. BeginPage resets it.
  bool layer = false;
  bool clipDirty = false;  // the clip changed since the last object
  std::vector<uint8_t> jpeg;  // JPEG bytes of the current image
  std::vector<XlPattern> patterns;
  bool inPattern = false;
  int patternId = 0;
};

// Null when the operator was sent without this attribute. The pointer holds until ClearAttrs runs
// after the operator; TakeData does not touch attributes, so pointers fetched before it stay good.
const Attr* A(Xl& x, int id) { return x.attrs[id].set ? &x.attrs[id] : nullptr; }

// ParseBuffer calls it after each operator, so operands do not leak into the next one. kind and v
// keep their old contents; `set` is what makes an attribute exist.
void ClearAttrs(Xl& x) {
  for (int id : x.setIds) {
    x.attrs[id].set = false;
    x.attrs[id].a.clear();
  }
  x.setIds.clear();
}

// Comparing n with what is left, instead of adding it to pos, keeps a huge length from
// overflowing. A negative n is refused.
bool Need(Xl& x, int64_t n) { return n >= 0 && x.end - x.pos >= n; }

// Reads in the byte order the stream header declared. The caller must have checked the bytes. Font
// headers, glyph headers and delta-row counts have a fixed order and are put together by hand
// where they are read.
uint32_t U16(Xl& x, const uint8_t* q) { return x.little ? (q[0] | q[1] << 8) : (q[0] << 8 | q[1]); }
uint32_t U32(Xl& x, const uint8_t* q) {
  return x.little ? (uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24)
                  : (uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | uint32_t(q[3]));
}

// One element of type t (0 ubyte, 1 uint16, 2 uint32, 3 sint16, 4 sint32, 5 real32).
// Values beyond the 32-bit integer range (a uint32 past it, a huge real32)
// are held at its ends, so that every later conversion to int is defined;
// no page measure or count comes near them.
int ElemSize(int t) { return t == 0 ? 1 : (t == 1 || t == 3) ? 2 : 4; }
// The caller must have checked ElemSize(t) bytes at q. A uint32 of 0xFFFFFFFF comes back as
// 2147483647, and a NaN or infinite real as 0, so callers can cast the result to int without a
// range test.
double Elem(Xl& x, int t, const uint8_t* q) {
  constexpr double kLow = INT32_MIN, kHigh = INT32_MAX;
  switch (t) {
    case 0: return q[0];
    case 1: return U16(x, q);
    case 2: return std::min<double>(U32(x, q), kHigh);
    case 3: return static_cast<int16_t>(U16(x, q));
    case 4: return static_cast<int32_t>(U32(x, q));
    default: {
      const uint32_t u = U32(x, q);
      float f;
      // Copies the bit pattern instead of casting the pointer, which would break the aliasing
      // rules.
      std::memcpy(&f, &u, 4);
      return std::isfinite(f) ? std::min(std::max(static_cast<double>(f), kLow), kHigh) : 0.0;
    }
  }
}

// The tag's high digit gives the shape and the low digit the element type: 0xD1 is a pair (2
// components) of type 1 (uint16) and takes 4 bytes. ParseBuffer passes tags from the three
// accepted ranges, so the last branch needs no check of its own.
int ReadValue(Xl& x, uint8_t tag, Attr* out) {
  int t, comps;
  if (tag >= 0xC0 && tag <= 0xC5) t = tag - 0xC0, comps = 1;
  else if (tag >= 0xD0 && tag <= 0xD5) t = tag - 0xD0, comps = 2;
  else t = tag - 0xE0, comps = 4;
  const int w = ElemSize(t);
  if (!Need(x, int64_t(w) * comps)) return VK_ERR_FILE_READ;
  out->kind = comps;
  out->a.clear();
  for (int i = 0; i < comps; ++i) out->v[i] = Elem(x, t, x.p + x.pos + i * w);
  x.pos += int64_t(w) * comps;
  return VK_SUCCESS;
}

// An array carries its length as a tagged scalar of its own. C8 C0 03 41 42 43 is an array of
// ubyte, with a ubyte count of 3, then the three elements.
int ReadArray(Xl& x, uint8_t tag, Attr* out) {
  const int t = tag - 0xC8;
  if (!Need(x, 1)) return VK_ERR_FILE_READ;
  const uint8_t ct = x.p[x.pos++];
  // The count must be one of the unsigned integer types; anything else is a format error that ends
  // the parse.
  if (ct != 0xC0 && ct != 0xC1 && ct != 0xC2) return VK_ERR_FORMAT;
  const int cw = ElemSize(ct - 0xC0);
  if (!Need(x, cw)) return VK_ERR_FILE_READ;
  // Kept as a double so that n * w below cannot overflow an integer before it is compared with the
  // bytes left. The resize comes after that test, so a false count cannot ask for memory the
  // stream does not back.
  const double n = Elem(x, ct - 0xC0, x.p + x.pos);
  x.pos += cw;
  const int w = ElemSize(t);
  // The count is bounded by the bytes left in the stream.
  if (n < 0 || n * w > static_cast<double>(x.end - x.pos)) return VK_ERR_FILE_READ;
  const int64_t count = static_cast<int64_t>(n);
  out->kind = 7;
  out->a.resize(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) out->a[static_cast<size_t>(i)] = Elem(x, t, x.p + x.pos + i * w);
  x.pos += count * w;
  return VK_SUCCESS;
}

// Tag 0xFB has a one-byte length, otherwise four bytes in stream order. The block is copied over
// the last one, so pointers into x.data do not survive another call.
int ReadData(Xl& x, uint8_t tag) {
  int64_t len;
  if (tag == 0xFB) {
    if (!Need(x, 1)) return VK_ERR_FILE_READ;
    len = x.p[x.pos++];
  } else {
    if (!Need(x, 4)) return VK_ERR_FILE_READ;
    len = U32(x, x.p + x.pos);
    x.pos += 4;
  }
  if (!Need(x, len)) return VK_ERR_FILE_READ;
  x.data.assign(x.p + x.pos, x.p + x.pos + len);
  x.pos += len;
  x.haveData = true;
  return VK_SUCCESS;
}

// An operator that takes an embedded data block reads the one that follows it.
int TakeData(Xl& x) {
  // A block that came before the operator must not be mistaken for its own.
  x.haveData = false;
  if (!Need(x, 1)) return VK_ERR_FILE_READ;
  const uint8_t t = x.p[x.pos];
  // With no data tag the position is left alone, so the main loop reads this byte as the next tag.
  // Success with haveData false means there was no block.
  if (t != 0xFA && t != 0xFB) return VK_SUCCESS;
  ++x.pos;
  return ReadData(x, t);
}

// --- page geometry ---------------------------------------------------------

struct Media {
  const char* name;
  double w, h;  // inches
};
// The position in the table is the numeric media code that BeginPage indexes with, so the order
// matters. The count of 18 is written out in MediaByName and, as the limit 17, in BeginPage;
// change them together with the table.
const Media kMedia[] = {
    {"LETTER", 8.5, 11.0},     {"LEGAL", 8.5, 14.0},     {"A4", 8.268, 11.693},   {"EXEC", 7.25, 10.5},
    {"LEDGER", 11.0, 17.0},    {"A3", 11.693, 16.535},   {"COM10", 4.125, 9.5},   {"MONARCH", 3.875, 7.5},
    {"C5", 6.378, 9.016},      {"DL", 4.331, 8.661},     {"JIS B4", 10.11, 14.3}, {"JIS B5", 7.16, 10.11},
    {"B5 ENV", 6.929, 9.842},  {"JPOST", 3.937, 5.827},  {"JPOSTD", 7.874, 5.827}, {"A5", 5.827, 8.268},
    {"A6", 4.134, 5.827},      {"JIS B6", 4.921, 6.929}};

// The name comes as an array of character codes. It is cut at 16 characters and loses trailing
// zeros and blanks. Returns the table index, or -1 when nothing matches, which BeginPage turns
// into entry 0.
int MediaByName(const std::vector<double>& a) {
  std::string n;
  for (double v : a) {
    if (n.size() >= 16) break;
    n.push_back(static_cast<char>(static_cast<int>(v) & 0xFF));
  }
  while (!n.empty() && (n.back() == 0 || n.back() == ' ')) n.pop_back();
  // Exact names first, so JPOSTD is not taken for JPOST.
  for (int i = 0; i < 18; ++i)
    if (n == kMedia[i].name) return i;
  // Second pass: a name that begins with a table name is taken for it, so LETTERX gives LETTER.
  for (int i = 0; i < 18; ++i)
    if (n.compare(0, std::strlen(kMedia[i].name), kMedia[i].name) == 0) return i;
  return -1;
}

// Inches per unit of measure: for measure 1, 25.4 units make an inch. Dividing by it turns units
// per measure into units per inch. Codes that are not listed count as inches.
double MeasureFactor(int measure) { return measure == 1 ? 1 / 25.4 : measure == 2 ? 1 / 2.54 : 1.0; }

// Works out the page size in the order media, custom size, orientation, then resets the per-page
// state. Letter at 300 units per inch gives 8.5 * 300 = 2550 by 11 * 300 = 3300.
void BeginPage(Xl& x) {
  ++x.pageIndex;
  x.drawing = x.pageIndex == x.target;
  int media = 0;
  double w = 8.5, h = 11.0;
  if (const Attr* m = A(x, 37)) {
    if (m->kind == 7) {
      // Media given as an array is a name, otherwise a code. Unknown names and codes outside 0 to
      // 17 fall back to the first entry, Letter.
      media = MediaByName(m->a);
      if (media < 0) media = 0;
    } else {
      media = static_cast<int>(m->v[0]);
      if (media < 0 || media > 17) media = 0;
    }
    w = kMedia[media].w;
    h = kMedia[media].h;
  }
  if (const Attr* c = A(x, 47)) {
    // A custom size overrides the media when both sides are positive; its unit is given by its own
    // attribute and may differ from the session's.
    if (c->kind == 2 && c->v[0] > 0 && c->v[1] > 0) {
      int units = 0;
      if (const Attr* u = A(x, 48)) units = static_cast<int>(u->v[0]);
      const double f = MeasureFactor(units);
      w = c->v[0] * f;
      h = c->v[1] * f;
    }
  }
  int orient = 0;
  if (const Attr* o = A(x, 40)) orient = static_cast<int>(o->v[0]);
  // Comes after both size sources, so a custom size is turned as well.
  if (orient == 1 || orient == 3) std::swap(w, h);
  const double f = 1 / MeasureFactor(x.measure);  // inches to measure
  x.pageW = std::floor(w * f * x.upmX);
  x.pageH = std::floor(h * f * x.upmY);
  // Keeps a tiny size from becoming a page of zero units after the floor.
  if (x.pageW < 1) x.pageW = 1;
  if (x.pageH < 1) x.pageH = 1;
  // A new page starts from the default state: identity matrix, no clip, no font. The cursor alone
  // is carried over.
  Gs g;
  g.cx = x.gs.cx;
  g.cy = x.gs.cy;
  x.gs = g;
  // Rotated orientations keep the page's own user space.
  x.gsStack.clear();
  x.path.clear();
  x.types.clear();
  x.layer = false;
  x.clipDirty = false;
  if (x.drawing) {
    // The interpreter state holds the size at 300 units per measure: 5100 units at 600 per measure
    // are stored as 2550. ParseBuffer undoes this when it sets the drawing's extent.
    x.s->pageWidth = x.pageW * 300 / x.upmX;
    x.s->pageLength = x.pageH * 300 / x.upmY;
  }
}

// User space point to drawing point (page units, Y up).
VecPoint Map(Xl& x, double ux, double uy) {
  double px, py;
  x.gs.ctm.Apply(ux, uy, &px, &py);
  // User space runs down and the drawing runs up, so y is taken from the page height: with 3300, y
  // = 100 becomes 3200. Mapping happens as points are added, so a later matrix change does not
  // move a path already built.
  return VecPoint{px, x.pageH - py, 0, 0};
}

// --- drawing ---------------------------------------------------------------

VecPenDesc PenDesc(Xl& x) {
  VecPenDesc d{};
  d.uStructSize = sizeof d;
  if (x.gs.nullPen) {
    d.u.log = {5, 0, 0, 0};
  } else {
    // The width follows the matrix scale and is at least 1 unit. It is capped at 1e6 before the
    // cast to int; adding 0.5 rounds, so 2.6 gives 3.
    const double w = std::max(1.0, x.gs.penWidth * x.gs.ctm.Scale());
    d.u.log = {0, static_cast<int32_t>(std::min(w, 1e6) + 0.5), 0, x.gs.pen};
  }
  return d;
}

// With forceColour the given colour is used even if the brush is null, as built-in text and the
// mean colour fill need.
VecBrushDesc BrushDesc(Xl& x, bool forceColour = false, uint32_t colour = 0) {
  VecBrushDesc d{};
  d.uStructSize = sizeof d;
  if (forceColour) d.u.plain = {0, colour, 0};
  else if (x.gs.nullBrush) d.u.plain = {1, 0, 0};
  else d.u.plain = {0, x.gs.brush, 0};
  return d;
}

// Uses the drawing's active layer when there is one, else adds and activates its own. It runs on
// the first object of a page, so a page without marks gets no layer from here. A failure is not
// remembered and the next object tries again.
int EnsureLayer(Xl& x) {
  if (x.layer) return VK_SUCCESS;
  PclInterpreterState* s = x.s;
  VecLayer active{8, -1};
  if (V_VecGetActiveLayer(s->drawing, &active) == VK_SUCCESS && active.index >= 0) {
    s->layer = active;
    x.layer = true;
    return VK_SUCCESS;
  }
  VecLayerDesc desc{};
  desc.uStructSize = sizeof desc;
  std::strncpy(desc.name, "PCLXL Layer", sizeof desc.name - 1);
  desc.visible = 1;
  VecLayer l{8, -1};
  const int st = V_VecAddLayerA(s->drawing, &desc, &l, 0);
  if (st != VK_SUCCESS) return st;
  V_VecSetActiveLayer(s->drawing, &l);
  s->layer = l;
  x.layer = true;
  return VK_SUCCESS;
}

int EmitClip(Xl& x);

// Common way into the drawing for marks. The order matters: the layer must exist before the clip
// is written to it, and a changed clip must come before the object it limits. Writing the clip
// this late means several clip changes in a row cost one clip object.
int AddObject(Xl& x, uint32_t kind, void* o) {
  int st = EnsureLayer(x);
  if (st != VK_SUCCESS) return st;
  if (x.clipDirty) {
    st = EmitClip(x);
    if (st != VK_SUCCESS) return st;
  }
  VecObject handle{};
  st = V_VecAddObjectA(x.s->drawing, &x.s->layer, kind, o, &handle);
  if (st == VK_SUCCESS) {
    x.s->flagsA |= kFlagAMarked;
    if (kind == VEC_KIND_TEXT) ++x.s->textObjects;
    if (kind == VEC_KIND_RASTER) ++x.s->bitmapObjects, ++x.s->rasterObjects;
  }
  return st;
}

// pts and types must have the same length. The object points straight into both, so they must live
// until AddObject returns. Fewer than two points draw nothing and count as success.
int AddPolyDraw(Xl& x, std::vector<VecPoint>& pts, std::vector<uint8_t>& types, uint32_t flags,
                const VecPenDesc& pen, const VecBrushDesc& brush) {
  if (pts.size() < 2) return VK_SUCCESS;
  VecPolyDrawObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_POLYDRAW;
  o.header.flags = flags;
  o.points = pts.data();
  o.types = types.data();
  o.count = static_cast<int32_t>(pts.size());
  o.pen = pen;
  o.brush = brush;
  return AddObject(x, VEC_KIND_POLYDRAW, &o);
}

// Callers ask for the most they may add, counting a figure start: LineTo asks for 2 and CurveTo
// for 4, though without a new figure they add 1 and 3.
bool PathRoom(Xl& x, size_t n) { return x.path.size() + n <= kMaxPathPoints; }

// Starts a figure without moving the cursor; callers that want it moved set cx and cy themselves.
void MoveTo(Xl& x, double ux, double uy) {
  if (!PathRoom(x, 1)) return;
  x.path.push_back(Map(x, ux, uy));
  x.types.push_back(6);
  x.figureDue = false;
}

// A segment joins the figure being built unless the cursor was moved or
// the figure closed since: then it starts a figure at the cursor.
void StartSegment(Xl& x) {
  if (x.path.empty() || x.figureDue) MoveTo(x, x.gs.cx, x.gs.cy);
}

void LineTo(Xl& x, double ux, double uy) {
  if (!PathRoom(x, 2)) return;
  StartSegment(x);
  x.path.push_back(Map(x, ux, uy));
  x.types.push_back(2);
}

void CurveTo(Xl& x, double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!PathRoom(x, 4)) return;
  StartSegment(x);
  x.path.push_back(Map(x, x1, y1));
  x.path.push_back(Map(x, x2, y2));
  x.path.push_back(Map(x, x3, y3));
  // All three points of a segment carry code 4; Flatten relies on finding them as an unbroken
  // group of three.
  x.types.insert(x.types.end(), 3, 4);
}

// Marks the last point instead of adding one: 2 becomes 3, 4 becomes 5. The next segment then
// starts a new figure at the cursor, which closing does not move back to the start of the figure.
void ClosePath(Xl& x) {
  if (x.types.empty()) return;
  x.types.back() |= 1;
  x.figureDue = true;
}

const XlPattern* FindPattern(const Xl& x, int id);
int FillWithPattern(Xl& x, const XlPattern& pat, const std::vector<VecPoint>& pts, const std::vector<uint8_t>& types);

// Draws the current path and leaves it in place; the paint operator clears it afterwards, while
// Shape, ArcShape and ScanLines lend it a temporary path. It works on copies because filling
// alters the type codes.
int PaintPath(Xl& x) {
  if (!x.drawing || x.path.size() < 2) return VK_SUCCESS;
  std::vector<VecPoint> pts = x.path;
  std::vector<uint8_t> types = x.types;
  const uint32_t flags = x.gs.fillMode == 1 ? 32 : 0;
  // When the pattern id cannot be found, control falls through to the solid brush colour below.
  if (!x.gs.nullBrush && x.gs.brushPattern >= 0) {
    if (const XlPattern* pat = FindPattern(x, x.gs.brushPattern)) {
      std::vector<uint8_t> closed = types;
      // A figure ends where the next code is a start (6, or 7 with the close bit) or the list
      // ends. Closing them makes the fill area complete; the original `types` stays open for the
      // stroke.
      for (size_t i = 0; i < closed.size(); ++i)
        if (i + 1 == closed.size() || (closed[i + 1] & ~1) == 6) closed[i] |= 1;
      int st = FillWithPattern(x, *pat, pts, closed);
      if (st != VK_SUCCESS || x.gs.nullPen) return st;
      // The pattern has covered the area, so the outline goes on top with an empty brush.
      VecBrushDesc hollow{};
      hollow.uStructSize = sizeof hollow;
      hollow.u.plain = {1, 0, 0};
      return AddPolyDraw(x, pts, types, flags, PenDesc(x), hollow);
    }
  }
  if (x.gs.nullBrush) return AddPolyDraw(x, pts, types, flags, PenDesc(x), BrushDesc(x));
  // Filling closes every figure; the stroke keeps open figures open.
  bool open = false;
  // With codes 6 2 2 6 2 3 the third becomes 3 and sets `open`; the last is closed already and is
  // left alone. The look-ahead masks the low bit, so bits set here do not disturb it.
  for (size_t i = 0; i < types.size(); ++i) {
    const bool last = i + 1 == types.size() || (types[i + 1] & ~1) == 6;
    if (last && !(types[i] & 1)) {
      types[i] |= 1;
      open = true;
    }
  }
  // One object does for fill and outline when closing changed nothing or no outline is wanted.
  // Otherwise the fill and the stroke become two objects, because the added closing lines must not
  // be stroked.
  if (!open || x.gs.nullPen) return AddPolyDraw(x, pts, types, flags, PenDesc(x), BrushDesc(x));
  VecPenDesc none{};
  none.uStructSize = sizeof none;
  none.u.log = {5, 0, 0, 0};
  int st = AddPolyDraw(x, pts, types, flags, none, BrushDesc(x));
  if (st != VK_SUCCESS) return st;
  // Taken from x.types again, as the local copy now has closing bits that would draw extra lines.
  std::vector<uint8_t> strokeTypes = x.types;
  VecBrushDesc hollow{};
  hollow.uStructSize = sizeof hollow;
  hollow.u.plain = {1, 0, 0};
  return AddPolyDraw(x, pts, strokeTypes, flags, PenDesc(x), hollow);
}

// Fetches the bounding box attribute, with corners sorted so that x1 <= x2 and y1 <= y2 whichever
// way round they were sent. False when it is missing or is not a four-number box; the operators
// then do nothing.
bool Box(Xl& x, double* x1, double* y1, double* x2, double* y2) {
  const Attr* b = A(x, 66);
  if (!b || b->kind != 4) return false;
  *x1 = std::min(b->v[0], b->v[2]);
  *y1 = std::min(b->v[1], b->v[3]);
  *x2 = std::max(b->v[0], b->v[2]);
  *y2 = std::max(b->v[1], b->v[3]);
  return true;
}

// Four quarter curves from the rightmost point. k is 4/3 * (sqrt(2) - 1), the usual handle length
// that makes a cubic Bezier follow a quarter circle.
void AppendEllipse(Xl& x, double x1, double y1, double x2, double y2) {
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  const double k = 0.5522847498;
  MoveTo(x, cx + rx, cy);
  CurveTo(x, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  CurveTo(x, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  CurveTo(x, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  CurveTo(x, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  ClosePath(x);
}

void AppendRectangle(Xl& x, double x1, double y1, double x2, double y2) {
  MoveTo(x, x1, y1);
  LineTo(x, x2, y1);
  LineTo(x, x2, y2);
  LineTo(x, x1, y2);
  LineTo(x, x1, y1);
  ClosePath(x);
}

// Shapes: appended to the path (the ...Path forms) or drawn on their own.
int Shape(Xl& x, uint8_t op) {
  double x1, y1, x2, y2;
  if (!Box(x, &x1, &y1, &x2, &y2)) return VK_SUCCESS;
  // The low bit of the operator picks the form that adds to the path.
  const bool pathOnly = (op & 1) != 0;
  std::vector<VecPoint> savedPath;
  std::vector<uint8_t> savedTypes;
  if (!pathOnly) {
    // A shape drawn on its own borrows the path lists, so the path under construction is set aside
    // and swapped back after painting.
    savedPath.swap(x.path);
    savedTypes.swap(x.types);
  }
  if (op == 0x98 || op == 0x99) AppendEllipse(x, x1, y1, x2, y2);
  else AppendRectangle(x, x1, y1, x2, y2);
  int st = VK_SUCCESS;
  if (!pathOnly) {
    st = PaintPath(x);
    x.path.swap(savedPath);
    x.types.swap(savedTypes);
  }
  return st;
}

// LinePath/BezierPath from a data block of NumberOfPoints points.
int PathPoints(Xl& x, bool bezier, bool relative) {
  const Attr* n = A(x, 77);
  const Attr* t = A(x, 80);
  // Read before the other checks, so the block is consumed even when the operands turn out
  // unusable; otherwise the main loop would meet it as loose data.
  int st = TakeData(x);
  if (st != VK_SUCCESS || !x.haveData || !n) return st;
  const int type = t ? static_cast<int>(t->v[0]) : 0;
  if (type < 0 || type > 3) return VK_SUCCESS;
  // Types 0 and 1 are unsigned and signed bytes, 2 and 3 unsigned and signed 16-bit values. A
  // point takes 2 * w bytes, and a block too short for the declared count is ignored as a whole.
  const int w = type < 2 ? 1 : 2;
  const int64_t count = static_cast<int64_t>(std::max(0.0, n->v[0]));
  if (static_cast<int64_t>(x.data.size()) < count * 2 * w) return VK_SUCCESS;
  double px = x.gs.cx, py = x.gs.cy;
  std::vector<double> xs, ys;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* q = x.data.data() + i * 2 * w;
    double vx, vy;
    if (w == 1) {
      vx = type == 0 ? double(q[0]) : double(static_cast<int8_t>(q[0]));
      vy = type == 0 ? double(q[1]) : double(static_cast<int8_t>(q[1]));
    } else {
      const uint32_t a = U16(x, q), b = U16(x, q + 2);
      vx = type == 2 ? double(a) : double(static_cast<int16_t>(a));
      vy = type == 2 ? double(b) : double(static_cast<int16_t>(b));
    }
    // Relative points chain, each one counting from the point before it. From cursor (100, 100)
    // the pairs (5, 0) and (0, 5) give (105, 100) and (105, 105).
    if (relative) vx += px, vy += py;
    xs.push_back(vx);
    ys.push_back(vy);
    px = vx;
    py = vy;
  }
  if (bezier) {
    // Points are used in threes; one or two left over draw nothing.
    for (size_t i = 0; i + 2 < xs.size(); i += 3) CurveTo(x, xs[i], ys[i], xs[i + 1], ys[i + 1], xs[i + 2], ys[i + 2]);
  } else {
    for (size_t i = 0; i < xs.size(); ++i) LineTo(x, xs[i], ys[i]);
  }
  // The cursor moves just now because StartSegment, called from the loops above, may start a
  // figure at it and needs the old position.
  if (!xs.empty()) x.gs.cx = xs.back(), x.gs.cy = ys.back();
  return VK_SUCCESS;
}

// With an end point attribute this is a single line and no data block is looked for; without one
// the points come from the block that follows.
int LinePath(Xl& x, bool relative) {
  if (const Attr* e = A(x, 69)) {
    double ex = e->v[0], ey = e->v[1];
    if (relative) ex += x.gs.cx, ey += x.gs.cy;
    // Drawn before the cursor is updated, since a new figure has to start at the old cursor.
    LineTo(x, ex, ey);
    x.gs.cx = ex;
    x.gs.cy = ey;
    return VK_SUCCESS;
  }
  return PathPoints(x, false, relative);
}

// ScanLineRel: NumberOfScanLines lines from the data block, each a y step
// (from the cursor for the first line of BeginScan, else from the line
// before), an x start from the cursor, a count of x pairs and their type
// (0 ubyte, 1 uint16); each pair is a gap from the end of the run before
// (the x start for the first) and a run length. Every run is filled one
// unit high with the brush, all runs of the operator as one path.
int ScanLines(Xl& x) {
  const Attr* n = A(x, 115);
  int st = TakeData(x);
  if (st != VK_SUCCESS || !x.haveData || !x.inScan) return st;
  // Without a line count one line is read. The loop also stops when fewer than the 7 bytes of a
  // line header are left.
  const int64_t lines = n ? static_cast<int64_t>(std::max(0.0, n->v[0])) : 1;
  const uint8_t* q = x.data.data();
  const size_t size = x.data.size();
  size_t at = 0;
  std::vector<VecPoint> savedPath;
  std::vector<uint8_t> savedTypes;
  savedPath.swap(x.path);
  savedTypes.swap(x.types);
  for (int64_t line = 0; line < lines && at + 7 <= size; ++line) {
    // scanY carries over to the next operator of the same scan, so its first step counts from the
    // last line drawn here.
    x.scanY += U16(x, q + at);
    const double start = x.gs.cx + U16(x, q + at + 2);
    const uint32_t pairs = U16(x, q + at + 4);
    const int w = q[at + 6] == 1 ? 2 : 1;
    at += 7;
    double end = start;
    // With the cursor at x = 100, a start of 10 and the pairs (0, 5) and (3, 2), the runs cover
    // 110 to 115 and 118 to 120. A zero run draws nothing but still moves the position by its gap.
    for (uint32_t k = 0; k < pairs && at + 2 * w <= size; ++k, at += 2 * w) {
      const double gap = w == 2 ? U16(x, q + at) : q[at], run = w == 2 ? U16(x, q + at + 2) : q[at + 1];
      const double from = end + gap;
      end = from + run;
      // A rectangle adds five points, but its last LineTo asks for room for two with four already
      // in place, hence six.
      if (run > 0 && PathRoom(x, 6)) AppendRectangle(x, from, x.scanY, end, x.scanY + 1);
    }
  }
  const bool nullPen = x.gs.nullPen;
  x.gs.nullPen = true;  // runs are filled, not outlined
  st = PaintPath(x);
  x.gs.nullPen = nullPen;
  x.path.swap(savedPath);
  x.types.swap(savedTypes);
  return st;
}

int BezierPath(Xl& x, bool relative) {
  const Attr* c1 = A(x, 81);
  const Attr* c2 = A(x, 82);
  const Attr* e = A(x, 69);
  // With all three points given as attributes, the relative form counts each of them from the
  // cursor, not from one another: cursor x 10 with offsets 1, 2 and 3 gives 11, 12 and 13. Points
  // from a data block chain instead, see PathPoints.
  if (c1 && c2 && e) {
    double ox = relative ? x.gs.cx : 0, oy = relative ? x.gs.cy : 0;
    CurveTo(x, c1->v[0] + ox, c1->v[1] + oy, c2->v[0] + ox, c2->v[1] + oy, e->v[0] + ox, e->v[1] + oy);
    x.gs.cx = e->v[0] + ox;
    x.gs.cy = e->v[1] + oy;
    return VK_SUCCESS;
  }
  return PathPoints(x, true, relative);
}

// --- arcs, chords and pies ---------------------------------------------------

// Appends an elliptical arc of the box's ellipse from angle a0 through `sweep`
// radians (user space, Y down) as Bezier segments; `join` links its first
// point to the path by a line, else it starts a figure.
void AppendArc(Xl& x, double cx, double cy, double rx, double ry, double a0, double sweep, bool join) {
  // With `join` and an empty path there is nothing to link to, so the arc starts a figure there as
  // well.
  const double sx = cx + rx * std::cos(a0), sy = cy + ry * std::sin(a0);
  if (join && !x.path.empty()) LineTo(x, sx, sy);
  else MoveTo(x, sx, sy);
  // One segment per quarter turn or part of it, where a Bezier is close to the ellipse. The small
  // subtraction keeps rounding noise from adding a segment: a sweep of exactly pi / 2 gives 1, a
  // full turn 4.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  // Handle length for a segment of this angle; a quarter turn gives 0.5523, the constant in
  // AppendEllipse. A negative sweep makes step and k negative together, so the same formulas serve
  // both directions.
  const double step = sweep / n, k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    const double a = a0 + i * step, b = a + step;
    CurveTo(x, cx + rx * (std::cos(a) - k * std::sin(a)), cy + ry * (std::sin(a) + k * std::cos(a)),
            cx + rx * (std::cos(b) + k * std::sin(b)), cy + ry * (std::sin(b) - k * std::cos(b)),
            cx + rx * std::cos(b), cy + ry * std::sin(b));
  }
  // The cursor ends on the arc's last point, for chords and pies too.
  x.gs.cx = cx + rx * std::cos(a0 + sweep);
  x.gs.cy = cy + ry * std::sin(a0 + sweep);
}

// ArcPath (0x91), Chord (0x96, 0x97), Pie (0x9E, 0x9F): the box's ellipse
// between the rays through StartPoint and EndPoint. Counter-clockwise on the
// page (ArcDirection 1, the default) runs toward smaller angles in Y-down space.
int ArcShape(Xl& x, uint8_t op) {
  double x1, y1, x2, y2;
  const Attr* sp = A(x, 79);
  const Attr* ep = A(x, 69);
  if (!Box(x, &x1, &y1, &x2, &y2) || !sp || !ep || sp->kind < 2 || ep->kind < 2) return VK_SUCCESS;
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  // Written as negated comparisons so that NaN fails along with zero. The radii are divisors
  // below.
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx + ry + cx + cy)) return VK_SUCCESS;
  // Dividing by the radii turns the ellipse into a unit circle. The start and end points therefore
  // need not lie on the curve; they just set a direction from the centre.
  const double a0 = std::atan2((sp->v[1] - cy) / ry, (sp->v[0] - cx) / rx);
  const double a1 = std::atan2((ep->v[1] - cy) / ry, (ep->v[0] - cx) / rx);
  bool ccw = true;
  if (const Attr* d = A(x, 65)) ccw = d->v[0] != 0;
  // Brought to the sign of the direction, so equal start and end give a full turn, not an empty
  // arc. From 0 to pi / 2 counter-clockwise, pi / 2 becomes -3 pi / 2: three quarters of the
  // ellipse.
  double sweep = a1 - a0;
  if (ccw) {
    while (sweep >= 0) sweep -= 2 * kPi;
  } else {
    while (sweep <= 0) sweep += 2 * kPi;
  }
  if (op == 0x91) {
    AppendArc(x, cx, cy, rx, ry, a0, sweep, true);
    return VK_SUCCESS;
  }
  const bool pathOnly = (op & 1) != 0;
  std::vector<VecPoint> savedPath;
  std::vector<uint8_t> savedTypes;
  if (!pathOnly) {
    savedPath.swap(x.path);
    savedTypes.swap(x.types);
  }
  const bool pie = op == 0x9E || op == 0x9F;
  // A pie starts at the centre, the arc joins it by a line, and closing adds the second ray. A
  // chord starts on the arc itself, so closing draws the straight side.
  if (pie) MoveTo(x, cx, cy);
  AppendArc(x, cx, cy, rx, ry, a0, sweep, pie);
  ClosePath(x);
  int st = VK_SUCCESS;
  if (!pathOnly) {
    st = PaintPath(x);
    x.path.swap(savedPath);
    x.types.swap(savedTypes);
  }
  return st;
}

// --- clipping ----------------------------------------------------------------

// A clip polydraw (no points: the whole page) that the renderer applies to
// every object after it.
int EmitClip(Xl& x) {
  // Cleared first, so the clip counts as written even if adding it fails; that status ends the
  // parse.
  x.clipDirty = false;
  VecPolyDrawObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_POLYDRAW;
  // 0x20 selects even-odd, the same flag PaintPath passes as 32.
  o.header.flags = 0x10 | (x.gs.clipAlternate ? 0x20 : 0);
  o.points = x.gs.clipPts.data();
  o.types = x.gs.clipTypes.data();
  o.count = static_cast<int32_t>(x.gs.clipPts.size());
  o.pen.uStructSize = sizeof o.pen;
  o.pen.u.log = {5, 0, 0, 0};
  o.brush.uStructSize = sizeof o.brush;
  o.brush.u.plain = {1, 0, 0};
  VecObject handle{};
  // Added directly, not through AddObject: a clip is no mark on the page and must not set
  // kFlagAMarked. The layer must exist already, which AddObject sees to before calling.
  return V_VecAddObjectA(x.s->drawing, &x.s->layer, VEC_KIND_POLYDRAW, &o, &handle);
}

// The box of a closed axis-aligned rectangle path, or false.
bool RectOf(const std::vector<VecPoint>& p, const std::vector<uint8_t>& t, double r[4]) {
  // Four points closed by the flag, or five with the start repeated, and straight lines
  // throughout.
  if (p.size() < 4 || p.size() > 5 || (t[0] & ~1) != 6) return false;
  for (size_t i = 1; i < t.size(); ++i)
    if ((t[i] & ~1) != 2) return false;
  r[0] = r[2] = p[0].x, r[1] = r[3] = p[0].y;
  for (const VecPoint& q : p) {
    const double qx = q.x, qy = q.y;  // packed fields: copied, not referenced
    r[0] = std::min(r[0], qx), r[1] = std::min(r[1], qy);
    r[2] = std::max(r[2], qx), r[3] = std::max(r[3], qy);
  }
  // Each point has to sit exactly on a corner of the box. A rotated rectangle fails here, and
  // SetClip goes on to the polygon code.
  for (const VecPoint& q : p)
    if ((q.x != r[0] && q.x != r[2]) || (q.y != r[1] && q.y != r[3])) return false;
  return true;
}

// Four points with the closing bit on the last (3 is 2 | 1), a form that RectOf recognises again
// on the next intersection.
void RectPath(const double r[4], std::vector<VecPoint>* p, std::vector<uint8_t>* t) {
  *p = {{r[0], r[1], 0, 0}, {r[2], r[1], 0, 0}, {r[2], r[3], 0, 0}, {r[0], r[3], 0, 0}};
  *t = {6, 2, 2, 3};
}

// Closed polygons of a path, Bezier segments flattened.
using Ring = std::vector<std::pair<double, double>>;
// Rings are closed implicitly: the code that uses them joins the last point to the first, and the
// closing bit is ignored. Rings under three points enclose nothing and are dropped at the end.
std::vector<Ring> Flatten(const std::vector<VecPoint>& p, const std::vector<uint8_t>& t) {
  std::vector<Ring> out;
  const size_t n = std::min(p.size(), t.size());
  for (size_t i = 0; i < n; ++i) {
    const double px = p[i].x, py = p[i].y;
    const int kind = t[i] & ~1;
    if (kind == 6 || out.empty()) {
      out.emplace_back();
      out.back().push_back({px, py});
    } else if (kind == 4 && i + 2 < n) {
      Ring& r = out.back();
      // Copied out before the loop, because push_back may move the ring's storage.
      const double x0 = r.back().first, y0 = r.back().second;
      const double x1 = px, y1 = py, x2 = p[i + 1].x, y2 = p[i + 1].y, x3 = p[i + 2].x, y3 = p[i + 2].y;
      // 24 chords per curve. At k = 24, v is 0 and the point is exactly the segment's end.
      for (int k = 1; k <= 24; ++k) {
        const double u = k / 24.0, v = 1 - u;
        r.push_back({v * v * v * x0 + 3 * v * v * u * x1 + 3 * v * u * u * x2 + u * u * u * x3,
                     v * v * v * y0 + 3 * v * v * u * y1 + 3 * v * u * u * y2 + u * u * u * y3});
      }
      // Skips the other two points of the segment; the loop itself steps over the first.
      i += 2;
    } else {
      out.back().push_back({px, py});
    }
  }
  std::vector<Ring> kept;
  for (Ring& r : out)
    if (r.size() >= 3) kept.push_back(std::move(r));
  return kept;
}

// +1 or -1 for a single convex ring (its turning sense), 0 otherwise.
int ConvexSense(const std::vector<Ring>& rings) {
  if (rings.size() != 1) return 0;
  const Ring& r = rings[0];
  const size_t n = r.size();
  int sense = 0;
  double turned = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto& a = r[i];
    const auto& b = r[(i + 1) % n];
    const auto& c = r[(i + 2) % n];
    const double ux = b.first - a.first, uy = b.second - a.second, vx = c.first - b.first, vy = c.second - b.second;
    const double cross = ux * vy - uy * vx;
    // Nearly straight corners and repeated points have no reliable turning sign, so they do not
    // count against convexity.
    if (std::fabs(cross) <= 1e-9 * (std::fabs(ux * vx) + std::fabs(uy * vy) + 1)) continue;
    const int s = cross > 0 ? 1 : -1;
    if (sense && s != sense) return 0;
    sense = s;
    // Adds the turning angle. A simple polygon comes to 2 pi, about 6.28, below the limit of 7; a
    // five-pointed star comes to 4 pi, about 12.57.
    turned += std::atan2(cross, ux * vx + uy * vy);
  }
  // A star turns the same way at every corner but winds more than once.
  return std::fabs(turned) < 7 ? sense : 0;
}

// Cuts each ring against a convex ring. Inside the convex ring every point
// keeps its winding number, so the rings' own fill rule still holds.
std::vector<Ring> CutByConvex(const std::vector<Ring>& rings, const Ring& window, int sense) {
  std::vector<Ring> out;
  for (const Ring& subject : rings) {
    Ring cur = subject;
    // Cuts the ring by one window edge after another, keeping the inner side each time, so the
    // result lies inside them all. It stops early once nothing is left.
    for (size_t e = 0; e < window.size() && !cur.empty(); ++e) {
      const auto a = window[e], b = window[(e + 1) % window.size()];
      auto side = [&](const std::pair<double, double>& q) {
        // Zero or positive on the inner side of edge a to b. Multiplying by the sense lets the
        // window run either way round.
        return sense * ((b.first - a.first) * (q.second - a.second) - (b.second - a.second) * (q.first - a.first));
      };
      Ring next;
      for (size_t i = 0; i < cur.size(); ++i) {
        const auto& P = cur[i];
        const auto& Q = cur[(i + 1) % cur.size()];
        const double sp = side(P), sq = side(Q);
        if (sp >= 0) next.push_back(P);
        if ((sp >= 0) != (sq >= 0)) {
          // Fraction of the way from P to Q where the edge line is crossed: sides of 3 and -1 give
          // 3 / 4. One side is negative and the other is not, so the divisor cannot be zero.
          const double t = sp / (sp - sq);
          next.push_back({P.first + t * (Q.first - P.first), P.second + t * (Q.second - P.second)});
        }
      }
      cur.swap(next);
    }
    if (cur.size() >= 3) out.push_back(std::move(cur));
  }
  return out;
}

// The common area of two regions (rings under their fill rules), exactly, as
// the outline of that area: the plane is cut into beams at every vertex and
// crossing height, each beam's stretches inside both regions become
// trapezoids, and the trapezoids' outer edges are chained into rings. False
// when the figures are too large to cut in bounded time.
bool IntersectRegions(const std::vector<Ring>& a, bool aAlternate, const std::vector<Ring>& b, bool bAlternate,
                      std::vector<Ring>* out, int64_t* work) {
  // Edges are stored running upward; dir keeps the original direction as +1 or -1 for the winding
  // count, and region is 0 for `a` and 1 for `b`.
  struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
    int dir, region;
  };
  constexpr size_t kMaxEdges = 4096, kMaxLevels = 16384;
  std::vector<Edge> edges;
  bool finite = true;
  auto addRings = [&](const std::vector<Ring>& rings, int region) {
    for (const Ring& r : rings)
      for (size_t i = 0; i < r.size(); ++i) {
        const auto& p = r[i];
        const auto& q = r[(i + 1) % r.size()];
        if (!std::isfinite(p.first) || !std::isfinite(p.second)) finite = false;
        if (p.second == q.second) continue;  // level edges change no winding
        if (p.second < q.second) edges.push_back({p.first, p.second, q.first, q.second, 1, region});
        else edges.push_back({q.first, q.second, p.first, p.second, -1, region});
      }
  };
  addRings(a, 0);
  addRings(b, 1);
  out->clear();
  if (!finite || edges.size() > kMaxEdges) return false;  // sorting needs ordered values
  if (edges.empty()) return true;
  *work -= int64_t(edges.size()) * int64_t(edges.size()) / 2;
  // The budget belongs to the whole parse and is spent even if this call gives up. The largest
  // case, 4096 edges, costs 4096 * 4096 / 2 = 8,388,608, a quarter of the starting 2^25.
  if (*work < 0) return false;
  std::vector<double> ys;
  for (const Edge& e : edges) ys.push_back(e.y0), ys.push_back(e.y1);
  // Heights where two edges cross (a region's own crossings included).
  for (size_t i = 0; i < edges.size(); ++i)
    for (size_t j = i + 1; j < edges.size(); ++j) {
      const Edge &e = edges[i], &f = edges[j];
      // Pairs with no height or no width in common cannot cross; most of the quadratic loop should
      // end at these two cheap tests.
      if (e.y1 <= f.y0 || f.y1 <= e.y0) continue;
      if (std::max(e.x0, e.x1) < std::min(f.x0, f.x1) || std::max(f.x0, f.x1) < std::min(e.x0, e.x1)) continue;
      const double rx = e.x1 - e.x0, ry = e.y1 - e.y0, sx = f.x1 - f.x0, sy = f.y1 - f.y0;
      const double den = rx * sy - ry * sx;
      if (den == 0) continue;
      const double qx = f.x0 - e.x0, qy = f.y0 - e.y0;
      // t and u are the fractions along e and f at which they meet. Both must lie strictly inside:
      // a meeting at an end point has its height in ys already.
      const double t = (qx * sy - qy * sx) / den, u = (qx * ry - qy * rx) / den;
      if (t > 0 && t < 1 && u > 0 && u < 1) ys.push_back(e.y0 + t * ry);
      if (ys.size() > 2 * kMaxEdges + kMaxLevels) return false;
    }
  std::sort(ys.begin(), ys.end());
  std::vector<double> levels;
  // Heights closer than eps become one level, which avoids beams too thin for the sorting below to
  // be reliable. The tolerance grows with the size of the coordinates.
  const double span = ys.back() - ys.front(), eps = 1e-9 * (span + std::fabs(ys.back()) + 1);
  for (double y : ys)
    if (levels.empty() || y - levels.back() > eps) levels.push_back(y);
  if (levels.size() > kMaxLevels) return false;
  // The edge's x at height y. Past the ends it returns the stored end point itself, not a computed
  // value, so edges that share a vertex give identical numbers, as the exact matching of end
  // points further down needs.
  auto X = [](const Edge& e, double y) {
    if (y <= e.y0) return e.x0;
    if (y >= e.y1) return e.x1;
    return e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
  };
  auto inside = [](int w, bool alternate) { return alternate ? (w & 1) != 0 : w != 0; };
  struct Seg {
    double fx, fy, tx, ty;
  };
  std::vector<Seg> segs;
  // Each level's covered stretches from the beams below and above it: [l, r] pairs.
  std::vector<std::pair<double, double>> below, above;
  std::vector<const Edge*> active;
  std::vector<std::pair<double, const Edge*>> order;
  auto levelEdges = [&](double y) {
    // Covered below and not above: a top edge, run right to left; the other
    // way round a bottom edge, left to right. Signed counts keep every point
    // of the chain entered as often as it is left.
    std::vector<std::pair<double, int>> ev;
    // With [0, 10] covered below and [4, 10] above, the count is 1 from 0 to 4 and 0 from 4 to 10.
    // One top edge from 4 to 0 results, and the shared part inside the area gets no line.
    for (const auto& s : below) ev.push_back({s.first, 1}), ev.push_back({s.second, -1});
    for (const auto& s : above) ev.push_back({s.first, -1}), ev.push_back({s.second, 1});
    std::sort(ev.begin(), ev.end());
    int f = 0;
    for (size_t i = 0; i < ev.size(); ++i) {
      f += ev[i].second;
      if (i + 1 < ev.size() && ev[i + 1].first > ev[i].first && f != 0) {
        const double u = ev[i].first, v = ev[i + 1].first;
        for (int k = 0; k < std::abs(f); ++k)
          segs.push_back(f > 0 ? Seg{v, y, u, y} : Seg{u, y, v, y});
      }
    }
  };
  size_t next = 0;
  std::vector<size_t> byStart(edges.size());
  for (size_t i = 0; i < edges.size(); ++i) byStart[i] = i;
  // Edges enter the active list in order of their lower end, so one index moving forward finds the
  // newcomers of each beam.
  std::sort(byStart.begin(), byStart.end(), [&](size_t i, size_t j) { return edges[i].y0 < edges[j].y0; });
  for (size_t k = 0; k + 1 < levels.size(); ++k) {
    const double lo = levels[k], hi = levels[k + 1], mid = (lo + hi) / 2;
    while (next < byStart.size() && edges[byStart[next]].y0 < hi) active.push_back(&edges[byStart[next++]]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= lo + eps; }),
                 active.end());
    // A beam's cost: its edges, sorted.
    if ((*work -= int64_t(active.size()) * (1 + int64_t(std::ilogb(double(active.size()) + 1)))) < 0) return false;
    order.clear();
    for (const Edge* e : active)
      if (e->y0 <= mid && e->y1 >= mid) order.push_back({X(*e, mid), e});
    using Placed = std::pair<double, const Edge*>;
    // Crossing heights are levels, so edges do not change places between lo and hi beyond the
    // tolerance, and the order at mid height stands for the whole beam.
    std::sort(order.begin(), order.end(), [](const Placed& p, const Placed& q) { return p.first < q.first; });
    above.clear();
    std::vector<std::pair<double, double>> tops;
    int w[2] = {0, 0};
    const Edge* left = nullptr;
    for (const auto& o : order) {
      // Walking from left to right, each edge changes the winding of its own region. A stretch
      // opens where both regions become covered and ends where one of them is left.
      const bool was = inside(w[0], aAlternate) && inside(w[1], bAlternate);
      w[o.second->region] += o.second->dir;
      const bool is = inside(w[0], aAlternate) && inside(w[1], bAlternate);
      if (!was && is) left = o.second;
      if (was && !is && left) {
        const Edge* right = o.second;
        const double l0 = X(*left, lo), l1 = X(*left, hi), r0 = X(*right, lo), r1 = X(*right, hi);
        if (l0 == r0 && l1 == r1) continue;  // no width
        above.push_back({l0, r0});
        tops.push_back({l1, r1});
        // The right side runs up and the left side down, in line with bottoms to the right and
        // tops to the left in levelEdges. This common turning sense is what lets the segments be
        // chained end to start.
        segs.push_back({r0, lo, r1, hi});
        segs.push_back({l1, hi, l0, lo});
      }
    }
    // Needs the tops of the beam before in `below` and the bottoms of this one in `above`, so it
    // must run before the swap that follows.
    levelEdges(lo);
    below.swap(tops);
    if (segs.size() > 64 * kMaxLevels) return false;
  }
  // Nothing lies above the last level, so the remaining tops all become edges.
  above.clear();
  levelEdges(levels.back());
  // Chain the directed segments into rings.
  std::map<std::pair<double, double>, std::vector<size_t>> from;
  // Looked up by exact coordinates. That works because both sides of a joint come from the same X
  // call arguments, or from the same stored vertex.
  for (size_t i = 0; i < segs.size(); ++i) from[{segs[i].fx, segs[i].fy}].push_back(i);
  std::vector<bool> used(segs.size(), false);
  for (size_t s = 0; s < segs.size(); ++s) {
    if (used[s]) continue;
    Ring ring;
    size_t cur = s;
    const std::pair<double, double> start{segs[s].fx, segs[s].fy};
    // Follows unused segments from end to start until the ring returns to its first point. Each
    // segment is used once, so the loop is finite.
    for (;;) {
      used[cur] = true;
      ring.push_back({segs[cur].fx, segs[cur].fy});
      const std::pair<double, double> end{segs[cur].tx, segs[cur].ty};
      if (end == start) break;
      auto it = from.find(end);
      size_t found = segs.size();
      if (it != from.end())
        for (size_t c : it->second)
          if (!used[c]) {
            found = c;
            break;
          }
      if (found == segs.size()) break;  // open: the fill closes it
      cur = found;
    }
    // Points a hair apart (where two edges meet at a level) are one point;
    // points in a straight run carry nothing.
    auto near = [](const std::pair<double, double>& p, const std::pair<double, double>& q) {
      return std::fabs(p.first - q.first) + std::fabs(p.second - q.second) <= 1e-6;
    };
    Ring distinct;
    for (const auto& q : ring)
      if (distinct.empty() || !near(distinct.back(), q)) distinct.push_back(q);
    while (distinct.size() > 1 && near(distinct.back(), distinct.front())) distinct.pop_back();
    Ring kept;
    for (size_t i = 0; i < distinct.size(); ++i) {
      // Compares with the last point kept, not the last one seen, so a long straight run cut up by
      // many levels shrinks to its two ends.
      const auto& p = kept.empty() ? distinct.back() : kept.back();
      const auto& q = distinct[i];
      const auto& r = distinct[(i + 1) % distinct.size()];
      const double ux = q.first - p.first, uy = q.second - p.second, vx = r.first - q.first, vy = r.second - q.second;
      if (std::fabs(ux * vy - uy * vx) > 1e-9 * std::hypot(ux, uy) * std::hypot(vx, vy)) kept.push_back(q);
    }
    if (kept.size() >= 3) out->push_back(std::move(kept));
  }
  return true;
}

// The reverse of Flatten, with straight lines. The rings must not be empty, as the closing bit
// goes on the last point; the cutting functions return rings of at least three points.
void RingsPath(const std::vector<Ring>& rings, std::vector<VecPoint>* p, std::vector<uint8_t>* t) {
  p->clear();
  t->clear();
  for (const Ring& r : rings) {
    for (size_t i = 0; i < r.size(); ++i) {
      p->push_back({r[i].first, r[i].second, 0, 0});
      t->push_back(i == 0 ? 6 : 2);
    }
    t->back() |= 1;
  }
}

// Sets the clip from a path (drawing points). Exterior regions are the page
// less the path, drawn even-odd. Intersections are exact: cut against a
// convex figure when either is one, else by scan beams; figures too large for
// those (over 4,096 edges): the newer path replaces the clip.
void SetClip(Xl& x, std::vector<VecPoint> pts, std::vector<uint8_t> types, bool intersect) {
  Gs& g = x.gs;
  const Attr* region = A(x, 83);
  const bool exterior = region && region->v[0] == 1;
  // A path of one point has no area. Emptying it leads to the zero box at the end, or, for an
  // exterior region, to the bare page rectangle.
  if (pts.size() < 2) {
    pts.clear();
    types.clear();
  }
  for (size_t i = 0; i < types.size(); ++i)
    if (i + 1 == types.size() || (types[i + 1] & ~1) == 6) types[i] |= 1;
  bool alternate = g.clipMode == 1;
  if (exterior) {
    // The page outline is put in front of the path. Under even-odd a point inside the path is then
    // surrounded twice and falls outside the clip.
    const double page[4] = {0, 0, x.pageW, x.pageH};
    std::vector<VecPoint> p;
    std::vector<uint8_t> t;
    RectPath(page, &p, &t);
    p.insert(p.end(), pts.begin(), pts.end());
    t.insert(t.end(), types.begin(), types.end());
    pts.swap(p);
    types.swap(t);
    alternate = true;
  }
  double a[4], b[4];
  // Two rectangles, the common case, are intersected directly: 0 to 100 with 50 to 200 leaves 50
  // to 100 on each axis. With no clip held there is nothing to intersect, and the new path simply
  // becomes the clip.
  if (intersect && !g.clipPts.empty() && !exterior && RectOf(g.clipPts, g.clipTypes, a) && RectOf(pts, types, b)) {
    const double r[4] = {std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]), std::min(a[3], b[3])};
    if (r[0] < r[2] && r[1] < r[3]) {
      RectPath(r, &pts, &types);
    } else {  // nothing left visible: a degenerate clip
      const double z[4] = {0, 0, 0, 0};
      RectPath(z, &pts, &types);
    }
  } else if (intersect && !g.clipPts.empty() && !pts.empty()) {
    const std::vector<Ring> held = Flatten(g.clipPts, g.clipTypes), fresh = Flatten(pts, types);
    // The held clip is tried as the cutting window first. The result then consists of the new
    // path's rings, so the new path's fill rule stays in force.
    int sense = ConvexSense(held);
    if (sense) {
      RingsPath(CutByConvex(fresh, held[0], sense), &pts, &types);
    } else if ((sense = ConvexSense(fresh)) != 0) {
      RingsPath(CutByConvex(held, fresh[0], sense), &pts, &types);
      // Here the held rings are the ones cut, so their own rule has to go with them.
      alternate = g.clipAlternate;
    } else {
      std::vector<Ring> common;
      if (IntersectRegions(held, g.clipAlternate, fresh, alternate, &common, &x.clipWork)) {
        RingsPath(common, &pts, &types);
        // The result is the outline of the common area and no longer depends on either rule.
        alternate = false;
      }
    }
  }
  // An empty list would mean the whole page, the opposite of an empty intersection. A box of no
  // size clips everything away.
  if (pts.empty()) {
    const double z[4] = {0, 0, 0, 0};
    RectPath(z, &pts, &types);
  }
  g.clipPts.swap(pts);
  g.clipTypes.swap(types);
  g.clipAlternate = alternate;
  x.clipDirty = true;
}

void ClipRectangle(Xl& x) {
  double x1, y1, x2, y2;
  if (!Box(x, &x1, &y1, &x2, &y2)) return;
  // The corners are mapped one by one, so under a rotated matrix the clip is a turned
  // quadrilateral and not its bounding box.
  const VecPoint c[4] = {Map(x, x1, y1), Map(x, x2, y1), Map(x, x2, y2), Map(x, x1, y2)};
  SetClip(x, std::vector<VecPoint>(c, c + 4), {6, 2, 2, 3}, true);
}

// Empty lists stand for the whole page. The clip still has to be marked as changed, so that
// EmitClip writes the empty one that ends the old.
void ClipToPage(Xl& x) {
  x.gs.clipPts.clear();
  x.gs.clipTypes.clear();
  x.gs.clipAlternate = false;
  x.clipDirty = true;
}

// --- colour ----------------------------------------------------------------

uint32_t Rgb(int r, int g, int b) { return uint32_t(r & 255) | uint32_t(g & 255) << 8 | uint32_t(b & 255) << 16; }

// The colour a SetBrushSource / SetPenSource names; false: no colour given.
bool SourceColour(Xl& x, uint32_t* out, bool* null) {
  *null = false;
  const Attr* rgb = A(x, 11);
  const Attr* grey = A(x, 9);
  const bool indexed = !x.gs.palette.empty();
  auto fromIndex = [&](double v) {
    size_t i = static_cast<size_t>(std::max(0.0, v));
    // An index past the palette takes entry 0. A palette that is not empty holds at least one full
    // triple, so that entry exists.
    if (3 * i + 2 >= x.gs.palette.size()) i = 0;
    return Rgb(x.gs.palette[3 * i], x.gs.palette[3 * i + 1], x.gs.palette[3 * i + 2]);
  };
  if (grey) {
    const double g = grey->kind == 7 ? (grey->a.empty() ? 0 : grey->a[0]) : grey->v[0];
    *out = indexed ? fromIndex(g) : Rgb(int(g), int(g), int(g));
    return true;
  }
  if (rgb) {
    std::vector<double> v = rgb->kind == 7 ? rgb->a : std::vector<double>(rgb->v, rgb->v + rgb->kind);
    // False makes the caller keep the brush or pen it had.
    if (v.empty()) return false;
    if (indexed) *out = fromIndex(v[0]);
    else if (v.size() >= 3) *out = Rgb(int(v[0]), int(v[1]), int(v[2]));
    else *out = Rgb(int(v[0]), int(v[0]), int(v[0]));
    return true;
  }
  // A pattern or an unknown source: black.
  *out = 0;
  return A(x, 8) != nullptr;
}

void SetColorSpace(Xl& x) {
  if (const Attr* c = A(x, 3)) x.gs.colorSpace = static_cast<int>(c->v[0]);
  // The old palette goes in any case: naming a colour space without a palette returns to direct
  // colours.
  x.gs.palette.clear();
  if (const Attr* p = A(x, 6)) {
    if (p->kind == 7) {
      const bool grey = x.gs.colorSpace == 1;
      // In colour space 1 each value is one grey entry, repeated for red, green and blue;
      // otherwise three values make an entry. 12 values are 12 entries or 4. Entries past 256 are
      // dropped.
      const size_t n = grey ? p->a.size() : p->a.size() / 3;
      for (size_t i = 0; i < n && i < 256; ++i) {
        const int r = int(p->a[grey ? i : 3 * i]), g = int(p->a[grey ? i : 3 * i + 1]), b = int(p->a[grey ? i : 3 * i + 2]);
        x.gs.palette.push_back(static_cast<uint8_t>(r));
        x.gs.palette.push_back(static_cast<uint8_t>(g));
        x.gs.palette.push_back(static_cast<uint8_t>(b));
      }
    }
  }
}

// --- images ----------------------------------------------------------------

void BeginImage(Xl& x) {
  // Set first, so each early return below leaves the image refused. ReadImage then still consumes
  // the data blocks but ignores them, and EndImage does nothing.
  x.inImage = false;
  x.img.clear();
  x.jpeg.clear();
  const Attr* w = A(x, 108);
  const Attr* h = A(x, 107);
  if (!w || !h) return;
  // The caps of 1e9 keep the size test below within 64 bits: 3e9 bytes per row times 1e9 rows is
  // 3e18, under the limit of about 9.2e18.
  x.imgW = static_cast<int32_t>(std::min(std::max(0.0, w->v[0]), 1e9));
  x.imgH = static_cast<int32_t>(std::min(std::max(0.0, h->v[0]), 1e9));
  const Attr* depth = A(x, 98);
  const int d = depth ? static_cast<int>(depth->v[0]) : 2;
  // Code 0 is 1 bit, 1 is 4 bits and the rest 8 bits, which is also what a missing attribute
  // gives.
  x.imgDepth = d == 0 ? 1 : d == 1 ? 4 : 8;
  const Attr* map = A(x, 100);
  x.imgMapping = map ? static_cast<int>(map->v[0]) : 0;
  x.imgComponents = (x.imgMapping == 0 && x.gs.colorSpace == 2) ? 3 : 1;
  const Attr* dst = A(x, 103);
  x.imgDstW = dst ? dst->v[0] : x.imgW;
  x.imgDstH = dst ? dst->v[1] : x.imgH;
  // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
  x.rowBytes = (static_cast<int64_t>(x.imgW) * x.imgDepth * x.imgComponents + 7) / 8;
  if (x.imgW < 1 || x.imgH < 1 || x.rowBytes * x.imgH > kMaxImageBytes) return;
  x.seed.assign(static_cast<size_t>(x.rowBytes), 0);
  x.inImage = true;
}

// Adds one row; rows beyond the declared height are dropped, so img stays within the size
// BeginImage approved. A short row is filled up with zeros.
void PutRow(Xl& x, const uint8_t* row, int64_t n) {
  if (static_cast<int64_t>(x.img.size()) >= x.rowBytes * x.imgH) return;
  const size_t at = x.img.size();
  x.img.resize(at + static_cast<size_t>(x.rowBytes), 0);
  std::memcpy(&x.img[at], row, static_cast<size_t>(std::min(n, x.rowBytes)));
}

// Serves images and patterns alike. The rows pile up in img over several blocks, so a picture may
// come in strips.
int ReadImage(Xl& x) {
  const Attr* cm = A(x, 101);
  const Attr* bh = A(x, 99);
  const Attr* pad = A(x, 110);
  const int mode = cm ? static_cast<int>(cm->v[0]) : 0;
  const int64_t rows = bh ? static_cast<int64_t>(std::max(0.0, bh->v[0])) : 0;
  int st = TakeData(x);
  if (st != VK_SUCCESS || !x.haveData || !x.inImage) return st;
  const int64_t padTo = pad ? static_cast<int64_t>(std::max(1.0, pad->v[0])) : 4;
  // Rows in the stream are padded to a multiple of padTo: 10 bytes with a padding of 4 take 12.
  const int64_t stride = (x.rowBytes + padTo - 1) / padTo * padTo;
  const uint8_t* d = x.data.data();
  const int64_t n = static_cast<int64_t>(x.data.size());
  if (mode == 0 || mode == 1) {
    std::vector<uint8_t> raw;
    if (mode == 0) {
      raw.assign(d, d + n);
    } else {
      const int64_t limit = std::min<int64_t>(stride * std::max<int64_t>(rows, 1), kMaxImageBytes);
      for (int64_t i = 0; i < n && static_cast<int64_t>(raw.size()) < limit;) {
        // Run-length bytes: 0 to 127 copies the next c + 1 bytes, -1 to -127 repeats the next byte
        // 1 - c times, and -128 is skipped. FE 41 has c = -2 and gives 41 three times.
        const int8_t c = static_cast<int8_t>(d[i++]);
        if (c >= 0) {
          // A literal run that goes past the block is cut to the bytes that are there.
          const int64_t k = std::min<int64_t>(c + 1, n - i);
          raw.insert(raw.end(), d + i, d + i + k);
          i += k;
        } else if (c != -128) {
          if (i >= n) break;
          raw.insert(raw.end(), static_cast<size_t>(1 - c), d[i++]);
        }
      }
    }
    // Tests for rowBytes, not the stride, so a last row sent without its padding still counts.
    // With no row count given, all complete rows are taken.
    for (int64_t off = 0; off + x.rowBytes <= static_cast<int64_t>(raw.size()) && (rows == 0 || off / stride < rows);
         off += stride)
      PutRow(x, raw.data() + off, x.rowBytes);
  } else if (mode == 2) {
    // JPEG: the blocks are one JPEG stream, decoded by the host at EndImage.
    if (static_cast<int64_t>(x.jpeg.size()) + n <= kMaxImageBytes) x.jpeg.insert(x.jpeg.end(), d, d + n);
  } else if (mode == 3) {
    // Delta row: each row is a byte count and commands against the seed row.
    int64_t i = 0;
    for (int64_t r = 0; r < rows && i + 2 <= n; ++r) {
      // The count is low byte first whatever order the stream declares, so U16 is not used.
      const int64_t count = d[i] | d[i + 1] << 8;
      i += 2;
      const int64_t stop = std::min(n, i + count);
      int64_t at = 0;
      while (i < stop) {
        const uint8_t c = d[i++];
        // The top three bits hold the number of bytes to replace, less one, and the low five the
        // distance to skip: 0x25 skips 5 and replaces 2. A distance of 31 goes on in further bytes
        // until one is not 255.
        const int64_t k = (c >> 5) + 1;
        int64_t offset = c & 31;
        if (offset == 31) {
          while (i < stop) {
            const uint8_t e = d[i++];
            offset += e;
            if (e != 255) break;
          }
        }
        at += offset;
        for (int64_t j = 0; j < k && i < stop; ++j, ++at, ++i)
          if (at < x.rowBytes) x.seed[static_cast<size_t>(at)] = d[i];
      }
      // The next row starts where the count said, even if the commands ended early. A count of 0
      // has no commands and repeats the row before.
      i = stop;
      PutRow(x, x.seed.data(), x.rowBytes);
    }
  }
  return VK_SUCCESS;
}

// Places a decoded bitmap from the cursor over the destination size.
int PlaceRaster(Xl& x, VecRasterObject& o, int32_t rows) {
  // A picture that stopped early keeps its scale: 40 rows of 100 with a height of 200 cover 80
  // units. BeginImage has made sure that imgH is at least 1.
  const double dh = x.imgDstH * rows / x.imgH;
  const VecPoint a = Map(x, x.gs.cx, x.gs.cy), b = Map(x, x.gs.cx + x.imgDstW, x.gs.cy + dh);
  // p1 is the top left and p2 the bottom right in the Y-up drawing, whichever way the matrix
  // turned the two mapped corners.
  o.p1 = {std::min(a.x, b.x), std::max(a.y, b.y), 0, 0};
  o.p2 = {std::max(a.x, b.x), std::min(a.y, b.y), 0, 0};
  return AddObject(x, VEC_KIND_RASTER, &o);
}

// JPEG image data go to the file host's decoder; without one the image is
// left out, not the page.
int EndJpegImage(Xl& x) {
  std::vector<uint8_t> bytes;
  // Swapped out at once, so the stored bytes are gone on every way out of here.
  bytes.swap(x.jpeg);
  LoadFromMemoryFunction load = x.s->loadFromMemory;
  if (!x.drawing || !load || bytes.empty()) return VK_SUCCESS;
  VecRasterObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_RASTER;
  o.bitmap.uStructSize = sizeof o.bitmap;
  FilterFileInfo info;
  std::memset(&info, 0, sizeof info);
  const int st = load(bytes.data(), &o.bitmap.bitmap, sizeof(BITMAPHANDLE), 24, VK_ORDER_BGR,
                      static_cast<uint64_t>(bytes.size()), nullptr, &info);
  if (st != VK_SUCCESS) {
    V_FreeBitmap(&o.bitmap.bitmap);
    return VK_SUCCESS;  // an undecodable picture leaves a blank, as a printer would
  }
  // The full height is passed because the decoded picture stands for the whole image, not for a
  // number of rows received.
  const int placed = PlaceRaster(x, o, x.imgH);
  V_FreeBitmap(&o.bitmap.bitmap);
  return placed;
}

// Row y of the decoded image as BGR, through the palette or grey levels.
void ImageRowBgr(Xl& x, int32_t y, uint8_t* bgr) {
  const std::vector<uint8_t>& pal = x.gs.palette;
  // y must be below the number of rows received; both callers take it from img.size() / rowBytes.
  const uint8_t* src = &x.img[static_cast<size_t>(y) * x.rowBytes];
  for (int32_t i = 0; i < x.imgW; ++i) {
    int r, g, b;
    if (x.imgComponents == 3) {
      r = src[3 * i], g = src[3 * i + 1], b = src[3 * i + 2];
    } else {
      int v;
      if (x.imgDepth == 8) v = src[i];
      else if (x.imgDepth == 4) v = (src[i / 2] >> (i % 2 ? 0 : 4)) & 15;
      else v = (src[i / 8] >> (7 - i % 8)) & 1;
      // An index without a palette entry is treated as a grey level below instead.
      if (x.imgMapping == 1 && 3 * static_cast<size_t>(v) + 2 < pal.size()) {
        r = pal[3 * v], g = pal[3 * v + 1], b = pal[3 * v + 2];
      } else {
        // Without a palette a set 1-bit sample is black and a clear one white. Four-bit greys are
        // spread by 17, so 15 becomes 255.
        if (x.imgDepth == 1) v = v ? 0 : 255;
        else if (x.imgDepth == 4) v *= 17;
        r = g = b = v;
      }
    }
    bgr[3 * i] = static_cast<uint8_t>(b);
    bgr[3 * i + 1] = static_cast<uint8_t>(g);
    bgr[3 * i + 2] = static_cast<uint8_t>(r);
  }
}

// --- raster patterns ---------------------------------------------------------

constexpr size_t kMaxPatterns = 256;
// 16,777,216 pixels of 3 bytes. A fill that would need more is painted in the pattern's mean
// colour.
constexpr int64_t kMaxPatternFillPixels = int64_t(1) << 24;

// Patterns arrive like images (same attributes and compressions) and are
// kept by their PatternDefineID.
void BeginRastPattern(Xl& x) {
  const Attr* id = A(x, 105);
  BeginImage(x);
  // Shares the image fields with BeginImage. A pattern without an id could not be found again, so
  // it is refused, though its data blocks are still read past.
  x.inPattern = x.inImage && id;
  if (!x.inPattern) x.inImage = false;
  x.patternId = id ? static_cast<int>(id->v[0]) : 0;
}

void EndRastPattern(Xl& x) {
  if (!x.inPattern) return;
  x.inPattern = x.inImage = false;
  const int32_t rows = static_cast<int32_t>(x.img.size() / static_cast<size_t>(x.rowBytes));
  // Kept just when all rows have come. JPEG blocks leave img empty, so a pattern sent that way
  // counts no rows and is not stored.
  if (rows == x.imgH && x.imgDstW > 0 && x.imgDstH > 0) {
    XlPattern p;
    p.id = x.patternId;
    p.w = x.imgW, p.h = x.imgH, p.dstW = x.imgDstW, p.dstH = x.imgDstH;
    p.bgr.resize(static_cast<size_t>(p.w) * p.h * 3);
    // Converted with the palette in force now; a later colour space change does not alter the
    // stored pattern.
    for (int32_t y = 0; y < rows; ++y) ImageRowBgr(x, y, &p.bgr[static_cast<size_t>(y) * p.w * 3]);
    auto same = std::find_if(x.patterns.begin(), x.patterns.end(), [&](const XlPattern& q) { return q.id == p.id; });
    // A repeated id replaces the old pattern in its place, which works even with the table full. A
    // new id beyond the limit is dropped.
    if (same != x.patterns.end()) *same = std::move(p);
    else if (x.patterns.size() < kMaxPatterns) x.patterns.push_back(std::move(p));
  }
  x.img.clear();
  x.img.shrink_to_fit();
}

// Returns null for an unknown id. The pointer is good until a pattern is added or replaced.
const XlPattern* FindPattern(const Xl& x, int id) {
  for (const XlPattern& p : x.patterns)
    if (p.id == id) return &p;
  return nullptr;
}

// The pattern's mean colour (0x00BBGGRR), for pens and fills too large to tile.
uint32_t PatternMean(const XlPattern& p) {
  uint64_t sum[3] = {0, 0, 0};
  const size_t n = p.bgr.size() / 3;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += p.bgr[3 * i + c];
  if (!n) return 0;
  // The pixels are stored blue first, so sum[0] goes to the top byte.
  return static_cast<uint32_t>(sum[2] / n | (sum[1] / n) << 8 | (sum[0] / n) << 16);
}

void SetClip(Xl& x, std::vector<VecPoint> pts, std::vector<uint8_t> types, bool intersect);

// Fills the path with the brush's pattern: the path becomes the clip for a
// raster of tiles over its box, whose pixels line up with the pattern's
// grid from its origin; the clip in force is put back after it.
int FillWithPattern(Xl& x, const XlPattern& pat, const std::vector<VecPoint>& pts, const std::vector<uint8_t>& types) {
  Gs& g = x.gs;
  double tw = g.patW > 0 ? g.patW : pat.dstW, th = g.patH > 0 ? g.patH : pat.dstH;
  const VecPoint o = Map(x, g.patOx, g.patOy), far = Map(x, g.patOx + tw, g.patOy + th);
  const double ox = o.x, oy = o.y;
  // Size of one pattern pixel in the drawing. The tile's two opposite corners are mapped, so the
  // matrix scale is included.
  const double pw = std::fabs(far.x - ox) / pat.w, ph = std::fabs(oy - far.y) / pat.h;
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  for (const VecPoint& q : pts) {
    const double qx = q.x, qy = q.y;
    bx0 = std::min(bx0, qx), by0 = std::min(by0, qy), bx1 = std::max(bx1, qx), by1 = std::max(by1, qy);
  }
  // Leaves out pixels too small to divide by and boxes without area; the negated form catches NaN
  // as well.
  if (!(pw > 1e-6 && ph > 1e-6) || !(bx1 > bx0 && by1 > by0)) return VK_SUCCESS;
  // First grid column and row touching the box, rows counted downward from the origin. With the
  // origin at 100, pixels 2 wide and a box from 105, c0 = floor(2.5) = 2 and the raster starts at
  // 104, on the grid and just left of the box.
  const double c0 = std::floor((bx0 - ox) / pw), r0 = std::floor((oy - by1) / ph);
  const double cols = std::ceil((bx1 - ox) / pw) - c0, rowsD = std::ceil((oy - by0) / ph) - r0;
  if (cols < 1 || rowsD < 1 || cols * rowsD > double(kMaxPatternFillPixels)) {
    std::vector<VecPoint> p = pts;
    std::vector<uint8_t> t = types;
    VecPenDesc none{};
    none.uStructSize = sizeof none;
    none.u.log = {5, 0, 0, 0};
    return AddPolyDraw(x, p, t, g.fillMode == 1 ? 32 : 0, none, BrushDesc(x, true, PatternMean(pat)));
  }
  const int32_t w = static_cast<int32_t>(cols), h = static_cast<int32_t>(rowsD);
  // The clip is saved before the path is cut into it. From here on the function has one exit, so
  // that the restore at the end is reached on errors too.
  const std::vector<VecPoint> heldPts = g.clipPts;
  const std::vector<uint8_t> heldTypes = g.clipTypes;
  const bool heldAlternate = g.clipAlternate;
  const int heldMode = g.clipMode;
  // SetClip reads the path under clipMode, but this path is a fill and must follow the fill mode,
  // so the mode is switched for the one call.
  g.clipMode = g.fillMode;
  SetClip(x, pts, types, true);
  g.clipMode = heldMode;
  VecRasterObject r{};
  V_VecInitObject(&r.header);
  r.header.uStructSize = sizeof r;
  r.header.kind = VEC_KIND_RASTER;
  r.bitmap.uStructSize = sizeof r.bitmap;
  int st = V_CreateBitmap(&r.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, w, h, 24, VK_ORDER_BGR,
                          nullptr, 1, nullptr, 0);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  // Remainder that is right for negative positions too, where the box lies left of or above the
  // origin: -1 with 8 columns gives 7.
  auto wrap = [](double v, int32_t n) { return static_cast<int32_t>(v - std::floor(v / n) * n); };
  for (int32_t y = 0; y < h && st == VK_SUCCESS; ++y) {
    const uint8_t* src = &pat.bgr[static_cast<size_t>(wrap(r0 + y, pat.h)) * pat.w * 3];
    for (int32_t i = 0; i < w; ++i) std::memcpy(&row[3 * static_cast<size_t>(i)], src + 3 * wrap(c0 + i, pat.w), 3);
    const int put = V_PutBitmapRow(&r.bitmap.bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    if (put < 0) st = put;
  }
  if (st == VK_SUCCESS) {
    r.p1 = {ox + c0 * pw, oy - r0 * ph, 0, 0};
    r.p2 = {ox + (c0 + w) * pw, oy - (r0 + h) * ph, 0, 0};
    st = AddObject(x, VEC_KIND_RASTER, &r);
  }
  V_FreeBitmap(&r.bitmap.bitmap);
  g.clipPts = heldPts;
  g.clipTypes = heldTypes;
  g.clipAlternate = heldAlternate;
  // The narrowed clip may have been written to the drawing, so the restored one has to be written
  // again before the next object.
  x.clipDirty = true;
  return st;
}

int EndImage(Xl& x) {
  if (!x.inImage) return VK_SUCCESS;
  x.inImage = false;
  // Any JPEG data make the whole image a JPEG image; rows from other blocks are discarded.
  if (!x.jpeg.empty()) {
    x.img.clear();
    return EndJpegImage(x);
  }
  // Counts what actually came, so an image with missing rows is drawn as far as it goes.
  const int32_t rows = static_cast<int32_t>(x.img.size() / static_cast<size_t>(x.rowBytes));
  int st = VK_SUCCESS;
  if (x.drawing && rows > 0) {
    const int32_t w = x.imgW;
    std::vector<uint8_t> bgr(static_cast<size_t>(w) * 3);
    VecRasterObject o{};
    V_VecInitObject(&o.header);
    o.header.uStructSize = sizeof o;
    o.header.kind = VEC_KIND_RASTER;
    o.bitmap.uStructSize = sizeof o.bitmap;
    st = V_CreateBitmap(&o.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, w, rows, 24, VK_ORDER_BGR,
                        nullptr, 1, nullptr, 0);
    for (int32_t y = 0; y < rows && st == VK_SUCCESS; ++y) {
      ImageRowBgr(x, y, bgr.data());
      const int put = V_PutBitmapRow(&o.bitmap.bitmap, bgr.data(), y, static_cast<uint32_t>(bgr.size()));
      if (put < 0) st = put;
    }
    if (st == VK_SUCCESS) st = PlaceRaster(x, o, rows);
    V_FreeBitmap(&o.bitmap.bitmap);
  }
  x.img.clear();
  x.img.shrink_to_fit();
  return st;
}

// --- fonts and text ----------------------------------------------------------

std::string NameOf(const Attr* a) {
  // Codes are cut to their low byte and names to 64 characters. Downloads and requests both pass
  // through here, so long names still match. A value that is not an array gives an empty name.
  std::string n;
  if (!a || a->kind != 7) return n;
  for (double v : a->a) {
    if (n.size() >= 64) break;
    n.push_back(static_cast<char>(static_cast<int>(v) & 0xFF));
  }
  return n;
}

// Exact match, null when there is none. The pointer is lost when another font is added.
XlFont* FindFont(Xl& x, const std::string& name) {
  for (auto& f : x.fonts)
    if (f.name == name) return &f;
  return nullptr;
}

// A segment of the font header after the 8-byte descriptor: segments are a
// 2-byte id and a 4-byte size; streams with 2-byte sizes are read too when
// the 4-byte walk does not find it.
bool FontSegment(const std::vector<uint8_t>& h, uint32_t want, size_t minLen, std::vector<uint8_t>* out) {
  // Tries 4-byte sizes first, then starts over with 2-byte ones. A size that runs past the header
  // ends the walk, which is how the wrong width usually shows itself.
  for (int width : {4, 2}) {
    size_t i = 8;
    while (i + 2 + width <= h.size()) {
      const uint32_t id = h[i] << 8 | h[i + 1];
      uint64_t len = 0;
      for (int k = 0; k < width; ++k) len = len << 8 | h[i + 2 + k];
      i += 2 + width;
      if (id == 0xFFFF) break;
      if (len > h.size() - i) break;
      if (id == want && len >= minLen) {
        out->assign(h.begin() + static_cast<std::ptrdiff_t>(i), h.begin() + static_cast<std::ptrdiff_t>(i + len));
        return true;
      }
      i += static_cast<size_t>(len);
    }
  }
  return false;
}

void EndFontHeader(Xl& x) {
  // Taken out of `pending` first, so whatever happens below, the next font starts from a blank
  // one.
  XlFont f = std::move(x.pending);
  x.pending = XlFont();
  x.inFontHeader = false;
  if (f.header.size() < 8 || f.header[0] != 0) return;
  f.type = f.header[4] == 254 ? 254 : f.header[4] == 1 ? 1 : 0;
  if (!f.type) return;
  // The bitmap resolution segment ("BR": x and y dots per inch): glyphs are
  // scaled from it to the session's units.
  std::vector<uint8_t> br;
  if (FontSegment(f.header, 0x4252, 4, &br)) {
    // High byte first: 01 2C 01 2C is 300 by 300.
    const double rx = br[0] << 8 | br[1], ry = br[2] << 8 | br[3];
    if (rx > 0) f.resX = rx;
    if (ry > 0) f.resY = ry;
  }
  if (f.type == 1) {
    // The GT segment's tables make the font object; outlines come with ReadChar.
    std::vector<uint8_t> gt;
    if (!FontSegment(f.header, 0x4754, 12, &gt)) return;
    auto sf = std::make_shared<PclSoftFont>();
    sf->format = 15;
    sf->tt = std::make_shared<PclTrueTypeFont>();
    sf->tt->gt.swap(gt);
    // A font whose tables cannot be opened is not stored, and text in that name falls back to the
    // built-in faces.
    if (OpenTrueTypeTables(sf->tt.get()) != VK_SUCCESS) return;
    f.tt = std::move(sf);
  }
  // A font of the same name is replaced whole, including the glyphs downloaded for it before.
  if (XlFont* old = FindFont(x, f.name)) *old = std::move(f);
  else if (x.fonts.size() < kMaxFonts) x.fonts.push_back(std::move(f));
}

// TrueType character data: format 1, class 0, 1 or 2 (a header of 6, 10 or
// 12 bytes ending with the glyph id), then the glyph's outline bytes.
// A character code from the stream as 0 to 65535: a negative, huge or NaN
// value (hostile data types) is held to that range before any conversion.
uint16_t CharCodeOf(double code) {
  if (!(code > 0)) return 0;
  return static_cast<uint16_t>(code < 65535.0 ? code : 65535.0);
}

int ReadTrueTypeChar(Xl& x, XlFont& f, double code) {
  const std::vector<uint8_t>& d = x.data;
  if (!f.tt || d.size() <= 10) return VK_SUCCESS;
  const int cls = d[1];
  // Ends the parse with a format error, unlike the checks around it, which just skip the
  // character.
  if (cls < 0 || cls > 2) return VK_ERR_FORMAT;
  const size_t head = cls == 0 ? 6 : cls == 1 ? 10 : 12;
  const uint16_t gid = static_cast<uint16_t>(d[head - 2] << 8 | d[head - 1]);
  const uint32_t c = CharCodeOf(code);
  AddTrueTypeGlyphBytes(f.tt.get(), static_cast<int32_t>(c), gid, d.data() + head, static_cast<int32_t>(d.size() - head));
  return VK_SUCCESS;
}

int ReadChar(Xl& x) {
  const std::string name = NameOf(A(x, 168));
  const Attr* code = A(x, 162);
  int st = TakeData(x);
  if (st != VK_SUCCESS || !x.haveData || !code) return st;
  // Without a name in the operator the one set by the preceding begin-character operator is used.
  XlFont* f = FindFont(x, name.empty() ? x.pending.name : name);
  if (f && f->type == 1) return ReadTrueTypeChar(x, *f, code->v[0]);
  if (!f || f->type != 254) return VK_SUCCESS;
  const std::vector<uint8_t>& d = x.data;
  if (d.size() < 10 || d[0] != 0) return VK_SUCCESS;
  BitmapGlyph g;
  // Offsets are signed, so the two bytes go through int16_t: FF FE is -2. Width and height stay
  // unsigned.
  g.left = static_cast<int16_t>(d[2] << 8 | d[3]);
  g.top = static_cast<int16_t>(d[4] << 8 | d[5]);
  g.width = d[6] << 8 | d[7];
  g.height = d[8] << 8 | d[9];
  // Both sides are at most 65535, so the product stays below 2^30. A block with fewer bytes than
  // this is ignored.
  const size_t need = static_cast<size_t>((g.width + 7) / 8) * g.height;
  if (d.size() - 10 < need) return VK_SUCCESS;
  g.bits.assign(d.begin() + 10, d.begin() + 10 + static_cast<std::ptrdiff_t>(need));
  const uint16_t c = CharCodeOf(code->v[0]);
  auto it = std::lower_bound(f->glyphs.begin(), f->glyphs.end(), c,
                             [](const std::pair<uint16_t, BitmapGlyph>& a, uint16_t k) { return a.first < k; });
  // A code sent again replaces its glyph; a new one goes in at its sorted place, which Find
  // depends on.
  if (it != f->glyphs.end() && it->first == c) it->second = std::move(g);
  else f->glyphs.insert(it, {c, std::move(g)});
  return VK_SUCCESS;
}

struct FaceRow {
  const char* prefix;
  const char* face;
  int weight, italic;
};
// Matched by prefix from the top, and the first hit wins. A longer name must therefore stand
// before its own beginning: "Courier BdIt" before "Courier Bd", and both before "Courier".
const FaceRow kFaces[] = {
    {"Courier BdIt", "Courier", 700, 1}, {"Courier It", "Courier", 400, 1}, {"Courier Bd", "Courier", 700, 0},
    {"CourierPS", "CourierPS", 400, 0}, {"Courier", "Courier", 400, 0}, {"CG Times BdIt", "CG Times", 700, 1},
    {"CG Times Bd", "CG Times", 700, 0}, {"CG Times It", "CG Times", 400, 1}, {"CG Times", "CG Times", 400, 0},
    {"Univers MdIt", "Univers Medium", 400, 1}, {"Univers Md", "Univers Medium", 400, 0},
    {"Univers BdIt", "Univers Medium", 700, 1}, {"Univers Bd", "Univers Medium", 700, 0},
    {"TimesNewRmn BdIt", "Times New Roman", 700, 1}, {"TimesNewRmn It", "Times New Roman", 400, 1},
    {"TimesNewRmn Bd", "Times New Roman", 700, 0}, {"TimesNewRmn", "Times New Roman", 400, 0},
    {"Italic Arial BdIt", "Arial", 700, 1}, {"Arial It", "Arial", 400, 1}, {"Arial Bd", "Arial", 700, 0},
    {"Arial", "Arial", 400, 0}, {"LetterGothic Bd", "Letter Gothic", 700, 0},
    {"LetterGothic It", "Letter Gothic", 400, 1}, {"LetterGothic", "Letter Gothic", 400, 0},
    {"Italic Univers CdMdIt", "Univers Condensed Medium", 400, 1},
    {"Univers CdMd", "Univers Condensed Medium", 400, 0}, {"Garamond Antiqua", "Garamond Antiqua", 400, 0},
    {"Garamond KrsvHlb", "Garamond Halbfett", 400, 0}, {"Garamond Krsv", "Garamond Kursiv", 400, 0},
    {"Garamond Hlb", "Courier", 400, 0}, {"CG Omega", "CG Omega", 400, 0}, {"Albertus Xb", "Courier", 400, 0},
    {"Albertus Md", "Albertus Medium", 400, 0}, {"AntiqOlive", "Antique Olive", 400, 0},
    {"Clarendon CdBd", "Albertus Extra", 700, 0}, {"Marigold", "Marigold", 400, 0},
    {"Coronet", "Coronet", 400, 0}, {"Helvetica Nr", "Helvetica Narrow", 400, 0},
    {"Helvetica Lt", "Helvetica Light", 400, 0}, {"Helvetica Blk", "Helvetica Black", 400, 0},
    {"Helvetica", "Helvetica", 400, 0}, {"Palatino Rmn", "Palatino Roman", 400, 0},
    {"ITCBookman Lt", "ITC Bookman Light", 400, 0}, {"ITCBookman Db", "ITC Bookman Demi", 400, 0},
    {"ITCAvantGardBkOb", "ITC Avant Garde Book Oblique", 400, 0},
    {"ITCAvantGard Bk", "ITC Avant Garde Book", 400, 0},
    {"ITCAvantGardDbOb", "ITC Avant Garde Demi Oblique", 400, 0},
    {"ITCAvantGard Db", "ITC Avant Garde Demi", 400, 0}, {"NwCentSchlbk", "Century Schoolbook Roman", 400, 0},
    {"ZapfChanceryMdIt", "ITC Zapf Chancery Medium", 400, 1}, {"Times", "Times Roman", 400, 0},
    {"Line Printer ", "Line Printer 16", 400, 0}, {"POSTNET BARCODE", "POSTNET Barcode", 400, 0}};

int TextBuiltIn(Xl& x, const std::vector<uint16_t>& codes, const std::vector<double>& dx) {
  std::string text;
  // The text object takes one byte per character, so codes outside 0x20 to 0xFF become blanks and
  // keep the positions of the others.
  for (uint16_t c : codes) text.push_back(static_cast<char>(c >= 0x20 && c < 0x100 ? c : ' '));
  double advance = 0;
  // Characters without a spacing entry move on by an estimate from the size: 22 units give 10.
  for (size_t i = 0; i < codes.size(); ++i) advance += i < dx.size() ? dx[i] : x.gs.charSize / 2.2;
  if (x.drawing && !text.empty()) {
    VecTextObject t{};
    V_VecInitObject(&t.header);
    t.header.uStructSize = sizeof t;
    t.header.kind = VEC_KIND_TEXT;
    t.flags = 0x2800;
    const double scale = x.gs.ctm.Scale();
    t.height = x.gs.charSize * scale;
    t.pen.uStructSize = sizeof t.pen;
    t.pen.u.log = {0, 1, 0, x.gs.brush};
    t.brush = BrushDesc(x, true, x.gs.brush);
    t.font.uStructSize = sizeof t.font;
    VecLogFont& lf = t.font.font;
    // Character size in points for a session measured in inches: 50 units at 300 per inch are 12.
    // t.height above is the same size in drawing units, with the matrix applied.
    lf.height = static_cast<int32_t>(x.gs.charSize * 72 / x.upmX);
    lf.weight = 400;
    std::strncpy(lf.faceName, "Courier", sizeof lf.faceName - 1);
    for (const FaceRow& r : kFaces)
      if (x.gs.fontName.compare(0, std::strlen(r.prefix), r.prefix) == 0) {
        std::memset(lf.faceName, 0, sizeof lf.faceName);
        std::strncpy(lf.faceName, r.face, sizeof lf.faceName - 1);
        lf.weight = r.weight;
        lf.italic = static_cast<uint8_t>(r.italic);
        break;
      }
    t.base = Map(x, x.gs.cx, x.gs.cy);
    t.text = &text[0];
    const int st = AddObject(x, VEC_KIND_TEXT, &t);
    if (st != VK_SUCCESS) return st;
  }
  // Moved on skipped pages too, as text that follows counts on it.
  x.gs.cx += advance;
  return VK_SUCCESS;
}

// A glyph is a 1-bit raster: set bits in the text colour, clear bits transparent.
int DrawBitmapGlyph(Xl& x, const XlFont& f, const BitmapGlyph& g) {
  if (g.width <= 0 || g.height <= 0) return VK_SUCCESS;
  // User units per font dot: a 300-dot glyph in a session of 600 units has 2.
  const double sx = x.upmX / f.resX, sy = x.upmY / f.resY;
  // User space runs down, so a positive top moves the bitmap up from the baseline.
  const double ox = x.gs.cx + g.left * sx, oy = x.gs.cy - g.top * sy;
  const uint32_t c = x.gs.brush;
  // Entry 0 stands for clear bits and is made transparent below. The brush is 0x00BBGGRR and the
  // entry wants blue first, hence the shift by 16 in front.
  VK_RGBQUAD palette[2] = {{255, 255, 255, 0},
                           {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0}};
  VecRasterObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_RASTER;
  o.bitmap.uStructSize = sizeof o.bitmap;
  int st = V_CreateBitmap(&o.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, g.width, g.height, 1, 0,
                          palette, 1, nullptr, 0);
  const int32_t rb = (g.width + 7) / 8;
  for (int32_t y = 0; y < g.height && st == VK_SUCCESS; ++y) {
    const int put = V_PutBitmapRow(&o.bitmap.bitmap, &g.bits[static_cast<size_t>(y) * rb], y, static_cast<uint32_t>(rb));
    if (put < 0) st = put;
  }
  if (st == VK_SUCCESS) {
    // Clear bits are see-through: glyph boxes overlap their neighbours
    // (kerning, italics, small sizes) and must not erase their ink.
    o.bitmap.bitmap.Flags |= VK_BMF_TRANSPARENT;
    o.bitmap.bitmap.TransparentColor = static_cast<int32_t>(VK_PALETTEINDEX(0));
    o.header.flags |= kRasterTransparent | VEC_OBJ_RASTER_GLYPH;
    const VecPoint a = Map(x, ox, oy), b = Map(x, ox + g.width * sx, oy + g.height * sy);
    o.p1 = {std::min(a.x, b.x), std::max(a.y, b.y), 0, 0};
    o.p2 = {std::max(a.x, b.x), std::min(a.y, b.y), 0, 0};
    st = AddObject(x, VEC_KIND_RASTER, &o);
  }
  V_FreeBitmap(&o.bitmap.bitmap);
  return st;
}

// TrueType text: each glyph rendered at the session's resolution (the
// rasteriser draws a point size at 300 dpi, so the size is scaled to give
// the session's dots), placed as a bitmap glyph from its ascent and left
// bearing; a glyph of the stream's own dots keeps its thin strokes.
int TextTrueType(Xl& x, XlFont& f, const std::vector<uint16_t>& codes, const std::vector<double>& dx) {
  // User units per inch, whatever the session's measure is.
  const double perInch = x.upmY / MeasureFactor(x.measure);  // user units
  const double dpi = std::max(72.0, std::min(1200.0, perInch));
  // 100 units at 600 per inch are 12 points. The rasteriser works at 300 dpi, so 24 points are
  // asked for to get 600 dpi dots.
  const double points = x.gs.charSize * 72 / perInch * dpi / 300;
  XlFont dots;  // dots per measure
  dots.resX = dots.resY = dpi * MeasureFactor(x.measure);
  const double sx = x.upmX / dots.resX;
  for (size_t i = 0; i < codes.size(); ++i) {
    const PclTrueTypeGlyphImage* img = nullptr;
    // Rendered on pages that are not drawn as well, because the advance of the image moves the
    // cursor.
    const bool have = f.tt && RenderTrueTypeGlyph(x.s, f.tt.get(), codes[i], x.gs.brush, points, &img) == VK_SUCCESS && img;
    if (have && x.drawing && img->width > 0) {
      BitmapGlyph g;
      g.left = img->left;
      g.top = img->ascent;
      g.width = img->width;
      g.height = img->height;
      g.bits = img->bits;
      const int st = DrawBitmapGlyph(x, dots, g);
      if (st != VK_SUCCESS) return st;
    }
    // The stream's own spacing comes first, then the glyph's advance turned into user units, then
    // half the character size for a glyph that could not be made.
    if (i < dx.size()) x.gs.cx += dx[i];
    else if (have) x.gs.cx += img->advance * sx;
    else x.gs.cx += x.gs.charSize / 2;
  }
  return VK_SUCCESS;
}

int Text(Xl& x) {
  const Attr* td = A(x, 171);
  if (!td || td->kind != 7) return VK_SUCCESS;
  std::vector<uint16_t> codes;
  for (double v : td->a) codes.push_back(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF));
  std::vector<double> dx;
  if (const Attr* xs = A(x, 175))
    if (xs->kind == 7) dx = xs->a;
  // sint16 spacing arrives as unsigned when sent as uint16; bytes stay as given.
  XlFont* f = FindFont(x, x.gs.fontName);
  if (f && f->type == 1) return TextTrueType(x, *f, codes, dx);
  if (!f || f->type != 254) return TextBuiltIn(x, codes, dx);
  const double sx = x.upmX / f->resX;
  for (size_t i = 0; i < codes.size(); ++i) {
    const BitmapGlyph* g = f->Find(codes[i]);
    if (g && x.drawing) {
      const int st = DrawBitmapGlyph(x, *f, *g);
      if (st != VK_SUCCESS) return st;
    }
    // Without spacing, the right edge of the bitmap stands in for the advance. A missing glyph
    // with no spacing moves nothing.
    if (i < dx.size()) x.gs.cx += dx[i];
    else if (g) x.gs.cx += (g->width + g->left) * sx;
  }
  return VK_SUCCESS;
}

// Stores the name alone. Text looks the font up when it draws, so a font downloaded after being
// selected is still found.
void SetFont(Xl& x) {
  const Attr* n = A(x, 168);
  if (n) x.gs.fontName = NameOf(n);
  if (const Attr* s = A(x, 166)) x.gs.charSize = s->v[0];
}

// --- the operator loop -------------------------------------------------------

int Operator(Xl& x, uint8_t op) {
  // Runs one operator on the attributes gathered before it. Operators not listed, and most
  // operands that make no sense, are passed over with success, so a stream that uses more than
  // this reader knows still draws the rest.
  Gs& g = x.gs;
  switch (op) {
    case 0x41: {  // BeginSession
      if (const Attr* u = A(x, 137)) {
        if (u->v[0] > 0) x.upmX = u->v[0];
        // A single number serves both directions.
        x.upmY = u->kind >= 2 && u->v[1] > 0 ? u->v[1] : x.upmX;
      }
      if (const Attr* m = A(x, 134)) x.measure = static_cast<int>(m->v[0]);
      x.upmX = std::min(x.upmX, 1e5);
      x.upmY = std::min(x.upmY, 1e5);
      return VK_SUCCESS;
    }
    case 0x42: return kStop;  // EndSession
    case 0x43: BeginPage(x); return VK_SUCCESS;
    case 0x44: x.drawing = false; return VK_SUCCESS;
    case 0x4F:
      x.pending = XlFont();
      x.pending.name = NameOf(A(x, 168));
      x.inFontHeader = true;
      return VK_SUCCESS;
    case 0x50: {
      const int st = TakeData(x);
      // Headers may come in several blocks. A block is taken while less than 1 MiB has been
      // gathered.
      if (st == VK_SUCCESS && x.haveData && x.inFontHeader && x.pending.header.size() < (1u << 20))
        x.pending.header.insert(x.pending.header.end(), x.data.begin(), x.data.end());
      return st;
    }
    case 0x51: EndFontHeader(x); return VK_SUCCESS;
    case 0x52: x.pending.name = NameOf(A(x, 168)); return VK_SUCCESS;
    case 0x53: return ReadChar(x);
    case 0x55: return VK_SUCCESS;
    case 0x61: x.gsStack.size() < 256 ? x.gsStack.push_back(g) : void(); return VK_SUCCESS;  // PushGS
    case 0x60:  // PopGS
      if (!x.gsStack.empty()) {
        const double cx = g.cx, cy = g.cy;
        // The clip is written again just when it differs. A clip already waiting to be written
        // keeps the flag, since the drawing has not seen it. Sizes are compared first, which
        // std::equal relies on.
        const bool clipChanged = g.clipPts.size() != x.gsStack.back().clipPts.size() || x.clipDirty ||
                                 g.clipAlternate != x.gsStack.back().clipAlternate ||
                                 !std::equal(g.clipPts.begin(), g.clipPts.end(), x.gsStack.back().clipPts.begin(),
                                             [](const VecPoint& a, const VecPoint& b) { return a.x == b.x && a.y == b.y; });
        g = x.gsStack.back();
        x.gsStack.pop_back();
        // The cursor belongs to the page, not to the saved state, so it stays where it is.
        g.cx = cx, g.cy = cy;
        x.clipDirty = clipChanged;
      }
      return VK_SUCCESS;
    case 0x63:
    case 0x79: {  // SetBrushSource, SetPenSource
      uint32_t c = 0;
      bool null = false;
      if (const Attr* id = A(x, 8)) {
        // A raster pattern: brushes tile it; pens draw in its mean colour.
        const int pid = static_cast<int>(id->v[0]);
        const XlPattern* pat = FindPattern(x, pid);
        // An id that was not downloaded leaves the brush or pen as it was.
        if (!pat) return VK_SUCCESS;
        if (op == 0x63) {
          const Attr* org = A(x, 12);
          const Attr* size = A(x, 13);
          g.nullBrush = false, g.brushPattern = pid;
          g.patOx = org ? org->v[0] : 0, g.patOy = org ? org->v[1] : 0;
          g.patW = size ? size->v[0] : 0, g.patH = size ? size->v[1] : 0;
        } else {
          g.nullPen = false, g.pen = PatternMean(*pat);
        }
        return VK_SUCCESS;
      }
      if (A(x, op == 0x63 ? 4 : 5)) null = true;
      else if (!SourceColour(x, &c, &null)) return VK_SUCCESS;
      // Choosing a colour or a null brush also drops the pattern; otherwise PaintPath would go on
      // tiling.
      if (op == 0x63) g.nullBrush = null, g.brush = c, g.brushPattern = -1;
      else g.nullPen = null, g.pen = c;
      return VK_SUCCESS;
    }
    case 0x6A: SetColorSpace(x); return VK_SUCCESS;
    case 0x6B:
    case 0x6C:
      if (const Attr* p = A(x, 76)) {
        if (op == 0x6B) g.cx = p->v[0], g.cy = p->v[1];
        else g.cx += p->v[0], g.cy += p->v[1];
        // The path is not touched yet. The next segment sees the flag and starts its figure here.
        x.figureDue = true;
      }
      return VK_SUCCESS;
    case 0x6E: if (const Attr* f = A(x, 70)) g.fillMode = static_cast<int>(f->v[0]); return VK_SUCCESS;
    case 0x6F: SetFont(x); return VK_SUCCESS;
    case 0x74: g.ctm = Matrix(); return VK_SUCCESS;
    case 0x75:
      if (const Attr* o = A(x, 42)) {
        Matrix m;
        m.e = o->v[0], m.f = o->v[1];
        // New transforms apply to user coordinates before the ones already set, so a shift sent
        // after a scale is scaled too.
        g.ctm.Pre(m);
      }
      return VK_SUCCESS;
    case 0x76:
      if (const Attr* a = A(x, 41)) {
        const double r = a->v[0] * kPi / 180;
        Matrix m;
        // With 90 degrees the point (1, 0) goes to (0, 1), which is downward on the page.
        m.a = std::cos(r), m.b = std::sin(r), m.c = -std::sin(r), m.d = std::cos(r);
        g.ctm.Pre(m);
      }
      return VK_SUCCESS;
    case 0x77:
      if (const Attr* sc = A(x, 43)) {
        Matrix m;
        // A zero scale counts as 1 in x and as the x scale in y, so the matrix does not collapse.
        m.a = sc->v[0] != 0 ? sc->v[0] : 1;
        m.d = sc->kind >= 2 && sc->v[1] != 0 ? sc->v[1] : m.a;
        g.ctm.Pre(m);
      }
      return VK_SUCCESS;
    case 0x7A: if (const Attr* w = A(x, 75)) g.penWidth = std::max(0.0, w->v[0]); return VK_SUCCESS;
    case 0x84: ClosePath(x); return VK_SUCCESS;
    case 0x85: x.path.clear(); x.types.clear(); return VK_SUCCESS;
    case 0x86: {
      const int st = PaintPath(x);
      // Painting uses up the path. The clip operators further down get copies instead and leave it
      // in place.
      x.path.clear();
      x.types.clear();
      return st;
    }
    case 0x93: return BezierPath(x, false);
    case 0x95: return BezierPath(x, true);
    case 0x9B: return LinePath(x, false);
    case 0x9D: return LinePath(x, true);
    case 0x98: case 0x99: case 0xA0: case 0xA1: case 0xA2: case 0xA3: return Shape(x, op);
    case 0x91: case 0x96: case 0x97: case 0x9E: case 0x9F: return ArcShape(x, op);
    case 0x62: case 0x67: SetClip(x, x.path, x.types, op == 0x67); return VK_SUCCESS;  // SetClipReplace, -Intersect
    case 0x68: ClipRectangle(x); return VK_SUCCESS;
    case 0x69: ClipToPage(x); return VK_SUCCESS;
    case 0x7F: if (const Attr* m = A(x, 84)) g.clipMode = static_cast<int>(m->v[0]); return VK_SUCCESS;
    case 0xA8: case 0xA9: return Text(x);
    case 0xB0: BeginImage(x); return VK_SUCCESS;
    case 0xB1: return ReadImage(x);
    case 0xB2: return EndImage(x);
    case 0xB3: BeginRastPattern(x); return VK_SUCCESS;
    case 0xB4: return ReadImage(x);
    case 0xB5: EndRastPattern(x); return VK_SUCCESS;
    case 0xB6: x.inScan = true; x.scanY = g.cy; return VK_SUCCESS;  // BeginScan
    case 0xB8: x.inScan = false; return VK_SUCCESS;                 // EndScan
    case 0xB9: return ScanLines(x);                                 // ScanLineRel
    default: return VK_SUCCESS;
  }
}

// Looks for the stream header in the first 65,536 bytes, so job control text may come ahead of it.
// ')' or '(' plus 11 characters make the 12 bytes tested. Returns its offset or -1.
int64_t FindHeader(const uint8_t* p, int64_t n) {
  const int64_t lim = std::min<int64_t>(n, 1 << 16);
  for (int64_t i = 0; i + 12 <= lim; ++i)
    if ((p[i] == ')' || p[i] == '(') && std::memcmp(p + i + 1, " HP-PCL XL;", 11) == 0) return i;
  return -1;
}

// Walks the tags. A value tag fills `value`, an attribute tag files it under its id, and an
// operator tag runs on the attributes filed so far and then clears them. The byte order comes from
// the header character. A bad status ends the loop, and the code after it decides whether the
// pages read so far still count.
int ParseBuffer(PclInterpreterState* s, const uint8_t* data, int64_t size, int32_t page, int32_t* pageCount) {
  if (pageCount) *pageCount = 0;
  if (!s || !data || size <= 0) return VK_ERR_FORMAT;
  const int64_t h = FindHeader(data, size);
  if (h < 0) return VK_ERR_FORMAT;
  // On the heap, as the 256 attributes make the structure large.
  auto xp = std::make_unique<Xl>();
  Xl& x = *xp;
  x.s = s;
  x.p = data;
  x.end = size;
  x.little = data[h] == ')';
  x.target = page < 1 ? 1 : page;
  x.pos = h;
  while (x.pos < x.end && data[x.pos] != '\n') ++x.pos;
  ++x.pos;
  Attr value;
  bool haveValue = false;
  int st = VK_SUCCESS;
  while (x.pos < x.end) {
    const uint8_t tag = x.p[x.pos++];
    if ((tag >= 0xC0 && tag <= 0xC5) || (tag >= 0xD0 && tag <= 0xD5) || (tag >= 0xE0 && tag <= 0xE5)) {
      st = ReadValue(x, tag, &value);
      haveValue = true;
    } else if (tag >= 0xC8 && tag <= 0xCD) {
      st = ReadArray(x, tag, &value);
      haveValue = true;
    } else if (tag == 0xF8 || tag == 0xF9) {
      int id;
      if (tag == 0xF8) {
        // A stream that ends inside a tag is taken as finished, not as an error.
        if (!Need(x, 1)) break;
        id = x.p[x.pos++];
      } else {
        if (!Need(x, 2)) break;
        id = static_cast<int>(U16(x, x.p + x.pos));
        x.pos += 2;
      }
      // An id without a value before it is ignored. An id sent twice for one operator keeps the
      // later value and is listed once in setIds.
      if (haveValue && id >= 0 && id < 256) {
        Attr& a = x.attrs[id];
        if (!a.set) x.setIds.push_back(id);
        a.set = true;
        a.kind = value.kind;
        std::memcpy(a.v, value.v, sizeof a.v);
        a.a.swap(value.a);
      }
      haveValue = false;
    } else if (tag == 0xFA || tag == 0xFB) {
      st = ReadData(x, tag);
    } else if (tag >= 0x41 && tag <= 0xBF) {
      st = Operator(x, tag);
      ClearAttrs(x);
      haveValue = false;
      if (st == kStop) {
        st = VK_SUCCESS;
        break;
      }
    } else if (tag == 0x1B) {
      // A UEL leaves the stream.
      if (x.end - x.pos >= 8 && std::memcmp(x.p + x.pos, "%-12345X", 8) == 0) break;
    }
    // White space and reserved bytes are passed over.
    if (st != VK_SUCCESS) break;
  }
  // Written before the error checks, so callers get the number of pages seen even on failure.
  if (pageCount) *pageCount = x.pageIndex;
  // A truncated stream keeps what its pages drew.
  if (st == VK_ERR_FILE_READ && x.pageIndex >= x.target) st = VK_SUCCESS;
  if (st != VK_SUCCESS) return st;
  if (x.pageIndex == 0) return VK_ERR_FORMAT;
  if (x.pageIndex < x.target) {
    // A page past the end: the last one.
    int32_t n = 0;
    // The first pass drew nothing, since the page it waited for never began, so the data can
    // simply be parsed again. The second call asks for a page known to exist and does not come
    // back here.
    return ParseBuffer(s, data, size, x.pageIndex, &n) == VK_SUCCESS && pageCount ? (*pageCount = n, VK_SUCCESS)
                                                                                     : VK_ERR_FORMAT;
  }
  if (s->drawing) {
    VecPoint lo{0, 0, 0, 0}, hi{0, 0, 0, 0};
    // Back from 300 units per measure to user units, the space Map puts the points in: 2550 at 600
    // per measure gives 5100.
    hi.x = s->pageWidth * xp->upmX / 300;
    hi.y = s->pageLength * xp->upmY / 300;
    V_VecSetParallelogram(s->drawing, &lo, &hi);
    V_VecSetOrigin(s->drawing, nullptr);
    V_VecSetCamera(s->drawing, nullptr);
  }
  return VK_SUCCESS;
}

int LoadPage(PclInterpreterState* s, VKRHANDLE file, int32_t page, int32_t* pageCount) {
  const int64_t size = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (size <= 0) return VK_ERR_FILE_SEEK;
  // Files over 2 GiB are refused before any memory is asked for.
  if (size > (int64_t(1) << 31)) return VK_ERR_NO_MEMORY;
  std::vector<uint8_t> buf;
  try {
    buf.resize(static_cast<size_t>(size));
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_SEEK;
  int64_t got = 0;
  while (got < size) {
    // Read in steps of at most 1 MiB, so the length fits the 32-bit count and a short read just
    // leads to another turn.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(size - got, 1 << 20));
    const int32_t n = V_RedirectedRead(file, buf.data() + got, want);
    if (n <= 0) break;
    got += n;
  }
  // A file shorter than its reported size is an error here, while ParseBuffer forgives a stream
  // that is cut off in itself.
  if (got < size) return VK_ERR_FILE_READ;
  return ParseBuffer(s, buf.data(), size, page, pageCount);
}

}  // namespace xl
}  // namespace

// Pages count from 1; smaller numbers mean the first and numbers past the end the last. The data
// are read in place and must stay valid during the call. pageCount may be null when the page asked
// for exists.
int ParsePclXlBuffer(PclInterpreterState* s, const uint8_t* data, int64_t size, int32_t page, int32_t* pageCount) {
  return xl::ParseBuffer(s, data, size, page, pageCount);
}

// Reads the whole file into memory first, then follows the same path as the buffer form.
int LoadPclXlPage(PclInterpreterState* s, VKRHANDLE file, int32_t page, int32_t* pageCount) {
  return xl::LoadPage(s, file, page, pageCount);
}
