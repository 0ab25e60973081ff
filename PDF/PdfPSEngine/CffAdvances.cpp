// Advance widths of a bare CFF program read from its charstrings' width
// operands. FreeType loads a whole glyph for each advance; an annotation
// font is written with the advances of all its glyphs, so a built-in font
// had about 1,300 glyph loads per document for its width array.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <mupdf/fitz.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "PdfAnnotFonts.h"

namespace cff_advances_detail {

// Bounds-checked reading of the program's bytes.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool ok = true;
  bool More() const { return ok && pos < size; }
  uint32_t Byte() {
    if (pos >= size) {
      ok = false;
      return 0;
    }
    return data[pos++];
  }
  uint32_t Unsigned(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | Byte();
    return v;
  }
};

// One INDEX: its element count and where each element lies.
struct Index {
  uint32_t count = 0;
  size_t dataStart = 0;  // byte before the first element (offsets count from 1)
  size_t offsetsAt = 0;
  int offSize = 0;
  size_t end = 0;
};

bool ReadIndex(const uint8_t* data, size_t size, size_t at, Index* index) {
  Cursor c{data, size, at};
  index->count = c.Unsigned(2);
  if (!c.ok) return false;
  if (index->count == 0) {
    index->end = at + 2;
    return true;
  }
  index->offSize = int(c.Byte());
  if (!c.ok || index->offSize < 1 || index->offSize > 4) return false;
  index->offsetsAt = c.pos;
  const size_t table = size_t(index->count + 1) * size_t(index->offSize);
  if (table > size - c.pos) return false;
  index->dataStart = c.pos + table - 1;
  Cursor last{data, size, c.pos + table - size_t(index->offSize)};
  const size_t lastOffset = last.Unsigned(index->offSize);
  if (!last.ok || lastOffset < 1 || lastOffset > size - index->dataStart) return false;
  index->end = index->dataStart + lastOffset;
  return true;
}

// Element i as [from, to) in the program, checked against the INDEX's end.
bool IndexElement(const uint8_t* data, size_t size, const Index& index, uint32_t i, size_t* from, size_t* to) {
  if (i >= index.count) return false;
  Cursor c{data, size, index.offsetsAt + size_t(i) * size_t(index.offSize)};
  const size_t a = c.Unsigned(index.offSize);
  const size_t b = c.Unsigned(index.offSize);
  if (!c.ok || a < 1 || b < a || index.dataStart + b > index.end) return false;
  *from = index.dataStart + a;
  *to = index.dataStart + b;
  return true;
}

// The DICT entries the widths need; false for a program they cannot be
// read from here (CID-keyed, another charstring type, a transforming matrix).
struct TopDict {
  double charStrings = -1;
  double privateSize = -1, privateOffset = -1;
  bool usable = true;
};

struct PrivateDict {
  double defaultWidth = 0, nominalWidth = 0;
  double subrs = -1;  // offset from the dictionary's start
};

// A real operand: nibbles of digits, point, exponent signs and minus.
bool ReadReal(Cursor* c, double* out) {
  char text[64];
  size_t n = 0;
  for (int guard = 0; guard < 32; ++guard) {
    const uint32_t b = c->Byte();
    if (!c->ok) return false;
    for (const uint32_t nib : {b >> 4, b & 15u}) {
      if (nib == 15) {
        text[n] = 0;
        char* end = nullptr;
        *out = strtod(text, &end);
        return end && *end == 0 && n > 0;
      }
      const char* part = nib <= 9 ? nullptr : nib == 10 ? "." : nib == 11 ? "E" : nib == 12 ? "E-" : nib == 14 ? "-" : "";
      if (nib == 13) return false;
      char digit[2] = {char('0' + nib), 0};
      if (!part) part = digit;
      const size_t len = strlen(part);
      if (n + len >= sizeof text) return false;
      memcpy(text + n, part, len);
      n += len;
    }
  }
  return false;
}

