// Text runs on the page: code-page conversion, font choice from the font
// maps, and drawing at the print position through the page's engine.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "AfpDocument.h"
#include "AfpRasterFonts.h"
#include "DrawObjects.h"
#include "vkkrn.h"
#include "vkkrn_text.h"
#include "vkmatrix.h"

namespace {

// Turns a run of document bytes into text on the page and chooses the font it is set in.
// SelectLocalFont looks a local id up in the document's font maps and leaves a raster selection,
// or a code page and a font descriptor filled from tables. DrawTextRun then converts the bytes
// through that code page, draws them at the print position through the page's engine and moves the
// position by the measured width. The conversion tables are built once, on first use, and only
// read afterwards. A hook, once set, replaces font selection or run drawing altogether.
std::atomic<AfpRunHook> g_runHook{nullptr};
std::atomic<AfpSelectHook> g_selectHook{nullptr};

int32_t Trunc(double v) { return static_cast<int32_t>(v); }

// T1D0BASE: the default table as code points, with its box-drawing and
// superscript rows.
uint32_t Wide2063(uint8_t code, const uint8_t* table) {
  switch (code) {
    case 0x11: return 0xF87D; case 0x12: return 0xF87C; case 0x13: return 0xF87B;
    case 0x41: return 0x00A0; case 0x4A: return 0x00A2; case 0x4F: return 0x007C;
    case 0x5A: return 0x0021; case 0x5F: return 0x00AC; case 0x7D: return 0x0027;
    case 0x8B: return 0x007B; case 0x8C: return 0x2264; case 0x8F: return 0x253C;
    case 0x9B: return 0x007D; case 0x9E: return 0x00B1; case 0x9F: return 0x25A0;
    case 0xAB: return 0x2514; case 0xAC: return 0x250C; case 0xAD: return 0x005B;
    case 0xAE: return 0x2265; case 0xAF: return 0x2022; case 0xB0: return 0x2070;
    case 0xB1: return 0x00B9; case 0xB2: return 0x00B2; case 0xB3: return 0x00B3;
    case 0xBB: return 0x2518; case 0xBC: return 0x2510; case 0xBD: return 0x005D;
    case 0xBE: return 0x2260; case 0xBF: return 0x2500; case 0xCB: return 0x2534;
    case 0xCC: return 0x252C; case 0xDC: return 0x00A7; case 0xEB: return 0x251C;
    case 0xEC: return 0x2524; case 0xFA: return 0x2502;
    default: break;
  }
  if (code >= 0xB4 && code <= 0xB9) return 0x2074 + (code - 0xB4);
  return table[code];
}

#include "AfpWideSymbolPages.inc"

// The wide symbol pages as full code-point tables: 2091 over spaces, the
// other two over the default table.
struct WideSymbolTables {
  uint32_t map[3][256];
  WideSymbolTables() {
    const uint8_t* table = nullptr;
    DefaultEbcdicTable(&table);
    for (int c = 0; c < 256; ++c) {
      map[0][c] = 0x20;
      map[1][c] = map[2][c] = table[c];
    }
    // The special rows go over the filled tables, so the order matters: filling afterwards would
    // wipe them out.
    for (const auto& r : kWide2091) map[0][r[0]] = r[1];
    for (const auto& r : kWide2092) map[1][r[0]] = r[1];
    for (const auto& r : kWide2093) map[2][r[0]] = r[1];
  }
};

const uint32_t* WideSymbolTable(int32_t number) {
  static const WideSymbolTables tables;
  if (number >= 2091 && number <= 2093) return tables.map[number - 2091];
  return nullptr;
}

struct NationalPage {
  int32_t number;
  int16_t map[256];  // -1: the default table
};

const NationalPage kNationalPages[] = {
#include "AfpCodePages.inc"
};


const int16_t* PublishedBase(int32_t number) {
  for (const NationalPage& p : kNationalPages)
    if (p.number == number) return p.map;
  return nullptr;
}

// Rows written as "4A=A2 41-49=00 81-89=61-69"; "D:41 79" names codes that
// take the default table.
void ApplyRows(uint8_t* m, const uint8_t* table, const char* rows) {
  // Once D: is seen it holds to the end of the string, so such codes come last; the next string
  // starts afresh.
  bool defaults = false;
  for (const char* p = rows; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    if (p[0] == 'D' && p[1] == ':') {
      defaults = true;
      p += 2;
      continue;
    }
    unsigned from = 0, to = 0, out = 0, outTo = 0;
    int used = 0;
    if (defaults) {
      // A single code makes the first form stop at the missing dash, with used still 0; the second
      // form then reads it alone and the range becomes that one code.
      if (std::sscanf(p, "%2x-%2x%n", &from, &to, &used) == 2 || (to = 0, std::sscanf(p, "%2x%n", &from, &used) == 1)) {
        if (to < from) to = from;
        for (unsigned c = from; c <= to && c < 256; ++c) m[c] = table[c];
      }
    } else if (std::sscanf(p, "%2x-%2x=%2x-%2x%n", &from, &to, &out, &outTo, &used) == 4) {
      // The longest form is tried first, as the shorter one would match its beginning and leave
      // the rest behind. With 81-89=61-69 the code 0x85 becomes 0x65; the end of the output range
      // is read but does not bound it.
      for (unsigned c = from; c <= to && c < 256; ++c) m[c] = static_cast<uint8_t>(out + (c - from));
    } else if (std::sscanf(p, "%2x-%2x=%2x%n", &from, &to, &out, &used) == 3) {
      for (unsigned c = from; c <= to && c < 256; ++c) m[c] = static_cast<uint8_t>(out);
    } else if (std::sscanf(p, "%2x=%2x%n", &from, &out, &used) == 2) {
      m[from & 0xFF] = static_cast<uint8_t>(out);
    }
    // A token that fits no form is passed one character at a time, so the loop still advances.
    if (used <= 0) used = 1;
    p += used;
  }
}

const char kPublishing[] =
    "8C=89 8D=2D 8E-8F=00 9A=97 9B=8C 9D=9F 9F=95 A0=00 AC=9C AD=00 AE=87 AF=84 B3-B4=00 BA=00 BB-BE=91-94 BF=86 "
    "DA=00 EA=00 FA=00 D:41 79 CA E1";
const char kControlArea[] = "10=00 11=7C 12-13=00 21-23=00 25-26=00 27=B7 30-32=00 33=2D 35-36=00";
const char k1002[] =
    "41=A0 4A=A2 4F=7C 5A=21 5F=AC 7D=27 8B=7B 8C=00 8F=00 9B=7D 9E=B1 9F=00 AB-AC=00 AD=5B AE-B0=00 B1=B9 B2=B2 "
    "B3=B3 B4-B9=00 BB-BC=00 BD=5D BE-BF=00 CB-CC=00 DC=A7 EB-EC=00 FA=00";

struct PageRecipe {
  int32_t number;
  int32_t base;  // published page, 0 for the default table
  const char* rows[4];
};

// Every byte page of the text code pages: base, then rows in order.
const PageRecipe kRecipes[] = {
    {277, 277, {"41=20"}},
    {284, 284, {""}},
    {500, 500, {"10-13=00 21-23=00 25-26=00 27=B7 30-33=00 35-36=00 B3=00"}},
    {1025, 1025, {""}},
    {1026, 1026, {"9D=B8 BC=AF"}},
    {1141, 1141, {"9F=80 BC=AF"}},
    {1069, 500,
     {"44=00 48-49=00 52=00 54=00 57-58=00 64=00 68-6A=00 72=00 74=00 77-78=00 8A-8F=00 9A-9B=00 A0=00 AA-AB=00 "
      "AD-B3=00 B4=8A B6-BA=00 BC=00 CD-CE=00 DA=9A DD=00 DF=00 EA=00 ED-EE=00 FA=00 FD=00"}},
    {361, 500, {kPublishing, "5F=AC 6A=7C"}},
    {395, 37, {kPublishing, "6A=5D B0=5B"}},
    {382, 273, {kPublishing, "5F=AC CC=7C D:59"}},
    {2065, 500, {kPublishing, "5F=AC 6A=7C", kControlArea}},
    {2079, 37, {kPublishing, "6A=5D B0=5B", kControlArea}},
    {2067, 273, {kPublishing, "5F=AC CC=7C D:59", kControlArea}},
    {1028, 0,
     {"41-49=00 4A=A2 4F=7C 51-59=00 5A=21 5F=AC 62-69=00 6A=A6 71=00 74=A0 78=00 79=60 7D=27 8A=AB 8B=BB 8C=89 "
      "8D=2D 8F=B1 90=B0 9A=97 9C=84 9D=B8 9E=87 9F=A4 A0=B5 AA-AD=91-94 AE=86 AF=AE B0=5E B1=A3 B2=A5 B3=95 B4=A9 "
      "B5=A7 B6=B6 B7-B9=BC-BE BA=5B BB=5D BC=AF BD=A8 BE=B4 BF=D7 CA=AD CB=00 DA=B9 DB=00 E1=F7 EA=B2 EB=00 FA=B3 "
      "FB=00"}},
    {1002, 0, {k1002}},
    {1068, 0, {k1002, "E1=00"}},
    {1003, 0,
     {"41=A0 4A=A2 4F=7C 5A=21 5F=AC 7D=27 8B=7B 8C=00 8D=28 8E=00 9B=7D 9C=00 9D=29 9E=B1 9F=2A A0=AF A1=B0 AD=5B "
      "AE=00 AF=95 B0=00 B1=B9 B2=B2 B3=B3 B4-B9=00 BD=5D BE=00 DC=A7"}},
    // ASCII-based pages: identities first, then rows and default codes.
    {1252, 0, {"20-7E=20-7E 80-FF=80-FF 8E=00 9E=00 AF=00 D:00-1F 7F 81 8D 8F-90 9D"}},
    {1004, 0, {"20-7E=20-7E 80-FF=80-FF 04-06=00 08=00 0A-0C=00 D:00-03 07 09 0D-1F 7F 80-81 83 8D-90 9D-9E"}},
    {1008, 0, {"20-7E=20-7E 25=00 2A=00 A0=A0 A1-FE=00 A2=A2 A6=A6 AC=AC AD=AD D7=D7 F7=F7 D:00-1F 7F 80-9F FF"}},
    {1029, 0, {"20-7E=20-7E 25=00 2A=00 A0=A0 A1-FE=00 A4=A4 AD=AD D:00-1F 7F 80-9F FF"}},
    {1046, 0,
     {"20-7E=20-7E 25=00 2A=00 A0=A0 A1-FE=00 A4=A4 AD=AD D:00-1F 7F 80-9F FF", "80=00 81=D7 82=F7 83-87=00 89-9F=00",
      "D:00-1F 7F 88 FF"}},
#include "AfpSymbolPages.inc"
};
constexpr int kRecipeCount = sizeof kRecipes / sizeof kRecipes[0];

struct NationalTables {
  uint8_t map[kRecipeCount][256];
  // Each page starts from its published base, with -1 entries taken from the default table, and
  // then the rows are laid over it in order, so a later row wins: page 1068 takes the rows of 1002
  // and then sets E1 to 0.
  NationalTables() {
    const uint8_t* table = nullptr;
    DefaultEbcdicTable(&table);
    for (int p = 0; p < kRecipeCount; ++p) {
      const int16_t* base = kRecipes[p].base ? PublishedBase(kRecipes[p].base) : nullptr;
      for (int c = 0; c < 256; ++c) map[p][c] = base && base[c] >= 0 ? static_cast<uint8_t>(base[c]) : table[c];
      for (const char* rows : kRecipes[p].rows)
        if (rows) ApplyRows(map[p], table, rows);
    }
  }
  const uint8_t* Find(int32_t number) const {
    if (number == 2062) number = 284;
    for (int p = 0; p < kRecipeCount; ++p)
      if (kRecipes[p].number == number) return map[p];
    return nullptr;
  }
};

const NationalTables& National() {
  static const NationalTables tables;
  return tables;
}

struct FgidRow {
  uint16_t fgid;
  const char* face;
  uint8_t family;
  int16_t weight;
  uint8_t italic;
};

// Every FGID the reader knows; any other is Times New Roman at 80 points.
const FgidRow kFgidRows[] = {
#include "AfpFgidTable.inc"
};

struct NameRow {
  uint8_t table;
  char key[7];
  int32_t fgid;
  int16_t points;
};

// The character-set name tables, in their search order.
const NameRow kNameRows[] = {
#include "AfpNameTables.inc"
};

// Face names such as "Arial Bold Italic" carry their style; a font library
// that matches families only needs the family with weight and italic.
void SplitStyledFace(DrawFontDesc* desc) {
  char* name = desc->faceName;
  // Styles are peeled from the end one at a time: Arial Bold Italic loses Italic, then Bold, and
  // leaves Arial with weight 700. The length tests keep at least one character of the name.
  for (;;) {
    const size_t n = std::strlen(name);
    if (n > 5 && std::strcmp(name + n - 5, " Bold") == 0) {
      desc->weight = 700;
      name[n - 5] = '\0';
    } else if (n > 7 && std::strcmp(name + n - 7, " Italic") == 0) {
      desc->italic = 1;
      name[n - 7] = '\0';
    } else {
      return;
    }
  }
}

}  // namespace

