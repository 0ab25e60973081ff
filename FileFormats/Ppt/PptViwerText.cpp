// The text of one shape: its records collected (or those of the outline
// text it refers to), its runs completed from the master styles, laid out
// into lines inside the text area by the wrap mode, tabs and bullets, and
// drawn at the origin the alignment and the anchor give each line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "DrawObjects.h"
#include "DrawText.h"
#include "PptViwer.h"
#include "PptViwerText.h"
#include "PptxTransform.h"
#include "vkstatus.h"

namespace {

// Record types that Collect tests besides the ones named in the headers.
constexpr uint16_t kOutlineTextRefAtom = 3998;
constexpr uint16_t kSlideNumberMCAtom = 4056;
constexpr uint16_t kTextInteractiveInfoAtom = 4063;
constexpr uint16_t kInteractiveInfo = 4082;
constexpr uint16_t kDateTimeMCAtom = 4087;
// More characters than any slide shows; the rest of a longer text is not laid out.
constexpr size_t kMaxTextChars = 100000;

bool HasBullet(const PptParaFormat& f) { return f.bulletFlagsPresent && (f.bulletFlags & 1); }
// Bit 10 also gets set by StartParagraph when the ruler supplies an indent, so a finished line
// answers for both sources.
bool HasIndent(const PptParaFormat& f) { return (f.masks & (1u << 10)) != 0; }
// A break character stays with the word before it: "well-known" is placed as "well-" and then
// "known".
bool IsBreak(wchar_t ch) { return ch == L' ' || ch == L'-' || ch == L'/'; }

// Bullets and tabs do not count. A line without text is not drawn, and if it carried an automatic
// number, StartLine takes that number back.
bool HasText(const PptTextLine& l) {
  for (const PptTextRun& r : l.runs)
    if (!r.isBullet && !r.isTab && !r.text.empty()) return true;
  return false;
}

// Despite its name this does not clamp to the nearest limit: a sum outside the range becomes
// INT32_MIN. The negated test sends NaN the same way, which would be undefined to convert.
int32_t ClampSum(double v) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// One pass over the text of a shape. Run_ walks it piece by piece, the helpers append to the last
// run of the last line, and x is the pen position they all advance. The text and the run arrays
// are only referred to, so they must outlive the object.
struct Layout {
  PptPresentation* p;
  vkdrw::Engine* m;
  const PptShapeContext* c;
  const std::wstring& text;
  const PptParaRun* paras;
  uint32_t paraCount;
  const PptCharRun* chars;
  uint32_t charCount;
  const PptTextEntry* prop9;
  const PptTextRuler* ruler;
  PptTextLines* out;
  // The text area's edges, the fitting tolerance t, the pen position, and the first line's offset
  // from the left edge. PptViwer_LayoutText must set the first four before calling Run_.
  double left = 0, right = 0, t = 0, x = 0, offset = 0;
  // Minus one means no paragraph has started. The ends are exclusive text positions, kept in 64
  // bits because they add up 32-bit counts taken from the document.
  int64_t para = -1;
  uint64_t paraEnd = 0;
  uint32_t chr = 0;
  uint64_t charEnd = 0;
  PptParaRun paraRun{};
  bool paraHasIndent = false;
  DrawFontDesc font{};
  uint32_t color = 0xFF000000u;
  // Set when a line break character has just opened an empty line. A paragraph starting there
  // takes that line over instead of opening a second one, which would show as a blank line.
  bool freshFromBreak = false;
  // Widths of single characters in the current font, for splitting words.
  DrawFontDesc cachedFont{};
  std::vector<std::pair<wchar_t, double>> charWidths;

  Layout(PptPresentation* pp, vkdrw::Engine* mm, const PptShapeContext* cc, const std::wstring& tt,
         const PptParaRun* pr, uint32_t pc, const PptCharRun* cr, uint32_t ccount, const PptTextEntry* p9,
         const PptTextRuler* ru, PptTextLines* o)
      : p(pp), m(mm), c(cc), text(tt), paras(pr), paraCount(pc), chars(cr), charCount(ccount), prop9(p9),
        ruler(ru), out(o) {}

  double Rx() const { return p->settings.XResolution; }
  PptTextLine& Line() { return out->lines.back(); }
  PptTextRun& Run() { return Line().runs.back(); }
  // Text past the last run keeps that run's format. Without runs a zeroed format is returned,
  // whose masks make the callers use their defaults.
  const PptCharRun& CharRun() const {
    static const PptCharRun kNone{};
    return charCount ? chars[std::min(chr, charCount - 1)] : kNone;
  }

  // Measuring is bracketed by saving and restoring the engine's text state. A width that is not
  // finite counts as 0, since a single one added to x would spoil each later position.
  double Measure(const wchar_t* s, size_t n, const DrawFontDesc& f) const {
    if (n == 0) return 0;
    DrawTextSize size{0, 0};
    const int32_t state = DrawObjs_SaveTextState(m, &f);
    DrawObjs_MeasureTextW(m, s, static_cast<int32_t>(n), &f, &size);
    DrawObjs_RestoreTextState(m, state, &f);
    return std::isfinite(size.width) ? size.width : 0;
  }
  double CharWidth(wchar_t ch) {
    // The cache belongs to one font and is emptied when any byte of the description differs. It
    // stops growing at 256 characters, because it is searched linearly; characters beyond that are
    // measured each time.
    if (std::memcmp(&cachedFont, &font, sizeof font) != 0) {
      cachedFont = font;
      charWidths.clear();
    }
    for (const auto& e : charWidths)
      if (e.first == ch) return e.second;
    const double w = Measure(&ch, 1, font);
    if (charWidths.size() < 256) charWidths.emplace_back(ch, w);
    return w;
  }

  // The run takes the current font and colour, so both must be set before the call.
  void NewRun() {
    PptTextRun r{};
    r.font = font;
    r.color = color;
    Line().runs.push_back(std::move(r));
  }

  // Each line starts with one empty run, which is what lets Run() take the last run without a
  // check. The height comes from the font in use, so a line that stays empty still has one.
  void OpenLine() {
    PptTextLine l{};
    l.paragraph = paraRun;
    l.character = CharRun();
    l.maxHeight = font.logHeight;
    l.maxHeightExact = font.height;
    l.pendingTabRun = -1;
    l.firstOffset = offset;
    out->lines.push_back(std::move(l));
    NewRun();
  }

  bool WrapOff() const { return c->wrapText == 2; }

  // Text after a pending right tab ends at its stop: the gap shrinks instead.
  void Advance(double w) {
    PptTextLine& l = Line();
    if (l.pendingRightTab && l.pendingTabRun >= 0 && l.pendingTabRun < static_cast<int32_t>(l.runs.size())) {
      PptTextRun& tab = l.runs[static_cast<size_t>(l.pendingTabRun)];
      // With a gap of 100, a word of 30 leaves a gap of 70 and x stays at the stop. A following
      // word of 80 is 10 too wide: the gap drops to 0, x moves on by 10, and the tab is no longer
      // pending.
      if (w <= tab.width) {
        tab.width -= w;
        l.tabTotal -= w;
        return;
      }
      x += w - tab.width;
      l.tabTotal -= tab.width;
      tab.width = 0;
      l.pendingRightTab = 0;
      return;
    }
    x += w;
  }

  // The caller passes the width it has already measured, so the text is not measured twice. Text
  // on the line also ends the state in which a paragraph could take the line over.
  void Append(const wchar_t* s, size_t n, double w) {
    if (n == 0) return;
    PptTextRun& r = Run();
    r.text.append(s, n);
    r.width += w;
    Advance(w);
    freshFromBreak = false;
    Line().width = std::max(Line().width, x - left);
  }

