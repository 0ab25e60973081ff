// TrueType soft fonts: the GT segment of a format 15 header becomes a font
// object of the font library, format 15 characters add their outlines, and
// the font is saved as a TrueType file under a process-unique name whenever
// it changed. Glyphs are rendered at 300 dpi through the drawing library
// and cached per code, size and colour.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PclState.h"
#include "vkbitmap.h"
#include "vkdocwrt_ttf.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"
#include "vkkrn.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Atomic, so that fonts built on different threads cannot draw the same number.
std::atomic<uint32_t> g_softFontSerial{0};

constexpr size_t kMaxGtBytes = 8000000;

// Font files and soft font headers store their numbers with the high byte first.
int32_t U16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

uint32_t U32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (p[2] << 8) | p[3];
}

// The font library stores each name with its terminating NUL; the drawing
// library compares family names exactly, so the lengths leave it out.
void TrimNameTerminators(std::vector<uint8_t>* font) {
  std::vector<uint8_t>& f = *font;
  if (f.size() < 12) return;
  const uint32_t tables = U16(&f[4]);
  // The table directory starts at byte 12 with 16 bytes per table; an entry counts only if it lies
  // wholly inside the buffer.
  for (uint32_t i = 0; i < tables && 12 + 16 * (i + 1) <= f.size(); ++i) {
    const uint8_t* rec = &f[12 + 16 * i];
    if (std::memcmp(rec, "name", 4) != 0) continue;
    // 64-bit values, so that the sum of offset and length cannot wrap and slip past the bound.
    const uint64_t off = U32(rec + 8), len = U32(rec + 12);
    if (off + len > f.size() || len < 6) return;
    uint8_t* name = &f[off];
    const uint32_t count = U16(name + 2), storage = U16(name + 4);
    for (uint32_t k = 0; k < count && 6 + 12 * (k + 1) <= len; ++k) {
      uint8_t* r = name + 6 + 12 * k;
      const uint32_t platform = U16(r), length = U16(r + 8), at = U16(r + 10);
      const uint64_t end = static_cast<uint64_t>(storage) + at + length;
      if (end > len || length == 0) continue;
      // Platform 1 stores one byte per character, the others are treated as two. A two-byte name
      // of 10 characters plus NUL goes from length 22 to 20.
      const uint32_t unit = platform == 1 ? 1 : 2;
      if (length < unit) continue;
      bool nul = true;
      for (uint32_t b = 0; b < unit; ++b) nul = nul && name[end - 1 - b] == 0;
      // Names without a terminator keep their length, so running this on trimmed names changes
      // nothing.
      if (!nul) continue;
      const uint32_t trimmed = length - unit;
      r[8] = static_cast<uint8_t>(trimmed >> 8);
      r[9] = static_cast<uint8_t>(trimmed & 0xFF);
    }
    return;
  }
}

}  // namespace

uint32_t NextSoftFontSerial() { return ++g_softFontSerial; }

// Each part is tested by itself, because a font may have been read but never rendered, or its
// tables never opened.
PclTrueTypeFont::~PclTrueTypeFont() {
  if (engine) V_Drw_Destroy(engine);
  engine = nullptr;
  if (collection) {
    vkdrw::FontManager* manager = nullptr;
    if (V_Drw_GetFontManager(V_Drw_GetDefaultEngine(), &manager) == VK_SUCCESS && manager)
      manager->DisposeFontCollection(collection);
    collection = nullptr;
  }
  if (font.object) V_TtfFontObjectDestroy(&font);
}

namespace {

// Process 6699 with serial 7 gives "VFPCL.1a2b.7". Each call takes a new serial, so no two saved
// states of a font share a name within the process.
int NameFont(PclTrueTypeFont* t) {
  t->serial = NextSoftFontSerial();
  std::snprintf(t->name, sizeof t->name, "VFPCL.%x.%u", static_cast<unsigned>(getpid()), t->serial);
  return V_TtfSetFontName(&t->font, t->name, nullptr);
}

}  // namespace

