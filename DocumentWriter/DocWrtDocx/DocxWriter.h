// The DOCX writer of the writer engine: state and the operations of its row.
#ifndef VK_DOCWRTDOCX_DOCXWRITER_H
#define VK_DOCWRTDOCX_DOCXWRITER_H

#include <map>
#include <string>
#include <vector>

#include "DocWrt/TxtOrg.h"
#include "DocxPackage.h"
#include "vkdocwrt.h"

namespace vkdrw {
class Engine;
class Font;
}
struct DocWriterSettings;

namespace vkdocx {

// Ascent, descent and gaps of a font at the page's resolution, pixels.
struct LineMetrics {
  int ascent = 0;
  int descent = 0;
  int internalGap = 0;
  int externalGap = 0;
};

// A font the drawing engine made for the page's text, with what was read of it.
struct MeasuredFont {
  LineMetrics metrics;
  vkdrw::Font* font = nullptr;  // owned; null when the engine could not make it
  int height = 0;               // pixels
};

// One line of text as the page flush hands it to the line writers.
struct LineRecord {
  const LOGPEN* pen = nullptr;
  const LOGBRUSH* brush = nullptr;
  LOGFONT* font = nullptr;
  const wchar_t* text = nullptr;
  double x = 0, y = 0;  // points when built, pixels once written
  int baseline = 0;
  int descent = 0;
  const double* tabs = nullptr;  // pixels
  int tabCount = 0;
  double scale = 100;
  double frameWidth = 0;
  double pitch = 0;
  int endsParagraph = 0;
  int newBlock = 0;
  int continues = 0;
  int gapBefore = 0;
  LineMetrics metrics;
};

struct DocxWriterState {
  int firstPage = 1;
  int firstLine = 1;
  DocxZip zip;
  XmlPart main, rels, theme, styles;
  int imageCounter = 2;
  int zOrder = -100000;
  unsigned pageWidth = 816, pageHeight = 1056;
  unsigned marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  uint32_t background = 0xFFFFFF;
  int resolution = 96;
  int hatchMask = 0;
  int hatchIds[6] = {};
  int paragraphStarted = 0;
  int flowOpen = 0;
  int breakPending = 0;
  int lastEndedWithBreak = 1;
  double lastX = 0, lastY = 0;
  int lastBaseline = 0;
  int tabIndex = 0;
  int tabCount = 0;
  double scale = 1;
  int spaceNeeded = 1;
  float opacity = 1.0f;
  int shapeParagraphOpen = 0;
  LineMetrics previousMetrics;
  int previousDescent = 0;
  TxtOrg textA, textB;
  int xResolution = 96, yResolution = 96;
  int framed = 0;
  STATUSCALLBACK statusCallback = nullptr;
  void* statusUser = nullptr;
  int pageOpen = 0;
  int pageFlag = 0;
  int measure = 0;
  vkdrw::Engine* engine = nullptr;
  std::map<std::string, MeasuredFont> fonts;
  int drawText = 1, drawImages = 1, drawShapes = 1;
  // Sections already ended on the page (the next one continues on it), and
  // the text columns of the section being written (points; none: one).
  int sectionsOnPage = 0;
  std::vector<double> columnWidths, columnSpaces;

  ~DocxWriterState();
};

// Conversions of the page (pixels at the vertical resolution, page scale).
float ToTwips(const DocxWriterState& s, double pixels);
long long ToPoints(const DocxWriterState& s, double pixels);
std::string Utf8(const wchar_t* text);

// Line writers and section properties.
int WriteLine(DocxWriterState& s, LineRecord& line, int mode, int nextBaseline, int nextFontHeight, int itemForm,
              double nextY, double extent);
void WriteSectionProperties(DocxWriterState& s, pugi::xml_node sectPr, bool final);
void OpenShapeParagraph(DocxWriterState& s);
void CloseShapeParagraph(DocxWriterState& s);
LineMetrics FontLineMetrics(DocxWriterState& s, const LOGFONT& font);
// Advance (a + b + c) of one character in page pixels; -1 when not measurable.
double CharacterWidth(DocxWriterState& s, const LOGFONT& font, wchar_t c);

// Writer row operations.
int Docx_BeginDocument(void** data, const char* path, int, DocWriterSettings* settings);
int Docx_Finish(void* data, int);
int Docx_Free(void* data);
int Docx_BeginPage(void* data, DOCWRTPAGEPROP* page, int xResolution, int yResolution);
int Docx_AddText(void* data, const wchar_t* text, LOGFONT* font, const char* face, LOGPEN* pen, LOGBRUSH* brush,
                 double* advances, double x, double y, double naturalWidth, double spaceWidth, double width,
                 double threshold, int positionFlags, int engineValue, int textFlags);
int Docx_SetOpacity(void* data, int percent);
int Docx_Polyline(void* data, const VK_POINT* points, int count, const LOGPEN* pen);
int Docx_Polygon(void* data, const VK_POINT* points, int count, const LOGPEN* pen, const LOGBRUSH* brush, void*);
int Docx_Vertex(void* data, const VK_POINT* point, uint32_t color);
int Docx_Line(void* data, const VK_POINT* start, const VK_POINT* end, const LOGPEN* pen);
int Docx_Arc(void* data, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, double start, double sweep);
int Docx_Ellipse(void* data, const VK_POINT* centre, uint32_t rx, uint32_t ry, const LOGPEN* pen,
                 const LOGBRUSH* brush);
int Docx_Rectangle(void* data, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen, const LOGBRUSH* brush);
int Docx_Pie(void* data, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, const LOGBRUSH* brush,
             double start, double sweep);
int Docx_Polydraw(void* data, const VK_POINT* points, const uint8_t* types, int count, const LOGPEN* pen,
                  const LOGBRUSH* brush);
int Docx_Bitmap(void* data, const VK_RECT* destination, BITMAPHANDLE* bitmap, float);

}  // namespace vkdocx

#endif
