/*
 * Composes the body of an RTF file as control words in memory, while fonts and colours are
 * gathered into tables on the side. The body refers to fonts and colours by index, and the tables
 * keep growing until the last call, so the header can be built no earlier than Finish; until then
 * the body waits in a temporary file filled by Flush. Open has to succeed first: it sets started_,
 * without which calls such as WriteText return VK_ERR_NO_OUTPUT, and Finish clears it again.
 * Running out of memory while appending is remembered in body_ and reported by a later Valid test.
 */
#include "RtfDocumentWriter.h"

#include "DocWrt/LinkFinder.h"

#include <fcntl.h>

#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "vkkrn.h"
#include "DocWrt/Wide2Utf8.h"

namespace {

// One UTF-16 unit as RTF wants it: a signed 16-bit number.
long SignedUnit(uint32_t unit) { return unit > 32767 ? static_cast<long>(unit) - 65536 : static_cast<long>(unit); }

template <typename Sink>
void AppendUnicode(Sink& out, uint32_t c, char fallback) {
  auto unit = [&](uint32_t u) {
    out.append("\\u");
    out.append(std::to_string(SignedUnit(u)));
    out.push_back(fallback);
  };
  // The pair arithmetic below holds only up to U+10FFFF, and a lone surrogate is no character. A
  // negative wchar_t cast to uint32_t is very large and ends up here too.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x10000) {
    unit(c);
  } else {
    c -= 0x10000;
    unit(0xD800 | (c >> 10));
    unit(0xDC00 | (c & 0x3FF));
  }
}

// Next code point of UTF-8 text; invalid bytes give U+FFFD.
uint32_t NextUtf8(const unsigned char*& p) {
  uint32_t c = *p++;
  if (c < 0x80) return c;
  // The lead byte tells how many continuation bytes follow: 0xE2 gives 2. A continuation byte in
  // lead position (0x80 to 0xBF) gives -1 and is replaced on its own.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // Keeps the payload bits of the lead byte. For 0xE2 the mask is 0x3F >> 2 = 0x0F, leaving 2, and
  // the bytes E2 82 AC end as 0x20AC.
  c &= 0x3F >> extra;
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed, so the next call starts with it. The terminating null
    // fails this test as well, which keeps p from running past the end of a string cut off in
    // mid-character.
    if ((*p & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (*p++ & 0x3F);
  }
  return c;
}

// Offers the three calls the templates need, so that one escaping routine serves both std::string
// and OutStr.
struct StringSink {
  std::string& s;
  void append(const char* t) { s.append(t); }
  void append(const std::string& t) { s.append(t); }
  void push_back(char c) { s.push_back(c); }
};

// When the target cannot grow, OutStr records that in its Valid flag instead of throwing.
struct OutStrSink {
  OutStr& s;
  void append(const char* t) { s.Append(t); }
  void append(const std::string& t) { s.Append(t.data(), t.size()); }
  void push_back(char c) { s.Append(c); }
};

// Null text adds nothing. The text a{b comes out as a\{b, since a bare brace would open a group
// and upset the nesting of the whole file.
template <typename Sink>
void EscapeUtf8(Sink& out, const char* text) {
  if (!text) return;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = NextUtf8(p);
    if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      // Control characters become blanks. RTF readers ignore a raw line feed, so passing it
      // through would join the words on either side.
      out.push_back(' ');
    } else {
      AppendUnicode(out, c, '?');
    }
  }
}

