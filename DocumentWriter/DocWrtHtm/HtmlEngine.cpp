// Document, output stream and text runs of the HTML engine.
#include "HtmlEngine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "ApiUtils.h"
#include "DocWrt/WriterSettings.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "DocWrt/Wide2Utf8.h"

namespace {

// O_TRUNC empties an existing file on opening, so AssembleOutput opens the output only once the
// fonts and the style sheet have succeeded.
constexpr int kOutputFlags = O_RDWR | O_CREAT | O_TRUNC;
// A threshold, not a limit: pending_ is tested after an append, so one long piece can carry it
// well past 64 KB before it is written.
constexpr size_t kFlushAt = 64 * 1024;

std::string BaseName(const std::string& path) {
  // Backslash and colon count as separators too, so "C:\docs\a.htm" gives "a.htm". A path that
  // ends in a separator gives an empty name.
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Characters that XML 1.0 cannot carry are dropped rather than written.
bool XmlChar(uint32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  // OutChars tests one wchar_t at a time, so the halves of a surrogate pair are each dropped, not
  // joined.
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void AppendEscaped(std::string* out, uint32_t c) {
  switch (c) {
    case '&': *out += "&amp;"; break;
    case '<': *out += "&lt;"; break;
    case '>': *out += "&gt;"; break;
    case '"': *out += "&quot;"; break;
    default:
      if (XmlChar(c)) AppendUtf8(*out, c);
  }
}

// Escapes UTF-8 text for element content or an attribute.
std::string EscapeUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // The cast keeps UTF-8 lead and continuation bytes: where char is signed they are negative
        // and would fail the comparison. Line breaks are dropped here, although XmlChar lets them
        // through for text runs.
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') out.push_back(ch);
    }
  }
  return out;
}

// Judges by the leading bytes only. Data that is too short or unknown is reported as PNG, so the
// caller always gets a usable type.
const char* PictureMime(const uint8_t* data, size_t length) {
  if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return "image/jpeg";
  if (length >= 4 && std::memcmp(data, "GIF8", 4) == 0) return "image/gif";
  return "image/png";
}

// Returns 1 on success, otherwise an error code. The temporary flag must match the way the handle
// was opened, as it picks the family of write calls. A short write counts as a failure; a length
// of 0 succeeds without touching the handle.
int WriteAll(int64_t handle, bool temporary, const void* data, int64_t length) {
  if (length <= 0) return 1;
  int64_t done = temporary ? V_RedirectedTempFileWriteBig(handle, data, length)
                           : V_RedirectedWriteBig(handle, data, length);
  return done == length ? 1 : V_OsGetLastError(VK_ERR_FILE_WRITE);
}

}  // namespace

MyVML::MyVML() = default;

// The body file is closed before it is deleted. It goes whether or not EndDocument ran, while the
// output and the resource files stay.
MyVML::~MyVML() {
  if (body_ != -1) V_RedirectedTempFileClose(body_);
  if (!bodyPath_.empty()) V_DeleteTempFileA(bodyPath_.c_str());
}

std::string MyVML::FilesDirectoryFor(const std::string& outputPath) {
  // Only the file name's own extension goes; a dot in a folder name stays.
  size_t slash = outputPath.find_last_of('/');
  // In "/a.b/page" the last dot lies before the last slash, so the result is "/a.b/page_files";
  // "/a.b/page.htm" gives the same folder.
  size_t dot = outputPath.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return outputPath.substr(0, dot) + "_files";
  return outputPath + "_files";
}

std::string MyVML::RelativeToOutput(const std::string& path) const {
  // Keeps just the folder and file name, as in "page_files/Styles.CSS", so links still work when
  // the document and its folder are moved together.
  return BaseName(filesDir_) + "/" + BaseName(path);
}

bool MyVML::IsSymbolFont(const char* face) {
  static const char* const kSymbols[] = {"Symbol", "MS Outlook", "Marlett", "Webdings", "Wingdings"};
  for (const char* s : kSymbols)
    if (std::strcmp(face, s) == 0) return true;
  return false;
}

