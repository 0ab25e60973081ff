// The PCL 5 font model and text output: the active selection becomes a
// logical font, a run of bytes becomes text objects of the page drawing.
#include <cmath>
#include <cstring>
#include <string>

#include "PclState.h"
#include "vkstatus.h"

namespace {

#include "PclSymbolSetTables.inc"

struct Face {
  int32_t typeface;
  const char* name;
};
// Several numbers may share a face. DrawTextRun compares the names "Symbol" and "Wingdings"
// literally to decide whether bytes are mapped, so changing either here changes that choice too.
constexpr Face kFaces[] = {
    {4, "Arial"}, {218, "Arial"}, {16602, "Arial"}, {5, "Times New Roman"}, {517, "Times New Roman"},
    {16901, "Times New Roman"}, {6, "Letter Gothic"}, {4102, "Letter Gothic"}, {17, "CG Omega"},
    {4113, "CG Omega"}, {18, "Garamond"}, {101, "Garamond"}, {4197, "Garamond"}, {20, "Coronet"},
    {4116, "Coronet"}, {24, "Univers"}, {52, "Univers"}, {4148, "Univers"}, {44, "Clarendon Cond"},
    {4140, "Clarendon Cond"}, {72, "Antique Olive"}, {4168, "Antique Olive"}, {201, "Marigold"},
    {4297, "Marigold"}, {266, "Albertus"}, {4362, "Albertus"}, {302, "Symbol"}, {16686, "Symbol"},
    {2730, "Wingdings"}, {6826, "Wingdings"}, {31402, "Wingdings"}, {4101, "CG Times"},
    {4141, "ITC Zap Dingbats"}};

// Never returns null: an unlisted symbol set reads as Roman-8.
const uint16_t* TableFor(int32_t symbolSet) {
  for (const SymbolSetTable& t : kSymbolSetTables)
    if (t.value == symbolSet) return t.table;
  return kRoman8Table;
}

VecPenDesc PlainPen(uint32_t colour) {
  VecPenDesc p{};
  p.uStructSize = sizeof p;
  p.u.log = {0, 1, 0, colour};
  return p;
}

VecBrushDesc PlainBrush(uint32_t colour) {
  VecBrushDesc b{};
  b.uStructSize = sizeof b;
  b.u.plain = {0, colour, 0};
  return b;
}

// Takes over the drawing's active layer if there is one, otherwise adds its own. hasLayer is set
// only on success, so a failed attempt is repeated at the next run.
int EnsureLayer(PclInterpreterState* s) {
  if (s->hasLayer) return VK_SUCCESS;
  VecLayer active{8, -1};
  if (V_VecGetActiveLayer(s->drawing, &active) == VK_SUCCESS && active.index >= 0) {
    s->layer = active;
    s->hasLayer = 1;
    return VK_SUCCESS;
  }
  VecLayerDesc desc{};
  desc.uStructSize = sizeof desc;
  // desc was zeroed, so copying at most size - 1 characters keeps the name terminated.
  std::strncpy(desc.name, "PCL Layer", sizeof desc.name - 1);
  desc.visible = 1;
  VecLayer layer{8, -1};
  int st = V_VecAddLayerA(s->drawing, &desc, &layer, 0);
  if (st != VK_SUCCESS) return st;
  V_VecSetActiveLayer(s->drawing, &layer);
  s->layer = layer;
  s->hasLayer = 1;
  return VK_SUCCESS;
}

// Adds the object and moves the cursor by its advance along the print direction.
int AddTextObject(PclInterpreterState* s, VecTextObject* t, double advance) {
  VecObject handle{};
  const int st = V_VecAddObjectA(s->drawing, &s->layer, VEC_KIND_TEXT, t, &handle);
  // On failure the cursor stays where it was, so position and drawn text agree.
  if (st != VK_SUCCESS) return st;
  ++s->textObjects;
  s->flagsA |= kFlagAMarked;
  double dx = advance, dy = 0;
  TransformByPrintDirection(s, &dx, &dy);
  MoveCursorRelative(s, dx, dy);
  s->lastTextDy = dy;
  return VK_SUCCESS;
}

// Lays the text out in a temporary object that is not added to the drawing. Returns -1 on failure,
// and callers choose their own substitute.
double MeasureWidth(PclInterpreterState* s, const VecLogFont& font, const char* text, double height) {
  VecTextObject t{};
  V_VecInitObject(&t.header);
  t.header.uStructSize = sizeof t;
  t.header.kind = VEC_KIND_TEXT;
  t.text = const_cast<char*>(text);
  t.flags = 0x2800;
  t.height = height;
  t.pen = PlainPen(0);
  t.brush = PlainBrush(0);
  t.font.uStructSize = sizeof t.font;
  t.font.font = font;
  // Measured unrotated, so that size.x is the whole advance whatever the print direction.
  t.font.font.escapement = t.font.font.orientation = 0;
  VecPoint size{};
  if (V_VecCalculateTextParallelogram(s->drawing, &t, &size) != VK_SUCCESS) return -1;
  return size.x;
}

}  // namespace

