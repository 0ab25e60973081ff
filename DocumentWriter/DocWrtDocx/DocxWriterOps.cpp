// DOCX writer: document and page life, text items and the page flush.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DocWrt/WriterSettings.h"
#include "DocxColumns.h"
#include "DocxWriter.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "DocWrt/Wide2Utf8.h"

namespace vkdocx {

// Collects the text of a page as items, lays them out as paragraphs when the page ends, and packs
// the finished trees into the archive. Docx_BeginDocument creates the state, Docx_BeginPage writes
// out the page before it and takes over the new sizes, Docx_AddText queues items, and Docx_Finish
// writes the last page and the package. Ordinary text goes to textA, which is organised into lines
// and possibly columns; rotated or flagged text goes to textB. The state owns the queued text, the
// measured fonts and the engine, and fonts are disposed of through the engine before it is
// destroyed.
DocxWriterState::~DocxWriterState() {
  textA.Free(1);
  textB.Free(1);
  for (auto& entry : fonts)
    if (entry.second.font && engine) engine->DisposeObject(entry.second.font);
  if (engine) V_Drw_Destroy(engine);
}

// Twips are twentieths of a point: 96 pixels at 96 dpi are 72 points or 1440 twips, and 720 when
// the page scale is 0.5.
float ToTwips(const DocxWriterState& s, double pixels) {
  float twips = static_cast<float>(pixels) * 72.0f * 20.0f;
  return static_cast<float>(twips * s.scale / s.resolution);
}

// Adding a half before the cast rounds positive values to the nearest point: 10 pixels at 96 dpi
// are 7.5 points and give 8.
long long ToPoints(const DocxWriterState& s, double pixels) {
  return static_cast<long long>(pixels * 72.0 * s.scale / s.resolution + 0.5);
}

// Each wchar_t is taken as a whole code point. Surrogates and values beyond U+10FFFF become the
// replacement character U+FFFD, and null gives an empty string.
std::string Utf8(const wchar_t* text) {
  std::string out;
  if (!text) return out;
  for (const wchar_t* p = text; *p; ++p) {
    uint32_t c = static_cast<uint32_t>(*p);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // Control characters other than tab are not allowed in XML text.
    if (c < 0x20 && c != 9) c = 0x20;
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

// Looks a font up in the cache of the document or measures it once. A failed creation is cached
// too, with a null font and estimated metrics, so it is not tried again. The reference stays valid
// while further fonts are added, because std::map does not move its elements.
MeasuredFont& Measured(DocxWriterState& s, const LOGFONT& font) {
  // The sign of lfHeight is dropped, so both ways of stating a height in a LOGFONT share one
  // entry.
  const int height = std::abs(font.lfHeight);
  // strnlen keeps the read inside the field when the face name fills it without a terminator. Bold
  // Arial of 16 pixels gets the key "Arial|16|10": weight above 699, then not italic.
  std::string key(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
  key += '|' + std::to_string(height) + '|' + std::to_string(font.lfWeight > 699) + std::to_string(font.lfItalic != 0);
  auto found = s.fonts.find(key);
  if (found != s.fonts.end()) return found->second;
  MeasuredFont entry;
  entry.height = height;
  LineMetrics& m = entry.metrics;
  if (s.engine && height > 0) {
    // One byte more than the field, so that a name filling it completely still ends in a
    // terminator.
    char face[sizeof font.lfFaceName + 1];
    std::memcpy(face, font.lfFaceName, sizeof font.lfFaceName);
    face[sizeof font.lfFaceName] = 0;
    uint32_t style = 0;
    if (font.lfWeight > 699) style |= vkdrw::FontStyleBold;
    if (font.lfItalic) style |= vkdrw::FontStyleItalic;
    vkdrw::Font* made = nullptr;
    if (s.engine->CreateFont(&made, nullptr, face, style, height) == 1 && made) {
      vkdrw::FontMetrics fm = made->GetMetrics(s.engine, 72.0);
      const double units = made->GetEmSize();
      // Scales font units to the wanted height: with 2048 units to the em and a height of 16, an
      // ascent of 1854 becomes 14.48 and is cut to 14. An em size of zero gives zeros, and the
      // estimate below then takes over.
      const double k = units > 0 ? height / units : 0;
      m.ascent = static_cast<int>(fm.ascent * k);
      m.descent = static_cast<int>(fm.descent * k);
      m.externalGap = std::max(0, static_cast<int>((fm.height - fm.ascent - fm.descent) * k));
      entry.font = made;
    }
  }
  // Also reached when the font could not be made or its ascent came out as zero. A height of 20
  // gives an ascent of 16 and a descent of 4, so the two still add up to the height.
  if (m.ascent <= 0) {
    // Typical Latin proportions when no engine can tell.
    m.ascent = static_cast<int>(height * 0.8);
    m.descent = height - m.ascent;
  }
  return s.fonts.emplace(key, entry).first->second;
}

}  // namespace

LineMetrics FontLineMetrics(DocxWriterState& s, const LOGFONT& font) { return Measured(s, font).metrics; }

// Returns -1 both without a usable font and when the query fails, so callers must test the sign
// before using the result as a width.
double CharacterWidth(DocxWriterState& s, const LOGFONT& font, wchar_t c) {
  MeasuredFont& entry = Measured(s, font);
  if (!entry.font || !s.engine) return -1;
  vkdrw::AbcWidth abc{0, 0, 0};
  const uint32_t code = static_cast<uint32_t>(c);
  if (entry.font->GetCharABCWidths(s.engine, code, code, &abc) != 1) return -1;
  // The engine answers at its own resolution for a font of that many points.
  const double dpi = s.engine->GetDpi();
  // The font was created with its pixel height given as points, so scaling by 72 / dpi brings the
  // answer back to page pixels: a sum of 8 at 96 dpi is 6.
  return dpi > 0 ? (abc.a + abc.b + abc.c) * 72.0 / dpi : -1;
}

namespace {

DocxWriterState* State(void* data) { return static_cast<DocxWriterState*>(data); }

// In WordprocessingML a w:sectPr inside a paragraph's properties ends the section with that
// paragraph and describes the text before it. Page sizes and columns in the state must therefore
// still be those of the section being ended.
pugi::xml_node AppendSectionBreak(DocxWriterState& s) {
  pugi::xml_node p = s.main.cursor.append_child("w:p");
  WriteSectionProperties(s, p.append_child("w:pPr").append_child("w:sectPr"), false);
  return p;
}

// Ends a section inside the page; the next one continues on the page. The
// paragraph that ends it.
pugi::xml_node EndSectionOnPage(DocxWriterState& s) {
  // Written before the counter and the columns change, since both still belong to the section that
  // ends here.
  pugi::xml_node p = AppendSectionBreak(s);
  ++s.sectionsOnPage;
  s.columnWidths.clear();
  s.columnSpaces.clear();
  return p;
}

// A set flowOpen means that the cursor stands inside a paragraph. The flag guards Leave, so a
// second call does not climb out of the body.
void CloseTextParagraph(DocxWriterState& s) {
  if (s.flowOpen) s.main.Leave();
  s.flowOpen = 0;
}

// Resets the state between two pages. It runs from Docx_BeginPage before the new sizes are stored,
// so the break it writes describes the page just finished; the last page gets its properties from
// PackageFinish instead.
void EndPageSection(DocxWriterState& s) {
  CloseShapeParagraph(s);
  CloseTextParagraph(s);
  // At the first page, with firstLine still set, there is no text before it to close, and a break
  // would leave an empty section in front.
  if (!(s.firstPage && s.firstLine)) AppendSectionBreak(s);
  s.sectionsOnPage = 0;
  s.columnWidths.clear();
  s.columnSpaces.clear();
  s.firstPage = 0;
  s.paragraphStarted = 0;
  s.flowOpen = 0;
}

struct Item {
  TxtOrgItem v;
};

// Takes pointers into the item, so the item must stay alive and in place until WriteLine has
// returned. Tabs, spacing and paragraph flags are left for the caller to set.
void Fill(LineRecord& line, TxtOrgItem& item) {
  line.pen = &item.Pen;
  line.brush = &item.Brush;
  line.font = &item.Font;
  line.text = item.pszText;
  line.x = item.dX;
  line.y = item.dY;
  line.baseline = item.nLineY;
  line.descent = item.nUser1;
  line.scale = item.dScale;
}

// Where an item ends on the page. A recognised run carries the extent its
// characters covered, which the width of the fitted text only approaches.
double ItemEnd(const TxtOrgItem& item) { return item.dX + (item.dUser4 > 0 ? item.dUser4 : item.dWidth); }

bool TextEndsInBlank(const wchar_t* text) {
  size_t n = text ? std::wcslen(text) : 0;
  return n > 0 && (text[n - 1] == L' ' || text[n - 1] == L'\t');
}

bool Recognised(const TxtOrgItem& a, const TxtOrgItem& b) { return (a.nUser2 & 4) && (b.nUser2 & 4); }

// Blanks' worth of room between two recognised runs of a line that is set
// with a tab: columns inside one zone, not the gaps of a justified line.
constexpr double kDocxTabBlanks = 6;

// Items [begin, end) of the organised list, moved left by shift points (a
// column's text then starts where its column does).
int GroupedLayout(DocxWriterState& s, TxtOrg& org, const std::vector<TxtOrgItem>& all, uint32_t begin,
                  uint32_t end, double shift) {
  const int mode = s.framed ? 1 : 2;
  // A copy, so the shift does not touch the caller's list. Positions in the copy start at 0, while
  // the organiser still counts from the start of the page, hence begin + i in the calls below.
  std::vector<TxtOrgItem> items(all.begin() + begin, all.begin() + end);
  for (TxtOrgItem& item : items) item.dX -= shift;
  const double toPixels = s.xResolution / 72.0;
  double tabs[256] = {};
  int tabTotal = 0;
  bool paragraphStarts = true, blockStart = true;
  int gapFlag = 0;
  double runningEnd = 0, frameWidth = 0, pitch = 0;
  const size_t n = items.size();
  for (size_t i = 0; i < n; ++i) {
    TxtOrgItem& it = items[i];
    TxtOrgItem* next = i + 1 < n ? &items[i + 1] : nullptr;
    // Tab stops are worked out for a whole line when its first item is reached, by looking ahead
    // to the line's end. Each item gets an entry, 0 where it needs no stop, so that entries and
    // items keep in step.
    if (blockStart && !s.framed) {
      int count = 0;
      for (size_t k = i; k < n && count < 256; ++k) {
        double stop = items[k].dX;
        if (k > i && Recognised(items[k - 1], items[k])) {
          // Recognised runs of a line are words in different looks: a tab
          // only where the line leaves a column's worth of room.
          const TxtOrgItem& p = items[k - 1];
          // With a blank of 3 points, more than 18 points of room make a stop at the item's left
          // edge.
          stop = items[k].dX - ItemEnd(p) > kDocxTabBlanks * items[k].dMaxGap ? items[k].dX : 0;
        } else if (k > i) {
          const TxtOrgItem& p = items[k - 1];
          const TxtOrgItem* successor = k + 1 < n ? &items[k + 1] : nullptr;
          // An item that starts before or just after the end of its predecessor gets a stop a
          // tenth of the width beyond it, if more follows on the line: a predecessor at 100, 50
          // wide, and an item at 151 give a stop at 155.
          if (p.dX + p.dWidth + 1.5 > items[k].dX && successor && successor->dY - items[k].dY <= 5)
            stop = 1.1 * p.dWidth + p.dX;
          else if (items[k].dX - p.dX - p.dWidth - 1.5 > items[k].dMaxGap)
            stop = items[k].dX;
          else
            stop = 0;
        }
        stop *= toPixels;
        tabs[count++] = stop;
        const TxtOrgItem* successor = k + 1 < n ? &items[k + 1] : nullptr;
        // Both the top and the baseline must move before the line counts as ended, so a raised or
        // smaller piece of text on the same line does not cut it.
        if (successor && successor->dY - items[k].dY > 4 && std::abs(successor->nLineY - items[k].nLineY) > 5) break;
      }
      tabTotal = count;
    }
    const bool newBlock =
        next && std::fabs(next->dY - it.dY) > 4 && std::abs(next->nLineY - it.nLineY) > 5;
    LineRecord line;
    Fill(line, it);
    double left = 0;
    int32_t continues = 0;
    // Read only at a paragraph's start and kept for the items that follow in it. The fallbacks
    // cover items for which the organiser has no answer.
    if (paragraphStarts) {
      if (org.GetLineEndGap(begin + static_cast<uint32_t>(i), &frameWidth) != VK_SUCCESS) frameWidth = 10;
      if (org.GetSpaceAfter(begin + static_cast<uint32_t>(i), &pitch) != VK_SUCCESS) pitch = 0;
    }
    org.GetLineExtent(begin + static_cast<uint32_t>(i), &left, &continues);
    // The organiser knows the unshifted positions, so its left edge has to be moved like the
    // copied items.
    left -= shift;
    line.frameWidth = frameWidth;
    line.pitch = pitch;
    line.continues = continues;
    line.gapBefore = gapFlag;
    if (!s.framed) {
      line.tabs = tabs;
      line.tabCount = tabTotal;
    }
    if (blockStart) runningEnd = it.dX + it.dWidth;
    if (newBlock) {
      // The recognised text's paragraph mark decides.
      line.endsParagraph = it.bEndsLine;
    } else if (next) {
      // With blanks of 3 and 4 points the limit is 6: a gap of 10 ends the paragraph outright.
      // Below the limit, an item starting no more than 6 points before runningEnd continues the
      // paragraph, and elsewhere the item's own mark decides.
      const double S = 1.5 * std::max(it.dMaxGap, next->dMaxGap);
      const double gap = next->dX - (it.dX + it.dWidth);
      if (gap > S)
        line.endsParagraph = 1;
      else if (next->dX >= runningEnd || next->dX < runningEnd - S)
        line.endsParagraph = it.bEndsLine;
      else
        line.endsParagraph = 0;
    } else {
      line.endsParagraph = 1;
    }
    line.newBlock = newBlock;
    int status = WriteLine(s, line, mode, next ? next->nLineY : -1, next ? std::abs(next->Font.lfHeight) : 0, 0,
                           next ? next->dY : 0, left);
    if (status != VK_SUCCESS) return status;
    if (next && !newBlock && !TextEndsInBlank(it.pszText)) {
      // A blank between two items of a line only where the page shows one: a
      // word whose letters were read in two looks stays one word.
      // The gaps inside a word stay under a fifth of the letters' height, those
      // between words come to about a third of it.
      // Recognised runs say it themselves.
      const double height = std::abs(it.Font.lfHeight) * 72.0 / s.yResolution;
      // An answer of 0 or above comes from the runs themselves and overrides the measured gap.
      // Otherwise a 12 point font needs a gap of at least 2.4 points to get a blank.
      const int join = Recognised(it, *next) ? DocWriter_RunJoin(it.nUser2) : -1;
      if (join >= 0)
        s.spaceNeeded = join == 1;
      else
        s.spaceNeeded = next->dX - ItemEnd(it) >= 0.2 * height;
    }
    // Within a line only widths are added, not the gaps, so this falls behind the real position as
    // gaps accumulate. A new block starts it afresh at the next item's right edge.
    if (next) runningEnd = newBlock ? next->dX + next->dWidth : runningEnd + next->dWidth;
    blockStart = newBlock;
    if (it.bEndsLine) {
      paragraphStarts = true;
      gapFlag = 1;
    } else {
      // WriteLine may have closed the paragraph although the item carries no mark; the next item
      // then has to fetch its frame width and pitch anew.
      paragraphStarts = !s.flowOpen;
      const double room = next && Recognised(it, *next) ? kDocxTabBlanks : 1;
      gapFlag = next && next->dX - ItemEnd(it) > room * next->dMaxGap;
    }
  }
  return VK_SUCCESS;
}

// Layout for text that did not come as recognised runs. It is simpler than GroupedLayout: each
// item of a line gets a tab stop at its own left edge, and gaps between neighbours decide on tabs
// and blanks.
int ItemLayout(DocxWriterState& s, TxtOrg& org) {
  const int mode = s.framed ? 1 : 2;
  std::vector<TxtOrgItem> items(org.Count);
  for (uint32_t i = 0; i < org.Count; ++i) org.GetItem(i, &items[i]);
  const double toPixels = s.xResolution / 72.0;
  double tabs[256] = {};
  int tabTotal = 0;
  bool lineStart = true;
  int gapFlag = 0;
  const size_t n = items.size();
  // The cast drops fractions, so the next item must stand at least 4 points lower, and its
  // baseline more than 5 pixels lower. The last item gives false; its paragraph is ended
  // separately.
  auto endsLineAt = [&](size_t k) {
    return k + 1 < n && static_cast<int>(items[k + 1].dY - items[k].dY) > 3 &&
           items[k + 1].nLineY - items[k].nLineY > 5;
  };
  for (size_t i = 0; i < n; ++i) {
    TxtOrgItem& it = items[i];
    TxtOrgItem* next = i + 1 < n ? &items[i + 1] : nullptr;
    if (lineStart && !s.framed) {
      tabTotal = 0;
      for (size_t k = i; k < n && tabTotal < 256; ++k) {
        tabs[tabTotal++] = items[k].dX * toPixels;
        if (endsLineAt(k)) break;
      }
    }
    LineRecord line;
    Fill(line, it);
    line.tabs = s.framed ? nullptr : tabs;
    line.tabCount = s.framed ? 0 : tabTotal;
    line.endsParagraph = next ? it.bEndsLine : 1;
    line.continues = 1;
    // In framed mode each item is a block of its own, since it is placed by position and not as
    // part of a flowing line.
    line.newBlock = s.framed || endsLineAt(i);
    line.gapBefore = gapFlag;
    line.metrics = FontLineMetrics(s, it.Font);
    int status = WriteLine(s, line, mode, next ? next->nLineY : -1, next ? std::abs(next->Font.lfHeight) : 0, 1,
                           next ? next->dY : 0, 0);
    if (status != VK_SUCCESS) return status;
    lineStart = endsLineAt(i);
    gapFlag = 0;
    // Gaps are only compared between items at about the same height. With a blank of 4 points, a
    // gap of 9 sets the gap flag and the blank, and one of 3.5 only the blank.
    if (next && next->dY - it.dY < 5) {
      const double gap = next->dX - (it.dX + it.dWidth);
      gapFlag = gap > 2 * next->dMaxGap;
      s.spaceNeeded = gap > 0.75 * next->dMaxGap;
    }
  }
  return VK_SUCCESS;
}

// Paragraph spacing of an empty paragraph of the given exact height (twips).
void SetExactSpacing(pugi::xml_node pPr, long long twips) {
  // Put in front because the schema wants w:spacing before w:sectPr, and the paragraph may already
  // hold a section break.
  pugi::xml_node spacing = pPr.prepend_child("w:spacing");
  // The suffix selects the integer overload: a plain 0 could just as well be a null text pointer,
  // and the call would be ambiguous.
  SetAttr(spacing, "w:after", 0LL);
  SetAttr(spacing, "w:before", 0LL);
  SetAttr(spacing, "w:line", twips);
  SetAttr(spacing, "w:lineRule", "exact");
}

// A page of columns: the blocks above them, a section of columns (each
// column's blocks, then a column break), the blocks below them.
int ColumnLayout(DocxWriterState& s, const std::vector<TxtOrgItem>& items, const DocxColumnPlan& plan) {
  // Writes ranges one after another and closes the paragraph after each, so that the next range
  // does not run on in the paragraph of the one before.
  auto write = [&](const std::vector<DocxItemRange>& ranges, double shift) {
    for (const DocxItemRange& r : ranges) {
      const int status = GroupedLayout(s, s.textA, items, r.begin, r.end, shift);
      if (status != VK_SUCCESS) return status;
      CloseTextParagraph(s);
    }
    // Both returns of the lambda must have the same type for it to be deduced, hence the cast to
    // int.
    return static_cast<int>(VK_SUCCESS);
  };
  int status = write(plan.before, 0);
  if (status != VK_SUCCESS) return status;
  // The section before the columns (empty when nothing stands above them)
  // ends in a paragraph that also holds the room above the columns: readers
  // differ in where a column's first paragraph puts its space before.
  pugi::xml_node above = EndSectionOnPage(s);
  // The position above the columns is remembered here, because each further column starts at the
  // same height and not below the end of the previous one.
  const int started = s.paragraphStarted, baseline = s.lastBaseline;
  const double lastY = s.lastY, lastX = s.lastX;
  long long room = 0;
  for (size_t c = 0; c < plan.columns.size(); ++c) {
    if (c > 0) {
      pugi::xml_node p = s.main.cursor.append_child("w:p");
      // The paragraph that carries the column break is one twip high, so it takes next to no room
      // at the foot of the column.
      SetExactSpacing(p.append_child("w:pPr"), 1);
      SetAttr(p.append_child("w:r").append_child("w:br"), "w:type", "column");
      s.paragraphStarted = started;
      s.lastBaseline = baseline;
      s.lastY = lastY;
      s.lastX = lastX;
      s.breakPending = 0;
      s.lastEndedWithBreak = 1;
    }
    // Marks where the column's output begins, so its first paragraph can be found afterwards as
    // the next w:p sibling.
    const pugi::xml_node last = s.main.cursor.last_child();
    // Each column is shifted to the start of the first one: with starts at 72 and 320 points the
    // second column's items move left by 248.
    status = write(plan.columns[c], plan.starts[c] - plan.starts[0]);
    if (status != VK_SUCCESS) return status;
    pugi::xml_node first = last ? last.next_sibling("w:p") : s.main.cursor.child("w:p");
    pugi::xml_attribute before = first.child("w:pPr").child("w:spacing").attribute("w:before");
    // The space before the first column is kept for the paragraph above, then removed from the
    // first paragraph of each column so that the columns line up. A missing attribute reads as 0
    // and is left alone.
    if (c == 0) room = before.as_llong();
    if (before) before.set_value("0");
  }
  // A space of 480 twips becomes an exact line height of 480. The lower limit keeps the height
  // positive when the columns begin right below the text above.
  SetExactSpacing(above.child("w:pPr"), std::max(1LL, room));
  // Set only now because the next section break to be written is the one that ends the columns and
  // has to describe them.
  s.columnWidths = plan.widths;
  s.columnSpaces = plan.spaces;
  if (plan.after.empty()) return VK_SUCCESS;  // the page's own section break ends the columns
  // Ends the column section and clears the widths, so the blocks below are set in a single column
  // again.
  EndSectionOnPage(s);
  return write(plan.after, 0);
}

// Writes the page's queued items, textB first. For textA the first item decides for the whole page
// whether it is laid out as recognised runs or as plain items.
int FlushPage(DocxWriterState& s) {
  if (s.textA.Count == 0 && s.textB.Count == 0) return VK_SUCCESS;
  for (uint32_t i = 0; i < s.textB.Count; ++i) {
    TxtOrgItem item;
    s.textB.GetItem(i, &item);
    LineRecord line;
    Fill(line, item);
    if (WriteLine(s, line, 8, -1, 0, 0, 0, 0) != VK_SUCCESS) break;
  }
  if (s.textA.Count == 0) return VK_SUCCESS;
  TxtOrgItem first;
  s.textA.GetItem(0, &first);
  if (first.nUser2 & 4) {
    // Framed text keeps its positions, so only the line ends are marked; flowing text is organised
    // into reading order first.
    if (s.framed) {
      s.textA.MarkLineEnds();
    } else if (s.textA.Organize() != VK_SUCCESS) {
      return VK_SUCCESS;
    }
    // Copied after the organiser has run, because GroupedLayout uses the same positions in this
    // copy and in textA.
    std::vector<TxtOrgItem> items(s.textA.Count);
    for (uint32_t i = 0; i < s.textA.Count; ++i) s.textA.GetItem(i, &items[i]);
    DocxColumnPlan plan;
    // Turns margins from pixels into points: at 96 dpi a page 816 wide with a right margin of 96
    // has its text area end at 720 pixels, or 540 points.
    const double area = 72.0 / s.resolution;
    if (!s.framed && PlanColumns(s.textA, items, s.yResolution, s.marginLeft * area,
                                 (static_cast<double>(s.pageWidth) - s.marginRight) * area, &plan))
      return ColumnLayout(s, items, plan);
    return GroupedLayout(s, s.textA, items, 0, s.textA.Count, 0);
  }
  if (s.textA.Organize() != VK_SUCCESS) return VK_SUCCESS;
  return ItemLayout(s, s.textA);
}

// Runs when the next page begins or the document is finished, which is when a page's text is
// really written. The lists are emptied even if writing failed, and clearing pageOpen keeps the
// page from being written twice.
int FlushAndClear(DocxWriterState& s) {
  int status = VK_SUCCESS;
  if (s.pageOpen) status = FlushPage(s);
  s.textA.Free(1);
  s.textB.Free(1);
  s.pageOpen = 0;
  return status;
}

int PackageFinish(DocxWriterState& s) {
  // The open paragraphs are closed first so that the cursor is back at the body: the final
  // w:sectPr has to be its last child, after the paragraphs.
  CloseShapeParagraph(s);
  CloseTextParagraph(s);
  WriteSectionProperties(s, s.main.cursor.append_child("w:sectPr"), true);
  pugi::xml_document scratch;
  BuildContentTypes(scratch, nullptr, 0);
  s.zip.AddXmlPart("[Content_Types].xml", scratch);
  // The same tree serves several parts, so it is emptied before the next one is built.
  scratch.reset();
  BuildPackageRelationships(scratch);
  s.zip.AddXmlPart("_rels/.rels", scratch);
  scratch.reset();
  BuildSettings(scratch, false);
  s.zip.AddXmlPart("word/settings.xml", scratch);
  s.zip.AddXmlPart("word/_rels/document.xml.rels", s.rels.doc);
  s.zip.AddXmlPart("word/theme/theme.xml", s.theme.doc);
  s.zip.AddXmlPart("word/styles.xml", s.styles.doc);
  s.zip.AddXmlPart("word/document.xml", s.main.doc);
  // The results of the single entries are not tested above because Finish reports a failed entry
  // as well as a failed close.
  return s.zip.Finish();
}

}  // namespace

int Docx_BeginDocument(void** data, const char* path, int, DocWriterSettings* settings) {
  try {
    if (!data || !settings) return VK_ERR_INVALID_PARAMETER;
    if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
    auto* s = new (std::nothrow) DocxWriterState();
    if (!s) return VK_ERR_NO_MEMORY;
    // From here on the state is registered and handed out, so after a later failure in this
    // function the caller still holds a handle to pass to Docx_Free.
    V_ResourceAdd(VK_RESOURCE_OBJECT, s, VK_SRC);
    *data = s;
    int status = s->zip.Create(path);
    if (status != VK_SUCCESS) return status;
    s->main.cursor = StartMainDocument(s->main.doc);
    s->rels.cursor = StartRelationships(s->rels.doc);
    AddRelationship(s->rels.cursor, kRelTheme, "/word/theme/theme.xml", "rId3000");
    AddRelationship(s->rels.cursor, kRelStyles, "/word/styles.xml", "rId3001");
    AddRelationship(s->rels.cursor, kRelSettings, "/word/settings.xml", "rId3002");
    BuildTheme(s->theme.doc);
    BuildStyles(s->styles.doc);
    s->framed = settings->Docx.TextMode == 2;
    s->drawText = settings->bDrawText;
    s->drawImages = settings->bDrawImages;
    s->drawShapes = settings->bDrawShapes;
    s->statusCallback = settings->Docx.Status.pfnStatus;
    s->statusUser = settings->Docx.Status.pUserData;
    s->measure = settings->nEngineType == 1;
    if (s->measure) {
      status = V_Drw_Create(V_Drw_GetDefaultEngine(), &s->engine);
      if (status != VK_SUCCESS) {
        // Cleared so that neither the measuring code nor the destructor uses an engine that was
        // not created.
        s->engine = nullptr;
        return status;
      }
    }
    s->textA.Init(96, 96, 612);
    s->textB.Init(96, 96, 612);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_FILE_CREATE;
  }
}

int Docx_Free(void* data) {
  DocxWriterState* s = State(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  try {
    // Has to come before the delete, while the path is still known: an archive that was not
    // finished is closed and removed here.
    s->zip.Abandon();
    V_ResourceRemove(VK_RESOURCE_OBJECT, s, VK_SRC);
    delete s;
  } catch (...) {
    return 0;
  }
  return VK_SUCCESS;
}

int Docx_Finish(void* data, int) {
  DocxWriterState* s = State(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  int status;
  try {
    status = FlushAndClear(*s);
    // The package is completed only after a clean flush. Otherwise the archive stays unfinished,
    // and Docx_Free below removes the file.
    if (status == VK_SUCCESS) status = PackageFinish(*s);
  } catch (...) {
    status = 0;
  }
  // The state is released whatever the outcome, so the handle must not be used after this call.
  Docx_Free(s);
  return status;
}

int Docx_BeginPage(void* data, DOCWRTPAGEPROP* page, int xResolution, int yResolution) {
  DocxWriterState* s = State(data);
  if (!s || !page) return VK_ERR_INVALID_PARAMETER;
  // Every conversion divides by the resolutions.
  if (xResolution <= 0 || yResolution <= 0) return VK_ERR_INVALID_PARAMETER;
  try {
    // The page before is written first, while sizes, margins, scale and resolution are still its
    // own.
    int status = FlushAndClear(*s);
    if (status != VK_SUCCESS) return status;
    const VK_RECT& r = page->PageDimensions;
    s->textA.Init(static_cast<uint32_t>(xResolution), yResolution, static_cast<uint32_t>(std::max(1, r.right - r.left + 1)));
    s->textB.Init(static_cast<uint32_t>(xResolution), yResolution, 0);
    EndPageSection(*s);
    // Page dimensions are in points: 612 wide at 96 dpi gives 816 and 10 extra pixels, 826. The
    // height gets no such addition, so 792 gives 1056.
    double width = std::trunc((r.right - r.left) * static_cast<double>(xResolution) / 72.0 + 10);
    double height = std::trunc((r.bottom - r.top) * static_cast<double>(yResolution) / 72.0);
    s->pageWidth = width > 0 ? static_cast<unsigned>(width) : 1;
    s->pageHeight = height > 0 ? static_cast<unsigned>(height) : 1;
    s->scale = 1;
    // Word accepts pages of up to 22 inches, so a larger page is scaled down by its longer side:
    // at 96 dpi the limit is 2112 pixels, and a portrait page 4224 high gets the scale 0.5.
    if (s->pageHeight > static_cast<unsigned>(yResolution) * 22u ||
        s->pageWidth > static_cast<unsigned>(xResolution) * 22u)
      s->scale = s->pageWidth < s->pageHeight ? yResolution * 22.0 / s->pageHeight : xResolution * 22.0 / s->pageWidth;
    s->resolution = yResolution;
    s->marginLeft = page->uLeftMargin;
    s->marginTop = page->uTopMargin;
    s->marginRight = page->uRightMargin;
    s->marginBottom = page->uBottomMargin;
    s->background = page->BackgroundColor;
    s->shapeParagraphOpen = 0;
    s->xResolution = xResolution;
    s->yResolution = yResolution;
    s->pageOpen = 1;
    return VK_SUCCESS;
  } catch (...) {
    return 0;
  }
}

int Docx_AddText(void* data, const wchar_t* text, LOGFONT* font, const char*, LOGPEN* pen, LOGBRUSH* brush, double*,
                 double x, double y, double naturalWidth, double spaceWidth, double width, double threshold,
                 int positionFlags, int, int textFlags) {
  DocxWriterState* s = State(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  if (!s->drawText || !text || !*text) return VK_SUCCESS;
  if (!font) return VK_ERR_INVALID_PARAMETER;
  try {
    TxtOrgItem item;
    // Zeroed as a whole, so that fields not set below, such as the pen and brush when none is
    // given, hold a defined value.
    std::memset(&item, 0, sizeof item);
    item.bEndsLine = (textFlags & 1) ? 1 : 0;
    item.nUser2 = (textFlags & 4) ? (4 | (textFlags & (kDocWriterRunEndsWord | kDocWriterRunInWord))) : 0;
    const double rx = s->xResolution, ry = s->yResolution;
    if (s->measure) {
      LineMetrics m = FontLineMetrics(*s, *font);
      // With these flags y is the baseline, otherwise the top of the text. For an ascent of 14, y
      // = 100 gives baseline 100 and top 86 in the first case, baseline 114 and top 100 in the
      // second.
      if (positionFlags & 0x18) {
        item.nLineY = static_cast<int32_t>(y);
        y -= m.ascent;
      } else {
        item.nLineY = static_cast<int32_t>(m.ascent + y);
      }
      item.nUser1 = static_cast<int32_t>(m.internalGap * 0.5 + m.descent + m.externalGap);
    }
    item.dX = x * 72.0 / rx;
    item.dY = y * 72.0 / ry;
    double natural = naturalWidth * 72.0 / ry;
    double space = spaceWidth * 72.0 / ry;
    double advance = width * 72.0 / ry;
    item.Font = *font;
    if (pen) item.Pen = *pen;
    if (brush) item.Brush = *brush;
    if (s->measure && !s->framed && space == 0) {
      double blank = CharacterWidth(*s, *font, L' ');
      // Without an engine answer a blank is taken as a quarter of the height.
      space = (blank > 0 ? blank : std::abs(font->lfHeight) * 0.25) * 72.0 / ry;
      // A single character takes its own measured advance as its width when that exceeds the
      // threshold.
      if (text[0] && !text[1]) {
        double own = CharacterWidth(*s, *font, text[0]);
        if (own > threshold) advance = own * 72.0 / ry;
      }
    }
    // Width scaling in percent: a natural width of 40 fitted into 50 gives 125. A natural width of
    // zero counts as 100, which avoids the division.
    double scale = natural != 0 ? advance / natural * 100.0 : 100.0;
    // Recognised text of normal weight is set at its natural width as soon as the scale exceeds
    // 90, so 95 and 130 both become 100. Other text is reset only above 900.
    if (scale > 900 || (scale > 90 && font->lfWeight <= 400 && (textFlags & 4))) {
      advance = natural;
      scale = 100;
    }
    item.dWidth = advance;
    // Grouped runs keep the extent they covered on the page (their fitted
    // width may differ from it).
    if (textFlags & 4) item.dUser4 = width * 72.0 / ry;
    item.dMaxGap = space;
    item.dScale = scale;
    // The item needs its own copy because it is kept until the page is flushed. The list takes it
    // over when AddItem succeeds; otherwise it is freed here.
    item.pszText = TxtOrg::NewText(text);
    if (!item.pszText) return VK_ERR_NO_MEMORY;
    // Rotated or flagged text stays out of textA, where it would disturb the search for lines and
    // columns.
    TxtOrg& list = ((textFlags & 2) || font->lfEscapement != 0) ? s->textB : s->textA;
    // Merged like the other writers: the same run handed over again at the
    // same place is one run, not repeated text.
    list.SetBlockFromFlags(textFlags);
    int status = list.AddItem(&item, 1);
    if (status != VK_SUCCESS) TxtOrg::FreeText(item.pszText);
    return status;
  } catch (...) {
    return 0;
  }
}

int Docx_SetOpacity(void* data, int percent) {
  DocxWriterState* s = State(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // Kept as a fraction: 50 percent becomes 0.5.
  s->opacity = static_cast<float>(percent / 100.0);
  return VK_SUCCESS;
}

}  // namespace vkdocx
