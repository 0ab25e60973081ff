// The document-wide settings (word/settings.xml), the web-settings divs
// (word/webSettings.xml) and the theme's colours and fonts.
#ifndef VK_DOCX_SETTINGS_H
#define VK_DOCX_SETTINGS_H

#include <cstdint>

#include "DocxProps.h"
#include "DocxStructs.h"

// Divs nested deeper than this, and more divs than the count, are not read.
constexpr int32_t kDocxMaxDivNesting = 32;
constexpr int32_t kDocxMaxDivs = 65536;

struct DocxWebDiv {
  int32_t id;
  DocxBorderSide borderTop, borderBottom, borderLeft, borderRight;
  double marginTop, marginBottom, marginLeft, marginRight;
  uint8_t reserved[16];
  int32_t nested;
  int32_t parentId;
  uint8_t reserved2[8];
};

// The status callback's answer; 1 when the part is absent.
int DocxSettings_Load(DocxDocument* document);
// 1, -1 memory, or -100.
int DocxWebSettings_Load(DocxDocument* document);
int DocxWebSettings_ReadDiv(DocxDocument* document, DocxNode div, int32_t nested, int32_t parentId);
// The div of the id, or null.
const DocxWebDiv* DocxWebSettings_FindDiv(const DocxDocument* document, int32_t id);
void DocxWebSettings_Free(DocxDocument* document);

// The Id of the part's theme relationship (transitional or strict type), or
// null. The text lives with the package's part cache.
const char* Docx_FindThemePart(DocxDocument* document, const DocxPart* part);
// Sets the four theme faces to their defaults, then reads the main part's
// theme: 1 or the status callback's answer.
int DocxTheme_LoadForStyles(DocxDocument* document);
void DocxTheme_LoadFonts(DocxDocument* document, const DocxPart* theme);
void DocxTheme_Load(DocxDocument* document, const DocxPart* theme);
// The face of a theme font code (0 majorAscii ... 7 minorHAnsi); fallback above 7.
const char* DocxTheme_FontName(const DocxDocument* document, int32_t code, const char* fallback);
// RRGGBB of the scheme colour name: the theme's entry, "000000" for black
// and tx1, "FFFFFF" for bg1, " " otherwise.
const char* Docx_GetThemeColor(const DocxDocument* document, const char* name);

#endif