  // Adds the bullet or automatic number as a run of its own and moves the pen past it. It uses the
  // current character run and font, so Run_ calls it only after both have advanced to the
  // paragraph's first piece.
  void LayoutBullet() {
    PptTextLine& l = Line();
    const PptParaFormat& pf = paraRun.format;
    DrawFontDesc f;
    PptViwer_RunFont(p, &CharRun().format, 0, &f);
    DrawFontDesc bf = f;
    if (pf.bulletFontValid) PptViwer_FontByIndex(p, pf.bulletFontRef, &bf);
    const auto sized = [&](DrawFontDesc* d) {
      // A positive size is a percentage of the text's height, a negative one is in points: 50
      // beside text 24 high gives 12, and -18 at a resolution of 96 gives 24.
      if (!pf.bulletSizeValid || pf.bulletSize == 0) return;
      // Percentages (and sizes in points, when negative) kept to what a page can show.
      const double h = pf.bulletSize > 0 ? f.height * std::min<int32_t>(pf.bulletSize, 400) / 100.0
                                         : p->settings.YResolution * std::min<int32_t>(-pf.bulletSize, 400) / 72.0;
      d->height = h;
      d->logHeight = -static_cast<int32_t>(h + 0.5);
    };
    sized(&bf);
    uint32_t bulletColor = 0xFF000000u;
    if (pf.bulletColorValid)
      bulletColor = PptViwer_TextColor(p, pf.bulletColor);
    else if (CharRun().format.masks & (1u << 18))
      bulletColor = PptViwer_TextColor(p, CharRun().format.color);
    const PptBulletExtRun* entry = nullptr;
    // Four bits of the style, 10 to 13, choose the paragraph's entry among the extended bullet
    // runs. An index past the end leaves no entry, and an ordinary bullet is drawn.
    const uint32_t index = (CharRun().format.fontStyle >> 10) & 0xF;
    if (prop9 && index < prop9->bulletRunCount) entry = &prop9->bulletRuns[index];
    std::wstring bullet;
    if (entry && (entry->pf9Masks & (1u << 25)) && entry->fBulletHasAutoNumber) {
      // Numbers are in the text's face, at the bullet's size like any bullet.
      bf = f;
      sized(&bf);
      // There are nine counters, 0 to 8, so the level is capped before it is used as an index.
      const uint32_t level = std::min<uint32_t>(paraRun.indentLevel, 8);
      // The scheme's start number is the level's first number.
      const int64_t start = entry->startNumber > 0 ? entry->startNumber : 1;
      // A counter of 3 with a start number of 5 shows 3 + 5 - 1 = 7. The sum is made in 64 bits
      // and then limited to what the formatter's argument holds.
      const int64_t n = std::min<int64_t>(int64_t{p->numberCounters[level]} + start - 1, 0x7FFFFFFF);
      wchar_t number[48];
      PptViwer_FormatAutoNumber(entry, number, 48, static_cast<int32_t>(n));
      bullet = number;
      if (p->numberCounters[level] < 0x7FFFFFFF) ++p->numberCounters[level];
      // Deeper levels begin at 1 again after each number on this level, so sublists restart under
      // every new item.
      for (uint32_t k = level + 1; k < 9; ++k) p->numberCounters[k] = 1;
      l.numbered = 1;
    } else {
      uint32_t ch = pf.bulletCharValid ? pf.bulletChar : 0x2022;
      // Character 108 and a zero become U+2022. This comes before the face is examined, because
      // the result exceeds 255 and so takes the Calibri branch when the face is Wingdings.
      if (ch == 108 || ch == 0) ch = 0x2022;
      if (!std::strcmp(bf.faceName, "Wingdings") && ch > 255) {
        std::memset(bf.faceName, 0, sizeof bf.faceName);
        std::strcpy(bf.faceName, "Calibri");
      } else if (PptViwer_IsSymbolFace(bf.faceName) && ch >= 33 && ch <= 255) {
        // Symbol faces are addressed in the private range, so 0xA7 becomes U+F0A7.
        ch += 0xF000;
      }
      bullet.assign(1, static_cast<wchar_t>(ch));
    }
    const double w = Measure(bullet.data(), bullet.size(), bf);
    double advance = w;
    // The text after the bullet starts at the left margin. With a margin of 216, an indent of 0
    // and a resolution of 96, the distance is 36 pixels, and a bullet 10 wide still advances 36. A
    // wider bullet pushes the text instead.
    if (paraHasIndent) advance = std::max(w, (double(pf.leftMargin) - pf.indent) * Rx() / 576);
    PptTextRun r{};
    r.text = bullet;
    r.font = bf;
    r.color = bulletColor;
    r.width = advance;
    r.isBullet = 1;
    // The empty run a line starts with is replaced, not kept, so the bullet stays within the first
    // two runs, where DrawLines looks for it.
    if (!l.runs.empty() && l.runs.back().text.empty() && !l.runs.back().isTab)
      l.runs.back() = std::move(r);
    else
      l.runs.push_back(std::move(r));
    x += advance;
    l.bulletWidth = advance;
    l.width += advance;
    NewRun();
  }

  // kind: 0 wrapping, 10/13 line feed or carriage return, 11 vertical tab.
  void StartLine(int32_t kind, bool moreInParagraph) {
    PptTextLine& closed = Line();
    closed.width = x - (left + closed.firstOffset);
    // Copied before OpenLine, because adding a line can move the vector's elements and leave the
    // reference dangling.
    const double bulletWidth = closed.bulletWidth;
    // A numbered line closed without text gives its number back, so the next numbered line shows
    // it and the visible sequence has no gap.
    if (!HasText(closed) && closed.numbered) {
      const uint32_t level = std::min<uint32_t>(closed.paragraph.indentLevel, 8);
      if (p->numberCounters[level] > 1) --p->numberCounters[level];
    }
    OpenLine();
    x = left + offset;
    // A line feed or carriage return inside a paragraph run gets a bullet of its own. Wrapped
    // lines and those after a vertical tab carry the bullet's width on instead, so their text
    // lines up with the text above.
    if ((kind == 10 || kind == 13) && HasBullet(paraRun.format) && moreInParagraph) {
      LayoutBullet();
    } else if (moreInParagraph) {
      Line().bulletWidth = bulletWidth;
      x += bulletWidth;
    }
  }

  // Copies the paragraph's format, lets the ruler override its margin and indent, and makes sure
  // there is a line to start on.
  void StartParagraph() {
    if (!out->lines.empty()) Line().width = x - left;
    ++para;
    paraRun = paras[para];
    paraRun.format.tabsBorrowed = 1;
    paraEnd += paras[para].count;
    paraHasIndent = HasIndent(paraRun.format);
    // The ruler has five levels: mask bits 3 to 7 announce the left margins and bits 8 to 12 the
    // indents. For level 2 these are bits 5 and 10.
    const uint32_t level = std::min<uint32_t>(paraRun.indentLevel, 4);
    if (ruler) {
      if (ruler->masks & (1u << (3 + level))) {
        paraRun.format.leftMargin = ruler->leftMargin[level];
        paraRun.format.masks |= 1u << 8;
      }
      if (ruler->masks & (1u << (8 + level))) {
        paraRun.format.indent = ruler->indent[level];
        paraRun.format.masks |= 1u << 10;
        paraHasIndent = true;
      }
    }
    // Margins, indents and tab stops are in 576ths of an inch: an indent of 144 at a resolution of
    // 96 is 24 pixels.
    offset = paraHasIndent ? paraRun.format.indent * Rx() / 576 : 0;
    // The line left by a break was opened with the previous paragraph's format. It is taken over
    // with this one's, but only while it holds nothing beyond its first empty run.
    if (freshFromBreak && !out->lines.empty() && !HasText(Line()) && Line().runs.size() == 1 &&
        !Line().runs[0].isBullet) {
      Line().paragraph = paraRun;
      Line().character = CharRun();
      Line().firstOffset = offset;
      Line().bulletWidth = 0;
    } else {
      OpenLine();
    }
    freshFromBreak = false;
    x = left + offset;
  }