// Takes a length because link text is a slice of a longer string and has no terminator of its own.
std::string Utf8(const wchar_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

// Runs parallel to metadata_, so the order must match the one SetMetadata expects. Each word opens
// a group that Finish closes, and its trailing blank ends the control word before the text begins.
const char* const kMetadataWords[10] = {"{\\title ",    "{\\subject ", "{\\author ",  "{\\manager ",
                                        "{\\company ",  "{\\operator ", "{\\category ", "{\\keywords ",
                                        "{\\doccomm ",  "{\\hlinkbase "};

// Indexed directly by RtfBorder::style, so 5 gives \brdrdot. Entry 0 is a placeholder, and
// BorderWords tests for 1 to 25 before it looks here.
const char* const kBorderStyles[26] = {
    nullptr,          "\\brdrs",       "\\brdrth",       "\\brdrsh",       "\\brdrdb",        "\\brdrdot",
    "\\brdrdash",     "\\brdrhair",    "\\brdrdashsm",   "\\brdrdashd",    "\\brdrdashdd",    "\\brdrtriple",
    "\\brdrtnthsg",   "\\brdrthtnsg",  "\\brdrtnthtnsg", "\\brdrtnthmg",   "\\brdrthtnmg",    "\\brdrtnthtnmg",
    "\\brdrtnthlg",   "\\brdrthtnlg",  "\\brdrtnthtnlg", "\\brdrwavy",     "\\brdrwavydb",    "\\brdrdashdotstr",
    "\\brdremboss",   "\\brdrengrave"};

}  // namespace

void RtfAppendEscapedUtf8(OutStr& out, const char* text) {
  OutStrSink sink{out};
  EscapeUtf8(sink, text);
}

void RtfAppendEscapedUtf8(std::string& out, const char* text) {
  StringSink sink{out};
  EscapeUtf8(sink, text);
}

RtfDocumentWriter::RtfDocumentWriter() {
  // Every body starts with black text on white.
  int black = colours_.FindOrAdd(0x000000);
  int white = colours_.FindOrAdd(0xFFFFFF);
  // Colour 0 in RTF is the automatic colour, the empty first entry of the colour table, so each
  // reference is the table index plus 1: black is \cf1 and white is \cf2.
  body_.Append("\\cf").AppendInt(black + 1);
  body_.Append("\\cb").AppendInt(white + 1).Append("\\highlight").AppendInt(white + 1);
}

// Covers a document dropped without Finish: the temporary file is closed and deleted here, and
// output_ closes itself without writing what its buffer still holds.
RtfDocumentWriter::~RtfDocumentWriter() { DeleteBodyFile(); }

void RtfDocumentWriter::DeleteBodyFile() {
  // Closing without writing; the body file never outlives the document.
  bodyFile_.Abandon();
  // The path is cleared after the deletion, so a second call, such as the destructor's after
  // Finish, deletes nothing.
  if (!bodyPath_.empty()) V_DeleteTempFileA(bodyPath_.c_str());
  bodyPath_.clear();
}

// Opens the output before the body file. A failure on the way leaves started_ false, and what was
// opened by then is released by the destructors.
int RtfDocumentWriter::Open(const char* path, const RtfHyperlinkOptions* links) {
  if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
  int status = output_.Open(path, false);
  if (status != VK_SUCCESS) return status;
  char name[VK_MAX_PATH + 1] = {0};
  status = V_GetTempFileNameA(name, "rtf");
  if (status != VK_SUCCESS) return status;
  // Stored before the file is opened, so that the destructor removes it even if opening fails.
  bodyPath_ = name;
  status = bodyFile_.Open(name, true);
  if (status != VK_SUCCESS) return status;
  if (links) links_ = *links;
  sections_ = 0;
  started_ = true;
  return VK_SUCCESS;
}

int RtfDocumentWriter::SetMetadata(const char* const texts[10]) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  // Only the pointers are kept; the strings must stay alive until Finish has written them.
  for (int i = 0; i < 10; ++i) metadata_[i] = texts[i];
  return VK_SUCCESS;
}

