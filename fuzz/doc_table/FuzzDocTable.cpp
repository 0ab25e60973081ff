// Word binary tables from outside bytes: a story of character records
// (heights, line ends, kinds, depths), paragraphs, and rows of up to 63
// cells with any ranges, heights, merge states, links, anchors and borders
// (make_seeds.py writes the layout). Each top-level row is split at the
// page bottom the bytes give, as the pagination would, page after page;
// then every row record, continuations included, is drawn at 36 dpi. A row
// at the page body's top must never move back: that would paginate for ever.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DocTable.h"
#include "TableCalls.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn_memory.h"

namespace {

// A cursor over the input that gives zeros once the bytes run out, so a short input still fills
// every field. It does not own the bytes. The order of the reads is the input format: adding or
// moving one changes what existing seeds mean.
class Bytes {
 public:
  Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  uint8_t U8() { return p_ < n_ ? d_[p_++] : 0; }
  uint16_t U16() { return uint16_t(U8() | U8() << 8); }
  int16_t I16() { return int16_t(U16()); }
  int32_t I32() { return int32_t(uint32_t(U16()) | uint32_t(U16()) << 16); }
  bool Left() const { return p_ < n_; }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t p_ = 0;
};

// One record serves the whole input, so the count runs on from the pagination into the drawing.
struct Cancel {
  int32_t after;  // cells drawn before the callback cancels; 0: at every cell
  int32_t seen;
};

// With a limit of 3, calls one to three succeed and the fourth and all later ones report a user
// abort.
int32_t Status(int32_t, void* user) {
  Cancel* c = static_cast<Cancel*>(user);
  return ++c->seen > c->after ? VK_ERR_USER_ABORT : VK_SUCCESS;
}

// Gives the character's row record for a nesting level counted from 1, growing the array when it
// is too short and never shrinking it. Asking for level 3 where one record exists makes three and
// returns the last. Growth may move the block, so pointers from earlier calls must not be kept. On
// failure the old array and count stay as they were.
DocTableRow* Records(DocCharRecord* c, int32_t level) {
  if (c->rowLayoutCount < level) {
    void* grown = V_LocalReallocInit(c->rowLayouts, size_t(c->rowLayoutCount) * sizeof(DocTableRow),
                                     size_t(level) * sizeof(DocTableRow), VK_SRC);
    if (!grown) return nullptr;
    c->rowLayouts = static_cast<DocTableRow*>(grown);
    c->rowLayoutCount = level;
  }
  return &c->rowLayouts[level - 1];
}

// Fills a record in place, so a second row at the same character and level overwrites the first.
// Character indexes are stored as read, without being held to the story.
void ReadRow(Bytes& in, DocTableRow* r, int32_t rowChar) {
  r->firstChar = rowChar;
  const uint8_t cells = in.U8();
  DocTableRow_SetCellCount(r, cells);  // held to 63, and to the cells had on a refusal
  const double rule = in.I32();
  r->specifiedHeight = r->specifiedHeight2 = rule;
  r->computedHeight = r->computedHeightFine = in.U16();
  r->lastChar = in.U16();
  r->previousRow = in.I16();
  const uint8_t flags = in.U8();
  r->firstRow = flags & 1;
  r->lastRow = (flags >> 1) & 1;
  r->rightToLeft = (flags >> 2) & 1;
  // Set for every row, so that the page bottom can split any of them.
  r->maySplit = 1;
  r->alignment = in.U8() % 3;
  r->hAnchor = in.U8();
  r->vAnchor = in.U8();
  r->hPosition = in.I16();
  r->vPosition = in.I16();
  r->topBorder.style = in.U8();
  r->topBorderWidth = in.U8();
  r->bottomBorder.style = in.U8();
  r->bottomBorderWidth = in.U8();
  r->leftOffset = in.I16();
  r->firstCellToDraw = in.U8();
  const uint8_t tableStyle = in.U8();
  const int32_t margin = in.U16();
  // The four sides share margin and style but get widths of 1 to 4 pixels.
  for (int k = 0; k < 4; ++k) {
    r->cellMargins[k] = margin;
    r->tableBorders[k].style = tableStyle;
    r->tableBorders[k].pixels = 1 + k;
  }
  // Runs over the count the row accepted, not the byte read: a byte of 200 still gives at most 63
  // cells.
  for (int32_t i = 0; i < r->cellCount; ++i) {
    DocTableCell& c = r->cells[i];
    c.firstChar = in.I16();
    c.endChar = in.I16();
    c.contentHeight = c.contentHeightFine = in.U16();
    c.flags = in.U16();
    c.verticalMerge = in.U8() % 4;
    c.shaded = in.U8() & 1;
    c.shadingColour = 0xFF808080u;
    c.width = c.textWidth = in.U16();
    c.mergedHeight = c.contentHeight * 2;
    const uint8_t style = in.U8();
    c.borderMask = in.U8();
    // The first side gets a style with a width of zero, the others 1 to 3 pixels.
    for (int k = 0; k < 4; ++k) {
      c.borders[k].style = style;
      c.borders[k].pixels = k;
      r->cells[i].columnTop.style = style;
    }
    r->cells[i].columnLeft.firstBoundary = in.I16();
    r->cells[i].columnLeft.style = style;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const uint8_t options = in.U8();
  const uint8_t cancelAfter = in.U8();
  // Held to 1 to 2047, as the count is a divisor when rows are placed.
  int32_t charCount = in.U16() % 2048;
  if (charCount < 1) charCount = 1;
  int32_t paraCount = in.U8() % 32;
  if (paraCount < 1) paraCount = 1;
  // Reaches 1020 while the bitmap is 396 pixels high, and the start position below may lie past
  // it, so a row can begin beyond the page bottom.
  const double pageBottom = in.U8() * 4.0;
  const double curY = in.U8() * 2.0;
  const int32_t rowCount = in.U8() % 33;

  DocStory story{};
  if (DocStory_Allocate(&story, charCount, kDocStoryMain, 0) != VK_SUCCESS) return 0;
  for (int32_t i = 0; i < paraCount; ++i) {
    int32_t status = 1;
    DocParaRecord* p = DocStory_AppendParagraph(&story, &status);
    if (!p) break;
    p->spaceBefore = in.I16();
    p->spaceAfter = in.I16();
    p->style = in.U8();
    const uint8_t f = in.U8();
    p->contextualSpacing = f & 1;
    p->justification = (f >> 1) & 3;
  }
  int32_t paragraph = 0;
  for (int32_t i = 0; i < charCount; ++i) {
    DocCharRecord& c = story.chars[i];
    if (!in.Left()) {  // the rest: lines of three characters of 20 pixels
      c.height = c.lineHeight = 20;
      c.lineEnd = i % 3 == 2;
      c.tableDepth = 1;
      c.width = 10;
      continue;
    }
    c.height = c.lineHeight = in.U8();
    const uint8_t f = in.U8();
    c.lineEnd = f & 1;
    c.paragraphStart = (f >> 1) & 1;
    c.nestedRowStart = (f >> 2) & 1;
    c.spaceBeforeSuppressed = (f >> 3) & 1;
    c.ch = (f >> 4) & 1 ? 0x20 : 'a';
    c.rowStart = (f >> 5) & 1;
    c.kind = in.U8() % 18;
    c.tableDepth = in.U8();
    // The first character never advances the paragraph, and the index stops at the last one: with
    // three paragraphs a further start stays on index 2.
    if (c.paragraphStart && i > 0 && paragraph + 1 < paraCount) ++paragraph;
    c.paragraph = paragraph;
    c.width = c.height / 2;
  }

  std::vector<int32_t> topRows;
  for (int32_t r = 0; r < rowCount && in.Left(); ++r) {
    const int32_t at = in.U16() % charCount;
    int32_t level = in.U8();
    if (level < 1) level = 1;
    // Asking for a deep level also creates the levels above it, so such a character has a
    // top-level record even when no row was read into it.
    DocTableRow* row = Records(&story.chars[at], level);
    if (!row) break;
    ReadRow(in, row, at);
    // Two rows may land on one character; it is then listed, and paginated, twice.
    if (level == 1) topRows.push_back(at);
  }
  // Deep nesting: the first row's cell holds a row nested 255 levels deep,
  // all starting at the same character.
  if ((options & 0x10) && !topRows.empty()) {
    DocCharRecord& c = story.chars[topRows[0]];
    // The copies go through the character's own pointer, read after the growth that may have moved
    // the array.
    if (Records(&c, 255)) {
      for (int32_t level = 2; level <= 255; ++level) DocTableRow_Copy(&c.rowLayouts[level - 1], &c.rowLayouts[0]);
      c.tableDepth = 255;
      c.nestedRowStart = 1;
    }
  }

  // 306 pixels take 7344 bits, rounded up to 32-bit units: 920 bytes a line, two of them padding.
  // At 40 twips a pixel the width matches the 12240 of the section.
  std::vector<uint8_t> pixels(size_t(((306 * 24 + 31) / 32) * 4) * 396, 255);
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
  bitmap.Width = 306;
  bitmap.Height = 396;
  bitmap.BitsPerPixel = 24;
  bitmap.BytesPerLine = ((306 * 24 + 31) / 32) * 4;
  bitmap.Data = pixels.data();
  bitmap.DataSize = int64_t(pixels.size());
  bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
  bitmap.Order = VK_ORDER_BGR;
  bitmap.Flags = VK_BMF_ALLOCATED;
  bitmap.XResolution = bitmap.YResolution = 36;
  vkdrw::Engine* engine = nullptr;
  DocSection section{};
  DocLayout document{};
  DocPageContext ctx{};
  // Bit 0 wins over bit 1: options 3 cancels at the first call. With neither bit set the limit is
  // too high to be met.
  Cancel cancel{(options & 1) ? 0 : (options & 2) ? cancelAfter : 1 << 30, 0};
  StatusCallbackRecord status{};
  status.Callback = Status;
  status.UserData = &cancel;
  if (V_Drw_FromBitmap(1, &engine, &bitmap) == VK_SUCCESS && engine) {
    section.pageWidth = 12240;
    section.leftMargin = section.rightMargin = 1440;
    section.currentColumn = 1;
    section.columnWidths[0] = 9360;
    section.horizontalScale = 1;
    document.fullSpacing = (options >> 2) & 1;
    document.contextualOverride = (options >> 3) & 1;
    ctx.layout = &document;
    ctx.unitMode = 0;
    ctx.fineDivisor = 3.75;
    ctx.twipsPerPixel = 1440.0 / 36;
    ctx.dpi = 150;
    ctx.outputResolution = ctx.layoutResolution = 36;
    ctx.engine = engine;
    ctx.section = &section;
    ctx.status = &status;
    ctx.bottomLimit = pageBottom;

    // Pagination: a split row resumes at its continuation on the next page.
    for (const int32_t first : topRows) {
      int32_t at = first;
      double y = curY;
      for (int page = 0; page < 8; ++page) {
        const int32_t last = DocTable_LayoutRows(&ctx, &story, at, charCount, 1, pageBottom, y);
        if (last < 0) break;
        // The top limit is zero here, so this concerns rows laid out at the top of a page. Lower
        // down, a result before the row is allowed: it means the row does not fit there, and the
        // loop ends below.
        if (y <= ctx.topLimit && last < at) __builtin_trap();
        const int32_t next = last + 1;
        // Goes on only when the position advances to a character that carries a row. A row at 10
        // that ends at 14 resumes at 15, at the top of the next page.
        if (next <= at || next >= charCount || !story.chars[next].rowLayouts) break;
        at = next;
        y = 0;
      }
    }
    // Drawing: every top-level record, split rows and continuations alike.
    int32_t drawn = 0;
    // Goes through the characters rather than the list of rows read, because splitting puts
    // continuation records on characters that are not in that list.
    for (int32_t i = 0; i < charCount && drawn < 64; ++i) {
      DocCharRecord& c = story.chars[i];
      if (!c.rowLayouts || c.rowLayoutCount < 1) continue;
      ctx.penY = curY;
      ctx.cellBaseX = 10;
      // Put back after the call, so that a height changed by the drawing does not stay in the
      // record.
      const double saved = c.rowLayouts[0].computedHeightFine;
      DocTable_DrawTable(&ctx, &story, &c.rowLayouts[0], 1, 0);
      c.rowLayouts[0].computedHeightFine = saved;
      ++drawn;
    }
    V_Drw_Destroy(engine);
  }
  // Runs two records past the count, as the story holds that many spare ones. The row arrays are
  // released before the story that holds their pointers.
  for (int32_t i = 0; i < charCount + 2; ++i)
    DocTableRow_FreeRecords(story.chars[i].rowLayouts, story.chars[i].rowLayoutCount);
  DocStory_Free(&story);
  TableCalls::Get().Clear();
  return 0;
}