  void AddTab() {
    // The run may have been built from words measured separately; it is now measured whole, as it
    // will be drawn.
    Run().width = Measure(Run().text.data(), Run().text.size(), Run().font);
    const PptTabStop* stops = paraRun.format.tabs;
    uint32_t count = paraRun.format.tabCount;
    // Stops of the ruler replace the paragraph's list as a whole; the two are not merged.
    if (ruler && ruler->tabCount && ruler->tabs) stops = ruler->tabs, count = ruler->tabCount;
    const double rel = x - left;
    double gap = -1;
    bool rightTab = false;
    for (uint32_t i = 0; stops && i < count; ++i) {
      const double at = stops[i].position * Rx() / 576;
      // The tenth of a pixel keeps a stop the text already stands on from being taken again. The
      // first stop beyond the pen in list order is used.
      if (at > rel + 0.1) {
        gap = at - rel;
        rightTab = stops[i].type == 2;
        break;
      }
    }
    if (gap < 0) {
      const double margin = paraRun.format.leftMargin * Rx() / 576;
      // With no explicit stop left, the left margin serves as one while the pen is before it.
      // After that the evenly spaced default stops apply.
      if (paraRun.format.leftMargin != 0 && rel <= static_cast<int32_t>(margin)) {
        gap = margin - rel;
      } else {
        int32_t dts = paraRun.format.defaultTabSize;
        if (ruler && (ruler->masks & 1) && ruler->defaultTabSize) dts = ruler->defaultTabSize;
        // Without a default size the stops fall every 150 pixels from the
        // left edge (a previous gap as the step would put them anywhere).
        double T = dts > 0 ? dts * Rx() / 576 : 150;
        if (T < 1) T = 150;
        // With stops every 96 pixels and the pen at 100, the next is ceil(101 / 96) * 96 = 192, a
        // gap of 92. The added 1 makes a pen exactly on 96 move on to 192.
        gap = std::ceil((rel + 1) / T) * T - rel;
      }
    }
    gap = std::max(gap, 0.0);
    PptTextLine& l = Line();
    l.tabTotal += gap;
    PptTextRun tab{};
    tab.text = L"\t";
    tab.font = font;
    tab.color = color;
    tab.width = gap;
    tab.isTab = 1;
    l.runs.push_back(std::move(tab));
    if (rightTab) {
      l.pendingRightTab = 1;
      // The tab is remembered by index, not by pointer, because later runs can move the vector's
      // storage. Advance uses it to shrink the gap.
      l.pendingTabRun = static_cast<int32_t>(l.runs.size() - 1);
    }
    x += gap;
    l.width = std::max(l.width, x - left);
    NewRun();
  }

  // A word too wide for a whole line goes character by character, at least
  // one character on each line.
  void SplitWord(const wchar_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
      double acc = 0;
      size_t k = i;
      while (k < n) {
        const double cw = CharWidth(s[k]);
        // Testing k > i lets the first character through even when it does not fit; without it a
        // very narrow area would loop forever.
        if (x + acc + cw > right && k > i) break;
        acc += cw;
        ++k;
      }
      Append(s + i, k - i, acc);
      i = k;
      if (i < n) StartLine(0, true);
    }
  }

  // Tries the current line, then a fresh one, and splits the word only if it fits neither.
  void PlaceWord(const std::wstring& word, bool atEnd) {
    if (word.empty()) return;
    size_t visible = word.size();
    while (visible > 0 && word[visible - 1] == L' ') --visible;  // trailing spaces may hang past the edge
    // Two widths are needed: the visible one decides whether the word fits, while the full one,
    // with its trailing spaces, moves the pen.
    const double w = Measure(word.data(), word.size(), font);
    const double wv = visible == word.size() ? w : Measure(word.data(), visible, font);
    if (WrapOff() || x + wv < right) {
      Append(word.data(), word.size(), w);
      return;
    }
    const bool cjk = PptViwer_HasCjkText(word.data(), static_cast<int32_t>(word.size())) == 1;
    // A line that already has text is closed first. The exception is the last word of a piece
    // holding CJK characters at the start of a run, which is split from the current position to
    // fill the rest of the line.
    if (HasText(Line()) && !(atEnd && Run().text.empty() && cjk)) StartLine(0, true);
    if (x + wv < right) {
      Append(word.data(), word.size(), w);
      return;
    }
    SplitWord(word.data(), word.size());
  }