void Afp_SetTextHooks(AfpRunHook run, AfpSelectHook select) {
  g_runHook.store(run);
  g_selectHook.store(select);
}

// Has two ways out. Pages 2063 and 2091 to 2093 write code points to wide and leave text as it
// was; they do nothing if wide is null. Byte pages rewrite text in place and leave wide untouched,
// 819 changes nothing, and a page without a table goes through the default conversion.
void ConvertCodePageText(uint8_t* text, int32_t* wide, int32_t length, int32_t number) {
  if (length <= 0 || !text) return;
  const uint8_t* table = nullptr;
  DefaultEbcdicTable(&table);
  if (number == 819) return;
  if (number == 2063) {
    if (!wide) return;
    for (int32_t i = 0; i < length; ++i) wide[i] = static_cast<int32_t>(Wide2063(text[i], table));
    return;
  }
  if (const uint32_t* symbols = WideSymbolTable(number)) {
    if (!wide) return;
    for (int32_t i = 0; i < length; ++i) wide[i] = static_cast<int32_t>(symbols[text[i]]);
    return;
  }
  if (const uint8_t* map = National().Find(number)) {
    for (int32_t i = 0; i < length; ++i) text[i] = map[text[i]];
    return;
  }
  EbcdicToAscii(text, length);
}

