// Training glyphs: the records render_glyphs.py writes, and their blobs made
// through the engine's chain outlines and polygonal approximation, in
// baseline-normalised units (baseline at y = 64, x-height 128).
#ifndef LANGDATA_GLYPH_BLOB_H
#define LANGDATA_GLYPH_BLOB_H

#include <stdint.h>

#include <string>
#include <vector>

#include "ccstruct/seg_records.h"

namespace trainer {

struct Face {
  std::string name;
  bool italic = false, bold = false;
};

struct Glyph {
  int face = 0;
  float size = 0;
  int class_id = 0;
  int width = 0, height = 0, baseline_row = 0, x_height = 0;
  std::vector<uint8_t> bits;  // one byte per pixel, row 0 at the top
  bool at(int x, int row) const {
    return x >= 0 && row >= 0 && x < width && row < height && bits[static_cast<size_t>(row) * width + x];
  }
};

// False when the file cannot be read or a record is malformed.
bool LoadGlyphFile(const std::string& path, std::vector<Face>* faces, std::vector<Glyph>* glyphs);

// The glyph's blob (null when it has no outline); free with FreeGlyphBlob.
CHOP_BLOB* GlyphBlob(const Glyph& glyph);
void FreeGlyphBlob(CHOP_BLOB* blob);

}  // namespace trainer

#endif