  // Each round handles one piece, the stretch up to the nearer end of the paragraph run and the
  // character run, so font and colour are constant within it. A piece that fits is appended whole,
  // the others go word by word.
  int32_t Run_() {
    const size_t n = text.size();
    size_t pos = 0;
    charEnd = charCount ? chars[0].count : n;
    bool bulletPending = false;
    while (pos < n) {
      // A new paragraph starts only while runs remain. Text beyond the last run's count stays in
      // the last paragraph.
      if (paraCount && para + 1 < static_cast<int64_t>(paraCount) && (para < 0 || pos >= paraEnd)) {
        StartParagraph();
        bulletPending = HasBullet(paraRun.format);
      } else if (out->lines.empty()) {
        OpenLine();
      }
      // A loop, not a single step, because runs with a count of 0 have to be passed over too.
      while (charCount && chr + 1 < charCount && pos >= charEnd) {
        ++chr;
        charEnd += chars[chr].count;
        Line().character = CharRun();
      }
      size_t end = n;
      // An end that is not ahead of pos belongs to an exhausted last run. It is ignored, as the
      // piece would otherwise be empty and the outer loop would not advance.
      if (paraCount && paraEnd > pos) end = std::min<size_t>(end, paraEnd);
      if (charCount && charEnd > pos) end = std::min<size_t>(end, charEnd);
      const wchar_t* piece = text.data() + pos;
      size_t len = end - pos;
      const PptCharFormat& cf = CharRun().format;
      // One CJK character is enough to switch the whole piece to the East Asian font, provided the
      // format names one that differs from its ansi font.
      const bool ea = (cf.masks & (1u << 21)) && cf.oldEAFontRef != 0xFFFF && cf.oldEAFontRef != cf.ansiFontRef &&
                      PptViwer_HasCjkText(piece, static_cast<int32_t>(len)) == 1;
      PptViwer_RunFont(p, &cf, ea ? 1 : 0, &font);
      color = (cf.masks & (1u << 18)) ? PptViwer_TextColor(p, cf.color) : 0xFF000000u;
      if (Run().text.empty() && !Run().isBullet && !Run().isTab) {
        Run().font = font;
        Run().color = color;
      } else {
        NewRun();
      }
      // The first run on a line sets its height anew, dropping the one OpenLine took from the
      // preceding font. Otherwise small text after a large run would stand on a line that is too
      // tall.
      if (Line().runs.size() == 1 && Run().text.empty())
        Line().maxHeight = font.logHeight, Line().maxHeightExact = font.height;
      if (bulletPending) {
        LayoutBullet();
        bulletPending = false;
      }
      std::wstring mapped;
      // Control characters and the space lie below 33 and keep their values, so the break and tab
      // tests below work on the mapped text as well.
      if (PptViwer_IsSymbolFace(font.faceName)) {
        mapped.assign(piece, len);
        for (wchar_t& ch : mapped)
          if (ch >= 33 && ch <= 255) ch = static_cast<wchar_t>(ch + 0xF000);
        piece = mapped.data();
      }
      if (std::abs(font.logHeight) > std::abs(Line().maxHeight))
        Line().maxHeight = font.logHeight, Line().maxHeightExact = font.height;
      bool control = false;
      for (size_t i = 0; i < len && !control; ++i)
        control = piece[i] == 9 || piece[i] == 10 || piece[i] == 11 || piece[i] == 13;
      const PptParaFormat& pf = paraRun.format;
      // Wrapping is also off when the paragraph specifies any of its three wrap flags and all of
      // them are 0.
      const bool pieceWrapOff = WrapOff() || ((pf.masks & (7u << 17)) && (pf.wrapFlags & 7) == 0);
      if (!control) {
        const double w = Measure(piece, len, font);
        // A whole piece may pass the edge by half of t, which is 4.8 pixels at a resolution of 96.
        // The word by word path has no such allowance.
        if (pieceWrapOff || right >= x + w - t / 2) {
          Append(piece, len, w);
          // Marks a run that ends where a space or the end of the text follows. DrawLines uses it
          // to decide about a leading space on bullet lines.
          if (end >= n || text[end] == L' ') Run().breakAfter = 1;
          pos = end;
          continue;
        }
      }
      // Words gather up to a break character, a tab or a line break. The pending word must be
      // placed before either of the latter acts, or it would land after the tab or on the next
      // line.
      std::wstring word;
      for (size_t i = 0; i < len; ++i) {
        const wchar_t ch = piece[i];
        if (ch == 10 || ch == 11 || ch == 13) {
          PlaceWord(word, false);
          word.clear();
          // Only a carriage return ends a paragraph for spacing; StepAfter adds the space between
          // paragraphs behind such lines.
          if (ch == 13) Line().endsParagraph = 1;
          // False when the break is the last character of the paragraph or text. StartLine then
          // adds no bullet, which would otherwise use up a number for an empty line.
          const bool more = pos + i + 1 < std::min<uint64_t>(paraCount ? paraEnd : n, n);
          StartLine(ch, more);
          freshFromBreak = true;
          continue;
        }
        if (ch == 9) {
          PlaceWord(word, false);
          word.clear();
          AddTab();
          continue;
        }
        word.push_back(ch);
        if (IsBreak(ch)) {
          PlaceWord(word, false);
          Run().breakAfter = 1;
          word.clear();
        }
      }
      PlaceWord(word, true);
      if (end >= n || text[end] == L' ') Run().breakAfter = 1;
      pos = end;
    }
    if (!out->lines.empty()) Line().width = std::max(Line().width, x - (left + Line().firstOffset));
    return VK_SUCCESS;
  }
};

// Values below 1 are distances in 576ths of an inch, others percentages of the line: -72 at a
// resolution of 96 gives 12 pixels, and 50 gives half of base.
double SpacingOf(int32_t value, double base, double ry) {
  if (value < 1) return std::abs(double(value)) * ry / 576;
  return value / 100.0 * base;
}

// The height of line l spaced by the line spacing of the paragraph of
// `spaced`: a paragraph's spacing sets the step from the line above to each
// of its lines, so a paragraph of its own spacing moves its first line too.
double BaseHeight(const PptTextLine& l) {
  // A line is 1.2 times its largest font height. For a font height of 24 that is 28.8 pixels.
  const double exact = std::abs(l.maxHeightExact);
  // The exact height only where it rounds to the integer one.
  if (std::isfinite(exact) && std::abs(exact - std::abs(double(l.maxHeight))) <= 0.5) return exact * 1.2;
  return std::abs(double(l.maxHeight)) * 1.2;
}

double LineHeight(const PptTextLine& l, const PptTextLine& spaced, double ry) {
  const double base = BaseHeight(l);
  // Negative spacing is an absolute height, so -144 at a resolution of 96 gives 24 pixels whatever
  // the font. Positive spacing is a percentage: 90 on a base of 28.8 gives 25.92. Zero or an unset
  // mask leaves the base.
  const int16_t ls = spaced.paragraph.format.lineSpacing;
  if ((spaced.paragraph.format.masks & (1u << 12)) && ls != 0)
    return ls < 0 ? -double(ls) * ry / 576 : ls / 100.0 * base;
  return base;
}

double After(const PptTextLine& l, double ry) {
  const auto& f = l.paragraph.format;
  if (!(f.masks & (1u << 14)) || f.spaceAfter == 0) return 0;
  return SpacingOf(f.spaceAfter, BaseHeight(l), ry);
}

double Before(const PptTextLine& l, double ry) {
  const auto& f = l.paragraph.format;
  if (!(f.masks & (1u << 13)) || f.spaceBefore == 0) return 0;
  return SpacingOf(f.spaceBefore, BaseHeight(l), ry);
}

}  // namespace

// Returns 1 at the first character in one of the ranges, which include Hangul, full width forms
// and the surrogates. Collect stores UTF-16 units one by one, so a surrogate pair is seen as two
// units and counts. A null string gives 0.
int32_t PptViwer_HasCjkText(const wchar_t* s, int32_t n) {
  static const uint32_t kRanges[][2] = {{0x1100, 0x11FF}, {0x2F00, 0x2FDF}, {0x2FF0, 0x4DBF}, {0x4E00, 0x9FAF},
                                        {0xA000, 0xA4CF}, {0xAC00, 0xD7AF}, {0xD800, 0xDFFF}, {0xF900, 0xFAFF},
                                        {0xFE30, 0xFE6F}, {0xFF00, 0xFFEF}};
  for (int32_t i = 0; s && i < n; ++i) {
    const uint32_t ch = static_cast<uint32_t>(s[i]);
    for (const auto& r : kRanges)
      if (ch >= r[0] && ch <= r[1]) return 1;
  }
  return 0;
}

namespace {

// A rounded rectangle's text keeps clear of its corners: the square inside
// each corner's arc, r (1 - sqrt(1/2)) in from both edges.
double RoundRectInset(const PptShapeContext* c) {
  // The engine cuts no corner wider than half the shape.
  const double r = std::min(PptViwer_RoundRectRadius(c), std::min(c->width, c->height) / 2);
  // The factor is 1 - sqrt(1/2), so a radius of 20 moves the text in by about 5.86 pixels.
  return std::isfinite(r) && r > 0 ? r * 0.29289321881 : 0;
}

}  // namespace