// The low 16 bits of value are the identifier and bit 16 asks for underlining, so 0x10000 + 697 is
// font 697 underlined. The first matching row gives face and style; a listed 697 is set at 8
// points, whatever size was passed.
int SelectFontByFgid(AfpDocument* d, int32_t value, int32_t points, int32_t) {
  if (d->fontReady == 1) std::memset(&d->fontDesc, 0, sizeof d->fontDesc);
  const int32_t fgid = value & 0xFFFF;
  const FgidRow* row = nullptr;
  for (const FgidRow& r : kFgidRows)
    if (r.fgid == fgid) {
      row = &r;
      break;
    }
  const char* face = "Times New Roman";
  uint8_t family = 16, italic = 0;
  int32_t weight = 500;
  if (row) {
    face = row->face;
    family = row->family;
    weight = row->weight;
    italic = row->italic;
    if (fgid == 697) points = 8;
  } else {
    points = 80;
  }
  MakeTextFont(d, face, points, (value >> 16) & 1, 0, 1, family, weight, italic, &d->fontDesc);
  d->fontReady = 1;
  return 1;
}

namespace {

// The point size a character-set name's size code gives: digits 6 to 9
// (0 for 10), letters from A for 11 up, followed by 0; else 0.
int32_t SizeOfNameCode(char size, char next) {
  if (next != '0') return 0;
  if (size >= '6' && size <= '9') return size - '0';
  if (size == '0') return 10;
  if (size >= 'A' && size <= 'Z') return size - 'A' + 11;
  return 0;
}

}  // namespace

