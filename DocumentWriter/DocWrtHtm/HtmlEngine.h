// The HTML engine: one XHTML document in which every text run, picture and
// shape is an absolutely positioned element, with its style classes, web
// fonts and resource files. Serves plain HTML and the pages that the EPUB and
// MOBI packagings wrap.
#ifndef VK_DOCWRTHTM_HTMLENGINE_H
#define VK_DOCWRTHTM_HTMLENGINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "VectorMarkup.h"
#include "vkdocwrt.h"

struct DocWriterSettings;
namespace vkdrw {
class Engine;
}

enum HtmlWriterKindValue { kHtmlKindHtml = 2, kHtmlKindEpub = 8, kHtmlKindMobi = 9 };

// Font format bits of the HTML options.
enum : uint32_t { kFontWoff = 1, kFontEot = 2, kFontTtf = 4, kFontWoff2 = 8 };

// What the engine reads of the writer settings, copied at begin document.
struct HtmlEngineOptions {
  bool text = true, images = true, shapes = true;
  std::string title;
  // The caller's name of an HTML output written under another one until
  // complete: its title and its files folder follow it.
  std::string shownName;
  bool shapesMarkup = true, shapesScript = false;
  uint32_t background = 0xFFFFFF;
  std::string backgroundPicture;
  bool embedTempFonts = false, detectLinks = true, useLinkColor = false;
  uint32_t linkColor = 0xFF0000;
  bool underlineLinks = true, embedFonts = false, ignorePermission = false, embedAll = false;
  std::string fontsToEmbed;
  int32_t writerKind = kHtmlKindHtml;
  int32_t imageFormat = 75;
  bool embedCss = true, embedImages = false, embedFontsAsData = false;
  uint32_t fontFlags = 0;
  bool fontAccess = true;
};

struct HtmlStyleEntry {
  std::string face;
  double size;  // points
  double weight;
  uint32_t color;  // 0x00BBGGRR
  uint8_t italic, underline, strikeOut;
};

struct HtmlFontUse {
  LOGFONT font;
  std::vector<uint32_t> chars;
};

struct HtmlPointF {
  float x, y;
};

// One look of a line's text: font height in hundredths of a point; the
// colour record's fourth word is the colour; a blank follows when asked.
struct HtmlTextRun {
  const wchar_t* text;
  const LOGFONT* font;
  const void* colourRecord;
  bool blankAfter;
};

class MyVML : public VML {
 public:
  MyVML();
  ~MyVML() override;

  int BeginDocument(const char* outputPath, const DocWriterSettings* settings, vkdrw::Engine* drawing);
  int BeginDocument(const char* outputPath, const HtmlEngineOptions& options, vkdrw::Engine* drawing);
  int BeginPage(int xResolution);
  int EndPage() const { return open_ ? 1 : VK_ERR_NO_OUTPUT; }
  // font: height in hundredths of a point; colour record's fourth word is the colour.
  int WriteText(const wchar_t* text, HtmlPointF position, const LOGFONT* font, const void* colourRecord,
                const int* noLink);
  // A line of several looks as one positioned element, so that a browser
  // reads it as one line and lays its words out without gaps or overlaps.
  int WriteTextLine(const HtmlTextRun* runs, size_t count, HtmlPointF position);
  int EndDocument();

  int DrawBitmap(HtmlPointF topLeft, HtmlPointF bottomRight, BITMAPHANDLE* bitmap);
  int DrawLine(HtmlPointF a, HtmlPointF b, const LOGPEN* pen);
  int DrawArc(HtmlPointF centre, const LOGPEN* pen, float radius, double start, double sweep);
  int DrawPie(HtmlPointF centre, const LOGPEN* pen, float radius, double start, double sweep);
  int DrawVertex(HtmlPointF point, uint32_t colour);
  int DrawPolyline(const HtmlPointF* points, int count, const LOGPEN* pen);
  int DrawPolygon(const HtmlPointF* points, int count, const LOGPEN* pen, const LOGBRUSH* brush);
  int DrawEllipse(HtmlPointF centre, const LOGPEN* pen, const LOGBRUSH* brush, float rx, float ry);
  int DrawRectangle(HtmlPointF a, HtmlPointF b, const LOGPEN* pen, const LOGBRUSH* brush);
  void SetOpacity(int percent) { opacity_ = percent; }
  // The title an untitled document gets in place of its file name.
  void SetFallbackTitle(const std::string& title) {
    if (options_.title.empty()) options_.title = title;
  }

  bool IsOpen() const { return open_; }
  const HtmlEngineOptions& Options() const { return options_; }
  const std::string& FilesDirectory() const { return filesDir_; }
  // Files the packagings carry: pictures in drawing order; fonts and style sheet.
  const std::vector<std::string>& ImageFiles() const { return imageFiles_; }
  const std::vector<std::string>& ResourceFiles() const { return resourceFiles_; }
  // Removes the picture, font and style files and the files directory.
  void DeleteResourceFiles();
  int StyleCount() const { return static_cast<int>(styles_.size()); }

  // Pieces shared with the tests.
  static bool IsSymbolFont(const char* face);
  static std::string Base64(const uint8_t* data, size_t length);
  static std::string FilesDirectoryFor(const std::string& outputPath);

 protected:
  void FlushMarkup(const char* markup) override { Out(markup); }

 private:
  void Out(const char* utf8);
  void Out(const std::string& utf8) { Out(utf8.c_str()); }
  void OutChars(const wchar_t* text, size_t count, bool escape);
  void OutEscaped(const std::string& utf8);
  void FlushOutput();
  void WriteLinkedText(const std::wstring& text);
  void OutRunText(const wchar_t* text, const LOGFONT* font, const int* noLink);
  void WriteLink(const std::wstring& text, size_t plainStart, size_t linkStart, size_t linkEnd, bool mail, bool www);
  int FindStyle(const LOGFONT* font, uint32_t colour);
  std::string StyleRules(const std::string& fontFaces);
  std::string LinkRule() const;
  bool ShouldEmbedFont(const LOGFONT* font);
  void AddFontUse(const LOGFONT* font, const wchar_t* text);
  int WriteFontFaces(std::string* rules);
  int FontData(const HtmlFontUse& use, std::vector<uint8_t>* data);
  int EnsureFilesDirectory();
  int WriteFileResource(const std::string& path, const uint8_t* data, size_t length);
  std::string RelativeToOutput(const std::string& path) const;
  void RaiseBottom(double y) {
    if (y > maxBottom_) maxBottom_ = y;
  }
  VmlPen StrokeFor(const LOGPEN* pen) const;
  VmlBrush FillFor(const LOGBRUSH* brush) const;
  void ScriptLine(HtmlPointF a, HtmlPointF b, uint32_t colour, int width);
  int AssembleOutput();
  void CloseBody();

  HtmlEngineOptions options_;
  bool open_ = false;
  vkdrw::Engine* drawing_ = nullptr;
  std::string outputPath_, bodyPath_, filesDir_;
  int64_t body_ = -1;  // temporary file that collects the body
  std::string pending_;  // output not yet written
  int writeStatus_ = 1;
  int xResolution_ = 72;
  double pageTop_ = 0, maxBottom_ = 0;
  int opacity_ = 100;
  int imageCounter_ = 0;
  std::vector<HtmlStyleEntry> styles_;
  std::vector<HtmlFontUse> fonts_;
  std::vector<std::string> imageFiles_, resourceFiles_;
  bool madeFilesDir_ = false;
};

#endif