// Walks a DICT, calling take(op, operands, count) at each operator.
template <typename Take>
bool WalkDict(const uint8_t* data, size_t size, size_t from, size_t to, Take take) {
  if (to > size || from > to) return false;
  Cursor c{data, to, from};
  double operands[48];
  int count = 0;
  while (c.More()) {
    const uint32_t b0 = c.Byte();
    double v = 0;
    if (b0 <= 21) {
      int op = int(b0);
      if (b0 == 12) op = 1200 + int(c.Byte());
      if (!c.ok) return false;
      take(op, operands, count);
      count = 0;
      continue;
    }
    if (b0 == 28) {
      v = double(int16_t(c.Unsigned(2)));
    } else if (b0 == 29) {
      v = double(int32_t(c.Unsigned(4)));
    } else if (b0 == 30) {
      if (!ReadReal(&c, &v)) return false;
    } else if (b0 >= 32 && b0 <= 246) {
      v = double(int(b0) - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      v = double((int(b0) - 247) * 256 + int(c.Byte()) + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      v = double(-(int(b0) - 251) * 256 - int(c.Byte()) - 108);
    } else {
      return false;
    }
    if (!c.ok || count >= 48) return false;
    operands[count++] = v;
  }
  return c.ok;
}

enum WidthResult { kWidthFound, kWidthDefault, kWidthUnknown, kReturned };

// Local and global subroutines, for widths behind a call.
struct Subroutines {
  const Index* local = nullptr;
  const Index* global = nullptr;
};

int32_t SubroutineBias(uint32_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

struct CharstringRun {
  const uint8_t* data;
  size_t size;
  Subroutines subrs;
  double stack[48];
  int count = 0;
};

// Runs one charstring (or subroutine) up to the first stack-clearing
// operator: its width operand is there when it has one argument more than
// the operator takes.
WidthResult RunToFirstOperator(CharstringRun* run, size_t from, size_t to, int depth, double* width) {
  if (depth > 10) return kWidthUnknown;
  Cursor c{run->data, to, from};
  while (c.More()) {
    const uint32_t b0 = c.Byte();
    if (b0 == 28 || b0 >= 32) {
      double v = 0;
      if (b0 == 28) v = double(int16_t(c.Unsigned(2)));
      else if (b0 <= 246) v = double(int(b0) - 139);
      else if (b0 <= 250) v = double((int(b0) - 247) * 256 + int(c.Byte()) + 108);
      else if (b0 <= 254) v = double(-(int(b0) - 251) * 256 - int(c.Byte()) - 108);
      else v = double(int32_t(c.Unsigned(4))) / 65536.0;
      if (!c.ok || run->count >= 48) return kWidthUnknown;
      run->stack[run->count++] = v;
      continue;
    }
    if (b0 == 10 || b0 == 29) {  // callsubr, callgsubr
      const Index* index = b0 == 10 ? run->subrs.local : run->subrs.global;
      if (!index || run->count < 1) return kWidthUnknown;
      const double n = run->stack[--run->count] + SubroutineBias(index->count);
      if (!(n >= 0 && n < double(index->count))) return kWidthUnknown;
      size_t a = 0, b = 0;
      if (!IndexElement(run->data, run->size, *index, uint32_t(n), &a, &b)) return kWidthUnknown;
      const WidthResult inner = RunToFirstOperator(run, a, b, depth + 1, width);
      // A subroutine that returned before any such operator: carry on here.
      if (inner != kReturned) return inner;
      continue;
    }
    if (b0 == 11) return depth > 0 ? kReturned : kWidthUnknown;  // return
    bool extra = false;
    const int count = run->count;
    switch (b0) {
      case 1: case 3: case 18: case 23: case 19: case 20: extra = (count & 1) != 0; break;  // stems, masks
      case 21: extra = count > 2; break;                                                   // rmoveto
      case 4: case 22: extra = count > 1; break;                                            // v/hmoveto
      case 14: extra = count == 1 || count == 5; break;                                     // endchar
      default: return kWidthUnknown;  // a path operator first: leave it to FreeType
    }
    if (!extra) return kWidthDefault;
    *width = run->stack[0];
    return kWidthFound;
  }
  // A subroutine may end without its return operator.
  return c.ok && depth > 0 ? kReturned : kWidthUnknown;
}

bool IsDefaultMatrix(const double* m, int count) {
  static const double kDefault[6] = {0.001, 0, 0, 0.001, 0, 0};
  if (count != 6) return false;
  for (int i = 0; i < 6; ++i)
    if (std::fabs(m[i] - kDefault[i]) > 1e-9) return false;
  return true;
}

// True when data is one of the library's built-in font programs.
bool IsBuiltinProgram(fz_context* ctx, const unsigned char* data, size_t size) {
  static const char* const kNames[] = {
      "Courier",     "Courier-Oblique",     "Courier-Bold",    "Courier-BoldOblique", "Helvetica",
      "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique", "Times-Roman", "Times-Italic",
      "Times-Bold",  "Times-BoldItalic",    "Symbol",          "ZapfDingbats"};
  constexpr int kCount = int(sizeof kNames / sizeof kNames[0]);
  // The programs are the library's fixed data: looked up once a process.
  static std::once_flag once;
  static const unsigned char* programs[kCount];
  static size_t sizes[kCount];
  std::call_once(once, [ctx] {
    for (int i = 0; i < kCount; ++i) {
      int len = 0;
      programs[i] = fz_lookup_base14_font(ctx, kNames[i], &len);
      sizes[i] = programs[i] && len > 0 ? size_t(len) : 0;
    }
  });
  for (int i = 0; i < kCount; ++i)
    if (programs[i] && programs[i] == data && sizes[i] == size) return true;
  return false;
}

// The library's advance cache is filled under this lock (fz_lock itself
// needs debug helpers the library archive lacks).
void LockFreetype(fz_context* ctx) { ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE); }
void UnlockFreetype(fz_context* ctx) { ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE); }

}  // namespace cff_advances_detail

