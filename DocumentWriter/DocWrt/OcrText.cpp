// The text pass of a recognised page: characters of each zone joined into
// runs with their fonts, styles and positions and handed to the writer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "OcrPage.h"
#include "OcrTextRun.h"
#include "OcrZoneNesting.h"
#include "TextGeometry.h"
#include "WriterContext.h"
#include "vkkrn.h"

namespace {

// At this length a run is closed even in the middle of a line. OcrWriteText reserves one place
// more for the closing zero.
constexpr size_t kRunLimit = 7999;

// Bit 0 or bit 3 of Positions; either one closes the current run and lets RunTop start afresh.
bool EndsLineOrZone(const LdCharacterRecord& c) { return (c.Positions & 1u) || (c.Positions & 8u); }

// State of the text pass for one page. WriteZone feeds in the characters, BuildFont keeps the font
// in step with them, RunTop finds the height of a run and WriteRun hands the collected run on. The
// font member refers to the font inside ctx, so a change made by one is seen by whoever holds the
// other.
struct TextPass {
  DocWriterContext* writer;
  vkdrw::Engine* engine;
  int engineType;
  const LdPageRecord* page;
  const BITMAPHANDLE* image;
  int format;
  double xScale, yScale;
  bool anchored, baseLine, spaceAtWordEnd;
  OcrTextContext& ctx;
  LOGFONT& font;
  OcrFontTable fonts;
  bool haveFont = false;
  bool narrow = false;  // a tall narrow zone keeps its font
  float fontSize = 0;
  uint32_t fontStyles = 0;
  int32_t fontIndex = -1;
  int32_t rotation = 0;
  std::vector<wchar_t> text;
  // Runs parallel to text: each character or added space puts in one value. The closing zero that
  // WriteRun appends to text has none.
  std::vector<int16_t> orientation;
  bool runStarted = false;
  VK_RECT runRect{};
  int32_t runTop = 0;
  bool haveRunTop = false;
  int previousRight = 0;
  bool wroteRunInZone = false;

  int32_t Top(const LdCharacterRecord& c) const {
    // With baseLine set, top 100 and Base 20 give 120. The sum is made in double and then clamped,
    // so extreme values do not overflow.
    return baseLine ? DocWriter_ClampToInt32(double(c.Bounds.top) + double(c.Base)) : c.Bounds.top;
  }

  // Writes the face name as UTF-8, at most 31 bytes and a zero, so out needs 32 bytes. An unknown
  // index or a failed conversion leaves it empty.
  void FaceName(int32_t index, char* out) const {
    out[0] = 0;
    if (index < 0 || !page->pFontNames || static_cast<uint32_t>(index) >= page->nFontCount) return;
    // Names lie in slots of LD_FONTNAME_CHARS 32-bit codes, so the index is multiplied by the slot
    // length.
    const uint32_t* slot = page->pFontNames + static_cast<size_t>(index) * LD_FONTNAME_CHARS;
    wchar_t wide[LD_FONTNAME_CHARS] = {};
    for (int k = 0; k < LD_FONTNAME_CHARS - 1 && slot[k]; ++k) wide[k] = static_cast<wchar_t>(slot[k]);
    char utf8[385];
    if (V_WideToUTF8(wide, -1, utf8, sizeof utf8) < 0) return;
    // If byte 31 continues a character, the loop steps back to where that character starts. A
    // two-byte character in bytes 30 and 31 shortens the length to 30 and is dropped whole.
    size_t length = strnlen(utf8, 31);
    // Cut on a character boundary.
    while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80) --length;
    std::memcpy(out, utf8, length);
    out[length] = 0;
  }