// Sizes come in points and go out in twips, 20 to the point: 595 by 842 gives \paperw11900 and
// \paperh16840. Each is capped at 31000 twips, which is 1550 points.
int RtfDocumentWriter::StartSection(double width, double height) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  // \sect ends the section before it, so the first section goes without.
  if (sections_ > 0) body_.Append("\\sect");
  long w = static_cast<long>(width * 20), h = static_cast<long>(height * 20);
  body_.Append("\\paperw").AppendInt(w < 31000 ? w : 31000);
  body_.Append("\\paperh").AppendInt(h < 31000 ? h : 31000).Append("\n\r");
  ++sections_;
  return body_.Valid() ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Empties the body whatever the write returns, so the status is the one sign that a piece is
// missing. A body that ran out of memory is refused before the reset and stays invalid.
int RtfDocumentWriter::Flush() {
  if (!started_) return VK_ERR_NO_OUTPUT;
  if (!body_.Valid()) return VK_ERR_NO_MEMORY;
  int status = bodyFile_.Write(body_.Content().data(), body_.Length());
  body_.Reset();
  return status;
}

// \pard\plain puts paragraph and character formatting back to the defaults, so colour and font
// have to be set again after each call. The brace opened here is closed by EndParagraph, so the
// two must come in pairs. An x of 72 points gives \posx1440.
int RtfDocumentWriter::StartFrame(double x, double y, int direction) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  body_.Append("\\pard\\plain\\ltrch\\phpg\\posx").AppendInt(static_cast<long>(x * 20));
  body_.Append("\\posy").AppendInt(static_cast<long>(y * 20));
  switch (direction) {
    case 1: case 3: case 4: body_.Append("\\frmtxbtlr"); break;
    case 2: body_.Append("\\frmtxtblr"); break;
    case 5: body_.Append("\\frmtxtbrlv"); break;
    // Other values, such as the 0 passed for horizontal text, leave the text flow at its default.
    default: break;
  }
  body_.Append("{");
  return VK_SUCCESS;
}

int RtfDocumentWriter::EndParagraph() {
  if (!started_) return VK_ERR_NO_OUTPUT;
  body_.Append("\\par}\n\r");
  return VK_SUCCESS;
}

// Sets a stop at the target position and then moves to it, so the caller needs no tab stops
// prepared: 72 points gives \tx1440\tab.
int RtfDocumentWriter::Tab(double x) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  body_.Append("\\tx").AppendInt(static_cast<long>(x * 20)).Append("\\tab");
  return VK_SUCCESS;
}

int RtfDocumentWriter::SetColour(uint32_t colour) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  // The top byte is masked off, so values that differ only there share one table entry.
  int index = colours_.FindOrAdd(colour & 0xFFFFFF);
  if (index < 0) return VK_ERR_NO_MEMORY;
  body_.Append("\\cf").AppendInt(index + 1);
  return VK_SUCCESS;
}

int RtfDocumentWriter::SetBackground(uint32_t colour) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  int index = colours_.FindOrAdd(colour & 0xFFFFFF);
  if (index < 0) return VK_ERR_NO_MEMORY;
  // The same index goes out as \cb and as \highlight, so a reader that honours just one of them
  // still shows the background.
  body_.Append("\\cb").AppendInt(index + 1).Append("\\highlight").AppendInt(index + 1);
  return VK_SUCCESS;
}

int RtfDocumentWriter::SetFont(const LOGFONT& font, int halfPoints) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  int family = 0;
  // The high nibble holds the family and the low bits the pitch: 0x22 gives family 2, which Finish
  // writes as fswiss.
  switch (font.lfPitchAndFamily & 0xF0) {
    case 0x10: family = 1; break;
    case 0x20: family = 2; break;
    case 0x30: family = 3; break;
    case 0x40: family = 4; break;
    case 0x50: family = 5; break;
    default: break;
  }
  char face[32];
  // A face name that fills all 32 bytes has no terminator, so the last byte is forced to zero
  // before string functions see the copy.
  std::memcpy(face, font.lfFaceName, sizeof face);
  face[31] = 0;
  int index = fonts_.FindOrAdd(family, face);
  if (index < 0) return VK_ERR_NO_MEMORY;
  body_.Append("\\f").AppendInt(index);
  if (halfPoints != 0) body_.Append("\\fs").AppendInt(halfPoints);
  // A long page spills to disk here. WriteText and StartFrame do not test the length themselves,
  // so a page gets its chance to spill with each font setting. Body() is empty afterwards.
  if (body_.Length() > kSpillBytes) return Flush();
  return VK_SUCCESS;
}