int MyVML::BeginDocument(const char* outputPath, const DocWriterSettings* settings, vkdrw::Engine* drawing) {
  if (!outputPath || !settings) return VK_ERR_INVALID_PARAMETER;
  HtmlEngineOptions o;
  const DocWriterHtmlSettings& h = settings->Html;
  // These three switches need exactly 1, whereas the flags further down accept any nonzero value.
  o.text = settings->bDrawText == 1;
  o.images = settings->bDrawImages == 1;
  o.shapes = settings->bDrawShapes == 1;
  if (settings->pszTitle) o.title = settings->pszTitle;
  // For the other kinds shownName stays empty, and the second overload then falls back to the
  // output path.
  if (h.nWriterKind == kHtmlKindHtml) o.shownName = settings->szFileName;
  o.shapesMarkup = h.bHtmlFlagA != 0;
  o.shapesScript = h.bHtmlFlagB != 0;
  o.background = h.rgbBackground;
  if (h.pszBackgroundPicture) o.backgroundPicture = h.pszBackgroundPicture;
  o.embedTempFonts = h.bEmbedTempFonts != 0;
  o.detectLinks = h.bDetectLinks != 0;
  o.useLinkColor = h.bUseLinkColor != 0;
  o.linkColor = h.rgbLinkColor;
  o.underlineLinks = h.bUnderlineLinks != 0;
  o.embedFonts = h.bEmbedFontFaces != 0;
  o.ignorePermission = h.bIgnoreEmbedPermission != 0;
  o.embedAll = h.bEmbedAllFonts != 0;
  if (h.pszFontsToEmbed) o.fontsToEmbed = h.pszFontsToEmbed;
  o.writerKind = h.nWriterKind;
  o.imageFormat = h.nImageFormat;
  o.embedCss = h.bEmbedCSS != 0;
  o.embedImages = h.bEmbedImages != 0;
  o.embedFontsAsData = h.bEmbedFonts != 0;
  o.fontFlags = h.uFontFlags;
  o.fontAccess = drawing != nullptr;
  return BeginDocument(outputPath, o, drawing);
}

int MyVML::BeginDocument(const char* outputPath, const HtmlEngineOptions& options, vkdrw::Engine* drawing) {
  if (!outputPath || !*outputPath) return VK_ERR_INVALID_PARAMETER;
  // One document at a time: EndDocument has to clear open_ before the object can begin another.
  if (open_) return VK_ERR_INVALID_PARAMETER;
  options_ = options;
  // An image format outside this list is replaced by 10 and does not fail the call.
  switch (options_.imageFormat) {
    case 2: case 10: case 21: case 23: case 75: break;
    default: options_.imageFormat = 10;
  }
  drawing_ = drawing;
  // Shapes need at least one of the two output forms; with neither, drawing calls would have
  // nothing to write.
  if (options_.shapes && !options_.shapesMarkup && !options_.shapesScript) return VK_ERR_INVALID_PARAMETER;
  outputPath_ = outputPath;
  if (options_.shownName.empty()) options_.shownName = outputPath_;
  filesDir_ = FilesDirectoryFor(options_.shownName);
  // The body is collected in a temporary file; the head, which needs the
  // whole style sheet, is written in front of it at end document.
  char name[1024] = {};
  if (V_GetTempFileNameA(name, "wrt") != VK_SUCCESS || !*name) return VK_ERR_FILE_CREATE;
  bodyPath_ = name;
  body_ = V_RedirectedTempFileOpenA(name, kOutputFlags, 0600);
  if (body_ == -1) {
    V_DeleteTempFileA(name);
    // With the path cleared, the destructor does not try to delete the same file again.
    bodyPath_.clear();
    return VK_ERR_FILE_CREATE;
  }
  pending_.clear();
  writeStatus_ = 1;
  // Class numbers are indexes into styles_, so they restart at 0 with each document. The reserve
  // only saves reallocations and does not limit the number of styles.
  styles_.clear();
  styles_.reserve(50);
  fonts_.clear();
  imageFiles_.clear();
  resourceFiles_.clear();
  imageCounter_ = 0;
  pageTop_ = maxBottom_ = 0;
  opacity_ = 100;
  // Written first in the body and embedded as data, so it needs no file of its own. StyleRules
  // tests the same two conditions before it adds the div.background rule; change both together.
  if (!options_.backgroundPicture.empty() && options_.shapesMarkup) {
    uint8_t* data = nullptr;
    uint64_t size = 0;
    int st = ApiUtils_ReadWholeFileEx(options_.backgroundPicture.c_str(), &data, &size);
    if (st != VK_SUCCESS) return st;
    std::string text = Base64(data, size);
    const char* mime = PictureMime(data, size);
    // The buffer is released only after both the Base64 text and the type have been taken from it.
    V_LocalFree(data, VK_SRC);
    Out(std::string("<div class=\"background\" style=\"background-image:url('data:") + mime + ";base64," + text +
        "');\"></div>\r\n");
  }
  open_ = true;
  return 1;
}