  void BuildFont(const LdCharacterRecord& c) {
    // In a narrow zone the first font stays until the size at least doubles or halves: after size
    // 10, size 19 keeps the font and size 20 builds a new one.
    if (narrow && haveFont) {
      float larger = std::max(c.FontSize, fontSize), smaller = std::min(c.FontSize, fontSize);
      if (!(std::fabs(c.FontSize - fontSize) > 1.0f && larger >= 2 * smaller)) return;
      narrow = false;  // a real size jump ends the narrow-zone treatment
    }
    int32_t yRes = static_cast<int32_t>(image->YResolution * yScale);
    // A negative lfHeight asks for a character height instead of a cell height. With 12 points at
    // 300 dpi it is -(12 * 300 / 72) = -50. The resolution includes yScale, so the text fits the
    // stretched page.
    int32_t height = -MulDiv(DocWriter_ClampToInt32(c.FontSize + 0.5f), yRes, 72);
    // Height and rotation are compared with the font itself, not with remembered values, so a font
    // whose height was changed through ctx since the last call is built again.
    if (haveFont && c.FontSize == fontSize && c.FontStyles == fontStyles && c.FontIndex == fontIndex &&
        font.lfHeight == height && font.lfEscapement == rotation)
      return;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = height;
    // Style bits: 1 is bold, 2 italic, 4 underlined and 0x100 struck out.
    font.lfWeight = (c.FontStyles & 1u) ? 700 : 400;
    font.lfItalic = (c.FontStyles & 2u) != 0;
    font.lfUnderline = (c.FontStyles & 4u) != 0;
    font.lfStrikeOut = (c.FontStyles & 0x100u) != 0;
    font.lfEscapement = font.lfOrientation = rotation;
    FaceName(c.FontIndex, font.lfFaceName);
    haveFont = true;
    fontSize = c.FontSize;
    fontStyles = c.FontStyles;
    fontIndex = c.FontIndex;
  }

  // Smallest top from the run's first character up to a line or zone end or a size jump.
  // Runs of one line share it; a new line starts its own, or every line of a
  // zone would be written at the first line's height.
  int32_t RunTop(const LdCharacterRecord* chars, uint32_t count, uint32_t first) {
    bool restart = !haveRunTop ||
                   (first > 0 && std::fabs(chars[first].FontSize - chars[first - 1].FontSize) > 1.0f) ||
                   (first > 0 && EndsLineOrZone(chars[first - 1]));
    int32_t top = runTop;
    // Without a restart the earlier top is the starting value, so a later run of the same line can
    // move it up but not down.
    bool counted = !restart;
    uint32_t i = first;
    for (; i < count; ++i) {
      const LdCharacterRecord& c = chars[i];
      // Code 126, the tilde, does not count for the height, and WriteZone leaves it out of the
      // run's box as well.
      if (c.Code != 126) {
        if (!counted || Top(c) < top) top = Top(c);
        counted = true;
      }
      if (EndsLineOrZone(c)) break;
      if (i + 1 < count && std::fabs(chars[i + 1].FontSize - c.FontSize) >= 2.0f) break;
    }
    // After a restart with nothing but tildes there is no height yet. The character where the scan
    // stopped supplies it, or the last one if the scan ran to the end.
    if (!counted) top = Top(chars[i < count ? i : count - 1]);
    runTop = top;
    haveRunTop = true;
    return top;
  }