uint16_t SymbolSetCodePoint(int32_t symbolSet, uint8_t byte) { return TableFor(symbolSet)[byte]; }

int MapSymbolSetBytes(int32_t symbolSet, const uint8_t* in, int32_t count, uint8_t* out) {
  const uint16_t* table = TableFor(symbolSet);
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t cp = table[in[i]];
    // 0xFFFF marks a byte without a character. Set 629 gives a space, which DrawTextRun keeps; the
    // other sets give 0xFF, which it drops. Input and output may be the same buffer, as
    // DrawTextRun relies on.
    if (cp == 0xFFFF) out[i] = symbolSet == 629 ? 0x20 : 0xFF;
    else out[i] = static_cast<uint8_t>(cp & 0xFF);
  }
  return VK_SUCCESS;
}

const char* TypefaceFaceName(int32_t typeface) {
  for (const Face& f : kFaces)
    if (f.typeface == typeface) return f.name;
  return "Courier New";
}

const FontSelection* ActiveSelection(const PclInterpreterState* s) {
  return (s->flagsE & kFlagEPrimary) ? &s->primary : &s->secondary;
}

// With drawing set, this may also change s->hmi through UpdateHmiFromFont; with drawing 0 the
// state is only read.
int BuildLogFontForSelection(PclInterpreterState* s, VecLogFont* font, double* sizeInDots,
                             const FontSelection* sel, int drawing) {
  double size = sel->height;
  // Fixed pitch derives the size from the pitch: 10 gives 12 points, which is 12 * 300 / 72 = 50
  // dots.
  if (sel->spacing == 0 && sel->pitch > 0 && drawing) size = 120 / sel->pitch;
  // No soft fonts yet: every selection by id falls back to the face table.
  *font = VecLogFont{};
  std::strncpy(font->faceName, TypefaceFaceName(sel->typeface), sizeof font->faceName - 1);
  double dots = size * 300 / 72;
  // Written as a negated range so that NaN also ends up at the default of 45.
  if (!(dots > 0 && dots < 1e6)) dots = 45;
  *sizeInDots = dots;
  font->height = static_cast<int32_t>(dots);
  if (font->height == 0) font->height = 45;
  if (drawing) {
    // Comes before the width is set, because the width is taken from the hmi this may renew.
    UpdateHmiFromFont(s, font, dots);
    if (sel->spacing == 0 && s->hmi > 0 && s->hmi < 1e6) font->width = static_cast<int32_t>(s->hmi);
  }
  return VK_SUCCESS;
}

void UpdateHmiFromFont(PclInterpreterState* s, const VecLogFont* font, double size) {
  if (!(s->flagsD & kFlagDHmiFollowsFont)) return;
  if (!font) {
    // Without a font the active one is built, and that call comes back here with a font, so the
    // recursion ends after one level.
    VecLogFont f{};
    double dots = 0;
    BuildLogFontForSelection(s, &f, &dots, ActiveSelection(s), 1);
    return;
  }
  const double w = s->drawing ? MeasureWidth(s, *font, " ", size) : -1;
  // If the space cannot be measured, 0.6 of the height stands in: height 50 gives 30 dots, ten
  // characters to the inch at 300 dpi.
  SetHmi(s, w > 0 ? w : 0.6 * font->height);
}