int MyVML::BeginPage(int xResolution) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  xResolution_ = xResolution > 0 ? xResolution : 72;
  // Pages are stacked in one long coordinate space. If the lowest position so far is 700.5, the
  // next page starts at 715, since 715.5 is truncated. A page that placed nothing leaves
  // maxBottom_ alone, so the following page gets the same top.
  if (maxBottom_ != 0) pageTop_ = static_cast<int>(maxBottom_ + 15);
  return 1;
}

void MyVML::Out(const char* utf8) {
  pending_ += utf8;
  if (pending_.size() >= kFlushAt) FlushOutput();
}

// Has no return value: the first error is kept in writeStatus_ and reported by AssembleOutput. The
// text is discarded even after a failed write, so pending_ cannot grow without end on a full disk.
void MyVML::FlushOutput() {
  if (pending_.empty() || body_ == -1) return;
  int st = WriteAll(body_, true, pending_.data(), static_cast<int64_t>(pending_.size()));
  if (st != 1 && writeStatus_ == 1) writeStatus_ = st;
  pending_.clear();
}

// Appends straight to pending_ and checks the threshold once at the end. Without escaping,
// characters that XML cannot carry are still left out.
void MyVML::OutChars(const wchar_t* text, size_t count, bool escape) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (escape)
      AppendEscaped(&pending_, c);
    else if (XmlChar(c))
      AppendUtf8(pending_, c);
  }
  if (pending_.size() >= kFlushAt) FlushOutput();
}

void MyVML::OutEscaped(const std::string& utf8) { Out(EscapeUtf8(utf8)); }

int MyVML::WriteText(const wchar_t* text, HtmlPointF position, const LOGFONT* font, const void* colourRecord,
                     const int* noLink) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!text || !font) return VK_ERR_INVALID_PARAMETER;
  // Leaves before the font and style are recorded, so suppressed text adds neither a class nor a
  // font to the style sheet.
  if (!options_.text) return 1;
  if (ShouldEmbedFont(font)) AddFontUse(font, text);
  float top = static_cast<float>(pageTop_) + position.y;
  RaiseBottom(top);
  uint32_t colour = 0;
  // Byte 12 is where the fourth 32-bit word starts. Copying the bytes makes no demand on the
  // record's alignment; without a record the colour stays 0, which is black.
  if (colourRecord) std::memcpy(&colour, static_cast<const uint8_t*>(colourRecord) + 12, 4);
  int style = FindStyle(font, colour);
  // Large enough for extreme values: 43 fixed characters, 10 digits of class number and two floats
  // of up to 43 characters each make 139, plus the terminator.
  char head[160];
  if (style >= 0)
    std::snprintf(head, sizeof head, "<div class=\"class%d\" style=\"top:%.2fpt;left:%.2fpt;\">", style, top,
                  position.x);
  else
    std::snprintf(head, sizeof head, "<div style=\"top:%.2fpt;left:%.2fpt;\">", top, position.x);
  Out(head);
  OutRunText(text, font, noLink);
  Out("</div>\r\n");
  return 1;
}

void MyVML::OutRunText(const wchar_t* text, const LOGFONT* font, const int* noLink) {
  const wchar_t* p = text;
  // A browser collapses ordinary blanks at the start of a line, which would shift the text left,
  // so leading ones become no-break spaces. Blanks further in are written as they are.
  while (*p == L' ') {
    Out("&#160;");
    ++p;
  }
  std::wstring rest(p);
  char face[33];
  // The extra byte ends the string even when the face name fills all 32 bytes.
  std::memcpy(face, font->lfFaceName, 32);
  face[32] = 0;
  // Only the low byte of each character is kept for this font, so 0xF061 is written as 0x61, the
  // letter a.
  if (strcasecmp(face, "symbol") == 0)
    for (wchar_t& c : rest) c = static_cast<wchar_t>(static_cast<uint32_t>(c) & 0xFF);
  // Only the presence of noLink matters; the value it points to is not read.
  if (!noLink && options_.detectLinks && !IsSymbolFont(face))
    WriteLinkedText(rest);
  else
    OutChars(rest.data(), rest.size(), true);
}