  // Closes the text, fills the run fields of ctx and passes the run on, directly for anchored
  // pages and through OcrFitTextRun otherwise. The last character supplies colour, style and
  // position flags for the whole run. The ctx fields must be set before the hand-over, because
  // both ways use them.
  void WriteRun(const LdCharacterRecord& last, int32_t x, int32_t y, bool lastRunOfZone, bool vertical,
                int32_t firstChar) {
    if (text.empty()) return;
    text.push_back(0);
    VK_RECT r = DocWriter_ScaleRect(runRect, xScale, yScale);
    uint32_t flags = 4;
    if (last.Positions & (2u | 8u | 0x20u)) flags |= 1;
    // Bit 2 of Positions without a line or zone end means a word ended in mid-line. If none of the
    // low four bits is set, the run was cut inside a word, for example by a change of style.
    if ((last.Positions & 4u) && !EndsLineOrZone(last)) flags |= kDocWriterRunEndsWord;
    if ((last.Positions & 0xFu) == 0) flags |= kDocWriterRunInWord;
    if (vertical) flags |= 2;
    if (ctx.handwriting && lastRunOfZone) flags |= 0x10;
    flags |= static_cast<uint32_t>(ctx.blockFlags);
    ctx.runFlags = flags;
    ctx.paragraphFlag = (flags & 1u) != 0;
    ctx.pen = {0, {0, 0}, last.Color};
    ctx.styleKey = static_cast<int>(last.FontStyles);
    ctx.endMark = last.Positions != 0;
    ctx.lastRun = lastRunOfZone;
    ctx.firstChar = firstChar;
    if (anchored) {
      // Closes up small gaps between neighbouring runs: with the previous run ending at 200, a
      // start at 205 becomes 204. A gap of up to 8 counts as small, or up to 9 for the zone's last
      // run.
      if (wroteRunInZone && r.left - previousRight <= (lastRunOfZone ? 9 : 8) && r.left > previousRight) r.left -= 1;
      DocWriterRunState run = {writer, &font, &ctx.pen, &ctx.brush, ctx.alignment, static_cast<int>(flags)};
      DocWriter_AddTextRun(&r, text.data(), y, &run);
    } else {
      OcrFitTextRun(engine, engineType, r, text.data(), orientation.data(), x, y, rotation, fonts, last.FontIndex,
                    &ctx);
    }
    previousRight = r.right;
    wroteRunInZone = true;
    // Clearing keeps the storage reserved in OcrWriteText, so the next run can use it again.
    text.clear();
    orientation.clear();
  }

  // Handwriting runs were collected by the organiser: one height for all, then written.
  void FlushOrganiser() {
    TxtOrg& org = ctx.organiser;
    if (ctx.imageOverText || format == DOCUMENTFORMAT_TEXT) return;
    // Must come before the items are read, since each item brings its own font to the writer.
    org.UnifyFontHeight();
    for (uint32_t i = 0; i < org.Count; ++i) {
      TxtOrgItem item;
      // An item that cannot be fetched or has no text is passed over and the others are still
      // written.
      if (org.CheckTempFontItem(i, &item) != VK_SUCCESS || !item.pszText) continue;
      V_DocWriterAddText(writer, item.pszText, &item.Font, &item.Pen, &item.Brush, nullptr, item.dX, item.dY,
                         item.dWidth, item.dMaxGap, item.dUser4, 1.0, item.nUser3, item.nUser2);
    }
  }