// Skips the first two characters of the name and uses the next six as key, so eight must be
// readable. The first of them picks a table, which is searched for the whole key, then for its
// first four characters with the size read from the last two. When neither matches, the font is
// 2308 at 8 points.
int SelectFontByCharacterSetName(AfpDocument* d, const char* characterSetName, uint16_t entryPoints, int32_t format) {
  const char* key = characterSetName + 2;
  const char c = key[0];
  int32_t table = -1;
  if (c == '0') table = 6;
  else if ((c >= '4' && c <= '9') || c == 'H' || c == 'N') table = 0;
  else if (c == 'A' || c == 'T') table = 2;
  else if (c == 'B') table = 4;
  else if (c == 'C') table = 5;
  else if (c == 'D' || c == 'L' || c == 'S') table = 1;
  else if (c == 'J' || c == 'M' || c == 'P' || c == 'Q') table = 3;
  if (table >= 0) {
    for (const NameRow& row : kNameRows) {
      if (row.table != table || std::memcmp(row.key, key, 6) != 0) continue;
      int32_t points = row.points;
      if (table == 0 && format == 2 && entryPoints > 0) points = entryPoints;
      return SelectFontByFgid(d, row.fgid, points, 0);
    }
    // A size the table does not list: the typeface of a listed size of the
    // same set, at the size the name's size letter gives.
    const int32_t named = SizeOfNameCode(key[4], key[5]);
    if (named > 0) {
      for (const NameRow& row : kNameRows) {
        if (row.table != table || std::memcmp(row.key, key, 4) != 0) continue;
        const int32_t points = table == 0 && format == 2 && entryPoints > 0 ? entryPoints : named;
        return SelectFontByFgid(d, row.fgid, points, 0);
      }
    }
  }
  return SelectFontByFgid(d, 2308, 8, 0);
}

