// Header and footer codes cut into sections of styled runs.
#include "SheetHeaderFooter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "vkstatus.h"

namespace sheet_header_detail {

// The font state the parser carries from code to code; Append copies it into each new run.
struct Style {
  std::string face;
  double points = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
};

// Covers each field of Style. A field added there has to be compared here and copied in Append, or
// differently styled texts would merge into one run.
bool SameStyle(const SheetHeaderRun& run, const Style& s) {
  return run.face == s.face && run.points == s.points && run.bold == s.bold && run.italic == s.italic &&
         run.underline == s.underline && run.strikeout == s.strikeout;
}

void Append(std::vector<SheetHeaderRun>* runs, const Style& s, const std::string& text) {
  if (text.empty()) return;
  // Text in an unchanged style joins the last run, so "a&&b", which arrives in three pieces, ends
  // as the single run "a&b".
  if (!runs->empty() && SameStyle(runs->back(), s)) {
    runs->back().text += text;
    return;
  }
  SheetHeaderRun run;
  run.text = text;
  run.face = s.face;
  run.points = s.points;
  run.bold = s.bold;
  run.italic = s.italic;
  run.underline = s.underline;
  run.strikeout = s.strikeout;
  runs->push_back(run);
}

// Only the style text is lowered, so word must be given in lower case. It may stand anywhere:
// "Bold Italic" matches both "bold" and "italic".
bool ContainsWord(const std::string& style, const char* word) {
  std::string lower;
  for (char c : style) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

// One line of a section: its runs, measured; ascent and descent as the
// engine draws them (its text origin is the line's top).
struct LinePiece {
  std::string text;
  DrawFontDesc font;
  double width = 0, ascent = 0;
};
// Pieces run left to right on one baseline. The width is their sum, used for alignment; ascent and
// descent are the largest of the runs that touch the line.
struct Line {
  std::vector<LinePiece> pieces;
  double width = 0, ascent = 0, descent = 0;
};

DrawFontDesc FontOf(const DrawFontDesc& base, double pixelsPerPoint, const SheetHeaderRun& run) {
  DrawFontDesc font = base;
  if (!run.face.empty()) std::snprintf(font.faceName, sizeof font.faceName, "%s", run.face.c_str());
  if (run.points > 0) font.height = run.points * pixelsPerPoint;
  // Negative and rounded to the nearest whole: a height of 13.33 gives -13. It has to follow the
  // size override above, or it would keep the base font's height.
  font.logHeight = -static_cast<int32_t>(font.height + 0.5);
  font.weight = run.bold ? 700 : 400;
  font.italic = run.italic ? 1 : 0;
  font.underline = run.underline ? 1 : 0;
  font.strikeout = run.strikeout ? 1 : 0;
  // Header text is laid out horizontally, so a rotation in the base font must not carry over.
  font.escapement = font.orientation = 0;
  return font;
}

// When the engine gives no usable metrics, the height is split 80 to 20, so a height of 20 yields
// 16 and 4 and the lines still get spaced.
void Metrics(vkdrw::Engine* engine, const DrawFontDesc& font, double* ascent, double* descent) {
  DrawTextMetrics m{};
  if (DrawObjs_GetTextMetrics(engine, &font, &m) == 1 && m.ascent > 0) {
    *ascent = m.ascent;
    *descent = m.descent;
  } else {
    *ascent = 0.8 * font.height;
    *descent = 0.2 * font.height;
  }
}

std::vector<Line> LinesOf(vkdrw::Engine* engine, const DrawFontDesc& base, double pixelsPerPoint,
                          const std::vector<SheetHeaderRun>& runs) {
  // Starts with one line, so back() here and front() in SheetHeader_Draw have an element to refer
  // to even without runs.
  std::vector<Line> lines(1);
  for (const SheetHeaderRun& run : runs) {
    const DrawFontDesc font = FontOf(base, pixelsPerPoint, run);
    double ascent = 0, descent = 0;
    Metrics(engine, font, &ascent, &descent);
    size_t start = 0;
    // The end itself is a valid start: for "a\n" the second pass begins at the text's size and
    // gives the new last line its height.
    while (start <= run.text.size()) {
      const size_t end = std::min(run.text.find('\n', start), run.text.size());
      Line& line = lines.back();
      // Done before the test for text, so an empty line between two breaks still takes the height
      // of the run's font.
      line.ascent = std::max(line.ascent, ascent);
      line.descent = std::max(line.descent, descent);
      if (end > start) {
        LinePiece piece;
        piece.text = run.text.substr(start, end - start);
        piece.font = font;
        piece.ascent = ascent;
        DrawTextSize size{0, 0};
        DrawObjs_MeasureText(engine, piece.text.c_str(), static_cast<int32_t>(piece.text.size()), &font, &size);
        piece.width = size.width;
        line.width += piece.width;
        line.pieces.push_back(piece);
      }
      if (end == run.text.size()) break;
      lines.emplace_back();
      start = end + 1;
    }
  }
  return lines;
}

// A section's lines between the margins from the first line's baseline.
int DrawSection(vkdrw::Engine* engine, const std::vector<Line>& lines, int align, double left, double right,
                double baseline) {
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    // One baseline to the next is the upper line's descent plus the lower line's ascent.
    // SheetHeader_Draw adds up the same steps to place footers, so the two must change together.
    if (k > 0) baseline += lines[k - 1].descent + line.ascent;
    double x = align == 0 ? left : align == 2 ? right - line.width : (left + right - line.width) / 2;
    for (const LinePiece& piece : line.pieces) {
      // Subtracting each piece's own ascent puts mixed sizes on one baseline: at baseline 100,
      // ascents of 16 and 8 are drawn from 84 and 92.
      const int32_t status = DrawObjs_DrawText(engine, piece.text.c_str(), static_cast<int32_t>(piece.text.size()),
                                               &piece.font, 0xFF000000u, 0, x, baseline - piece.ascent, 0, 0, 0, 0,
                                               nullptr);
      if (status < 0) return status;
      x += piece.width;
    }
  }
  return VK_SUCCESS;
}

}  // namespace sheet_header_detail