  // Cuts one character list into runs: a run opens, takes characters until a line end, a change of
  // look or a gap closes it, and then goes to WriteRun. The list must hold at least one character,
  // since chars[0] is read before the loop; OcrWriteText skips empty lists for that reason.
  void WriteZone(const LdZoneItem& zone, const LdCharacterList& list, int zoneIndex) {
    const LdCharacterRecord* chars = list.Characters;
    uint32_t count = list.Count;
    int view = zone.Zone.ViewPerspective;
    // In tenths of a degree, as LOGFONT counts them: 900 is a quarter turn anticlockwise and -900
    // one clockwise.
    rotation = (view == 4 || view == 8) ? 900 : (view == 2 || view == 6) ? -900 : 0;
    bool vertical = zone.Zone.TextDirection == 2 && zone.Zone.Language != 1;
    ctx.brush = {0, format == DOCUMENTFORMAT_PDF ? chars[0].Color : zone.Zone.BackColor, 0};
    haveRunTop = false;
    wroteRunInZone = false;
    int zoneWidth = std::abs(zone.Zone.Bounds.right - zone.Zone.Bounds.left);
    int zoneHeight = std::abs(zone.Zone.Bounds.bottom - zone.Zone.Bounds.top);
    ctx.zoneWidth = zoneWidth;
    ctx.zoneLanguage = zone.Zone.Language;
    ctx.zoneIndex = zoneIndex;
    ctx.fittedOnce = 0;
    // A zone 60 wide and 200 high has the ratio 0.3 and is narrow. A height of 0 is ruled out
    // before the division.
    narrow = zoneHeight > 0 && static_cast<double>(zoneWidth) / zoneHeight < 0.32;
    ctx.narrow = narrow;
    if (narrow) {
      // BuildFont holds on to an existing font in a narrow zone, so the font of the zone before
      // must be forgotten first.
      haveFont = false;
      ctx.faceChoice = -1;
      ctx.kept = 0;
    }
    ctx.handwriting = zone.Zone.ZoneType == 5;
    // Handwriting goes through the organiser, except in a PDF with the image over the text.
    bool collect = ctx.handwriting && !(format == DOCUMENTFORMAT_PDF && ctx.imageOverText);
    if (collect) {
      // Empties the organiser first, so that runs of an earlier zone are not written again with
      // this one.
      ctx.organiser.Free(1);
      ctx.organiser.Init(0, 0, 0);
    }
    int32_t runX = 0, runY = 0;
    uint32_t first = 0;
    bool startRun = true;
    for (uint32_t i = 0; i < count; ++i) {
      const LdCharacterRecord& c = chars[i];
      if (startRun) {
        first = i;
        int32_t top = RunTop(chars, count, first);
        // An anchored run is placed by the right edge of its first character, other runs by the
        // left edge.
        runX = DocWriter_ClampToInt32((anchored ? c.Bounds.right : c.Bounds.left) * xScale);
        runY = DocWriter_ClampToInt32(top * yScale);
        if (vertical) std::swap(runX, runY);
        runStarted = false;
        startRun = false;
      }
      int16_t turn = static_cast<int16_t>(c.Orientation);
      text.push_back(static_cast<wchar_t>(c.Code));
      orientation.push_back(turn);
      if (c.Code != 126) {
        if (!runStarted) {
          runRect = c.Bounds;
          runStarted = true;
        } else {
          runRect.left = std::min(runRect.left, c.Bounds.left);
          runRect.top = std::min(runRect.top, c.Bounds.top);
          runRect.right = std::max(runRect.right, c.Bounds.right);
          runRect.bottom = std::max(runRect.bottom, c.Bounds.bottom);
        }
      }
      // Must come before t is worked out, which for handwriting is read from the new font height.
      BuildFont(c);
      int t = ctx.handwriting
                  ? std::abs(font.lfHeight)
                  : DocWriter_ClampToInt32(c.FontSize * std::max(image->XResolution, image->YResolution) / 72.0 + 0.5);
      // The character size in pixels, used below as the measure for gaps. With 0, the loop that
      // adds spaces would not shrink the gap and would fill the run up to its limit.
      int m = std::max(1, t);
      // The test for the last character also guards the block below, which reads chars[i + 1].
      bool endRun = EndsLineOrZone(c) || i + 1 == count || text.size() >= kRunLimit;
      if (!endRun) {
        const LdCharacterRecord& next = chars[i + 1];
        bool sameLook = format == DOCUMENTFORMAT_TEXT ||
                        (std::fabs(next.FontSize - c.FontSize) <= 1.0f && next.FontStyles == c.FontStyles);
        bool near;
        // Along a level line the next character may start at most one character size away. In
        // turned or vertical text the tops are compared instead, with twice that distance allowed.
        if (rotation == 0 && !vertical)
          near = std::abs(anchored ? next.Bounds.right - c.Bounds.right : next.Bounds.left - c.Bounds.right) <= m;
        else
          near = std::abs(next.Bounds.top - c.Bounds.top) <= 2 * m;
        if (!sameLook || !near) endRun = true;
        // A new colour alone ends the run at a word end. Inside a word it does not, and the run
        // takes the colour of its last character.
        if (!endRun && (c.Positions & 4u) && format != DOCUMENTFORMAT_TEXT &&
            (std::fabs(next.FontSize - c.FontSize) > 1.0f || next.FontStyles != c.FontStyles || next.Color != c.Color))
          endRun = true;
        if (!endRun && (c.Positions & 4u)) {
          // No space is added before an existing one, within a row of dots or underscores, or
          // between close characters of vertical text.
          bool skip = next.Code == ' ' || (next.Code == '.' && c.Code == '.') || (next.Code == '_' && c.Code == '_') ||
                      (vertical && std::abs(next.Bounds.top - c.Bounds.bottom) <= m);
          int gap = anchored ? next.Bounds.right - c.Bounds.right : next.Bounds.left - c.Bounds.right;
          bool wide = rotation == 0 && !vertical && std::abs(gap) > 2;
          // Between other words a space is added for very small type, when the page asks for it,
          // or when the gap on a level line exceeds 2.
          if (!skip && (t < 3 || spaceAtWordEnd || wide)) {
            text.push_back(L' ');
            orientation.push_back(turn);
          }
        }
        if (!endRun && c.Code > 255 && next.Code > 255 && rotation == 0 && !vertical) {
          int gap = next.Bounds.left - c.Bounds.right;
          // Wide gaps between characters above code 255 are filled with spaces, one per character
          // size: a gap of 120 with m = 50 gets two and leaves 20.
          while (gap >= m - 1 && gap >= m && text.size() < kRunLimit) {
            text.push_back(L' ');
            orientation.push_back(turn);
            gap -= m;
          }
        }
      }
      if (endRun) {
        WriteRun(c, runX, runY, i + 1 == count, vertical, static_cast<int32_t>(first));
        startRun = true;
      }
    }
    ctx.firstChar = -1;
    if (collect) {
      // Waits until all runs of the zone are collected, because one common height is worked out
      // for them, and comes before the organiser is emptied.
      FlushOrganiser();
      ctx.organiser.Free(1);
    }
    ctx.handwriting = 0;
  }
};