// Works on the sequence at position, with controlOffset as RecogniseControlSequence left it for
// that position. It answers 2 whether or not the id was found, so an unknown id does not end the
// field; -1 is kept for a raster font that loads but cannot be set.
int SelectLocalFont(AfpDocument* d, int32_t position) {
  if (AfpSelectHook hook = g_selectHook.load()) return hook(d, position);
  const int32_t offset = position + d->controlOffset;
  if (!d->textData || offset < 0 || offset + 3 > d->textDataLength) return 2;
  const uint8_t* at = d->textData + offset;
  if (at[0] != 3) return 2;
  const uint8_t id = at[2];
  // Done before the lookup because DrawTextRun tests d->rasterFont ahead of the font descriptor: a
  // selection left over would win over the font chosen below.
  SetRasterFont(d, nullptr, nullptr, 0);
  if (id == 0xFF) {
    MakeTextFont(d, "Courier New", 10, 0, 0, 0, 0, 0, 0, &d->fontDesc);
    d->fontReady = 1;
    return 2;
  }
  // The font maps are tried in a fixed order and only one kind is searched: once this list exists,
  // an id missing from it is not looked for in the others.
  if (d->codedFonts) {
    for (Mcf1Entry* e = d->codedFonts; e; e = e->next) {
      if (e->localId != id) continue;
      SelectCodePageByName(d, e->codePageName);
      SelectFontByCharacterSetName(d, e->characterSetName, 0, 1);
      break;
    }
    return 2;
  }
  if (!d->fontNames) {
    for (DataResourceEntry* e = d->dataResources; e; e = e->next) {
      if (e->localId != id) continue;
      d->codePage[1] = static_cast<uint8_t>(e->cpgid >> 8);
      d->codePage[2] = static_cast<uint8_t>(e->cpgid & 0xFF);
      // The descriptor's size is in points; bounded before a font is made.
      const double points = e->verticalSize > 720 ? 720.0 : e->verticalSize;
      MakeTextFont(d, e->resourceName, points, 0, 0, 1, 48, 500, 0, &d->fontDesc);
      d->doubleByteText = 1;
      d->fontReady = 1;
    }
    return 2;
  }
  for (CodedFontEntry* e = d->fontNames; e; e = e->next) {
    if (e->localId != id) continue;
    if (e->kind == kAfpFontByGrid) {
      if (AfpFontFaceFromFgid(d, e->fgid) == 1) {
        if (d->fontReady == 1) std::memset(&d->fontDesc, 0, sizeof d->fontDesc);
        MakeTextFont(d, d->faceName, e->pointSize, 0, 0, 0, 0, 0, 0, &d->fontDesc);
        // Must follow MakeTextFont, which clears the descriptor and, in mode 0, leaves weight and
        // italic at 0.
        SplitStyledFace(&d->fontDesc);
        d->fontReady = 1;
      } else {
        SelectFontByFgid(d, e->fgid, e->pointSize, e->fontWidth);
      }
    } else if (e->kind == kAfpFontByNames || e->kind == kAfpFontByCodedFontName) {
      RasterCodePage* page = nullptr;
      RasterCharacterSet* set = nullptr;
      // A raster font from the stream is preferred; a font chosen by name stands in only if it
      // cannot be loaded. The size goes in as inches, 12 points being 1/6.
      if (LoadRasterFont(d, e, &page, &set) == 1) {
        if (SetRasterFont(d, set, page, e->pointSize / 72.0) != 1) return -1;
        break;
      }
      SelectCodePageByName(d, e->codePageName);
      SelectFontByCharacterSetName(d, e->characterSetName, e->pointSize, 2);
    }
    break;
  }
  return 2;
}

