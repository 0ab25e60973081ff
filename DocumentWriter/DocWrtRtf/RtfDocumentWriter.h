// The RTF document object: turns frames, paragraphs, runs, fields, shapes and
// pictures into RTF control words. The body is composed in memory, spilled
// into a temporary file, and copied behind the header, font table, colour
// table and information group when the document is finished.
#ifndef VK_DOCWRTRTF_RTFDOCUMENTWRITER_H
#define VK_DOCWRTRTF_RTFDOCUMENTWRITER_H

#include <string>

#include "RtfStreams.h"
#include "vkdocwrt.h"

struct RtfBorder {
  int32_t top, left, right, bottom;  // 1 on, 2 off, 0 leave
  int32_t width;                     // -1 absent
  int32_t colourSwitch;
  uint32_t colour;
  int32_t style;  // 1-25
};

// Toggles: 0 leave, 1 on, 2 off.
struct RtfCharProps {
  int32_t animation, italic, outline, smallCaps, shadow, strike, doubleStrike, bold, caps, deleted, emboss, imprint,
      subscript, superscript, noSuperSub, expansionSwitch, expansion, underline, underlineType, direction, charStyle,
      borderSwitch;
  RtfBorder border;
  int32_t shading, patternSwitch;
  uint32_t pattern;
  int32_t backPatternSwitch;
  uint32_t backPattern;
};

// -1 means absent for style, level, outline level and the spacing values.
struct RtfParaProps {
  int32_t style, hyphenation, keep, keepNext, level, noLine, outlineLevel, alignment, firstIndent, leftIndent,
      rightIndent, spaceBefore, spaceAfter, lineSpacing;
  RtfBorder border;
  int32_t shading;
};

struct RtfHyperlinkOptions {
  int32_t detect, colour;
  uint32_t linkColour;  // 0x00BBGGRR
  int32_t underline;
};

class RtfDocumentWriter {
 public:
  static constexpr size_t kSpillBytes = 100000;

  RtfDocumentWriter();
  ~RtfDocumentWriter();
  RtfDocumentWriter(const RtfDocumentWriter&) = delete;
  RtfDocumentWriter& operator=(const RtfDocumentWriter&) = delete;

  int Open(const char* path, const RtfHyperlinkOptions* links);
  // Title, subject, author, manager, company, operator, category, keywords,
  // comments, hyperlink base (UTF-8, not owned, may be null).
  int SetMetadata(const char* const texts[10]);
  int StartSection(double widthPoints, double heightPoints);
  int Flush();
  int StartFrame(double x, double y, int direction);
  int EndParagraph();
  // A line break inside the open paragraph.
  int LineBreak();
  int Tab(double x);
  int SetColour(uint32_t colour);
  int SetBackground(uint32_t colour);
  int SetFont(const LOGFONT& font, int halfPoints);
  int WriteText(const wchar_t* text, const RtfCharProps* props);
  int WriteHyperlink(const char* textUtf8, const char* targetUtf8, const RtfCharProps* props);
  int ParagraphStart(const RtfParaProps* props, bool first);

  // Shapes in twips; line widths in EMU.
  int Line(int x1, int y1, int x2, int y2, const LOGPEN& pen);
  int Rectangle(int x1, int y1, int x2, int y2, const LOGPEN& pen, const LOGBRUSH& brush);
  int Ellipse(int x, int y, int rx, int ry, const LOGPEN& pen, const LOGBRUSH& brush);
  int Freeform(const VK_POINT* points, int count, const LOGPEN& pen);
  int FilledFreeform(const VK_POINT* points, int count, const LOGPEN& pen, const LOGBRUSH& brush);
  int Picture(BITMAPHANDLE* bitmap, int x, int y, int widthGoal, int heightGoal);

  int Finish();
  bool Started() const { return started_; }
  const std::string& Body() const { return body_.Content(); }

  uint32_t fillOpacity = 65535;

 private:
  int CharProps(const RtfCharProps& p);
  void BorderWords(const RtfBorder& b);
  int WritePlainText(const wchar_t* text, size_t length, const RtfCharProps* props);
  int ScanLinks(const wchar_t* text, const RtfCharProps* props);
  void ShapeStart(int left, int top, int right, int bottom);
  void Property(const char* name, long value);
  void PenProperties(const LOGPEN& pen);
  void BrushProperties(const LOGBRUSH& brush);
  int ShapeEnd();
  int CopyBody();
  void DeleteBodyFile();

  TxtWrite output_;
  TxtWrite bodyFile_;
  std::string bodyPath_;
  OutStr body_;
  RTFFont fonts_;
  RTFColor colours_;
  RtfHyperlinkOptions links_{};
  const char* metadata_[10] = {};
  bool started_ = false;
  bool scanning_ = false;
  bool underlineOn_ = false;
  int sections_ = 0;
};

// Appends UTF-8 text to an RTF body: backslashes and braces escaped, other
// characters beyond ASCII as Unicode escapes (surrogate pairs past U+FFFF).
void RtfAppendEscapedUtf8(OutStr& out, const char* text);
void RtfAppendEscapedUtf8(std::string& out, const char* text);

#endif