// The zone of character list i (the last zone whose Id is i, else the first).
int ZoneOfList(const LdPageRecord* page, uint32_t i) {
  int zoneIndex = 0;
  for (uint32_t z = 0; z < page->nZoneCount; ++z)
    if (page->pZones[z].Zone.Id == static_cast<int32_t>(i)) zoneIndex = static_cast<int>(z);
  return zoneIndex;
}

// The reading-order block of each character list: zones whose rectangles
// overlap (a line the layout cut off its paragraph, a caption inside a
// figure) share the block of the first of them, so their lines are still
// rebuilt together; zones apart, such as neighbouring columns, never are.
std::vector<uint32_t> ReadingBlocks(const LdPageRecord* page) {
  const uint32_t n = page->nCharListCount;
  std::vector<uint32_t> block(n);
  for (uint32_t i = 0; i < n; ++i) block[i] = i;
  // 4096 lists already mean 8386560 pairs. Above this number each list keeps a block of its own.
  constexpr uint32_t kMostZonesCompared = 4096;  // pairs grow with the square
  if (n > kMostZonesCompared || !page->pZones) return block;
  std::vector<VK_RECT> bounds(n);
  std::vector<bool> used(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Lists without characters take no part, so an empty zone cannot tie two others together.
    used[i] = page->pCharLists[i].Characters && page->pCharLists[i].Count > 0;
    bounds[i] = page->pZones[ZoneOfList(page, i)].Zone.Bounds;
  }
  // Follows the links to the list that points at itself and shortens the way as it goes, so later
  // searches take fewer steps.
  auto root = [&](uint32_t i) {
    while (block[i] != i) i = block[i] = block[block[i]];
    return i;
  };
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = i + 1; used[i] && j < n; ++j) {
      const VK_RECT& a = bounds[i];
      const VK_RECT& b = bounds[j];
      // Rectangles that merely touch at an edge do not overlap and stay apart.
      if (!used[j] || !(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)) continue;
      const uint32_t ra = root(i), rb = root(j);
      // The smaller index wins. If list 2 overlaps 5 and 5 overlaps 7, all three end up in block
      // 2, even when 2 and 7 lie apart.
      block[std::max(ra, rb)] = std::min(ra, rb);
    }
  // Turns links into final block numbers; before this step an entry may point at another list that
  // is itself linked on.
  for (uint32_t i = 0; i < n; ++i) block[i] = root(i);
  return block;
}

}  // namespace

