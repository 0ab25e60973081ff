// The input becomes a story of character records (codes, kinds, runs with
// scale, spacing and size, paragraphs, field kinds with formula texts,
// a frame record, a list label and a font-table face) drawn at 36 dpi into
// the document core's recording engine: segments, justified segments,
// every field, the frame, the label drawn and measured, and the character
// measuring. Nothing may crash, read or write past a buffer, or stay allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DocList.h"
#include "DocText.h"
#include "DocTextDoubles.h"
#include "FontWarmUp.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"

namespace {

constexpr int32_t kMaxChars = 2048;
// Limits the nesting followed when the end of a field is searched for.
constexpr int32_t kMaxFieldDepth = 64;

// Gives zeros past the end, so each field below has a value however short the input is. The
// position is also read directly, when the remaining bytes become the formula text.
struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t U8() { return at < size ? data[at++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U16() | static_cast<uint32_t>(U16()) << 16); }
  uint32_t U32() { return static_cast<uint32_t>(I32()); }
};

// A constant time, so that fields that ask the clock behave the same each time an input is run.
time_t FixedClock() { return 1767225600; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  DocField_SetClock(FixedClock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int64_t blocks = V_GetMemoryBlockCount();
  Doubles().Reset();
  // Has to follow the reset, which would otherwise undo it.
  Doubles().drawSegments = true;
  DocCoreHandle document = nullptr;
  DocCoreDrawEngine* engine = nullptr;
  if (V_DC_CreateDocument(&document) != 1) return 0;
  if (V_DC_CreateDrawEngine(document, &engine) != 1) {
    V_DC_DestroyDocument(document);
    return 0;
  }
  {
    // One bit or pair for each switch, and the shift binds before the mask: 0x2C gives grid type 3
    // and no form shading, with the rest off. The scope opened here ends before the engine and
    // document are destroyed.
    const uint8_t flags = in.U8();
    // Zero is allowed, so the steps below that need a first character test for it.
    const int32_t count = in.U16() % (kMaxChars + 1);
    // At least one of each, since both counts are divisors when characters are given their run and
    // paragraph.
    const int32_t runCount = 1 + in.U8() % 8, paraCount = 1 + in.U8() % 4;
    DocLayout layout{};
    layout.engine = engine;
    layout.pageCount = in.U16();
    layout.noFormShading = flags >> 5 & 1;
    DocReader* reader = new DocReader;
    reader->layout = &layout;
    reader->units.dpi = 36;
    DocSection section{};
    section.leftMargin = in.I16();
    section.rightMargin = in.I16();
    section.topMargin = in.I16();
    section.pageWidth = in.I16();
    section.gridType = flags >> 2 & 3;
    section.restartNumbering = flags >> 6 & 1;
    section.startNumber = in.I16();
    section.pageNumberFormat = in.U8();
    section.firstPageIndex = in.I32();
    DocPageContext ctx{};
    ctx.layout = &layout;
    ctx.reader = reader;
    ctx.engine = engine;
    ctx.twipsPerPixel = 40;
    ctx.fineDivisor = 3.75;
    ctx.dpi = ctx.layoutResolution = ctx.outputResolution = 36;
    ctx.lineWidth = 300;
    ctx.section = &section;
    ctx.pageNumber = in.I32();
    ctx.lineHeight = ctx.lineBoxHeight = 8;
    ctx.ascent = 6;
    ctx.descent = 2;
    // From 0 to 399, so either width can be narrower or wider than the line of 300.
    ctx.defaultWrapWidth = in.U16() % 400;
    ctx.cellWrapWidth = in.U16() % 400;
    ctx.textOutput = flags & 1;
    ctx.rightToLeft = flags >> 1 & 1;
    ctx.baselineAtBottom = flags >> 4 & 1;
    ctx.justifyCount = in.U8();
    ctx.justifyWidth = in.U16();

    // The font table's face: up to 48 units.
    std::vector<uint16_t> face(in.U8() % 49);
    for (uint16_t& u : face) u = in.U16();
    DocFont font{};
    font.name = face.empty() ? nullptr : face.data();
    font.nameLength = static_cast<int32_t>(face.size());
    font.chs = in.U8();
    // The font and its name live on this stack frame and outlast the reader, which is deleted
    // before the scope ends.
    reader->fonts = &font;
    reader->fontCount = 1;

    DocStory story{};
    if (DocStory_Allocate(&story, count, 0, 0) == 1) {
      int32_t status = 1;
      for (int32_t i = 0; i < runCount; ++i) {
        DocRunRecord* r = DocStory_AppendRun(&story, &status);
        if (!r) break;
        r->size = static_cast<int16_t>(in.U16());
        r->horizontalScale = in.U16();
        r->letterSpacing = in.I16();
        const uint8_t f = in.U8();
        r->bold = f & 1;
        r->italic = f >> 1 & 1;
        r->subSuper = f >> 2 & 3;
        r->allCaps = f >> 4 & 1;
        r->highlighted = f >> 5 & 1;
        r->shading.present = f >> 6 & 1;
        r->justify = f >> 7 & 1;
        r->colour = in.U32();
        // The whole top byte must equal 1, which leaves bit 28 clear, so a run is never both
        // automatic in colour and in small capitals through these two lines.
        r->autoColour = r->colour >> 24 == 1;
        r->smallCaps = r->colour >> 28 & 1;  // from bits already read: the seeds keep their meaning
        std::strcpy(r->fontDesc.faceName, "DejaVu Sans");
      }
      for (int32_t i = 0; i < paraCount; ++i) {
        DocParaRecord* p = DocStory_AppendParagraph(&story, &status);
        if (!p) break;
        p->justification = in.U8() % 5;
        p->rightToLeft = in.U8() & 1;
        p->spaceBefore = in.I16();
        p->spaceAfter = in.I16();
        p->contextualSpacing = in.U8() & 1;
        p->lineRule = in.U8() % 6;
      }
      DocCharRecord* chars = story.chars;
      DocFrameRecord frame{};
      frame.width = in.I16();
      frame.height = in.I16();
      frame.hAlign = in.U8();
      frame.pcHorz = in.U8() % 3;
      frame.pcVert = in.U8() % 3;
      frame.dxaAbs = in.I16();
      frame.dyaAbs = in.I16();
      frame.wrap = in.U8();

      DocListLabel label{};
      label.numberFormat = in.U8();
      for (int32_t& n : label.numbers) n = in.I32();
      for (uint8_t& p : label.placeholders) p = in.U8();
      label.alignment = in.U8() % 4;
      label.levelFormatsSet = in.U8() & 1;
      for (int32_t& f : label.levelFormats) f = in.U8();
      // Up to 1200 units; when the length is zero the label gets a null text.
      const int32_t levelLength = in.U16() % 1201;
      std::vector<uint16_t> levelText(static_cast<size_t>(levelLength));
      for (uint16_t& u : levelText) u = in.U16();
      label.levelText = levelText.empty() ? nullptr : levelText.data();
      label.textLength = static_cast<uint16_t>(levelText.size());
      label.run = story.runs[0];

      for (int32_t i = 0; i < count; ++i) {
        DocCharRecord& c = chars[i];
        c.ch = in.U16();
        c.kind = in.U8() % 18;
        const uint8_t owner = in.U8();
        // One byte serves three fields. With 4 runs and 3 paragraphs, 0xA5 gives run 165 % 4 = 1,
        // paragraph 10 % 3 = 1 and the small capital bit set.
        c.run = owner % runCount;
        c.paragraph = (owner >> 4) % paraCount;
        if (c.ch == 0x13) {
          // Read before the extra record is asked for, so a refused allocation does not shift the
          // meaning of the bytes that follow.
          const uint8_t type = in.U8();
          if (DocCharExtra* fields = DocStory_CharExtra(&story, i)) fields->fieldType = type;
        }
        c.width = in.U8();
        c.height = 8;
        c.descentPart = 2;
        c.hyperlink = c.kind == 3;
        c.fieldFlag = c.kind == 11;
        c.smallCap = owner >> 7 & 1;
      }
      // Formula texts: the rest of the input as UTF-16.
      std::vector<uint16_t> formula;
      while (in.at + 1 < in.size) formula.push_back(in.U16());
      if (count > 0) {
        // Only the first character carries the frame and the label, and the frame spans the whole
        // story. The label is borrowed from the stack.
        if (DocCharExtra* head = DocStory_CharExtra(&story, 0)) {
          head->frame = frame;
          head->frameFirst = 0;
          head->frameLast = count - 1;
          head->listLabel = &label;
        }
      }
      for (int32_t i = 0; i < count; ++i)
        if (chars[i].ch == 0x13) {
          if (DocCharExtra* fields = DocStory_CharExtra(&story, i)) {
            // All fields point at the same text, which the vector owns; it must not change while
            // the story is in use. An odd last byte of the input is not part of it.
            fields->fieldText = formula.empty() ? nullptr : formula.data();
            fields->fieldTextLength = static_cast<int32_t>(formula.size());
          }
        }
      const DocDrawTarget target{kDocTargetEngine, nullptr};
      // The label is mapped and prepared before it is drawn, as the drawing reaches it through the
      // first character.
      DocList_MapBulletFont(reader, &font, &label);
      DocList_PrepareLabel(reader, &font, &label);
      for (int32_t i = 0; i < count && i < 64; ++i) {
        // Measured with a copy, so the story's own run stays as it was for the drawing.
        DocRunRecord copy = story.runs[chars[i].run];
        DocText_MeasureChar(&ctx, &chars[i], &copy);
      }
      if (count > 0) {
        DocList_DrawNumber(&ctx, &target, &story, 0, 0, kDocPlaceBody, 20);
        DocList_DrawNumber(&ctx, &target, &story, 0, 1, kDocPlaceBody, 20);
      }
      // Segments of up to 16 characters; each field from its begin to its end.
      for (int32_t first = 0; first < count; first += 16) {
        // The last segment is cut short: 20 characters give 0 to 15 and 16 to 19.
        const int32_t last = first + 15 < count ? first + 15 : count - 1;
        DocText_DrawSegment(&ctx, &target, &story, first, last, 0, kDocPlaceBody + (first / 16) % 4);
        // Starts are multiples of 16, so every third segment, at 0, 48, 96, gets 50 and the others
        // 0.
        DocText_DrawJustifiedSegment(&ctx, &target, &story, first, last, kDocPlaceBody, first % 3 ? 0 : 50);
      }
      for (int32_t b = 0; b < count; ++b) {
        if (chars[b].ch != 0x13 && !chars[b].fieldFlag) continue;
        // Finds the end that matches this begin by counting depth: for begin, a, begin, b, end, c,
        // end the depth runs 1, 2, 1, 0 and the field spans all seven. An unclosed field reaches
        // the last character, and one nested too deeply stops just before the begin that exceeds
        // the limit. A flagged character that is no begin starts at depth zero, so an end met
        // first does not close it.
        int32_t depth = 0, e = b;
        for (int32_t i = b; i < count; ++i) {
          if (chars[i].ch == 0x13 && ++depth > kMaxFieldDepth) break;
          if (chars[i].ch == 0x15 && --depth == 0) {
            e = i;
            break;
          }
          e = i;
        }
        DocField_Draw(&ctx, &target, &story, b, e, kDocPlaceBody, 0);
      }
      if (count > 0) {
        DocText_DrawFrame(&ctx, &target, &story, &chars[0], 0, 1);
        int32_t first = 0;
        DocText_DrawRange(&ctx, &story, &first, count - 1, 0);
      }
      uint16_t* units = nullptr;
      int32_t length = 0;
      DocText_InsertUnits(&units, &length, 0, formula.data(), static_cast<int32_t>(formula.size() % 4096));
      // The second insertion lands in the middle of what the first one built: 5000 units give 904
      // at the start, then 8 at position 452.
      DocText_InsertUnits(&units, &length, length / 2, formula.data(), static_cast<int32_t>(formula.size() % 64));
      if (units) V_LocalFree(units, VK_SRC);
      // The story's extras point at the label and the formula text, so it is freed while both
      // still exist.
      DocStory_Free(&story);
    }
    // The context refers to the reader, so its page state is released before the reader is
    // deleted.
    DocText_FreePageState(&ctx);
    delete reader;
  }
  V_DC_DestroyDrawEngine(engine);
  V_DC_DestroyDocument(document);
  // Cleared before the count is compared, so that nothing still held by the doubles is taken for a
  // leak.
  Doubles().Reset();
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