int cff_advance_widths(const uint8_t* data, size_t size, float* widths, int capacity) {
  namespace cad = cff_advances_detail;
  if (!data || size < 4) return -1;
  const size_t header = data[2];
  if (data[0] != 1 || header < 4 || header > size) return -1;
  cad::Index names, tops, strings, globals, charStrings;
  if (!cad::ReadIndex(data, size, header, &names) || !cad::ReadIndex(data, size, names.end, &tops) ||
      !cad::ReadIndex(data, size, tops.end, &strings) || !cad::ReadIndex(data, size, strings.end, &globals))
    return -1;
  size_t from = 0, to = 0;
  if (tops.count != 1 || !cad::IndexElement(data, size, tops, 0, &from, &to)) return -1;
  cad::TopDict top;
  if (!cad::WalkDict(data, size, from, to, [&top](int op, const double* v, int n) {
        if (op == 17 && n >= 1) top.charStrings = v[n - 1];
        else if (op == 18 && n >= 2) top.privateSize = v[n - 2], top.privateOffset = v[n - 1];
        else if (op == 1230) top.usable = false;                       // CID-keyed
        else if (op == 1206 && (n < 1 || v[n - 1] != 2)) top.usable = false;  // charstring type
        else if (op == 1207 && !cad::IsDefaultMatrix(v, n)) top.usable = false;
      }))
    return -1;
  if (!top.usable || top.charStrings < 1 || double(top.charStrings) >= double(size)) return -1;
  cad::PrivateDict priv;
  if (top.privateSize > 0) {
    if (top.privateOffset < 0 || top.privateOffset + top.privateSize > double(size)) return -1;
    const size_t at = size_t(top.privateOffset);
    if (!cad::WalkDict(data, size, at, at + size_t(top.privateSize), [&priv](int op, const double* v, int n) {
          if (op == 20 && n >= 1) priv.defaultWidth = v[n - 1];
          else if (op == 21 && n >= 1) priv.nominalWidth = v[n - 1];
          else if (op == 19 && n >= 1) priv.subrs = v[n - 1];
        }))
      return -1;
  }
  cad::Index locals;
  cad::Subroutines subrs;
  subrs.global = &globals;
  if (priv.subrs > 0) {
    if (top.privateSize <= 0 || top.privateOffset + priv.subrs >= double(size)) return -1;
    if (!cad::ReadIndex(data, size, size_t(top.privateOffset + priv.subrs), &locals)) return -1;
    subrs.local = &locals;
  }
  if (!cad::ReadIndex(data, size, size_t(top.charStrings), &charStrings)) return -1;
  if (charStrings.count > uint32_t(capacity)) return -1;
  for (uint32_t i = 0; i < charStrings.count; ++i) {
    if (!cad::IndexElement(data, size, charStrings, i, &from, &to)) return -1;
    double w = 0;
    cad::CharstringRun run{data, size, subrs, {}, 0};
    switch (cad::RunToFirstOperator(&run, from, to, 0, &w)) {
      case cad::kWidthFound: w += priv.nominalWidth; break;
      case cad::kWidthDefault: w = priv.defaultWidth; break;
      default: return -1;
    }
    // FreeType reports whole font units; a damaged program's are kept in
    // range of a float.
    if (!(std::fabs(w) < 1e7)) return -1;
    widths[i] = float(std::floor(w + 0.5));
  }
  return int(charStrings.count);
}