void OcrWriteText(DocWriterContext* writer, vkdrw::Engine* engine, LdPageRecord* page, BITMAPHANDLE* image,
                  int imageOverText, int format, double xScale, double yScale, int framedText,
                  const DOCWRTOCREXTRA* extra) {
  if (!page->pCharLists || !page->pZones || page->nZoneCount == 0) return;
  OcrTextContext ctx;
  // One cache for each font of the page. ctx keeps a plain pointer into this vector, so it must
  // not be resized while ctx is in use.
  std::vector<OcrFitCache> caches;
  // When memory runs out, the page is left without text and the exception does not reach the
  // caller.
  try {
    caches.assign(page->nFontCount, OcrFitCache{});
  } catch (...) {
    return;
  }
  ctx.writer = writer;
  ctx.format = format;
  ctx.zoneWidth = image->Width;
  ctx.caches = caches.empty() ? nullptr : caches.data();
  ctx.cacheCount = static_cast<uint32_t>(caches.size());
  ctx.imageOverText = imageOverText;
  ctx.anchoredDirect = (page->uPageFlags & 0x02u) && format != DOCUMENTFORMAT_HTML && format != DOCUMENTFORMAT_EMF;
  ctx.alignment = (page->uPageFlags & 0x10u) ? 24 : 0;
  bool flowFormat = format == DOCUMENTFORMAT_DOC || format == DOCUMENTFORMAT_RTF || format == DOCUMENTFORMAT_DOCX;
  ctx.framedOff = flowFormat && !framedText;
  // The field is read when the caller's structure is at least as large as the one known here; a
  // smaller one may end before it.
  ctx.cameraPages = extra && extra->uStructSize >= sizeof(DOCWRTOCREXTRA) ? extra->bMobileImagePreprocess : 0;
  TextPass pass{writer, engine, V_DocWriterGetEngineType(writer), page, image, format, xScale, yScale,
                false, false, false, ctx, ctx.font, {page->pFontNames, page->pFontNames ? page->nFontCount : 0}};
  pass.anchored = ctx.anchoredDirect != 0;
  pass.baseLine = (page->uPageFlags & 0x10u) != 0;
  pass.spaceAtWordEnd = (page->uPageFlags & 0x08u) != 0;
  try {
    pass.text.reserve(kRunLimit + 1);
    pass.orientation.reserve(kRunLimit + 1);
  } catch (...) {
    return;
  }
  OcrZoneLayout layout;
  const LdPageRecord* source = page;
  // When zones were nested, the rearranged page in layout replaces the given one, so layout must
  // live until the last list is written.
  if (OcrNestZones(page, format, framedText, ctx.cameraPages, &layout)) source = &layout.page;
  pass.page = source;
  std::vector<uint32_t> blocks;
  try {
    blocks = ReadingBlocks(source);
  } catch (...) {
    return;
  }
  for (uint32_t i = 0; i < source->nCharListCount; ++i) {
    const LdCharacterList& list = source->pCharLists[i];
    if (!list.Characters || list.Count == 0) continue;
    const int zoneIndex = ZoneOfList(source, i);
    // Set before WriteZone, because WriteRun adds these flags to every run of the list.
    ctx.blockFlags = TxtOrg_BlockFlags(blocks[i]);
    pass.WriteZone(source->pZones[zoneIndex], list, zoneIndex);
    DocWriterProgress& progress = writer->SecondaryProgress;
    if (progress.pfnStatus && !progress.bCancelled && progress.nPercent <= 98) {
      progress.nPercent += static_cast<int>((i + 1) * 100.0 / source->nCharListCount);
      // Any answer but 1 sets bCancelled, after which this loop does not call the function again.
      if (progress.pfnStatus(progress.nPercent, progress.pUserData) != 1) progress.bCancelled = 1;
    }
  }
  ctx.organiser.Free(1);
}
