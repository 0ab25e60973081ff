/*
 * Turns face names into PDF names, maps known spellings to a family and decides how bold and
 * italic are expressed. The family lookups share one search over static tables, which ignores
 * spaces on both sides but is sensitive to case. Style resolution works in place on the LOGFONT
 * and on two name strings, so its result depends on what the family name already says. Nothing
 * here keeps state between calls.
 */
#include "PdfWrtFontNames.h"

#include <cstdio>
#include <cstring>

namespace {

// Each names list ends with a null pointer, which is what stops the search in FamilyOf; a list
// without it would be read past its end.
struct FamilyRow {
  const char* family;
  const char* const* names;
};

const char* const kCourierNewNormal[] = {"CourierNewRegular", nullptr};
const char* const kVerdanaNormal[] = {"VerdanaItalic", "VerdanaBold", "VerdanaBoldItalic", "VerdanaRegular", nullptr};
const FamilyRow kNormalisation[] = {{"Courier New", kCourierNewNormal}, {"Verdana", kVerdanaNormal}};

const char* const kCourierNames[] = {
    "Courier", "CourierNew", "CourierNewPSMT", "Courier-Bold", "CourierNew,Bold", "Courier,Bold",
    "CourierNewPS-BoldMT", "CourierNew-Bold", "Courier-Oblique", "CourierNew,Italic", "Courier,Italic",
    "CourierNewPS-ItalicMT", "CourierNew-Italic", "Courier-BoldOblique", "CourierNew,BoldItalic",
    "Courier,BoldItalic", "CourierNewPS-BoldItalicMT", "CourierNew-BoldItalic", nullptr};
const char* const kArialNames[] = {
    "Helvetica", "ArialMT", "Arial", "ArialNarrow", "Helvetica-Bold", "Arial-BoldMT", "Arial,Bold", "Arial-Bold",
    "Arial-Black", "Helvetica,Bold", "Helvetica-Oblique", "Arial-ItalicMT", "Arial,Italic", "Arial-Italic",
    "Helvetica,Italic", "Helvetica-Italic", "Helvetica-BoldOblique", "Arial-BoldItalicMT", "Arial,BoldItalic",
    "Arial-BoldItalic", "Helvetica,BoldItalic", "Helvetica-BoldItalic", nullptr};
const char* const kTimesNames[] = {
    "Times-Roman", "TimesNewRomanPSMT", "TimesNewRoman", "TimesNewRomanPS", "Times-Bold", "TimesNewRomanPS-BoldMT",
    "TimesNewRoman,Bold", "TimesNewRomanPS-Bold", "TimesNewRoman-Bold", "Times-Italic", "TimesNewRomanPS-ItalicMT",
    "TimesNewRoman,Italic", "TimesNewRomanPS-Italic", "TimesNewRoman-Italic", "Times-BoldItalic",
    "TimesNewRomanPS-BoldItalicMT", "TimesNewRoman,BoldItalic", "TimesNewRomanPS-BoldItalic",
    "TimesNewRoman-BoldItalic", nullptr};
const char* const kSymbolNames[] = {"Symbol,Italic", "Symbol,Bold", "Symbol,BoldItalic", "SymbolMT",
                                    "SymbolMT,Italic", "SymbolMT,Bold", "SymbolMT,BoldItalic", nullptr};
const FamilyRow kEmbeddedFamilies[] = {
    {"Courier New", kCourierNames}, {"Arial", kArialNames}, {"Times New Roman", kTimesNames}, {"Symbol", kSymbolNames}};

std::string WithoutSpaces(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') out += *p;
  return out;
}

// Returns the family of the first row holding the face, or null. "Arial Bold MT" does not match
// "Arial-BoldMT", because only spaces are dropped and the hyphen still counts.
template <size_t N>
const char* FamilyOf(const FamilyRow (&rows)[N], const char* face) {
  const std::string compact = WithoutSpaces(face);
  for (const FamilyRow& row : rows)
    for (const char* const* name = row.names; *name; ++name)
      if (compact == WithoutSpaces(*name)) return row.family;
  return nullptr;
}

bool IsDelimiter(unsigned char c) { return std::strchr("()<>[]{}/%#", c) != nullptr; }

}  // namespace

// The limit counts source bytes, not output bytes: "A B C" with limit 3 gives "A#20B", five
// characters long. A null text gives an empty name.
std::string pdfwrt_pdfName(const char* text, size_t limit) {
  std::string out;
  if (!text) return out;
  size_t n = std::strlen(text);
  if (limit > 0 && n > limit) n = limit;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < '!' || c > '~' || IsDelimiter(c)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "#%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int pdfwrt_normalizeFaceName(LOGFONT* font) {
  // The extra zero byte terminates the copy even when the face name fills its whole array.
  char face[sizeof font->lfFaceName + 1] = {};
  std::memcpy(face, font->lfFaceName, sizeof font->lfFaceName);
  const char* family = FamilyOf(kNormalisation, face);
  if (!family) return 0;
  // Only the face name is replaced; "Verdana Bold" becomes "Verdana" while weight and slant keep
  // their values.
  std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
  std::snprintf(font->lfFaceName, sizeof font->lfFaceName, "%s", family);
  return 1;
}

const char* pdfwrt_embeddedFamily(const char* face) { return face ? FamilyOf(kEmbeddedFamilies, face) : nullptr; }

int pdfwrt_isSymbolFace(const char* face) {
  // Compared exactly, unlike the family tables: "Wingdings2" without the space is not a symbol
  // face.
  static const char* const kSymbolFaces[] = {"Wingdings", "Wingdings 2", "Symbol", "Webdings"};
  if (!face) return 0;
  for (const char* s : kSymbolFaces)
    if (std::strcmp(face, s) == 0) return 1;
  return 0;
}

void pdfwrt_resolveStyle(LOGFONT* font, std::string* compactName, std::string* familyName, int* fauxBold,
                         int* fauxItalic, int engineKind) {
  *fauxBold = *fauxItalic = 0;
  // These flags are taken before any suffix is appended. A second call with the same strings finds
  // the style already in familyName and does not append it again.
  const bool namedBold = familyName->find("Bold") != std::string::npos;
  const bool namedItalic = familyName->find("Italic") != std::string::npos;
  if (namedBold) font->lfWeight = 700;
  if (namedItalic) font->lfItalic = 1;
  // Only a style the name lacks is still wanted. "Arial" at weight 700 with an engine becomes
  // "Arial,Bold" and "Arial Bold"; without one the names stay and fauxBold is set. For "Arial
  // Bold" with lfItalic set, only the italic part is added.
  const bool wantBold = font->lfWeight >= 700 && !namedBold;
  const bool wantItalic = font->lfItalic && !namedItalic;
  if (wantBold && wantItalic) {
    if (engineKind) {
      *compactName += ",BoldItalic";
      *familyName += " Bold Italic";
    } else {
      *fauxBold = *fauxItalic = 1;
    }
  } else if (wantBold) {
    if (engineKind) {
      *compactName += ",Bold";
      *familyName += " Bold";
    } else {
      *fauxBold = 1;
    }
  } else if (wantItalic) {
    if (engineKind) {
      *compactName += ",Italic";
      *familyName += " Italic";
    } else {
      *fauxItalic = 1;
    }
  }
}