int MyVML::WriteTextLine(const HtmlTextRun* runs, size_t count, HtmlPointF position) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!runs || count == 0) return VK_ERR_INVALID_PARAMETER;
  // The whole array is checked before any output, so a bad run cannot leave an unclosed div in the
  // body.
  for (size_t i = 0; i < count; ++i)
    if (!runs[i].text || !runs[i].font) return VK_ERR_INVALID_PARAMETER;
  // A single run carries its class on the div itself and needs no span; its blankAfter has no
  // effect.
  if (count == 1) return WriteText(runs[0].text, position, runs[0].font, runs[0].colourRecord, nullptr);
  if (!options_.text) return 1;
  float top = static_cast<float>(pageTop_) + position.y;
  RaiseBottom(top);
  char head[160];
  std::snprintf(head, sizeof head, "<div style=\"top:%.2fpt;left:%.2fpt;\">", top, position.x);
  Out(head);
  for (size_t i = 0; i < count; ++i) {
    const HtmlTextRun& run = runs[i];
    if (ShouldEmbedFont(run.font)) AddFontUse(run.font, run.text);
    uint32_t colour = 0;
    if (run.colourRecord) std::memcpy(&colour, static_cast<const uint8_t*>(run.colourRecord) + 12, 4);
    const int style = FindStyle(run.font, colour);
    if (style >= 0) {
      std::snprintf(head, sizeof head, "<span class=\"class%d\">", style);
      Out(head);
    } else {
      Out("<span>");
    }
    OutRunText(run.text, run.font, nullptr);
    Out("</span>");
    // The blank stands outside the span, so an underline or strike-through of the run does not
    // extend over it. The last run gets none.
    if (run.blankAfter && i + 1 < count) Out(" ");
  }
  Out("</div>\r\n");
  return 1;
}

// Flushing has to come before closing, as FlushOutput does nothing once body_ is -1. That value
// also makes a second call harmless and keeps the destructor from closing the handle again.
void MyVML::CloseBody() {
  if (body_ != -1) {
    FlushOutput();
    V_RedirectedTempFileClose(body_);
    body_ = -1;
  }
}

int MyVML::EndDocument() {
  if (!open_) return VK_ERR_NO_OUTPUT;
  // Cleared before the assembly, so a failed end cannot be repeated on the same document. The
  // lists of image and resource files are kept for the packagings to read afterwards.
  open_ = false;
  int status = AssembleOutput();
  styles_.clear();
  fonts_.clear();
  return status;
}

