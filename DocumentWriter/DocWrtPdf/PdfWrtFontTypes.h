// The font records of a document: simple fonts addressed by one-byte codes,
// composite fonts addressed by glyph ids, and the text state that the text
// operators keep between calls.
#ifndef VK_DOCWRTPDF_PDFWRTFONTTYPES_H
#define VK_DOCWRTPDF_PDFWRTFONTTYPES_H

#include <cstdint>

#include "DocWrt/AccountedBuffer.h"
#include "vkdocwrt_ttf.h"

struct pdfwrtMemBuf;

// Font kinds.
enum : int32_t { kPdfFontStandardType1 = 1, kPdfFontType1File = 2, kPdfFontComposite = 3, kPdfFontTrueType = 4 };
// Encoding indexes; a font selected without an encoding gets the last.
enum : int32_t { kPdfWinAnsi = 0, kPdfMacRoman = 1, kPdfMacExpert = 2, kPdfStandardEncoding = 3 };
// Object states of descriptors, descendants and Type 1 font files.
enum : int32_t { kPdfObjectNew = 0, kPdfObjectNumbered = 1, kPdfObjectWritten = 2 };

struct PDFWRTFontFile {
  int32_t objectNumber;
  int32_t state;
  int64_t length;
  int64_t length1;  // clear-text section
  int64_t length2;  // binary section
  int64_t length3;  // trailer section
  pdfwrtMemBuf* data;
};

struct PDFWRTFontDescriptor {
  int32_t objectNumber;
  int32_t state;
  int32_t ascent;
  int32_t capHeight;
  int32_t descent;
  int64_t flags;
  int32_t bbox[4];
  char* fontName;  // owned only by kind-2 fonts
  float italicAngle;
  int32_t stemV;
  int32_t stemH;
  int32_t xHeight;
  int32_t missingWidth;
  int32_t leading;
  int32_t maxWidth;
  int32_t avgWidth;
  char* style;
  PDFWRTFontFile* fontFile;
  int32_t embed;
  LOGFONT logFont;  // filled only for embedded fonts
  int32_t fontFileNumber;
};

struct PDFWRTCIDFont {
  int32_t objectNumber;
  int32_t state;
  int32_t defaultWidth;
  char* systemInfo;
  char* widths;
};

struct PDFWRTFontInfo {
  int32_t objectNumber;
  char* resourceName;
  char* baseFont;
  char* keyName;
  char* familyName;
  char* encoding;
  int32_t standardFont;
  int32_t encodingIndex;
  int32_t kind;
  int16_t firstChar;
  int16_t lastChar;
  int16_t* widths;  // 256, thousandths of the em
  uint8_t used[256];
  PDFWRTFontDescriptor* descriptor;
  PDFWRTCIDFont* descendant;
  int32_t firstPage;
  int32_t widthsOwned;
};

struct PDFWRTGlyphItem {
  uint16_t glyph;
  uint32_t character;  // a UTF-16 unit, or high << 16 | low for a pair
};

struct PDFWRTType0Font {
  int32_t objectNumber;
  LOGFONT logFont;
  char* baseFont;  // also the resource name
  char* keyName;
  int32_t descendantNumber;
  int32_t toUnicodeNumber;
  char* widths;
  int32_t descriptorNumber;
  int32_t descriptorWritten;
  int32_t ascent, capHeight, descent;
  int64_t flags;
  int32_t bbox[4];
  float italicAngle;
  int32_t stemV;
  uint16_t glyphCount;
  PDFWRTGlyphItem* glyphs;
  int32_t fontFileNumber;
  int32_t temporary;
  int32_t firstPage;
};

struct PDFWRTExtFont {
  char* text;
  pdfwrtMemBuf* stream;
};

constexpr int32_t kPdfEmbedCacheSize = 3000;

struct PDFWRTFontState {
  AccountedArray<PDFWRTFontInfo> fontInfos{512, true};
  int32_t fontInfoCount = 0;
  AccountedArray<PDFWRTExtFont> extFontList{512, true};
  int32_t extFontCount = 0;
  PDFWRTType0Font* type0Fonts = nullptr;
  int32_t type0Count = 0;
  int32_t requestedFonts = 3000;

  // Text state.
  int32_t currentFont = -1;
  float fontSize = 0;
  float wordSpacing = 0;
  float charSpacing = 0;
  float horizontalScaling = 100;
  float textRise = 0;
  float lineSpacing = 0;
  float textMatrix[6] = {1, 0, 0, 1, 0, 0};
  int32_t inText = 0;

  // Embeddability verdicts of composite-font faces.
  char (*embedFaces)[32] = nullptr;
  int32_t* embedVerdicts = nullptr;
  int32_t embedCount = 0;

  char fontMapFile[1024] = "fontmap.lst";
  char type1MetricDir[1021] = "/usr/local/font/pfm";
  char type1ProgramDir[1021] = "/usr/local/font/pfb";
};

#endif