void RotatePointForOrientation(double* x, double* y, double width, double height, int32_t orientation) {
  // Both are copied first, since *x is overwritten before *y is worked out. On a page of 800 by
  // 1000 the point (100, 200) goes to (200, 900) for 900, (700, 800) for 1800 and (600, 100) for
  // 2700.
  const double px = *x, py = *y;
  if (orientation == 900) {
    *x = py;
    *y = height - px;
  } else if (orientation == 1800) {
    *x = width - px;
    *y = height - py;
  } else if (orientation == 2700) {
    *x = width - py;
    *y = px;
  }
}

int DrawTextScaled(AfpDocument* d, double x, double y, const char* text, int32_t length,
                   const DrawTextMetrics* metrics, const DrawFontDesc* desc) {
  // Fonts are measured for 96 dpi, so the engine is scaled up: 300 dpi gives 3.125. DrawTextRun
  // comes here only for a resolution other than 96, and then d->resolution is above 0, so s can be
  // a divisor.
  const float s = static_cast<float>(d->resolution) / 96.0f;
  VK_MATRIX kept{}, scaled{};
  d->engine->GetTransform(&kept);
  d->engine->GetTransform(&scaled);
  V_Matrix_Scale(&scaled, s, s);
  d->engine->SetTransform(&scaled);
  const float a = static_cast<float>(metrics->ascent);
  const float xs = x > 0 ? static_cast<float>(x) / s : 0.0f;
  // Keeps the baseline in place while the ascent grows with the scale. With s = 3, a = 10 and y =
  // 290 the result is 90; scaled, the top is at 270 and the baseline at 300, which is y + a.
  const float ys = (y + a) > 0 ? (static_cast<float>(y) + a) / s - a : -a;
  const int32_t result = DrawObjs_DrawTextBox(d->engine, text, length, desc, d->textColour, 0, xs, ys, 0, 0, 0, 0);
  d->engine->ResetTransform();
  d->engine->SetTransform(&kept);
  return result;
}