const unsigned char* v_pdf_builtin_program(fz_context* ctx, fz_font* font) {
  namespace cad = cff_advances_detail;
  if (!ctx || !font || !font->buffer) return nullptr;
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, font->buffer, &data);
  return cad::IsBuiltinProgram(ctx, data, size) ? data : nullptr;
}

int v_pdf_fill_builtin_advances(fz_context* ctx, fz_font* font) {
  namespace cad = cff_advances_detail;
  if (!ctx || !font || !font->buffer || font->glyph_count <= 0) return 0;
  cad::LockFreetype(ctx);
  const bool cached = font->advance_cache != nullptr;
  cad::UnlockFreetype(ctx);
  if (cached) return 0;
  auto* face = static_cast<FT_Face>(font->ft_face);
  if (!face || face->units_per_EM == 0) return 0;
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, font->buffer, &data);
  if (!cad::IsBuiltinProgram(ctx, data, size)) return 0;
  std::vector<float> widths;
  try {
    widths.resize(size_t(font->glyph_count));
  } catch (...) {
    return 0;
  }
  if (cff_advance_widths(data, size, widths.data(), font->glyph_count) != font->glyph_count) return 0;
  // Built in the library's own layout: blocks of 256, freed with the font.
  const int blocks = (font->glyph_count + 255) / 256;
  float** cache = nullptr;
  int made = 0;
  fz_var(cache);
  fz_var(made);
  fz_try(ctx) {
    cache = static_cast<float**>(fz_calloc(ctx, size_t(blocks), sizeof(float*)));
    for (; made < blocks; ++made) {
      cache[made] = static_cast<float*>(fz_calloc(ctx, 256, sizeof(float)));
      for (int i = 0; i < 256 && made * 256 + i < font->glyph_count; ++i)
        cache[made][i] = widths[size_t(made * 256 + i)] / float(face->units_per_EM);
    }
  }
  fz_catch(ctx) {
    for (int i = 0; cache && i < made; ++i) fz_free(ctx, cache[i]);
    fz_free(ctx, cache);
    return 0;
  }
  bool installed = false;
  cad::LockFreetype(ctx);
  if (!font->advance_cache) {
    font->advance_cache = cache;
    installed = true;
  }
  cad::UnlockFreetype(ctx);
  if (!installed) {
    for (int i = 0; i < blocks; ++i) fz_free(ctx, cache[i]);
    fz_free(ctx, cache);
  }
  return installed ? 1 : 0;
}