// Gives the horizontal limits for the text by shape type. Insets are in 914400ths of an inch:
// 91440 at a resolution of 96 is 9.6 pixels. Large insets can make left exceed right, which the
// callers have to test.
void PptViwer_TextArea(const PptPresentation* p, const PptShapeContext* c, double* left, double* right) {
  const double rx = p->settings.XResolution;
  const double li = c->dxTextLeft * rx / 914400.0, ri = c->dxTextRight * rx / 914400.0;
  const double d = c->left + li, w = c->width - li - ri;
  const double geoW = double(c->geoRight) - c->geoLeft, geoH = double(c->geoBottom) - c->geoTop;
  switch (c->shapeType) {
    case 2: {
      const double inset = RoundRectInset(c);
      *left = d + inset;
      *right = d + w - inset;
      return;
    }
    case 3:
      *left = d + w / 6;
      *right = d + w / 6 + 0.66667 * w;
      return;
    case 4:
    case 56:
      *left = d + 0.25 * w;
      *right = d + 0.75 * w;
      return;
    case 5: {
      // An adjust value of -1 means none was given, and g is then half the width, so the text gets
      // the span from w / 4 to 3w / 4. A given value is scaled from geometry units to pixels
      // first.
      double g = w / 2;
      if (c->adjust[0] != -1 && geoW != 0) g = std::trunc(c->adjust[0] * w / geoW);
      *left = d + g / 2;
      *right = d + (g + w) / 2;
      return;
    }
    case 6:
      *left = d + 0.125 * w;
      *right = d + 0.625 * w;
      return;
    case 16: {
      const double g = std::min(w, c->height);
      double h = g / 4;
      if (c->adjust[0] != -1) {
        // The adjust value is scaled by the same side that supplied g, the smaller one; without a
        // value a quarter of that side is cut from the right.
        const double box = w <= c->height ? geoW : geoH;
        if (box != 0) h = std::trunc(c->adjust[0] * g / box);
      }
      *left = d;
      *right = d + c->width - h;
      return;
    }
    default:
      *left = d;
      *right = d + w;
  }
}

namespace {

// Sums stay in fractions of a pixel: a whole pixel taken after every line
// would lose up to one a line, and ten lines would sit pixels too high.
// The step from line i to line i + 1 (0-based).
double StepAfter(const PptPresentation* p, const PptTextLines* lines, size_t i) {
  const double ry = p->settings.YResolution;
  const PptTextLine& l = lines->lines[i];
  const PptTextLine& next = lines->lines[i + 1];
  // The height is that of this line, but the spacing comes from the next line's paragraph. Space
  // after and before is added only where a paragraph ends.
  double step = LineHeight(l, next, ry);
  if (l.endsParagraph) step += After(l, ry) + Before(next, ry);
  return step;
}

// The distance from the top of the first line to the top of line n, counted from 1, so n = 1 gives
// 0.
double LinesHeightOf(const PptPresentation* p, const PptTextLines* lines, int32_t n) {
  double sum = 0;
  const int32_t count = static_cast<int32_t>(lines->lines.size());
  for (int32_t i = 0; i < n - 1 && i + 1 < count; ++i) sum += StepAfter(p, lines, static_cast<size_t>(i));
  return sum;
}

double TextHeightOf(const PptPresentation* p, const PptTextLines* lines) {
  const double ry = p->settings.YResolution;
  const int32_t count = static_cast<int32_t>(lines->lines.size());
  double sum = LinesHeightOf(p, lines, count);
  if (count > 0) {
    const PptTextLine& last = lines->lines.back();
    // The last line has no step after it, so its own height and its paragraph's space after
    // complete the total.
    sum += LineHeight(last, last, ry) + After(last, ry);
  }
  return sum;
}

}  // namespace

// The sum is converted to an integer once, at the end; see ClampSum for values that do not fit.
int32_t PptViwer_LinesHeight(const PptPresentation* p, const PptTextLines* lines, int32_t n) {
  return ClampSum(LinesHeightOf(p, lines, n));
}

int32_t PptViwer_TextHeight(const PptPresentation* p, const PptTextLines* lines) {
  return ClampSum(TextHeightOf(p, lines));
}

namespace {

// The origin of line l, given the height of the lines before it and the
// height of the whole text.
void LineOriginAt(const PptPresentation* p, const PptShapeContext* c, const PptTextLine& l, int32_t linesBefore,
                  int32_t textHeight, double* x, double* y) {
  const double rx = p->settings.XResolution, ry = p->settings.YResolution;
  const int32_t li = static_cast<int32_t>(c->dxTextLeft * rx / 914400.0);
  const int32_t ri = static_cast<int32_t>(c->dxTextRight * rx / 914400.0);
  // The corner distance goes into the top and bottom insets here. The left and right sides get it
  // from PptViwer_TextArea below.
  const int32_t corner = c->shapeType == 2 ? static_cast<int32_t>(RoundRectInset(c)) : 0;
  const int32_t ti = static_cast<int32_t>(c->dyTextTop * ry / 914400.0) + corner;
  const int32_t bi = static_cast<int32_t>(c->dyTextBottom * ry / 914400.0) + corner;
  double o = c->left + li;
  double e = c->width - li - ri;
  // Lines are broken in the shape type's text area (an ellipse's, a
  // triangle's) and start in it too, not at the shape's left edge.
  if (c->shapeType == 2 || c->shapeType == 3 || c->shapeType == 4 || c->shapeType == 5 || c->shapeType == 6 ||
      c->shapeType == 16 || c->shapeType == 56) {
    double areaLeft = 0, areaRight = 0;
    PptViwer_TextArea(p, c, &areaLeft, &areaRight);
    // An area without positive width keeps the plain insets computed above.
    if (std::isfinite(areaLeft) && std::isfinite(areaRight) && areaLeft < areaRight)
      o = areaLeft, e = areaRight - areaLeft;
  }
  const uint16_t align = (l.paragraph.format.masks & (1u << 11)) ? l.paragraph.format.textAlignment : 0;
  // Centred text gets half the free width: an area of 300 and a line of 101.5 give ceil(198.5) / 2
  // = 99.25 rounded up to 99.5. Right aligned text gets all of it.
  if (align == 1) o += std::ceil(e - l.width) / 2;
  if (align == 2) o += e - l.width;
  const double m = HasIndent(l.paragraph.format) ? std::trunc(l.firstOffset) : 0;
  *x = align == 1 || align == 2 ? o - m : o + m;
  const double H = linesBefore;
  // What is left of the height after insets and text. It is negative when the text is taller than
  // the shape, and bottom anchored text then begins above the top inset.
  const double free = c->height - ti - bi - textHeight;
  // The first group puts all the free height above the text, which anchors it to the bottom. The
  // second puts half there and centres it; the rest start at the top.
  switch (c->anchorText) {
    case 2:
    case 5:
    case 7:
    case 9:
      *y = ti + c->top + free + H;
      break;
    case 1:
    case 4:
      *y = std::trunc(ti + c->top + free / 2 + H);
      break;
    default:
      *y = ti + c->top + H;
  }
}

}  // namespace

void PptViwer_LineOrigin(const PptPresentation* p, const PptShapeContext* c, const PptTextLines* lines, int32_t n,
                         double* x, double* y) {
  // Lines count from 1 and line n must exist. Both heights are summed anew on each call, so
  // DrawLines keeps a running sum and calls LineOriginAt itself.
  LineOriginAt(p, c, lines->lines[static_cast<size_t>(n - 1)], PptViwer_LinesHeight(p, lines, n),
               PptViwer_TextHeight(p, lines), x, y);
}

int32_t PptViwer_LayoutText(PptPresentation* p, vkdrw::Engine* engine, const PptShapeContext* c,
                            const std::wstring& text, const PptParaRun* paraRuns, uint32_t paraCount,
                            const PptCharRun* charRuns, uint32_t charCount, PptTextLines* lines,
                            const PptTextEntry* prop9, const PptTextRuler* ruler) {
  // Empty text, like an area without width below, is a success that leaves the list of lines as it
  // was.
  if (text.empty()) return VK_SUCCESS;
  Layout layout(p, engine, c, text, paraRuns, paraCount, charRuns, charCount, prop9, ruler, lines);
  PptViwer_TextArea(p, c, &layout.left, &layout.right);
  // Written as a negation so that NaN edges are refused too.
  if (!(layout.left < layout.right) || !std::isfinite(layout.left) || !std::isfinite(layout.right))
    return VK_SUCCESS;
  layout.t = 0.1 * p->settings.XResolution;
  layout.x = layout.left;
  try {
    return layout.Run_();
  } catch (const std::bad_alloc&) {
    // Lines laid out before memory ran out are dropped, so the caller never sees half a text.
    lines->lines.clear();
    return VK_ERR_NO_MEMORY;
  }
}