bool SheetHeaderText::Empty() const {
  for (const auto& section : sections)
    for (const SheetHeaderRun& run : section)
      if (!run.text.empty()) return false;
  return true;
}

// Reads the code once from left to right. Text and fields go to the current section in the current
// style, while the other codes change one of the two or are skipped. A NUL ends the reading even
// before length.
SheetHeaderText SheetHeader_Parse(const char* code, size_t length, const SheetHeaderFields& fields) {
  namespace d = sheet_header_detail;
  SheetHeaderText out;
  if (!code) return out;
  if (length > kSheetHeaderMaxBytes) length = kSheetHeaderMaxBytes;
  d::Style style;
  int section = 1;  // text before any section code is centred
  size_t i = 0;
  // Captures by reference, so each call uses the section and style in force at that moment.
  auto add = [&](const std::string& text) { d::Append(&out.sections[section], style, text); };
  while (i < length && code[i]) {
    const char c = code[i];
    if (c != '&') {
      size_t j = i;
      while (j < length && code[j] && code[j] != '&') ++j;
      add(std::string(code + i, j - i));
      i = j;
      continue;
    }
    // A lone "&" at the end has no code letter and is dropped.
    if (i + 1 >= length || !code[i + 1]) break;
    const char k = code[i + 1];
    i += 2;
    switch (k) {
      case '&': add("&"); break;
      // Each section code resets the style, so bold from the left section does not reach the
      // centre. Coming back to a section continues it: "&LA&CB&LC" leaves "AC" on the left.
      case 'L': section = 0; style = d::Style(); break;
      case 'C': section = 1; style = d::Style(); break;
      case 'R': section = 2; style = d::Style(); break;
      case 'P': {
        // "&P+2" and "&P-1" shift the number.
        long long number = fields.page;
        // The sign counts as a shift only when a digit follows; otherwise it stays as text, so
        // "&P-" on page 5 shows "5-".
        if (i + 1 < length && (code[i] == '+' || code[i] == '-') && std::isdigit(static_cast<unsigned char>(code[i + 1]))) {
          const bool minus = code[i] == '-';
          // Digits are taken while the shift is below 100000, which keeps it under a million;
          // digits left over are printed as text.
          long long shift = 0;
          ++i;
          while (i < length && std::isdigit(static_cast<unsigned char>(code[i])) && shift < 100000) shift = shift * 10 + (code[i++] - '0');
          number += minus ? -shift : shift;
        }
        add(std::to_string(number));
        break;
      }
      case 'N': add(std::to_string(fields.pages)); break;
      case 'D': add(fields.date); break;
      case 'T': add(fields.time); break;
      case 'F': add(fields.file); break;
      case 'Z': add(fields.path); break;
      case 'A': add(fields.sheet); break;
      case 'B': style.bold = !style.bold; break;
      case 'I': style.italic = !style.italic; break;
      // Both codes toggle the same flag, so one switches off what the other switched on.
      case 'U':
      case 'E': style.underline = !style.underline; break;
      case 'S': style.strikeout = !style.strikeout; break;
      case 'K': {
        // A colour: six hex digits, or a theme colour "ttSnnn".
        auto colourChar = [](char ch) {
          return std::isxdigit(static_cast<unsigned char>(ch)) || ch == 'S' || ch == '+' || ch == '-';
        };
        // The colour is not kept, but its characters must be consumed or they would print:
        // "&KFF0000Hi" leaves "Hi". At most six are taken, fewer if another character comes first.
        size_t n = 0;
        while (n < 6 && i + n < length && colourChar(code[i + n])) ++n;
        i += n;
        break;
      }
      case '"': {
        // &"face,style"; "-" keeps the default face.
        size_t j = i;
        while (j < length && code[j] && code[j] != '"') ++j;
        // Without a closing quote the font code runs to the end of the text, and nothing is left
        // to print.
        const std::string fontCode(code + i, j - i);
        i = j < length && code[j] ? j + 1 : j;
        const size_t comma = fontCode.find(',');
        const std::string face = fontCode.substr(0, comma);
        style.face = face == "-" ? std::string() : face;
        // Style words set both flags outright, so "Arial,Regular" ends bold and italic; a face
        // without a comma leaves them as they were.
        if (comma != std::string::npos) {
          const std::string words = fontCode.substr(comma + 1);
          style.bold = d::ContainsWord(words, "bold");
          style.italic = d::ContainsWord(words, "italic") || d::ContainsWord(words, "oblique");
        }
        break;
      }
      default:
        if (std::isdigit(static_cast<unsigned char>(k))) {
          // The size has at most three digits, so "&1234" sets 123 and prints "4". A size outside
          // 1 to 409 is consumed, but the earlier one stays.
          double points = k - '0';
          for (int n = 0; n < 2 && i < length && std::isdigit(static_cast<unsigned char>(code[i])); ++n)
            points = points * 10 + (code[i++] - '0');
          if (points >= 1 && points <= 409) style.points = points;
        }
        // Pictures (&G), shadow, outline, super- and subscript draw nothing.
        break;
    }
  }
  return out;
}