int MyVML::AssembleOutput() {
  CloseBody();
  // Errors from earlier body writes surface here, before any resource file or the output is
  // created by this method.
  if (writeStatus_ != 1) return writeStatus_;
  std::string rules;
  // Fonts come first because their rules are placed in the style sheet ahead of the classes that
  // name them.
  int st = WriteFontFaces(&rules);
  if (st != 1) return st;
  rules = StyleRules(rules);
  // MOBI gets its style sheet inside the head whatever embedCss says.
  const bool external = !options_.embedCss && options_.writerKind != kHtmlKindMobi;
  // The UTF-8 byte order mark, which has to be the very first bytes of the output.
  std::string head = "\xEF\xBB\xBF";
  std::string prolog;
  {
    // WriteProlog sends its markup to FlushMarkup, which in MyVML appends to the body. This small
    // subclass diverts it into a string, since the prolog belongs in front of the head and the
    // body is already closed.
    struct Capture : VML {
      std::string* to;
      void FlushMarkup(const char* m) override { *to += m; }
    } capture;
    capture.to = &prolog;
    capture.WriteProlog();
  }
  head += prolog;
  head += "<head>\r\n<meta charset=\"UTF-8\"/>\r\n<title>";
  std::string title = options_.title.empty() ? BaseName(options_.shownName) : options_.title;
  head += EscapeUtf8(title);
  head += "</title>\r\n";
  if (external) {
    st = EnsureFilesDirectory();
    if (st != 1) return st;
    std::string cssPath = filesDir_ + "/Styles.CSS";
    st = WriteFileResource(cssPath, reinterpret_cast<const uint8_t*>(rules.data()), rules.size());
    if (st != 1) return st;
    head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + EscapeUtf8(RelativeToOutput(cssPath)) + "\"/>\r\n";
  } else {
    head += "<style type=\"text/css\">\r\n" + rules + "</style>\r\n";
  }
  head += "</head>\r\n<body>\r\n";

  // This one flag selects the calls that open, write, close and delete the output; the two
  // families must not be mixed on one handle.
  const bool temporary = options_.writerKind != kHtmlKindHtml;
  int64_t out = temporary ? V_RedirectedTempFileOpenUTF8(outputPath_.c_str(), kOutputFlags, 0600)
                          : V_RedirectedOpenUTF8(outputPath_.c_str(), kOutputFlags, 0666);
  if (out == -1) return VK_ERR_FILE_CREATE;
  st = WriteAll(out, temporary, head.data(), static_cast<int64_t>(head.size()));
  if (st == 1) {
    int64_t in = V_RedirectedTempFileOpenA(bodyPath_.c_str(), O_RDONLY, 0);
    if (in == -1) {
      st = V_OsGetLastError(VK_ERR_FILE_READ);
    } else {
      // Copying in blocks keeps memory use independent of the size of the body.
      std::vector<char> block(256 * 1024);
      for (;;) {
        int64_t got = V_RedirectedTempFileReadBig(in, block.data(), static_cast<int64_t>(block.size()));
        if (got < 0) {
          st = VK_ERR_FILE_READ;
          break;
        }
        if (got == 0) break;
        st = WriteAll(out, temporary, block.data(), got);
        if (st != 1) break;
      }
      V_RedirectedTempFileClose(in);
    }
  }
  // 14 is the length of the closing tags, 7 characters each, without the terminator.
  if (st == 1) st = WriteAll(out, temporary, "</body></html>", 14);
  if (temporary) {
    V_RedirectedTempFileClose(out);
    if (st != 1) V_DeleteTempFileUTF8(outputPath_.c_str());
  } else if (V_RedirectedClose(out) != VK_SUCCESS && st == 1) {
    // The save that owns the output drops an unfinished one; a target
    // written in place (a device) is never removed.
    st = V_OsGetLastError(VK_ERR_FILE_WRITE);
  }
  return st;
}

// ---- Style classes and the style sheet ---------------------------------

int MyVML::FindStyle(const LOGFONT* font, uint32_t colour) {
  char face[33];
  std::memcpy(face, font->lfFaceName, 32);
  face[32] = 0;
  // A height of 1250 gives 12.5 points. Equal heights give identical doubles, so the exact
  // comparison below is reliable.
  double size = font->lfHeight / 100.0;
  double weight = font->lfWeight;
  // Reduced to 0 or 1, so that flags of 1 and 255 do not create two classes for the same look.
  uint8_t italic = font->lfItalic != 0, underline = font->lfUnderline != 0, strike = font->lfStrikeOut != 0;
  for (size_t i = 0; i < styles_.size(); ++i) {
    const HtmlStyleEntry& e = styles_[i];
    if (e.face == face && e.size == size && e.weight == weight && e.italic == italic && e.underline == underline &&
        e.strikeOut == strike && e.color == colour)
      return static_cast<int>(i);
  }
  styles_.push_back({face, size, weight, colour, italic, underline, strike});
  return static_cast<int>(styles_.size() - 1);
}

namespace {

// A CSS string: quotes and backslashes escaped, controls dropped.
std::string CssString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
  }
  return out + "\"";
}

std::string Hex(uint32_t rgb) {
  char text[8];
  // Red sits in the low byte: 0x00FF8000 becomes "#0080ff". The text takes 7 characters and the
  // terminator fills the eighth.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  return text;
}

}  // namespace