// Width, colour and style are written inside the loop, after the side's word, because in RTF they
// qualify the border named before them. A width of -1, a colour switch other than 1 or a style
// outside 1 to 25 leaves out the word concerned.
void RtfDocumentWriter::BorderWords(const RtfBorder& b) {
  const int32_t switches[4] = {b.top, b.bottom, b.left, b.right};
  const char* words[4] = {"\\brdrt", "\\brdrb", "\\brdrl", "\\brdrr"};
  for (int side = 0; side < 4; ++side) {
    if (switches[side] == 1) body_.Append(words[side]);
    if (switches[side] == 2) body_.Append(words[side]).Append("0");
    if (b.width != -1) body_.Append("\\brdrw").AppendInt(b.width);
    if (b.colourSwitch == 1) {
      int index = colours_.FindOrAdd(b.colour & 0xFFFFFF);
      if (index >= 0) body_.Append("\\brdrcf").AppendInt(index + 1);
    }
    if (b.style >= 1 && b.style <= 25) body_.Append(kBorderStyles[b.style]);
  }
}

int RtfDocumentWriter::CharProps(const RtfCharProps& p) {
  if (p.animation) body_.Append("\\animtext").AppendInt(p.animation - 1);
  const std::pair<int32_t, const char*> toggles[] = {
      {p.italic, "\\i"},   {p.outline, "\\outl"}, {p.smallCaps, "\\scaps"}, {p.shadow, "\\shad"},
      {p.strike, "\\strike"}, {p.doubleStrike, "\\striked"}, {p.bold, "\\b"}, {p.caps, "\\caps"},
      {p.deleted, "\\deleted"}, {p.emboss, "\\embo"}, {p.imprint, "\\impr"}, {p.subscript, "\\sub"},
      {p.superscript, "\\super"}, {p.noSuperSub, "\\nosupersub"}};
  for (const auto& t : toggles) {
    // \striked takes an explicit number in RTF, so on is \striked1, while the other toggles are
    // switched on by the bare word.
    if (t.first == 1) body_.Append(t.second).Append(std::strcmp(t.second, "\\striked") == 0 ? "1" : "");
    if (t.first == 2) body_.Append(t.second).Append("0");
  }
  if (p.expansionSwitch == 1) body_.Append("\\expndtw").AppendInt(p.expansion);
  // Kept so that a line type is still written when underlining was on before this call or comes on
  // with it. The state lives in the object because a later call may pass -1, meaning unchanged.
  bool wasOn = underlineOn_;
  if (p.underline != -1 && p.underline != 0) {
    body_.Append("\\ul");
    underlineOn_ = true;
  } else if (p.underline == 0) {
    body_.Append("\\ul0");
    underlineOn_ = false;
  }
  static const char* const kUnderlineTypes[9] = {nullptr,   "\\uld ",  "\\uldash ", "\\uldashd ", "\\uldashdd ",
                                                 "\\uldb ", "\\ulth ", "\\ulw ",    "\\ulwave "};
  if ((underlineOn_ || wasOn) && p.underlineType >= 1 && p.underlineType <= 8)
    body_.Append(kUnderlineTypes[p.underlineType]);
  if (p.direction == 1) body_.Append("\\ltrch");
  else if (p.direction != 0) body_.Append("\\rtlch");
  if (p.charStyle != -1) body_.Append("\\cs").AppendInt(p.charStyle);
  if (p.borderSwitch == 1) {
    body_.Append("\\chbrdr");
    BorderWords(p.border);
  } else if (p.borderSwitch == 2) {
    body_.Append("\\chbrdr0");
  }
  // \highlight0 goes first to lift a highlight set earlier, such as the constructor's, which would
  // cover the shading.
  if (p.shading != -1) body_.Append("\\highlight0\\chshdng").AppendInt(p.shading);
  if (p.patternSwitch == 1) {
    int index = colours_.FindOrAdd(p.pattern & 0xFFFFFF);
    if (index >= 0) body_.Append("\\chcfpat").AppendInt(index + 1);
  }
  if (p.backPatternSwitch == 1) {
    int index = colours_.FindOrAdd(p.backPattern & 0xFFFFFF);
    if (index >= 0) body_.Append("\\chcbpat").AppendInt(index + 1);
  }
  return body_.Valid() ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// The properties go out before the brace, outside the text's own group, so they stay in force for
// what follows.
int RtfDocumentWriter::WritePlainText(const wchar_t* text, size_t length, const RtfCharProps* props) {
  if (props) CharProps(*props);
  body_.Append("\n\r{");
  // Printable ASCII as itself, everything else as a Unicode escape whose
  // fallback is "?": readers without Unicode support then still show the
  // Latin text instead of a fallback letter for every character.
  std::string units;
  units.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\' || c == '{' || c == '}') units.push_back('\\');
      units.push_back(static_cast<char>(c));
    } else if (c == '\t') {
      // The blank ends the control word and is not shown; without it a following x would turn the
      // word into \tabx.
      units.append("\\tab ");
    } else {
      AppendUnicode(units, c, '?');
    }
  }
  body_.Append(units.data(), units.size());
  body_.Append("}\n\r");
  return body_.Valid() ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Null text counts as nothing to do, and its props are not applied. With link detection on,