int BuildTrueTypeSoftFont(PclSoftFont* f, const uint8_t* h, int32_t size, int32_t descriptor) {
  auto t = std::make_shared<PclTrueTypeFont>();
  // Attached before anything can fail. If no tables are opened, font.object stays null and
  // DrawTrueTypeSoftFontText hands the text back with 2.
  f->tt = t;
  const int32_t limit = descriptor < size ? descriptor : size;
  if (limit > 3) t->headerCopy.assign(h + 3, h + limit);
  // Segments after the descriptor; a length past the end takes what is left.
  int32_t at = descriptor;
  // A segment is a 16-bit id, a 16-bit length and then its data: 47 54 00 10 announces 16 bytes of
  // GT, so at moves on by 20 in all. The lower bound rejects a negative descriptor size.
  while (at >= 0 && at <= size - 4) {
    const int32_t id = U16(h + at);
    int32_t len = U16(h + at + 2);
    at += 4;
    if (len > size - at) len = size - at;
    if (id == 0xFFFF) break;
    if (id == (('G' << 8) | 'T')) {
      // A later GT segment replaces an earlier one, whereas PA data is put in front of what was
      // already collected.
      if (static_cast<size_t>(len) <= kMaxGtBytes) t->gt.assign(h + at, h + at + len);
    } else if (id == (('P' << 8) | 'A')) {
      t->panose.insert(t->panose.begin(), h + at, h + at + len);
    }
    at += len;
  }
  // A header without a GT segment is not an error; the font just has no outlines to draw with.
  if (t->gt.empty()) return VK_SUCCESS;
  return OpenTrueTypeTables(t.get());
}

int OpenTrueTypeTables(PclTrueTypeFont* t) {
  std::memset(&t->font, 0, sizeof t->font);
  const int st = V_TtfReadfontdirectoryFromBuffer(&t->font, t->gt.data(), t->gt.size(), 0);
  if (st != VK_SUCCESS) {
    // A failed read may leave fields half filled. Zeroing them again keeps font.object null, which
    // is what the destructor and the drawing calls test.
    std::memset(&t->font, 0, sizeof t->font);
    return st;
  }
  return NameFont(t);
}

// Brings t->saved up to date with the font object. It does nothing when a saved copy exists and no
// glyph was added since.
int RefreshTrueTypeSoftFont(PclTrueTypeFont* t) {
  if (!t || !t->font.object) return VK_ERR_NULL_POINTER;
  if (!t->saved.empty() && !t->dirty) return VK_SUCCESS;
  // Renamed before saving, so that the bytes carry the new name and EnsureEngineFont sees that its
  // collection is out of date.
  int st = NameFont(t);
  if (st != VK_SUCCESS) return st;
  void* buffer = nullptr;
  int64_t length = 0;
  st = V_TtfFontSaveToBuffer(&t->font, &buffer, &length);
  if (st != VK_SUCCESS || !buffer || length <= 0) {
    // The library's buffer is released on this path as well as after the copy below.
    if (buffer) V_GlobalFree(buffer);
    return st != VK_SUCCESS ? st : VK_ERR_FORMAT;
  }
  t->saved.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
  TrimNameTerminators(&t->saved);
  V_GlobalFree(buffer);
  // Cleared last: after a failure above, the font stays marked and the next call tries again.
  t->dirty = 0;
  return VK_SUCCESS;
}