// Gives linked stretches the link colour and an underline by splitting character runs. A run of 20
// with a link from 5 to 12 becomes runs of 5, 7 and 8; the sum stays 20, so the later runs keep
// their positions.
int32_t PptViwer_ApplyHyperlinkRuns(const PptPresentation* p, std::vector<PptCharRun>* runs,
                                    const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
                                    const std::vector<uint8_t>& actions) {
  // Ranges and actions are paired by position, and a surplus on either side is ignored.
  const size_t pairs = std::min(ranges.size(), actions.size());
  const uint32_t link = PptViwer_ResolveColor(p, 0x08000006u, 0, nullptr);
  for (size_t i = 0; i < pairs; ++i) {
    if (actions[i] != 4) continue;
    const uint64_t begin = ranges[i].first, end = ranges[i].second;
    if (end <= begin) continue;
    uint64_t at = 0;
    for (size_t k = 0; k < runs->size(); ++k) {
      // A copy, because the erase below removes the element while its format is still needed for
      // the parts.
      const PptCharRun run = (*runs)[k];
      const uint64_t runEnd = at + run.count;
      // A range is applied when a single run contains it completely.
      if (begin >= at && end <= runEnd) {
        std::vector<PptCharRun> parts;
        if (begin > at) parts.push_back(PptCharRun{static_cast<uint32_t>(begin - at), run.format});
        PptCharRun middle{static_cast<uint32_t>(end - begin), run.format};
        // Bits 18 and 2 declare the colour and the underline as set, without which later steps
        // would not heed them. The 0xFE in byte 3 makes PptViwer_TextColor use the three bytes
        // directly.
        middle.format.masks |= (1u << 18) | (1u << 2);
        middle.format.fontStyle |= 4;
        middle.format.color[0] = static_cast<uint8_t>(link & 0xFF);
        middle.format.color[1] = static_cast<uint8_t>((link >> 8) & 0xFF);
        middle.format.color[2] = static_cast<uint8_t>((link >> 16) & 0xFF);
        middle.format.color[3] = 0xFE;
        parts.push_back(middle);
        if (runEnd > end) parts.push_back(PptCharRun{static_cast<uint32_t>(runEnd - end), run.format});
        runs->erase(runs->begin() + static_cast<std::ptrdiff_t>(k));
        runs->insert(runs->begin() + static_cast<std::ptrdiff_t>(k), parts.begin(), parts.end());
        break;
      }
      at = runEnd;
    }
  }
  return VK_SUCCESS;
}

