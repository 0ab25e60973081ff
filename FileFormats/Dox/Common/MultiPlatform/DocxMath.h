// Office Math in a DOCX body: the parse of m:oMath into a zone's element
// tree, the readers of the math property elements, and the placement of
// display and inline math in the flow.
#ifndef VK_DOCX_MATH_H
#define VK_DOCX_MATH_H

#include <cstdint>

#include "DocxStructs.h"
#include "OMML/DrawOMML.h"

// The document's math defaults (OmmlMathProps_Init, then m:mathPr).
struct DocxMathDefaults {
  OmmlParser parser;
};

// Nesting of math structures the parse builds; deeper input fails with
// VK_ERR_FORMAT (the layout measures no deeper either).
constexpr int32_t kDocxMathMaxNesting = kOmmlMaxNesting;
// Elements and argument lists one zone holds at most; the rest of a larger
// zone is not built (lists grow one entry at a time).
constexpr int32_t kDocxMathMaxElements = 10000;

// One m:oMath into the zone (its list created, the template copied in): 1,
// -1 memory, -9 nesting too deep. On failure the zone holds no list.
int Omml_ParseZone(const OmmlParser* parseTemplate, DocxNode oMath, OmmlZone* zone);
// Frees the zone's element tree and clears its list.
void Omml_ReleaseZone(OmmlZone* zone);

// On/off values of math properties: "on", "one", "true" or "1".
int DocxParser_ParseOnOff(const char* value);
int Omml_ReadMathPr(DocxNode mathPr, OmmlParser* target);
int Omml_ReadMathRunPr(DocxNode rPr, OmmlRunProps* target);
int Omml_ReadMathWRunPr(DocxNode rPr, OmmlRunBase* target);
int Omml_ReadCtrlPr(DocxNode ctrlPr, OmmlRunBase* target);
int Omml_ReadCtrlPrOnly(DocxNode properties, OmmlRunBase* target);
int Omml_ReadAccPr(DocxNode properties, OmmlAccent* target);
int Omml_ReadBarPr(DocxNode properties, OmmlBar* target);
int Omml_ReadBoxPr(DocxNode properties, OmmlBox* target);
int Omml_ReadBorderBoxPr(DocxNode properties, OmmlBorderBox* target);
int Omml_ReadDPr(DocxNode properties, OmmlDelimiter* target);
int Omml_ReadEqArrPr(DocxNode properties, OmmlEqArray* target);
int Omml_ReadFPr(DocxNode properties, OmmlFraction* target);
int Omml_ReadGroupChrPr(DocxNode properties, OmmlGroupChar* target);
int Omml_ReadMPr(DocxNode properties, OmmlMatrix* target);
int Omml_ReadNaryPr(DocxNode properties, OmmlNary* target);
int Omml_ReadPhantPr(DocxNode properties, OmmlPhantom* target);
int Omml_ReadRadPr(DocxNode properties, OmmlRadical* target);
int Omml_ReadParaJustification(DocxNode oMathParaPr, OmmlParser* target);

// The document's math defaults, made (and initialised) on first use; null
// without memory. Freed with the document.
DocxMathDefaults* DocxMath_Defaults(DocxDocument* document);
void DocxMath_FreeDefaults(DocxDocument* document);
// The parse template of a zone: the math defaults with the current run's
// formatting.
void DocxMath_MakeTemplate(DocxDocument* document, OmmlParser* out);

// The math layout's zone calls: Omml_MeasureZone, Omml_DrawZone and
// Omml_DrawZoneToBitmap unless reader.math binds others.
struct DocxMathZoneCalls {
  void* user;
  int32_t (*Measure)(void* user, vkdrw::Engine* engine, OmmlZone* zone);
  int32_t (*Draw)(void* user, vkdrw::Engine* engine, OmmlZone* zone, double x, double y);
  int32_t (*DrawToBitmap)(void* user, vkdrw::Engine* engine, OmmlZone* zone, uint32_t background, double x,
                          double y);
};
const DocxMathZoneCalls* DocxMath_ZoneCalls(const DocxDocument* document);

// The layout's view of a text line, as inline math reads and raises it.
struct DocxLineView {
  int32_t lineNumber;
  int32_t indexInParagraph;  // 1-based
  double usedWidth;
  double availableWidth;
  double naturalHeight;
  double height;
  double descent;  // greatest below the baseline
};

// Display math (m:oMathPara) and inline math (m:oMath) in the flow: 1 or the
// first failure of parsing, measuring or drawing. Nothing is done until the
// layout binds its area and line calls (reader.areas).
int DocxDocument_ParseMathParagraph(DocxDocument* document, DocxNode oMathPara);
int DocxDocument_ParseInlineMath(DocxDocument* document, DocxNode oMath);
constexpr int32_t kDocxMaxMathTextNodes = 1 << 20;
// The document builder's text of an m:oMath or m:oMathPara: the texts of its
// m:t elements in document order (at most kDocxMaxMathTextNodes nodes are
// walked). 1, or the builder's failure.
int DocxMath_AddBuilderText(DocxDocument* document, DocxNode math);

// Draws an m:oMath placed on a text line: parsed and measured again in the
// run's formatting, drawn with its top at y. 1 or a failure.
int DocxMath_DrawPlaced(DocxDocument* document, DocxNode oMath, DocxRunProps* run, double x, double top,
                        int32_t display);

#endif