namespace {

// Drops every size and colour of the code, since they were all rendered from the outline being
// replaced.
void InvalidateGlyphCacheEntry(PclTrueTypeFont* t, int32_t code) {
  for (auto it = t->cache.begin(); it != t->cache.end();) {
    if (it->code == code) it = t->cache.erase(it);
    else ++it;
  }
}

// The outline bytes of a format 15 character collected over its blocks.
bool CollectTrueTypeGlyph(PclInterpreterState* s, const PclGlyph& g, uint16_t* glyphId, std::vector<uint8_t>* out) {
  out->clear();
  std::vector<uint8_t> block;
  size_t expected = 0;
  for (size_t i = 0; i < g.blocks.size(); ++i) {
    if (!ReadFileRangeForFonts(s->file, g.blocks[i].first, g.blocks[i].second, &block)) return false;
    const int32_t n = static_cast<int32_t>(block.size());
    if (i == 0) {
      if (n < 6) return false;
      const int32_t c = block[2];
      // Byte 2 gives the descriptor size c. The character's size field follows at 2 + c, the glyph
      // id at 4 + c and the outline at 6 + c, and at least one byte must be there.
      if (block[0] != 15 || block[3] != 15 || 6 + c >= n) return false;
      const int32_t d = U16(&block[2 + c]);
      // A character longer than one block goes on in continuations: the
      // first block need not hold the whole size it announces.
      if (d <= 3) return false;
      *glyphId = static_cast<uint16_t>(U16(&block[4 + c]));
      // The announced size counts itself and the glyph id, 4 bytes in all; sizes up to 3 were
      // refused, so this cannot go below zero. With d = 104, c = 2 and a block of 60 bytes, 100
      // are expected and 52 taken, leaving 48 for continuations.
      expected = static_cast<size_t>(d - 4);
      const size_t take = std::min(expected, static_cast<size_t>(n - c - 6));
      out->assign(block.begin() + 6 + c, block.begin() + 6 + c + static_cast<std::ptrdiff_t>(take));
    } else if (n > 2) {
      // Continuation blocks have a two-byte header, which is not part of the outline.
      out->insert(out->end(), block.begin() + 2, block.end());
    }
    if (out->size() >= expected) {
      // Surplus bytes after the announced size are cut off.
      out->resize(expected);
      return true;
    }
  }
  // The blocks ran out early; a partial outline is not handed on.
  return false;
}

// Outlines downloaded since the last draw join the font object.
void AddPendingGlyphs(PclInterpreterState* s, PclSoftFont* f) {
  PclTrueTypeFont* t = f->tt.get();
  std::vector<uint8_t> bytes;
  for (PclGlyph& g : f->glyphs) {
    if (!(g.flags & 4) || g.decoded) continue;
    // Set before collecting, so that a damaged character is tried once and not at every run.
    g.decoded = 1;
    uint16_t id = 0;
    if (!CollectTrueTypeGlyph(s, g, &id, &bytes)) continue;
    if (V_TtfAddGlyph(&t->font, static_cast<uint32_t>(g.code), id, bytes.data(), static_cast<int32_t>(bytes.size())) ==
        VK_SUCCESS) {
      // Cached images of the code show the former outline, and dirty makes the next refresh save
      // the font again.
      InvalidateGlyphCacheEntry(t, g.code);
      t->dirty = 1;
    }
  }
}

}  // namespace

// Adds an outline given directly as bytes, where AddPendingGlyphs reads its outlines from the
// file.
int AddTrueTypeGlyphBytes(PclSoftFont* f, int32_t code, uint16_t glyphId, const uint8_t* bytes, int32_t n) {
  PclTrueTypeFont* t = f->tt.get();
  if (!t || !t->font.object || !bytes || n < 0) return VK_ERR_NULL_POINTER;
  const int st = V_TtfAddGlyph(&t->font, static_cast<uint32_t>(code), glyphId, bytes, n);
  if (st != VK_SUCCESS) return st;
  InvalidateGlyphCacheEntry(t, code);
  t->dirty = 1;
  // RenderTrueTypeGlyph draws only codes listed in f->glyphs with flag 4, so a code not yet there
  // gets an entry. An existing one is enough and is not repeated.
  for (const PclGlyph& g : f->glyphs)
    if (g.code == code && (g.flags & 4)) return VK_SUCCESS;
  PclGlyph g;
  g.code = code;
  g.flags = 4;
  // There are no file blocks behind this entry, so AddPendingGlyphs must pass it by.
  g.decoded = 1;
  f->glyphs.push_back(std::move(g));
  return VK_SUCCESS;
}