namespace {

// Sorts the records into one structure. Its pointers lead into the record list, which must outlive
// it. The first text record wins, while for the style, ruler and other pointers the last one does.
void Collect(const PptPresentation* p, const PptTextRecordList* records, PptShapeText* st) {
  st->hasText = 0;
  st->style = st->header = st->ruler = st->special = st->prop9 = nullptr;
  st->outlineRef = -1;
  st->dateField = st->slideNumberField = 0;
  st->dateFormat = 0;
  for (uint32_t i = 0; records && i < records->count; ++i) {
    const PptTextEntry& e = records->entries[i];
    const uint16_t type = e.header.recType;
    const uint32_t len = e.header.recLen;
    if (type == kOutlineTextRefAtom && e.raw && len >= 4) {
      int32_t index = 0;
      std::memcpy(&index, e.raw, 4);
      st->outlineRef = index;
    } else if (type == kPptTextHeaderAtom) {
      st->header = &e;
    } else if (type == kPptTextCharsAtom && !st->hasText && e.chars) {
      const size_t n = std::min<size_t>(e.charCount, kMaxTextChars);
      st->text.resize(n);
      for (size_t k = 0; k < n; ++k) st->text[k] = static_cast<wchar_t>(e.chars[k]);
      st->hasText = 1;
    } else if (type == kPptTextBytesAtom && !st->hasText && e.bytes) {
      const size_t n = std::min<size_t>(e.charCount, kMaxTextChars);
      st->text.resize(n);
      // Going through uint8_t keeps bytes from 128 up positive: 0xE9 becomes U+00E9 and not a sign
      // extended value.
      for (size_t k = 0; k < n; ++k) st->text[k] = static_cast<wchar_t>(static_cast<uint8_t>(e.bytes[k]));
      st->hasText = 1;
    } else if (type == kPptStyleTextPropAtom) {
      if (e.paraRuns && e.charRuns) st->style = &e;
    } else if (type == kPptTextRulerAtom) {
      st->ruler = &e;
    } else if (type == kPptTextSpecialInfoAtom) {
      st->special = &e;
    } else if (type == kPptStyleTextProp9Atom) {
      st->prop9 = &e;
    } else if (type == kTextInteractiveInfoAtom && e.raw && len >= 8) {
      uint32_t range[2];
      std::memcpy(range, e.raw, 8);
      st->ranges.emplace_back(range[0], range[1]);
    } else if (type == kInteractiveInfo && e.header.Instance() == 0) {
      // The InteractiveInfoAtom's action byte, after its header and two ids.
      st->actions.push_back(e.raw && len >= 17 ? e.raw[16] : 0);
    } else if (!p->drawingMaster && type == kDateTimeMCAtom) {
      st->dateField = 1;
      st->dateFormat = e.raw && len >= 5 ? e.raw[4] : 0;
    } else if (!p->drawingMaster && type == kSlideNumberMCAtom) {
      st->slideNumberField = 1;
    }
  }
}

// The master text style the text type completes its runs from.
const PptStyleLevel* MasterStyle(const PptPresentation* p, uint32_t type, uint32_t level) {
  // A level must lie below both the style's own count and the array's size. Null means there is
  // nothing to complete from, and the callers then leave the run as it is.
  if (!p->master.styles) return nullptr;
  for (int32_t i = 0; i < p->master.styleCount; ++i) {
    const PptMasterTextStyle& st = p->master.styles[i];
    if (st.header.Instance() == type && st.cLevels > level && level < kPptMaxLevels) return &st.levels[level].style;
  }
  return nullptr;
}

void CompleteFromMaster(const PptPresentation* p, uint32_t textType, std::vector<PptParaRun>* paras,
                        std::vector<PptCharRun>* chars) {
  // Several text types share a master style: 6 uses that of 0, and types not listed use 4. Type 7
  // alone draws on two styles, its own and then that of type 1.
  uint32_t first = 4, second = 0xFFFF;
  switch (textType) {
    case 0:
    case 6: first = 0; break;
    case 1: first = 1; break;
    case 2: first = 2; break;
    case 5: first = 5; break;
    case 7: first = 7, second = 1; break;
    case 8: first = 8; break;
    default: first = 4; break;
  }
  for (PptParaRun& r : *paras) {
    const uint32_t level = std::min<uint32_t>(r.indentLevel, 4);
    if (const PptStyleLevel* s = MasterStyle(p, first, level)) PptParaFormat_Merge(&s->para, &r.format, 1);
    if (second != 0xFFFF)
      if (const PptStyleLevel* s = MasterStyle(p, second, level)) PptParaFormat_Merge(&s->para, &r.format, 1);
    r.format.tabsBorrowed = 1;
  }
  // Character runs have no level of their own. The walk finds the paragraph in which each run
  // begins and uses its level, even if the run reaches into the next paragraph.
  uint64_t at = 0;
  size_t para = 0;
  uint64_t paraEnd = paras->empty() ? 0 : (*paras)[0].count;
  for (PptCharRun& r : *chars) {
    while (para + 1 < paras->size() && at >= paraEnd) paraEnd += (*paras)[++para].count;
    const uint32_t level = paras->empty() ? 0 : std::min<uint32_t>((*paras)[para].indentLevel, 4);
    if (const PptStyleLevel* s = MasterStyle(p, first, level)) PptCharFormat_Merge(&s->chr, &r.format);
    if (second != 0xFFFF)
      if (const PptStyleLevel* s = MasterStyle(p, second, level)) PptCharFormat_Merge(&s->chr, &r.format);
    at += r.count;
  }
}

bool IsSymbolStretchChar(wchar_t ch) { return (static_cast<uint32_t>(ch) & 0xFF00u) == 0xF000u; }

// Draws a run, its stretches of U+F0xx in Wingdings.
int32_t DrawRunText(vkdrw::Engine* e, const PptTextRun& run, const std::wstring& text, const DrawFontDesc& font,
                    double x, double y, vkdrw::Engine* m) {
  // Bullets and symbol faces go out whole. Their U+F0xx characters belong to their own face and
  // must not be redirected to Wingdings.
  if (run.isBullet || PptViwer_IsSymbolFace(font.faceName)) {
    return DrawObjs_DrawTextBoxW(e, text.data(), static_cast<int32_t>(text.size()), &font, run.color, 0, x, y, 0, 0,
                                 0, 0);
  }
  int32_t status = VK_SUCCESS;
  size_t i = 0;
  double at = x;
  // The text is cut into alternating stretches of symbol and ordinary characters, each drawn where
  // the one before it ended.
  while (i < text.size()) {
    const bool symbol = IsSymbolStretchChar(text[i]);
    size_t k = i;
    while (k < text.size() && IsSymbolStretchChar(text[k]) == symbol) ++k;
    if (symbol) {
      DrawFontDesc wingdings = font;
      std::memset(wingdings.faceName, 0, sizeof wingdings.faceName);
      std::strcpy(wingdings.faceName, "Wingdings");
      std::wstring low(text, i, k - i);
      // The low byte is the character's code in the face: U+F0E0 becomes 0xE0.
      for (wchar_t& ch : low) ch = static_cast<wchar_t>(ch & 0xFF);
      status = DrawObjs_DrawTextBoxW(e, low.data(), static_cast<int32_t>(low.size()), &wingdings, run.color, 0, at, y,
                                     0, 0, 0, 0);
      DrawTextSize size{0, 0};
      DrawObjs_MeasureTextW(m, low.data(), static_cast<int32_t>(low.size()), &wingdings, &size);
      at += size.width;
    } else {
      status = DrawObjs_DrawTextBoxW(e, text.data() + i, static_cast<int32_t>(k - i), &font, run.color, 0, at, y, 0,
                                     0, 0, 0);
      // The width only serves to place a following stretch, so the last one is not measured.
      if (k < text.size()) {
        DrawTextSize size{0, 0};
        DrawObjs_MeasureTextW(m, text.data() + i, static_cast<int32_t>(k - i), &font, &size);
        at += size.width;
      }
    }
    i = k;
  }
  return status;
}

std::string Utf8Of(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    // Each element is encoded by itself in one to three bytes: U+20AC becomes E2 82 AC.
    const uint32_t ch = static_cast<uint32_t>(wc);
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | ((ch >> 12) & 0x0F));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

// Creates a font for the query and disposes of it on the same engine. A font that cannot be
// created counts as having no ascent.
double FontAscent(vkdrw::Engine* m, const DrawFontDesc& f) {
  vkdrw::Font* font = DrawObjs_CreateFont(m, f);
  if (!font) return 0;
  const double ascent = font->GetMetrics(m, 0).ascent;
  m->DisposeObject(font);
  return ascent;
}

// The baseline of a line whose runs differ in size: each run moves down by
// the ascent the line's tallest run has above its own.
struct LineBaseline {
  vkdrw::Engine* m;
  bool mixed = false;
  double ascent = 0;
  LineBaseline(vkdrw::Engine* engine, const PptTextLine& line) : m(engine) {
    const PptTextRun* first = nullptr;
    for (const PptTextRun& r : line.runs) {
      // An ordinary bullet is centred on its line and has no say in the baseline; an automatic
      // number sits on it like text.
      if (r.text.empty() || r.isTab || (r.isBullet && !line.numbered)) continue;
      if (!first) first = &r;
      mixed |= r.font.logHeight != first->font.logHeight || std::strcmp(r.font.faceName, first->font.faceName);
    }
    // A line in one font needs no shift, which spares it the creation of fonts to ask for ascents.
    if (!mixed) return;
    for (const PptTextRun& r : line.runs)
      if (!r.text.empty() && !r.isTab && (!r.isBullet || line.numbered)) ascent = std::max(ascent, FontAscent(m, r.font));
  }
  // With ascents of 30 and 18 on a line, the smaller run moves down by 12 and the taller by 0.
  double Offset(const DrawFontDesc& f) const { return mixed ? std::max(0.0, ascent - FontAscent(m, f)) : 0; }
};

int32_t DrawLines(PptPresentation* p, vkdrw::Engine* e, const PptShapeContext* c, const PptTextLines& lines,
                  const PptShapeText& st) {
  // Widths and ascents come from the measuring engine where there is one, as in layout, while the
  // drawing goes to e.
  auto* m = static_cast<vkdrw::Engine*>(p->measureEngine);
  if (!m) m = e;
  int32_t status = VK_SUCCESS;
  std::wstring date;
  if (st.dateField) {
    int32_t lang = 0;
    // The date's language is that of the first special run. Without one the stored format number
    // is used untranslated.
    const bool special = st.special && st.special->specialRuns && st.special->specialRunCount;
    if (special) lang = st.special->specialRuns[0].info.lang;
    const char* format = PptViwer_DateFormat(PptViwer_DateFormatIndex(st.dateFormat, lang, special ? 1 : 0));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[100];
    // The result is 0 when the date does not fit, and only the leading blank is then drawn.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    date = L" ";
    for (size_t i = 0; i < n; ++i) date += static_cast<wchar_t>(static_cast<uint8_t>(buffer[i]));
  }
  // The heights before each line summed as the lines go: asking for each
  // line's sum anew would cost the square of the line count.
  const int32_t textHeight = PptViwer_TextHeight(p, &lines);
  double before = 0;
  for (size_t n = 0; n < lines.lines.size(); ++n) {
    // Added before the test for text below, so a blank line is not drawn but still takes its
    // height.
    if (n > 0) before += StepAfter(p, &lines, n - 1);
    const PptTextLine& line = lines.lines[n];
    if (!HasText(line)) continue;
    double x = 0, y = 0;
    LineOriginAt(p, c, line, ClampSum(before), textHeight, &x, &y);
    const bool bulletLine =
        line.runs.size() >= 2 && (line.runs[0].isBullet || line.runs[1].isBullet);
    LineBaseline baseline(m, line);
    bool spaced = false, first = true, previousBreak = false, previousEndedSpace = false;
    for (const PptTextRun& run : line.runs) {
      if (run.isTab) {
        x += run.width;
        first = false;
        continue;
      }
      if (run.text.empty()) continue;
      // A wrapped line begins right of the bullet of the line above. StartLine hands the width on
      // from line to line, so this also holds for the third line and later ones.
      if (first && !run.isBullet && n > 0 && !lines.lines[n - 1].endsParagraph)
        x += std::trunc(lines.lines[n - 1].bulletWidth);
      first = false;
      DrawFontDesc font = run.font;
      // Bullets are centred on the line; text and numbers share its baseline.
      double ry = y + (std::abs(line.maxHeight) - std::abs(run.font.logHeight)) / 2;
      if (!run.isBullet || line.numbered) ry = y + baseline.Offset(run.font);
      bool space = false;
      // On a bullet line, text following a run that was marked as breaking but has no closing
      // space gets one in front. Once one run has received it, the later ones on the line do too.
      if (!run.isBullet && bulletLine && (spaced || (previousBreak && !previousEndedSpace))) space = spaced = true;
      // In a date field each text run draws the date in place of its own characters, keeping its
      // font, colour and position.
      if (st.dateField) {
        status = DrawObjs_DrawTextBoxW(e, date.data(), static_cast<int32_t>(date.size()), &font, run.color, 0, x, ry,
                                       0, 0, 0, 0);
      } else if (st.slideNumberField) {
        std::string shown = space ? " " : "";
        // The run "*" stands for the page number. Other short runs are kept around it, while a
        // bullet character or a run of ten or more characters adds nothing.
        if (run.text == L"*") {
          shown += std::to_string(p->requestedPage);
        } else if (run.text != L"\x2022" && run.text.size() < 10) {
          shown += Utf8Of(run.text);
        }
        if (shown.size() > 40) shown.resize(40);
        status = DrawObjs_DrawTextBox(e, shown.c_str(), static_cast<int32_t>(shown.size()), &font, run.color, 0,
                                      x - 30, ry, 0, 0, 0, 0);
      } else {
        status = DrawRunText(e, run, space ? L" " + run.text : run.text, font, x, ry, m);
      }
      // The pen moves by the width found in layout, whatever was drawn, so the runs stay where the
      // line breaking assumed them.
      x += run.width;
      previousBreak = run.breakAfter != 0;
      previousEndedSpace = !run.text.empty() && run.text.back() == L' ';
    }
  }
  return status;
}

// Restores the engine's transform after the text of a rotated shape.
struct TextTransform {
  vkdrw::Engine* e;
  VK_MATRIX saved{};
  bool applied = false;
  TextTransform(vkdrw::Engine* engine, const PptShapeContext* c) : e(engine) {
    // The rotation is 16.16 fixed point, so 2949120 is 45. The turn is about the centre of the
    // shape.
    const double angle = c->rotation / 65536.0;
    // If the current transform cannot be read there would be nothing to restore, so the text is
    // drawn unrotated.
    if (c->rotation == 0 || !std::isfinite(angle) || e->GetTransform(&saved) != VK_SUCCESS) return;
    applied = PptxView_ApplyShapeTransform(e, 0, 0, angle, c->left + c->width / 2, c->top + c->height / 2) == 1;
  }
  ~TextTransform() {
    if (!applied) return;
    e->ResetTransform();
    e->SetTransform(&saved);
  }
};

}  // namespace