void SheetHeader_FileFields(const char* path, SheetHeaderFields* fields) {
  if (!fields) return;
  fields->file.clear();
  fields->path.clear();
  if (!path) return;
  const std::string whole(path, strnlen(path, 4096));
  // Either separator counts, whichever comes last: "/a/b.xlsx" gives the file "b.xlsx" and the
  // path "/a/". Without one the whole text is the file and the path stays empty.
  const size_t slash = whole.find_last_of("/\\");
  fields->file = slash == std::string::npos ? whole : whole.substr(slash + 1);
  if (slash != std::string::npos) fields->path = whole.substr(0, slash + 1);
}

std::string SheetHeader_SectionText(const std::vector<SheetHeaderRun>& runs) {
  std::string text;
  for (const SheetHeaderRun& run : runs) text += run.text;
  return text;
}

// Works in two passes: all sections are measured first, because the shared baseline depends on the
// tallest first line or the deepest last line among them; then each one is drawn.
int32_t SheetHeader_Draw(vkdrw::Engine* engine, const SheetHeaderText& text, const DrawFontDesc& base,
                         double pixelsPerPoint, double left, double right, double edge, bool footer) {
  namespace d = sheet_header_detail;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  std::vector<d::Line> sections[3];
  // The three sections share their first (a header) or last (a footer)
  // line's baseline, as spreadsheets print them.
  double ascent = 0, descent = 0, below[3] = {0, 0, 0};
  for (int align = 0; align < 3; ++align) {
    if (text.sections[align].empty()) continue;
    sections[align] = d::LinesOf(engine, base, pixelsPerPoint, text.sections[align]);
    const std::vector<d::Line>& lines = sections[align];
    ascent = std::max(ascent, lines.front().ascent);
    descent = std::max(descent, lines.back().descent);
    // The distance from a section's first baseline to its last; 0 for a single line.
    for (size_t k = 1; k < lines.size(); ++k) below[align] += lines[k - 1].descent + lines[k].ascent;
  }
  for (int align = 0; align < 3; ++align) {
    if (sections[align].empty()) continue;
    // A footer's last line stands a quarter of its descent above the
    // footer distance.
    const double baseline = footer ? edge - 0.25 * descent - below[align] : edge + ascent;
    const int status = d::DrawSection(engine, sections[align], align, left, right, baseline);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

namespace sheet_header_detail {

// Date and time from one reading of the clock, so they agree across a
// second or midnight.
void SetNow(SheetHeaderFields* fields) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // If the conversion fails, date and time keep what they held.
  if (!localtime_r(&now, &parts)) return;
  char text[64];
  fields->date.assign(text, std::strftime(text, sizeof text, "%m/%d/%Y", &parts));
  fields->time.assign(text, std::strftime(text, sizeof text, "%H:%M:%S", &parts));
}

}  // namespace sheet_header_detail

// Stops at the first code that yields text; a count of zero or less gives false.
bool SheetHeader_HasText(const std::string* codes, int count) {
  if (!codes) return false;
  const SheetHeaderFields fields;
  for (int i = 0; i < count; ++i) {
    const std::string& code = codes[i];
    if (!SheetHeader_Parse(code.c_str(), code.size(), fields).Empty()) return true;
  }
  return false;
}

// Fills the fields, picks the pair of codes for this page, then parses and draws the header before
// the footer. A failure in the header ends the call without a footer.
int32_t SheetHeader_DrawPage(vkdrw::Engine* engine, const SheetHeaderPage& page) {
  namespace d = sheet_header_detail;
  if (!engine || !page.codes) return VK_ERR_INVALID_PARAMETER;
  const int64_t number = page.firstPageNumber + page.pageIndex;
  SheetHeaderFields fields;
  fields.page = static_cast<int32_t>(number);
  fields.pages = page.pageCount;
  d::SetNow(&fields);
  // A std::string must not be assigned a null pointer, so a missing name becomes an empty one.
  fields.sheet = page.sheetName ? page.sheetName : "";
  SheetHeader_FileFields(page.fileName, &fields);
  // The first page's and the even pages' own texts when the set-up keeps them.
  int variant = 0;
  // The variant is the index of a header in codes, with its footer right after it: 0 odd, 2 even,
  // 4 first. The array must reach as far as the flags allow. The first page wins over even, and
  // parity follows the printed number, so a sheet numbered from 2 opens with the even texts unless
  // it has first-page ones.
  if (page.differentFirst && page.pageIndex == 0) variant = 4;
  else if (page.differentOddEven && number % 2 == 0) variant = 2;
  const double pageW = page.pageWidth, pageH = page.pageHeight;
  double right = page.right, top = page.header, bottom = page.footer;
  // The negated comparison also catches not-a-number, which a plain "right < 0" would let through.
  // A right margin that would cross the left one is dropped.
  if (!(right >= 0) || right > pageW - page.left) right = 0;
  if (!(top >= 0) || top > pageH / 2) top = 0;
  if (!(bottom >= 0) || bottom > pageH / 2) bottom = 0;
  try {
    for (int part = 0; part < 2; ++part) {
      const std::string& code = page.codes[variant + part];
      const SheetHeaderText text = SheetHeader_Parse(code.c_str(), code.size(), fields);
      // The margins are distances from the paper's edges, while SheetHeader_Draw takes positions,
      // hence the subtractions from width and height.
      const int32_t status = SheetHeader_Draw(engine, text, page.base, page.pixelsPerPoint, page.left, pageW - right,
                                              part == 0 ? top : pageH - bottom, part == 1);
      if (status != VK_SUCCESS) return status;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}