namespace {

// Makes the drawing font of the saved file under its current name.
int EnsureEngineFont(PclTrueTypeFont* t) {
  if (t->collection && t->collectionName == t->name) return VK_SUCCESS;
  vkdrw::FontManager* manager = nullptr;
  int st = V_Drw_GetFontManager(V_Drw_GetDefaultEngine(), &manager);
  if (st != VK_SUCCESS || !manager) return st != VK_SUCCESS ? st : VK_ERR_NOT_AVAILABLE;
  if (t->collection) manager->DisposeFontCollection(t->collection);
  // Cleared at once, so that neither a later call nor the destructor disposes of the old
  // collection twice.
  t->collection = nullptr;
  st = manager->CreateFontCollection(t->name, &t->collection);
  if (st != VK_SUCCESS || !t->collection) return st != VK_SUCCESS ? st : VK_ERR_NOT_AVAILABLE;
  st = t->collection->AddFontMemory(t->saved.data(), t->saved.size());
  if (st != VK_SUCCESS) return st;
  // Recorded only after the bytes were added; if that fails, the names still differ and the next
  // call builds the collection anew.
  t->collectionName = t->name;
  if (!t->engine) {
    st = V_Drw_Create(V_Drw_GetDefaultEngine(), &t->engine);
    if (st != VK_SUCCESS) return st;
    t->engine->SetDpi(300);
  }
  return VK_SUCCESS;
}

}  // namespace

// Gives a 1-bit image of one character, from the cache or newly rendered. *out points into the
// cache, so it is valid only until the entry is invalidated. VK_ERR_PCL_GLYPH means there is
// nothing to draw for this code or size, which the caller answers with a plain advance.
int RenderTrueTypeGlyph(PclInterpreterState* s, PclSoftFont* f, int32_t code, uint32_t colour, double points,
                        const PclTrueTypeGlyphImage** out) {
  if (!out || !f->tt) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  PclTrueTypeFont* t = f->tt.get();
  bool known = false;
  for (const PclGlyph& g : f->glyphs)
    if (g.code == code && (g.flags & 4)) known = true;
  if (!known) return VK_ERR_PCL_GLYPH;
  // Looked up before any refresh: an entry whose outline changed has been removed already, so a
  // hit is good even while the font is dirty. Sizes less than 0.1 point apart share an image.
  for (const PclTrueTypeGlyphImage& c : t->cache)
    if (c.code == code && std::fabs(c.points - points) < 0.1 && c.colour == colour) {
      *out = &c;
      return VK_SUCCESS;
    }
  int st = RefreshTrueTypeSoftFont(t);
  if (st == VK_SUCCESS) st = EnsureEngineFont(t);
  if (st != VK_SUCCESS) return st;
  // The glyph size is bounded: a huge point size renders nothing.
  if (!(points > 0 && points <= 1000)) return VK_ERR_PCL_GLYPH;
  vkdrw::Font* font = nullptr;
  st = t->engine->CreateFont(&font, t->collection, t->name, 0, points);
  if (st != VK_SUCCESS || !font) return st != VK_SUCCESS ? st : VK_ERR_NOT_AVAILABLE;
  const vkdrw::FontMetrics m = font->GetMetrics(t->engine, 300);
  vkdrw::AbcWidth abc{};
  font->Slot14(t->engine, static_cast<uint32_t>(code), static_cast<uint32_t>(code), &abc);
  const int32_t advance = abc.a + abc.b + abc.c;
  // The 30 extra dots leave room for ink that reaches beyond the advance; the spare columns are
  // cut away below.
  const int32_t w = std::max(1, advance + 30), h = std::max(1, m.height);
  PclTrueTypeGlyphImage image;
  image.code = code;
  image.points = points;
  image.colour = colour;
  image.ascent = m.ascent;
  image.advance = advance;
  BITMAPHANDLE bitmap{};
  st = V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, w, h, 24, VK_ORDER_BGR, nullptr, 1, nullptr, 0);
  if (st == VK_SUCCESS) {
    vkdrw::Engine* draw = nullptr;
    st = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &draw, &bitmap);
    if (st == VK_SUCCESS && draw) {
      // Always drawn black on white, whatever the colour asked for. The result is only a mask, and
      // EmitStrip passes the real colour on.
      const vkdrw::Color white{255, 255, 255, 255}, black{255, 0, 0, 0};
      draw->Clear(&white);
      draw->SetDpi(300);
      // Pixels whose centres the outline covers, as a printer sets them:
      // a one-pixel stem stays whole instead of splitting into two greys
      // that the mask below would drop.
      draw->SetRenderingHint(vkdrw::TextHintPlain);
      vkdrw::Font* drawFont = nullptr;
      vkdrw::SolidBrush* brush = nullptr;
      vkdrw::StringFormat* format = nullptr;
      draw->CreateFont(&drawFont, t->collection, t->name, 0, points);
      draw->CreateSolidBrush(&brush, &black);
      draw->CreateStringFormat(&format, vkdrw::AlignNear, vkdrw::AlignBaseline,
                               vkdrw::FormatNoWrap | vkdrw::FormatNoClip);
      if (drawFont && brush) {
        const wchar_t text[2] = {static_cast<wchar_t>(code), 0};
        // The baseline lies m.ascent rows down, matching the baseline alignment of the format;
        // image.ascent below is derived from that.
        const vkdrw::PointD at{0, static_cast<double>(m.ascent)};
        draw->DrawStringAtW(text, 1, drawFont, brush, &at, format);
      }
      delete format;
      delete brush;
      delete drawFont;
      V_Drw_Destroy(draw);
    }
    // Ink below half grey becomes the glyph's 1-bit mask, cut to its columns.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    std::vector<std::vector<uint8_t>> ink(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w)));
    int32_t minX = w, maxX = -1, minY = h, maxY = -1;
    for (int32_t y = 0; y < h && st == VK_SUCCESS; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      for (int32_t x = 0; x < w; ++x) {
        // The average of the three channels, so their order does not matter.
        const int grey = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3;
        if (grey < 128) {
          ink[static_cast<size_t>(y)][static_cast<size_t>(x)] = 1;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
      }
    }
    V_FreeBitmap(&bitmap);
    // Without ink, as for a space, bits stays empty. The image is cached all the same, and its
    // advance still moves the cursor.
    if (maxX >= minX) {
      // Cut to the ink: the ascent becomes the ink's height above the baseline.
      image.left = minX;
      image.width = maxX - minX + 1;
      image.height = maxY - minY + 1;
      // With m.ascent 40 and the first inked row at 10, the ink starts 30 rows above the baseline.
      // The value is negative if all the ink lies below it.
      image.ascent = m.ascent - minY;
      const int32_t r = (image.width + 7) / 8;
      image.bits.assign(static_cast<size_t>(r) * image.height, 0);
      // Rows are padded to whole bytes with the leftmost pixel in the top bit: column 10 of the
      // cut image is bit 0x20 of byte 1.
      for (int32_t y = minY; y <= maxY; ++y)
        for (int32_t x = minX; x <= maxX; ++x)
          if (ink[static_cast<size_t>(y)][static_cast<size_t>(x)])
            image.bits[static_cast<size_t>(y - minY) * r + (x - minX) / 8] |= static_cast<uint8_t>(0x80 >> ((x - minX) % 8));
    }
  }
  delete font;
  if (st != VK_SUCCESS) return st;
  t->cache.push_back(std::move(image));
  *out = &t->cache.back();
  return VK_SUCCESS;
}