int DrawTextSpacedScaled(AfpDocument* d, double x, double y, const char* text, int32_t length, double adjustment,
                         const DrawTextMetrics* metrics, const DrawFontDesc* desc) {
  for (int32_t i = 0; i < length;) {
    int32_t step = 1;
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    // The lead byte tells how long a UTF-8 character is: 0xE2 starts three bytes. Splitting one
    // would draw broken pieces.
    if (lead >= 0xF0) step = 4;
    else if (lead >= 0xE0) step = 3;
    else if (lead >= 0xC0) step = 2;
    if (i + step > length) step = length - i;
    DrawTextSize size{};
    DrawObjs_MeasureText(d->engine, text + i, step, desc, &size);
    const int result = DrawTextScaled(d, x, y, text + i, step, metrics, desc);
    if (result < 0) return result;
    // The measured width is in 96 dpi pixels: 8 at 300 dpi adds 25, then comes the adjustment, and
    // the fraction is dropped at each character.
    x = Trunc(x + size.width * d->resolution / 96.0 + adjustment);
    i += step;
  }
  return 1;
}

// A raster font takes its own path before any conversion. Otherwise the bytes become UTF-8, are
// drawn, and inlinePosition advances; a run that is empty, suppressed or without an engine returns
// 1 and leaves the position where it was. bufferLength is only passed to the hook.
int DrawTextRun(AfpDocument* d, int32_t count, const uint8_t* text, int32_t bufferLength) {
  if (AfpRunHook hook = g_runHook.load()) return hook(d, count, text, bufferLength);
  if (!text || count <= 0) return 1;
  if (d->rasterFont) {
    if (text[0] == 0 || d->suppressed == 1) return 1;
    return DrawRasterTextRun(d, count, text);
  }
  char* utf8 = nullptr;
  int32_t utf8Length = 0;
  if (d->doubleByteText == 1) {
    // The data-resource fonts' code pages are UTF-16BE: convert them whole.
    wchar_t* wide = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(count / 2) + 1, sizeof(wchar_t)));
    if (!wide) return -1;
    int32_t n = 0;
    for (int32_t i = 0; i + 1 < count; i += 2) {
      uint32_t c = (static_cast<uint32_t>(text[i]) << 8) | text[i + 1];
      if (c == 0) break;
      if (c >= 0xD800 && c <= 0xDBFF && i + 3 < count) {
        const uint32_t low = (static_cast<uint32_t>(text[i + 2]) << 8) | text[i + 3];
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // Joins a surrogate pair: D83D DE00 is 0x10000 + 0xF400 + 0x200 = 0x1F600. A half
          // without its partner is replaced by U+FFFD below.
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      wide[n++] = static_cast<wchar_t>(c);
    }
    if (n == 0) {
      std::free(wide);
      return 1;
    }
    utf8 = static_cast<char*>(std::calloc(static_cast<size_t>(n) * 4 + 1, 1));
    if (!utf8) {
      std::free(wide);
      return -1;
    }
    utf8Length = V_WideToUTF8(wide, n, utf8, n * 4 + 1);
    std::free(wide);
  } else {
    if (text[0] == 0) return 1;
    const int32_t number = (d->codePage[1] << 8) | d->codePage[2];
    // A copy, because the conversion writes in place and the caller's text is const; Rps draws the
    // same buffer many times. The spare zero byte ends the string for MultiByteToWideChar, which
    // is given length -1.
    uint8_t* bytes = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(count) + 1, 1));
    if (!bytes) return -1;
    std::memcpy(bytes, text, static_cast<size_t>(count));
    wchar_t* wide = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(wchar_t)));
    utf8 = static_cast<char*>(std::calloc(static_cast<size_t>(count) * 4 + 1, 1));
    if (!wide || !utf8) {
      std::free(bytes);
      std::free(wide);
      std::free(utf8);
      return -1;
    }
    if (d->codePage[0] == 'U') {
      ConvertCodePageText(bytes, reinterpret_cast<int32_t*>(wide), count, number);
    } else {
      ConvertCodePageText(bytes, nullptr, count, number);
      // The converted bytes are in a Windows code page that depends on the source page: 1251 for
      // 1025, 1254 for 1026.
      const uint32_t windows = number == 1025 ? 1251 : number == 1026 ? 1254 : 1252;
      MultiByteToWideChar(windows, 0, reinterpret_cast<const char*>(bytes), -1, wide, count + 1);
    }
    int32_t n = 0;
    while (n < count && wide[n] != 0) ++n;
    utf8Length = n > 0 ? V_WideToUTF8(wide, n, utf8, count * 4 + 1) : 0;
    std::free(bytes);
    std::free(wide);
  }
  if (utf8Length < 0) utf8Length = 0;
  int result = 1;
  if (d->suppressed == 1 || !d->engine) {
    std::free(utf8);
    return 1;
  }
  // Text may come before a font is chosen. The size is then that of the last entry in the font
  // map, or 7 points, and the font stays for later runs.
  if (d->fontReady == 0) {
    double points = 7;
    if (d->fontNamesTail) points = d->fontNamesTail->pointSize;
    MakeTextFont(d, d->faceName ? d->faceName : "Times New Roman", points, 0, 0, 0, 0, 0, 0, &d->fontDesc);
    d->fontReady = 1;
  }
  const int32_t state = DrawObjs_SaveTextState(d->engine, &d->fontDesc);
  double x = d->inlineOrigin + d->inlinePosition;
  double y = d->baselineOrigin + d->baselinePosition + d->baselineShift;
  const int32_t resolution = d->resolution > 0 ? d->resolution : 96;
  VK_MATRIX kept{};
  const bool rotated = d->textOrientation != 0;
  // Turned within the page first and moved by the origin afterwards; the other way round, the
  // resource's offset would be turned too.
  if (rotated) RotatePointForOrientation(&x, &y, d->pageGeometry.width, d->pageGeometry.height, d->textOrientation);
  // Text of an included resource stands in the resource's space, placed at
  // the include's offset.
  x += d->originX;
  y += d->originY;
  if (rotated) {
    VK_MATRIX turned{};
    d->engine->GetTransform(&kept);
    d->engine->GetTransform(&turned);
    // Turns about the baseline point, given in 96 dpi units. An orientation of 2700 becomes 360 -
    // 270 = 90 degrees.
    V_Matrix_RotateAt(&turned, 360.0 - d->textOrientation / 10.0, x * 96.0 / resolution, y * 96.0 / resolution);
    d->engine->SetTransform(&turned);
  }
  DrawTextMetrics metrics{};
  DrawObjs_GetTextMetricsEx(d->engine, &d->fontDesc, &metrics);
  // The box is drawn from its top, so the ascent comes off, and only now, because the turn above
  // needs the baseline point.
  y -= metrics.ascent;
  const double adjustment = d->charAdjustment;
  if (adjustment > 0.001 || adjustment < -0.001) {
    if (resolution == 96)
      result = DrawObjs_DrawTextCharSpaced(d->engine, utf8, utf8Length, &d->fontDesc, 0, d->textColour, x, y, adjustment);
    else
      result = DrawTextSpacedScaled(d, x, y, utf8, utf8Length, adjustment, &metrics, &d->fontDesc);
  } else if (utf8Length > 0) {
    if (resolution == 96)
      result = DrawObjs_DrawTextBox(d->engine, utf8, utf8Length, &d->fontDesc, d->textColour, 0, x, y, 0, 0, 0, 0);
    else
      result = DrawTextScaled(d, x, y, utf8, utf8Length, &metrics, &d->fontDesc);
  }
  if (rotated) {
    d->engine->ResetTransform();
    d->engine->SetTransform(&kept);
  }
  DrawTextSize size{};
  DrawObjs_MeasureText(d->engine, utf8, utf8Length, &d->fontDesc, &size);
  double w = size.width;
  if (resolution != 96) w = w * resolution / 96.0;
  // Advances along the inline axis even for turned text, since turning is applied only when
  // drawing: a width of 48 at 300 dpi adds 150.
  d->inlinePosition = Trunc(d->inlinePosition + w);
  DrawObjs_RestoreTextState(d->engine, state, &d->fontDesc);
  std::free(utf8);
  return result;
}

int DrawBufferedRun(AfpDocument* d, int32_t count, const uint8_t* buffer, int32_t bufferLength) {
  // Stops an empty run before DrawTextRun, which would hand it to the hook.
  if (count <= 0) return 1;
  return DrawTextRun(d, count, buffer, bufferLength);
}