int DrawTextRun(PclInterpreterState* s, const uint8_t* bytes, int32_t length) {
  if (!s->flushingText || length <= 0 || !s->drawing) return VK_SUCCESS;
  // A downloaded bitmap font draws its glyphs; bytes it has none for fall
  // back to the face table's text.
  std::string soft;
  if (PclSoftFont* f = FindActiveSoftFont(s)) {
    // A writable copy, since DrawBitmapFontText may change the bytes. It lives outside this block
    // because the fallback below goes on reading from it.
    soft.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    int r = DrawBitmapFontText(s, f, reinterpret_cast<uint8_t*>(&soft[0]), length);
    // A result of 1 means the run is finished and a negative one is an error; anything else, such
    // as the 2 for a font without TrueType data, goes on to the face table.
    if (r == 0) r = DrawTrueTypeSoftFontText(s, f, reinterpret_cast<const uint8_t*>(soft.data()), length);
    if (r < 0) return r;
    if (r == 1) {
      s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
      return VK_SUCCESS;
    }
    bytes = reinterpret_cast<const uint8_t*>(soft.data());
  }
  const FontSelection* sel = ActiveSelection(s);
  VecLogFont font{};
  double dots = 0;
  BuildLogFontForSelection(s, &font, &dots, sel, 1);
  int32_t start = 0;
  while (start < length && bytes[start] == ' ') ++start;
  // Leading spaces only move the cursor: three at an hmi of 30 move it 90 dots along the print
  // direction. A run of nothing but spaces ends here without a text object.
  if (start > 0) {
    UpdateHmiFromFont(s, &font, dots);
    double dx = start * s->hmi, dy = 0;
    TransformByPrintDirection(s, &dx, &dy);
    MoveCursorRelative(s, dx, dy);
    if (start == length) return VK_SUCCESS;
  }
  std::string text;
  text.reserve(static_cast<size_t>(length - start));
  const bool raw = std::strcmp(font.faceName, "Symbol") == 0 || std::strcmp(font.faceName, "Wingdings") == 0;
  for (int32_t i = start; i < length; ++i) {
    uint8_t b = bytes[i];
    if (!raw) MapSymbolSetBytes(sel->symbolSet, &b, 1, &b);
    // Bytes that map to nothing are left out; controls are not text here.
    if (b == 0xFF || b == 0) continue;
    if (raw && b < 0x20) continue;
    text.push_back(static_cast<char>(b));
  }
  if (text.empty()) return VK_SUCCESS;
  // Asked for only once there is text, so blank runs do not create a layer.
  int st = EnsureLayer(s);
  if (st != VK_SUCCESS) return st;
  const bool fixed = sel->spacing == 0;
  VecTextObject t{};
  V_VecInitObject(&t.header);
  t.header.uStructSize = sizeof t;
  t.header.kind = VEC_KIND_TEXT;
  t.flags = 0x2800;
  t.height = dots;
  t.pen = PlainPen(0);
  t.brush = PlainBrush(0);
  t.font.uStructSize = sizeof t.font;
  t.font.font = font;
  t.font.font.escapement = t.font.font.orientation = s->printDirection * 10;
  t.font.font.weight = sel->weight;
  t.font.font.italic = sel->style == 1 ? 1 : 0;
  t.font.font.underline = static_cast<uint8_t>(s->underline ? 1 : 0);
  t.font.font.charSet = 0;
  if (fixed) {
    t.font.font.pitchAndFamily = 1;
    t.flags |= 0x400;
    UpdateHmiFromFont(s, &font, dots);
    t.width = s->hmi;
  }
  const double x = s->leftBoundary + s->appliedLeft + s->cursorX;
  const double y = s->topOffset + s->topMargin + s->cursorY;
  // A run starting beyond the right or bottom edge is dropped without an error, and the cursor
  // does not move.
  if (x > s->pageWidth || y > s->pageLength) return VK_SUCCESS;
  s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
  if (!fixed) {
    // The cursor counts Y downwards and the drawing upwards: with a page length of 3300, y = 150
    // becomes 3150.
    t.base = {x, s->pageLength - y, 0, 0};
    t.text = &text[0];
    double w = MeasureWidth(s, font, t.text, dots);
    // A failed measurement still draws the text, but leaves the cursor at its start.
    if (w < 0) w = 0;
    return AddTextObject(s, &t, w);
  }
  // Fixed pitch: pieces between runs of two or more spaces, each at its cell.
  const double cell = s->hmi;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t end = i;
    while (end < n && !(text[end] == ' ' && end + 1 < n && text[end + 1] == ' ')) ++end;
    size_t next = end;
    while (next < n && text[next] == ' ') ++next;
    std::string piece = text.substr(i, end - i);
    if (!piece.empty()) {
      // Read again for each piece, because AddTextObject has moved the cursor.
      const double px = s->leftBoundary + s->appliedLeft + s->cursorX;
      const double py = s->topOffset + s->topMargin + s->cursorY;
      t.base = {px, s->pageLength - py, 0, 0};
      t.text = &piece[0];
      st = AddTextObject(s, &t, static_cast<double>(next - i) * cell);
      if (st != VK_SUCCESS) return st;
    } else {
      // An empty piece means the text starts with several spaces here. At least two are consumed,
      // so the loop always moves on.
      double dx = static_cast<double>(next - i) * cell, dy = 0;
      TransformByPrintDirection(s, &dx, &dy);
      MoveCursorRelative(s, dx, dy);
    }
    i = next;
  }
  return VK_SUCCESS;
}