std::string MyVML::LinkRule() const {
  // No rule is needed when links keep the browser's own colour and underline.
  if (!options_.detectLinks || (!options_.useLinkColor && options_.underlineLinks)) return {};
  std::string rule = "a\r\n{\r\n";
  if (options_.useLinkColor) rule += "color: " + Hex(options_.linkColor) + ";\r\n";
  if (!options_.underlineLinks) rule += "text-decoration: none;\r\n";
  return rule + "}\r\n";
}

std::string MyVML::StyleRules(const std::string& fontFaces) {
  std::string s = LinkRule();
  s += "div\r\n{\r\nposition:absolute;\r\nwhite-space: nowrap;\r\n}\r\nsvg\r\n{\r\nposition:absolute;\r\n}\r\n\r\n";
  if (options_.background != 0xFFFFFF) s += "body\r\n{\r\nbackground-color: " + Hex(options_.background) + ";\r\n}\r\n";
  // Must follow the general div rule, whose absolute position it replaces with a fixed one.
  if (!options_.backgroundPicture.empty() && options_.shapesMarkup)
    s += "div.background\r\n{\r\nposition:fixed;\r\nleft:0;\r\ntop:0;\r\nwidth:100%;\r\nheight:100%;\r\nz-index:-1;\r\n}\r\n";
  s += fontFaces;
  char line[64];
  for (size_t i = 0; i < styles_.size(); ++i) {
    const HtmlStyleEntry& e = styles_[i];
    // The number has to equal the index FindStyle returned, as the body already uses it.
    std::snprintf(line, sizeof line, ".class%zu {\r\n", i);
    s += line;
    s += "font-family: " + CssString(e.face) + ";\r\n";
    std::snprintf(line, sizeof line, "font-size: %.2fpt;\r\n", e.size);
    s += line;
    // Lighter weights write no rule, so styles of weight 400 and 500 are separate classes that
    // look alike.
    if (e.weight >= 700) s += "font-weight: bold;\r\n";
    // Both decorations go into one declaration, because a second text-decoration would override
    // the first.
    if (e.underline && e.strikeOut)
      s += "text-decoration: underline line-through;\r\n";
    else if (e.underline)
      s += "text-decoration: underline;\r\n";
    else if (e.strikeOut)
      s += "text-decoration: line-through;\r\n";
    s += e.italic ? "font-style: italic;\r\n" : "font-style: normal;\r\n";
    s += "color: " + Hex(e.color) + ";\r\n}\r\n";
  }
  return s;
}

// ---- Resource files ----------------------------------------------------

int MyVML::EnsureFilesDirectory() {
  // Creates one level only, so the parent must exist. madeFilesDir_ is set just when the folder
  // was created here; an existing folder is used but not claimed for removal.
  if (mkdir(filesDir_.c_str(), 0777) == 0) {
    madeFilesDir_ = true;
    return 1;
  }
  struct stat st;
  return stat(filesDir_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : VK_ERR_FILE_CREATE;
}

int MyVML::WriteFileResource(const std::string& path, const uint8_t* data, size_t length) {
  int64_t h = V_RedirectedOpenUTF8(path.c_str(), kOutputFlags, 0666);
  if (h == -1) return VK_ERR_FILE_CREATE;
  int st = WriteAll(h, false, data, static_cast<int64_t>(length));
  // A close can report a write that failed late, so it counts as a failure too, unless an earlier
  // error is already held.
  if (V_RedirectedClose(h) != VK_SUCCESS && st == 1) st = V_OsGetLastError(VK_ERR_FILE_WRITE);
  if (st != 1) {
    V_DeleteTempFileUTF8(path.c_str());
    return st;
  }
  // Only complete files are listed; a partial one has been deleted above.
  resourceFiles_.push_back(path);
  return 1;
}

void MyVML::DeleteResourceFiles() {
  for (const std::string& f : imageFiles_) V_DeleteTempFileUTF8(f.c_str());
  for (const std::string& f : resourceFiles_) V_DeleteTempFileUTF8(f.c_str());
  imageFiles_.clear();
  resourceFiles_.clear();
  // Comes after the files because a directory can be removed only when empty. If something else
  // was put in it, the call fails and the folder stays.
  if (madeFilesDir_) std::remove(filesDir_.c_str());
}
