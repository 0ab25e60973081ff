/*
 * Reads glyph bitmaps from a text file and turns them into blobs of closed point rings.
 * LoadGlyphFile fills both lists in one pass, so a face line has to come before the glyphs that
 * refer to it. GlyphBlob sends a glyph through the ring tracing of glyph_rings.h and links the
 * result into engine records, which the caller gives back through FreeGlyphBlob.
 */
#include "glyph_blob.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

#include "ccstruct/chain_outline.h"
#include "ccstruct/poly_blob.h"
#include "glyph_rings.h"

namespace trainer {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

CHOP_BLOB* MakeBlob(const std::vector<std::vector<std::pair<int, int>>>& rings) {
  CHOP_BLOB* blob = new_blob_record();
  if (!blob) return nullptr;
  CHOP_OUTLINE** tail = &blob->first_outline;
  for (const auto& ring : rings) {
    if (ring.empty()) continue;
    CHOP_OUTLINE* outline = new_outline_record();
    if (!outline) break;
    *tail = outline;
    // Keeping the address of the next link preserves ring order, and a skipped empty ring leaves
    // no gap in the list.
    tail = &outline->next_outline;
    EDGE_POINT* first = nullptr;
    EDGE_POINT* prev = nullptr;
    for (const auto& point : ring) {
      EDGE_POINT* p = new_edge_point();
      if (!p) break;
      p->x = static_cast<int16_t>(point.first);
      p->y = static_cast<int16_t>(point.second);
      p->hidden = 0;
      if (!first) first = p;
      if (prev) {
        prev->next_point = p;
        p->prev_point = prev;
      }
      prev = p;
    }
    if (!first) continue;
    prev->next_point = first;
    first->prev_point = prev;
    // The ring must be closed before this walk, because the last point's step leads back to the
    // first: x values 0, 5, 5, 0 give step_x 5, 0, -5, 0.
    for (EDGE_POINT* p = first;;) {
      p->step_x = static_cast<int16_t>(p->next_point->x - p->x);
      p->step_y = static_cast<int16_t>(p->next_point->y - p->y);
      p = p->next_point;
      if (p == first) break;
    }
    outline->first_point = first;
  }
  return blob;
}

}  // namespace

// Appends to both vectors without clearing them; what was added before a failure stays there, so a
// caller has to check the result before using them.
bool LoadGlyphFile(const std::string& path, std::vector<Face>* faces, std::vector<Glyph>* glyphs) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return false;
  std::vector<char> line(1 << 16);
  bool ok = true;
  while (ok && fgets(line.data(), static_cast<int>(line.size()), f)) {
    if (strncmp(line.data(), "face ", 5) == 0) {
      int index, italic, bold;
      char name[256];
      // Requiring the index to equal the current count makes it the face's position in the vector,
      // which the range check on g.face relies on.
      if (sscanf(line.data(), "face %d %d %d %255s", &index, &italic, &bold, name) != 4 ||
          index != static_cast<int>(faces->size())) {
        ok = false;
        break;
      }
      faces->push_back(Face{name, italic != 0, bold != 0});
      continue;
    }
    Glyph g;
    if (sscanf(line.data(), "glyph %d %f %d %d %d %d %d", &g.face, &g.size, &g.class_id, &g.width, &g.height,
               &g.baseline_row, &g.x_height) != 7 ||
        g.face < 0 || g.face >= static_cast<int>(faces->size()) || g.width <= 0 || g.height <= 0 ||
        g.width > 4000 || g.height > 4000 || g.class_id <= 0) {
      ok = false;
      break;
    }
    g.bits.assign(static_cast<size_t>(g.width) * g.height, 0);
    // Rows are padded to whole bytes, two hex digits each: width 10 gives stride 2 and four
    // digits. Pixel x = 9 is then in digit 2, bit 2, as the leftmost pixel is the high bit.
    size_t stride = (static_cast<size_t>(g.width) + 7) / 8;
    for (int r = 0; r < g.height; ++r) {
      if (!fgets(line.data(), static_cast<int>(line.size()), f) || strlen(line.data()) < 2 * stride) {
        ok = false;
        break;
      }
      for (int x = 0; x < g.width; ++x) {
        int nibble = HexValue(line[x / 4]);
        if (nibble < 0) {
          ok = false;
          break;
        }
        g.bits[static_cast<size_t>(r) * g.width + x] = (nibble >> (3 - x % 4)) & 1;
      }
    }
    glyphs->push_back(std::move(g));
  }
  fclose(f);
  return ok;
}

CHOP_BLOB* GlyphBlob(const Glyph& g) { return MakeBlob(glyph_rings::GlyphRings(g)); }

void FreeGlyphBlob(CHOP_BLOB* blob) { glyph_rings::FreeBlob(blob); }

}  // namespace trainer