// scanning_ is set during the scan, so a WriteText call made from within it would write plain text
// instead of scanning again.
int RtfDocumentWriter::WriteText(const wchar_t* text, const RtfCharProps* props) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  if (!text) return VK_SUCCESS;
  if (links_.detect && !scanning_) {
    scanning_ = true;
    int status = ScanLinks(text, props);
    scanning_ = false;
    return status;
  }
  return WritePlainText(text, std::wcslen(text), props);
}

// Cuts the text at its links. A link from 4 to 15 in 20 characters gives plain text 0 to 4, a
// field, then plain text 15 to 20. pending is the first character not yet written, which relies on
// FindLinks returning links in rising order without overlap.
int RtfDocumentWriter::ScanLinks(const wchar_t* text, const RtfCharProps* props) {
  size_t n = std::wcslen(text);
  size_t pending = 0;
  int status = VK_SUCCESS;
  for (const FoundLink& link : FindLinks(text, n)) {
    if (link.start > pending) status = WritePlainText(text + pending, link.start - pending, props);
    if (status != VK_SUCCESS) return status;
    std::string shown = Utf8(text + link.start, link.end - link.start);
    // Only the target gets a scheme; the reader still shows the text as it stood on the page.
    std::string target = link.mail ? "mailto:" + shown : link.www ? "http://" + shown : shown;
    if (links_.colour) status = SetColour(links_.linkColour);
    RtfCharProps linkProps{};
    if (props) linkProps = *props;
    linkProps.underline = links_.underline ? 1 : 0;
    if (status == VK_SUCCESS) status = WriteHyperlink(shown.c_str(), target.c_str(), &linkProps);
    if (status != VK_SUCCESS) return status;
    pending = link.end;
  }
  if (pending < n) status = WritePlainText(text + pending, n - pending, props);
  return status;
}