// Collects the records, builds the paragraph and character runs, lays the text out and draws it.
// Text kept in the outline is reached by calling itself once with fromOutline set to 1.
int32_t PptViwer_DrawShapeText(PptPresentation* p, vkdrw::Engine* e, const PptShapeContext* c,
                               const PptTextRecordList* records, int32_t fromOutline) {
  if (!p || !e || !c || !records) return VK_ERR_INVALID_PARAMETER;
  try {
    // Automatic numbering starts afresh for each shape. Layout advances the counters, so they must
    // be reset before it.
    for (int32_t& counter : p->numberCounters) counter = 1;
    PptShapeText st{};
    Collect(p, records, &st);
    if (!st.hasText) {
      // An outline reference is followed once: the text it finds is drawn
      // without following another.
      if (st.outlineRef < 0 || fromOutline) return VK_SUCCESS;
      uint32_t first = 0, count = 0;
      if (PptTextRecordList_SelectBlock(&p->slideList, static_cast<uint32_t>(st.outlineRef), &first, &count) !=
          VK_SUCCESS)
        return VK_SUCCESS;
      PptTextRecordList view{};
      // The view only points into the slide list and owns nothing, so there is nothing to free
      // after the call.
      view.entries = p->slideList.entries + first;
      view.count = count;
      return PptViwer_DrawShapeText(p, e, c, &view, 1);
    }
    if (st.text.empty()) return VK_SUCCESS;
    // Type 4 holds when there is no text header or the header is too short to contain one.
    uint32_t textType = 4;
    if (st.header && st.header->raw && st.header->header.recLen >= 4) std::memcpy(&textType, st.header->raw, 4);
    std::vector<PptParaRun> paras;
    std::vector<PptCharRun> chars;
    if (st.style) {
      paras.assign(st.style->paraRuns, st.style->paraRuns + st.style->paraRunCount);
      chars.assign(st.style->charRuns, st.style->charRuns + st.style->charRunCount);
      for (PptParaRun& r : paras) r.format.tabsBorrowed = 1;
      // Styled text from the shape itself is used as it stands; only text found through the
      // outline is completed here.
      if (fromOutline && st.header) CompleteFromMaster(p, textType, &paras, &chars);
    } else {
      PptTextEntry defaults{};
      // Covers one character more than the text. The entry's arrays are copied into the vectors
      // and then freed, also when the call failed.
      const int32_t made =
          PptPrser_DefaultRuns(p, static_cast<uint32_t>(st.text.size()) + 1, textType, &defaults);
      if (made == VK_SUCCESS) {
        paras.assign(defaults.paraRuns, defaults.paraRuns + defaults.paraRunCount);
        chars.assign(defaults.charRuns, defaults.charRuns + defaults.charRunCount);
        for (PptParaRun& r : paras) r.format.tabsBorrowed = 1;
      }
      PptFree(defaults.paraRuns);
      PptFree(defaults.charRuns);
      if (made != VK_SUCCESS) return made;
    }
    // Must come before layout, since it splits the character runs that layout reads.
    if (!st.ranges.empty() && !st.actions.empty()) PptViwer_ApplyHyperlinkRuns(p, &chars, st.ranges, st.actions);
    // A lone bulleted paragraph with a count of two or less draws nothing, so an empty placeholder
    // shows no stray bullet. Date and number fields are exempt because their content is filled in
    // while drawing.
    if (paras.size() == 1 && HasBullet(paras[0].format) && paras[0].count <= 2 && !st.dateField &&
        !st.slideNumberField)
      return VK_SUCCESS;
    PptTextLines lines;
    const PptTextRuler* ruler = st.ruler ? &st.ruler->ruler : nullptr;
    auto* m = static_cast<vkdrw::Engine*>(p->measureEngine);
    const int32_t laid = PptViwer_LayoutText(p, m ? m : e, c, st.text, paras.data(), static_cast<uint32_t>(paras.size()),
                                             chars.data(), static_cast<uint32_t>(chars.size()), &lines, st.prop9, ruler);
    if (laid != VK_SUCCESS) return laid;
    // Created after layout, which works in unrotated coordinates. Its destructor puts the engine's
    // transform back once DrawLines has returned, including when an exception leaves the block.
    TextTransform transform(e, c);
    return DrawLines(p, e, c, lines, st);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}