namespace {

// Glyphs of one run are drawn as one bitmap object, in strips of bounded width.
struct RunStrip {
  struct Placed {
    const PclTrueTypeGlyphImage* g;
    int32_t x, y;  // top-left in dots, relative to the strip origin
  };
  double originX = 0, originY = 0;  // page dots, Y down
  std::vector<Placed> glyphs;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Checked only when a glyph joins a strip that already has some; a single wider glyph still goes
// out whole.
constexpr int32_t kMaxStripWidth = 4096;

// Merges the collected glyphs into one bitmap the size of their common bounds and empties the
// strip for reuse.
int EmitStrip(PclInterpreterState* s, RunStrip* strip, uint32_t colour) {
  if (strip->glyphs.empty()) return VK_SUCCESS;
  PclGlyph run;
  run.width = strip->maxX - strip->minX;
  run.height = strip->maxY - strip->minY;
  const int32_t r = (run.width + 7) / 8;
  run.bits.assign(static_cast<size_t>(r) * run.height, 0);
  for (const RunStrip::Placed& p : strip->glyphs) {
    const int32_t gr = (p.g->width + 7) / 8;
    for (int32_t y = 0; y < p.g->height; ++y)
      for (int32_t x = 0; x < p.g->width; ++x)
        if ((p.g->bits[static_cast<size_t>(y) * gr + x / 8] >> (7 - x % 8)) & 1) {
          const int32_t px = p.x + x - strip->minX, py = p.y + y - strip->minY;
          // Bits are or-ed in, so glyphs that overlap do not erase each other.
          run.bits[static_cast<size_t>(py) * r + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
        }
  }
  const double left = strip->originX + strip->minX;
  // Turns the downward Y into the drawing's upward one: page length 3300, origin 200 and minY -30
  // give 3130.
  const double top = s->pageLength - (strip->originY + strip->minY);
  // Emptied before the object is added, so a failure there cannot make the same glyphs go out
  // twice.
  strip->glyphs.clear();
  return AddSoftGlyphObject(s, &run, left, top, 1, colour);
}

}  // namespace

int DrawTrueTypeSoftFontText(PclInterpreterState* s, PclSoftFont* f, const uint8_t* bytes, int32_t length) {
  // 2 tells DrawTextRun that nothing was drawn and the face table should take over; 1 at the end
  // means the run is done.
  if (!f->tt || !f->tt->font.object) return 2;
  // Must come before the loop: it can remove cached images, which the strip would otherwise still
  // point to.
  AddPendingGlyphs(s, f);
  const PclColourState& c = s->colour[s->colourIndex];
  const uint32_t colour = c.foregroundSet ? c.foreground : 0;
  const FontSelection* sel = ActiveSelection(s);
  const bool proportional = f->spacing == 1 || sel->spacing == 1;
  // A fixed-pitch font takes its size from the pitch, so 12 gives 10 points. Missing or negative
  // pitches fall back to the height, and a height that is not positive to 12 points.
  double points = proportional || sel->pitch <= 0 ? sel->height : 120 / sel->pitch;
  if (!(points > 0)) points = 12;
  RunStrip strip;
  for (int32_t i = 0; i < length; ++i) {
    const PclTrueTypeGlyphImage* g = nullptr;
    const int st = RenderTrueTypeGlyph(s, f, bytes[i], colour, points, &g);
    if (st == VK_ERR_PCL_GLYPH) {
      // No outline for this code: a space's worth of advance.
      s->cursorX += points * 300 / 72 / 4;
      continue;
    }
    if (st != VK_SUCCESS) {
      // What was collected so far is still drawn, as the cursor has already moved past it.
      EmitStrip(s, &strip, colour);
      return st;
    }
    if (!g->bits.empty() && s->drawing) {
      const double penX = s->leftBoundary + s->appliedLeft + s->cursorX;
      const double baseY = s->topOffset + s->topMargin + s->cursorY;
      if (!strip.glyphs.empty()) {
        const int32_t x = static_cast<int32_t>(std::lround(penX - strip.originX)) + g->left;
        // A strip is a single bitmap around one baseline, so it ends when it would grow too wide
        // or the baseline shifts by more than half a dot.
        if (x + g->width - strip.minX > kMaxStripWidth || std::fabs(baseY - strip.originY) > 0.5) {
          const int add = EmitStrip(s, &strip, colour);
          if (add != VK_SUCCESS) return add;
        }
      }
      if (strip.glyphs.empty()) {
        strip.originX = penX;
        strip.originY = baseY;
      }
      // Rounded from the strip's origin rather than from the previous glyph, so rounding errors do
      // not add up along the run. y is negative for ink above the baseline.
      RunStrip::Placed p{g, static_cast<int32_t>(std::lround(penX - strip.originX)) + g->left, -g->ascent};
      if (strip.glyphs.empty()) {
        strip.minX = p.x, strip.minY = p.y, strip.maxX = p.x + g->width, strip.maxY = p.y + g->height;
      } else {
        strip.minX = std::min(strip.minX, p.x), strip.minY = std::min(strip.minY, p.y);
        strip.maxX = std::max(strip.maxX, p.x + g->width), strip.maxY = std::max(strip.maxY, p.y + g->height);
      }
      strip.glyphs.push_back(p);
    }
    s->flagsA |= kFlagAMarked;
    // Applies to blank glyphs too, and also when there is no drawing.
    s->cursorX += g->advance;
  }
  // The last strip is still pending when the loop ends.
  const int add = EmitStrip(s, &strip, colour);
  return add != VK_SUCCESS ? add : 1;
}