// An RTF field has two parts: \fldinst holds the HYPERLINK instruction with its quoted target,
// \fldrslt the text a reader displays. A null target gives an empty pair of quotes.
int RtfDocumentWriter::WriteHyperlink(const char* textUtf8, const char* targetUtf8, const RtfCharProps* props) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  if (props) CharProps(*props);
  std::string target;
  // Inside the quoted field argument a quote would end it.
  for (const char* p = targetUtf8 ? targetUtf8 : ""; *p; ++p) target += *p == '"' ? std::string("%22") : std::string(1, *p);
  body_.Append("{\\field{\\*\\fldinst { HYPERLINK \"");
  RtfAppendEscapedUtf8(body_, target.c_str());
  body_.Append("\" }}{\\fldrslt {");
  if (props && props->underline != -1 && props->underline != 0) body_.Append("\\ul ");
  RtfAppendEscapedUtf8(body_, textUtf8);
  body_.Append("}}}");
  return body_.Valid() ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

int RtfDocumentWriter::LineBreak() {
  if (!started_) return VK_ERR_NO_OUTPUT;
  body_.Append("\\line ");
  return body_.Valid() ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// \par closes the paragraph before, so the first one omits it. No \pard is written, so a spacing
// value left at -1 carries over from that paragraph, whereas 0 is a real value: a zeroed struct
// writes \fi0 and \li0 and so clears old indents.
int RtfDocumentWriter::ParagraphStart(const RtfParaProps* props, bool first) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  if (!first) body_.Append("\\par\\ltrch");
  if (props) {
    const RtfParaProps& p = *props;
    if (p.style != -1) body_.Append("\\s").AppendInt(p.style);
    if (p.hyphenation == 1) body_.Append("\\hyphpar");
    else if (p.hyphenation != 0) body_.Append("\\hyphpar0");
    if (p.keep == 1) body_.Append("\\keep");
    else if (p.keep == 2) body_.Append("\\keep0");
    if (p.keepNext == 1) body_.Append("\\keepn");
    else if (p.keepNext == 2) body_.Append("\\keepn0");
    if (p.noLine == 1) body_.Append("\\noline");
    else if (p.noLine == 2) body_.Append("\\noline0");
    if (p.level != -1) body_.Append("\\level").AppendInt(p.level);
    if (p.outlineLevel != -1) body_.Append("\\outlinelevel").AppendInt(p.outlineLevel);
    if (p.alignment == 1) body_.Append("\\ql");
    if (p.alignment == 2) body_.Append("\\qc");
    if (p.alignment == 3) body_.Append("\\qr");
    const std::pair<int32_t, const char*> spacing[] = {{p.firstIndent, "\\fi"}, {p.leftIndent, "\\li"},
                                                       {p.rightIndent, "\\ri"}, {p.spaceBefore, "\\sb"},
                                                       {p.spaceAfter, "\\sa"},  {p.lineSpacing, "\\sl"}};
    for (const auto& s : spacing)
      if (s.first != -1) body_.Append(s.second).AppendInt(s.first);
    BorderWords(p.border);
    static const char* const kShading[13] = {nullptr,         "\\chbghoriz",   "\\chbgvert",    "\\chbgfdiag",
                                             "\\chbgbdiag",   "\\chbgcross",   "\\chbgdcross",  "\\chbgdkhoriz",
                                             "\\chbgdkvert",  "\\chbgdkfdiag", "\\chbgdkbdiag", "\\chbgdkcross",
                                             "\\chbgdkdcross"};
    if (p.shading >= 1 && p.shading <= 12) body_.Append(kShading[p.shading]);
  }
  return body_.Valid() ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// Copies in pieces of 64 KiB, so memory use does not grow with the document. The body file must be
// closed beforehand, or its last partial buffer would not be on disk yet.
int RtfDocumentWriter::CopyBody() {
  VKRHANDLE in = V_RedirectedTempFileOpenA(bodyPath_.c_str(), O_RDONLY, 0600);
  if (in == -1) return VK_ERR_FILE_OPEN;
  char buffer[64 * 1024];
  int status = VK_SUCCESS;
  for (;;) {
    int32_t n = V_RedirectedTempFileRead(in, buffer, sizeof buffer);
    if (n < 0) {
      status = V_OsGetLastError(VK_ERR_FILE_READ);
      break;
    }
    if (n == 0) break;
    status = output_.Write(buffer, static_cast<size_t>(n));
    if (status != VK_SUCCESS) break;
  }
  V_RedirectedTempFileClose(in);
  return status;
}

// Each writing step runs only while status is good, and the first error is the one returned.
// Closing the output and deleting the body file happen in either case.
int RtfDocumentWriter::Finish() {
  if (!started_) return VK_ERR_NO_OUTPUT;
  // The brace closes the {\rtf1 group that the header opens; it belongs to the body because the
  // body is copied in last.
  body_.Append("\\par}");
  int status = Flush();
  if (status == VK_SUCCESS) status = bodyFile_.Close();
  OutStr head;
  head.Append("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033\n\r");
  head.Append("{\\fonttbl\n\r");
  // \deff0 names font 0 as the default, so an empty table still needs one entry.
  if (fonts_.Count() == 0) head.Append("{\\f0\\froman Tms Rmn;}");
  static const char* const kFamilies[8] = {"fnil ",   "froman ", "fswiss ", "fmodern ",
                                           "fscript ", "fdecor ", "ftech ",  "fbidi "};
  for (int i = 0; i < fonts_.Count(); ++i) {
    int32_t family = 0;
    char name[32];
    fonts_.Get(i, &family, name, sizeof name);
    // The mask keeps the index within the eight names, and the blank at the end of each name
    // separates the control word from the face name.
    head.Append("{\\f").AppendInt(i).Append("\\").Append(kFamilies[family & 7]);
    RtfAppendEscapedUtf8(head, name);
    head.Append(";}\n\r");
  }
  // The lone semicolon is the automatic colour, entry 0, and the reason why references in the body
  // add 1.
  head.Append("}\n\r{\\colortbl;\n\r");
  for (int i = 0; i < colours_.Count(); ++i) {
    uint32_t c = 0;
    colours_.Get(i, &c);
    // Red sits in the lowest byte: 0x0000FF gives \red255\green0\blue0.
    head.Append("\\red").AppendInt(c & 0xFF).Append("\\green").AppendInt((c >> 8) & 0xFF);
    head.Append("\\blue").AppendInt((c >> 16) & 0xFF).Append(";\n\r");
  }
  head.Append("}\n\r\\viewkind1{\\info");
  for (int i = 0; i < 10; ++i)
    if (metadata_[i]) {
      head.Append(kMetadataWords[i]);
      RtfAppendEscapedUtf8(head, metadata_[i]);
      head.Append("}");
    }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  head.Append("{\\creatim\\yr").AppendInt(local.tm_year + 1900).Append("\\mo").AppendInt(local.tm_mon + 1);
  head.Append("\\dy").AppendInt(local.tm_mday).Append("\\hr").AppendInt(local.tm_hour);
  head.Append("\\min").AppendInt(local.tm_min).Append("}");
  head.Append("{\\version1}{\\edmins0}{\\nofpages1}{\\nofwords0}{\\nofchars0}{\\vern8351}}\n\r");
  head.Append("\\margl0\\margr0\\margt0\\margb0\n\r");
  if (status == VK_SUCCESS) status = head.Valid() ? output_.Write(head.Content().data(), head.Length()) : VK_ERR_NO_MEMORY;
  if (status == VK_SUCCESS) status = CopyBody();
  // Closed after a failure too, so the handle is released; an error from closing is returned only
  // if nothing failed earlier.
  int closed = output_.IsOpen() ? output_.Close() : VK_SUCCESS;
  if (status == VK_SUCCESS) status = closed;
  DeleteBodyFile();
  // A second Finish, or any writing call after this one, now gets VK_ERR_NO_OUTPUT.
  started_ = false;
  return status;
}
