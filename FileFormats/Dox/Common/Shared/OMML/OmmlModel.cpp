// Defaults, character encoding and freeing of the math element records.
#include <cstring>

#include "DrawOMML.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"

namespace omml_model_detail {

constexpr const char* kReleaseTag = "Dox/Common/Shared/OMML/DrawOMML";
constexpr const char* kDefaultMathFont = "Cambria Math";

// Cuts a face name to 127 bytes. strncpy fills the rest of the array with zeros, so nothing of a
// longer earlier name remains behind the new one.
void CopyFace(char (&destination)[128], const char* face) {
  std::strncpy(destination, face, sizeof destination - 1);
  destination[sizeof destination - 1] = '\0';
}

// For a child list that has its own allocation: its contents go first, then the list itself. The
// pointer is taken by reference and cleared, so a second call does nothing.
void FreeChildList(OmmlElementList*& list) {
  if (!list) return;
  list->Free();
  OmmlRelease(list);
  list = nullptr;
}

// Here the lists lie side by side in one block, so each is emptied in place and the block is
// released once. Handing a single array[i] to OmmlRelease would free memory that is not a block of
// its own.
void FreeInlineLists(OmmlElementList*& array, int32_t& count) {
  if (array) {
    for (int32_t i = 0; i < count; ++i) array[i].Free();
    OmmlRelease(array);
  }
  array = nullptr;
  count = 0;
}

}  // namespace omml_model_detail

using omml_model_detail::CopyFace;
using omml_model_detail::FreeChildList;
using omml_model_detail::FreeInlineLists;

void* OmmlAlloc(size_t bytes, int line, const char* file) {
  // A request for 0 bytes becomes 1, so that asking for nothing is still a real allocation.
  return V_LocalAllocInit(1, bytes ? bytes : 1, line, file);
}

void OmmlRelease(void* block) {
  if (block) V_LocalFree(block, __LINE__, omml_model_detail::kReleaseTag);
}

// Sets no field itself and relies on the allocator's cleared block for null items and a zero
// count. The scale is filled in later, by Omml_MeasureChild or Omml_MeasureZone.
OmmlElementList* OmmlNewList() {
  return static_cast<OmmlElementList*>(OmmlAlloc(sizeof(OmmlElementList), VK_SRC));
}

// Takes the pointer by value, unlike FreeChildList, so the caller's own copy still holds the old
// address afterwards and must not be used.
void OmmlFreeList(OmmlElementList* list) {
  if (!list) return;
  list->Free();
  OmmlRelease(list);
}

// Grows a kernel array by one zeroed element; the old block stays valid on
// failure. Room is doubled when it runs out, so a long array is not copied
// once per element.
static void* OmmlGrowByOne(void* array, int32_t count, size_t elementSize) {
  // Bounds the used part to less than 1 GiB, so doubling it below stays under 2 GiB. With 16-byte
  // elements the count must be below 67,108,864.
  if (count < 0 || static_cast<uint64_t>(count) >= (1u << 30) / elementSize) return nullptr;
  const size_t used = static_cast<size_t>(count) * elementSize;
  // No capacity is stored anywhere; the size of the block itself tells whether one more element
  // fits. The slot is cleared by hand, because callers count on a zeroed element on this path too.
  if (array && V_LocalSize(array) >= used + elementSize) {
    std::memset(static_cast<char*>(array) + used, 0, elementSize);
    return array;
  }
  // With 16-byte elements the first call makes room for 8 (128 bytes); at a count of 8 the block
  // is full and grows to 256 bytes, room for 16.
  const size_t room = used < 8 * elementSize ? 8 * elementSize : 2 * used;
  return V_LocalReallocInit(array, used, room, VK_SRC);
}

// After success an element of a known kind belongs to the list and is released by
// OmmlElementList::Free, so it must be a block from OmmlAlloc. On failure the list is unchanged
// and the element remains the caller's.
int32_t OmmlElementList_Append(OmmlElementList* list, void* element, int32_t kind) {
  if (!list) return VK_ERR_INVALID_PARAMETER;
  void* grown = OmmlGrowByOne(list->items, list->count, sizeof(OmmlListEntry));
  if (!grown) return VK_ERR_NO_MEMORY;
  list->items = static_cast<OmmlListEntry*>(grown);
  list->items[list->count].element = element;
  list->items[list->count].kind = kind;
  ++list->count;
  return VK_SUCCESS;
}

// The returned pointer is good only until the next append to the same array, since growing may
// move the block.
OmmlElementList* OmmlAppendInlineList(OmmlElementList** array, int32_t* count) {
  if (!array || !count) return nullptr;
  void* grown = OmmlGrowByOne(*array, *count, sizeof(OmmlElementList));
  if (!grown) return nullptr;
  *array = static_cast<OmmlElementList*>(grown);
  // The count rises only after growth succeeded, so after a failure it still matches the array.
  return &(*array)[(*count)++];
}

// As with inline lists, a later append may move the rows, so the pointer must not be kept across
// one. The new row is zeroed and therefore starts without cells.
OmmlMatrixRow* OmmlAppendMatrixRow(OmmlMatrix* matrix) {
  if (!matrix) return nullptr;
  void* grown = OmmlGrowByOne(matrix->rows, matrix->rowCount, sizeof(OmmlMatrixRow));
  if (!grown) return nullptr;
  matrix->rows = static_cast<OmmlMatrixRow*>(grown);
  return &matrix->rows[matrix->rowCount++];
}

// Copies exactly `length` bytes and adds the terminator, so the source need not be terminated. A
// null text of length 0 is accepted and stores an empty string rather than null.
int32_t OmmlRun_SetText(OmmlRun* run, const char* text, size_t length) {
  if (!run || (!text && length)) return VK_ERR_INVALID_PARAMETER;
  char* copy = static_cast<char*>(OmmlAlloc(length + 1, VK_SRC));
  if (!copy) return VK_ERR_NO_MEMORY;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  // The old text is released only once the copy is complete: a failed allocation leaves the run as
  // it was, and `text` may even point into the run's present text.
  run->FreeText();
  run->text = copy;
  return VK_SUCCESS;
}

void OmmlMathProps_Init(OmmlParser* parser) {
  if (!parser) return;
  // Clears the whole parser, so anything set earlier is lost; call it before filling in
  // properties. It also has to precede the Init methods below, which copy from mathFont and run.
  std::memset(parser, 0, sizeof *parser);
  parser->defJc = 3;
  parser->intLim = 1;
  parser->naryLim = 0;
  CopyFace(parser->mathFont, omml_model_detail::kDefaultMathFont);
  parser->run.size = 21;
  parser->run.colour = 0xff000000u;
  CopyFace(parser->run.fontAscii, omml_model_detail::kDefaultMathFont);
  CopyFace(parser->run.fontEastAsia, omml_model_detail::kDefaultMathFont);
  CopyFace(parser->run.fontHAnsi, omml_model_detail::kDefaultMathFont);
}

void OmmlRunProps_Init(OmmlRunProps* props) {
  if (!props) return;
  std::memset(props, 0, sizeof *props);
  props->sty = 2;
}

void OmmlMathConstants_Init(OmmlMathConstants* constants) {
  static const int16_t kTable[56] = {
      73,  60,  3000, 4000, 300, 585, 976, 1250, 418, 760,  320, 750, 615, 239,
      460, 300, 765,  85,   133, 500, 133, 1240, 940, 1550, 770, 1370, 400, 660,
      1600, 1180, 133, 133, 1200, 1550, 1030, 1370, 133, 260, 133, 133, 260, 800,
      133, 345, 133,  133,  345, 133, 133, 166,  345, 133,  133, 133, -640, 65};
  // The table is copied as one block over the leading fields, so their order in the struct must
  // match the order of the numbers. The assertion catches a field added or removed before
  // thinMathSpace, but not two that were swapped.
  static_assert(offsetof(OmmlMathConstants, thinMathSpace) == sizeof kTable,
                "56 table constants before the spacing values");
  if (!constants) return;
  std::memcpy(constants, kTable, sizeof kTable);
  constants->thinMathSpace = 341;
  constants->mediumMathSpace = 455;
  constants->thickMathSpace = 569;
  constants->integralSubscriptKern = 700;
  constants->integralExtraHeight = 600;
}

// Writes one character as UTF-8 (65001 is that code page), whole or not at all: each failure
// leaves an empty string. 0x2502 becomes the three bytes E2 94 82 and so needs a destination of at
// least 4 bytes.
void OmmlEncodeChar(char* destination, size_t destinationSize, uint32_t codeUnit) {
  if (!destination || destinationSize == 0) return;
  destination[0] = '\0';
  // One UTF-16 unit: a surrogate half alone is not a character.
  if (codeUnit > 0xffff || (codeUnit >= 0xd800 && codeUnit <= 0xdfff)) return;
  const wchar_t wide = static_cast<wchar_t>(codeUnit);
  // The first call only asks for the length, so a destination that is too small is noticed before
  // anything is written to it.
  int needed = WideCharToMultiByte(65001, 0, &wide, 1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0 || static_cast<size_t>(needed) + 1 > destinationSize) return;
  char* buffer = static_cast<char*>(OmmlAlloc(static_cast<size_t>(needed) + 1, VK_SRC));
  if (!buffer) return;
  int written = WideCharToMultiByte(65001, 0, &wide, 1, buffer, needed, nullptr, nullptr);
  if (written == needed) {
    // With an input length of 1 the conversion does not add a terminator, so it is set here.
    buffer[written] = '\0';
    std::memcpy(destination, buffer, static_cast<size_t>(written) + 1);
  }
  OmmlRelease(buffer);
}

// Takes a snapshot of the parser's current run formatting; later changes to `run` do not reach
// elements already set up. The three faces come from mathFont and not from the run's own fonts.
void OmmlParser::InitElementBase(OmmlRunBase* base) const {
  if (!base) return;
  base->bold = run.bold;
  base->italic = run.italic;
  base->underline = run.underline;
  base->size = run.size;
  base->colour = run.colour;
  base->caps = run.caps;
  base->smallCaps = run.smallCaps;
  base->doubleStrike = run.doubleStrike;
  base->strike = run.strike;
  base->charScale = run.charScale;
  base->charSpacing = run.charSpacing;
  CopyFace(base->fontAscii, mathFont);
  CopyFace(base->fontEastAsia, mathFont);
  CopyFace(base->fontHAnsi, mathFont);
}

void OmmlParser::InitAccent(OmmlAccent* element) const {
  if (!element) return;
  // The combining circumflex, two bytes in UTF-8 (CC 82).
  OmmlEncodeChar(element->accentChar, sizeof element->accentChar, 0x0302);
  InitElementBase(&element->base);
}

void OmmlParser::InitBar(OmmlBar* element) const {
  if (!element) return;
  element->barPos = 1;
  InitElementBase(&element->base);
}

void OmmlParser::InitBox(OmmlBox* element) const {
  if (!element) return;
  element->aln = element->diff = element->noBreak = element->opEmu = 0;
  element->brk = 0;
  InitElementBase(&element->base);
}

void OmmlParser::InitBorderBox(OmmlBorderBox* element) const {
  if (!element) return;
  element->hideBot = element->hideLeft = element->hideRight = element->hideTop = 0;
  element->strikeBLTR = element->strikeH = element->strikeTLBR = element->strikeV = 0;
  InitElementBase(&element->base);
}

// Sets parentheses and a vertical line as separator. The argument array and its count are not
// touched, so the record has to come zeroed for a later append or free to work; the child pointers
// in the other records depend on that as well.
void OmmlParser::InitDelimiter(OmmlDelimiter* element) const {
  if (!element) return;
  OmmlEncodeChar(element->begChr, sizeof element->begChr, '(');
  OmmlEncodeChar(element->endChr, sizeof element->endChr, ')');
  OmmlEncodeChar(element->sepChr, sizeof element->sepChr, 0x2502);
  element->grow = 1;
  element->shape = 0;
  InitElementBase(&element->base);
}

void OmmlParser::InitEqArray(OmmlEqArray* element) const {
  if (!element) return;
  element->baseJc = 1;
  element->maxDist = element->objDist = element->rowSpacing = 0;
  element->rowSpacingRule = 0;
  InitElementBase(&element->base);
}

void OmmlParser::InitFraction(OmmlFraction* element) const {
  if (!element) return;
  element->fracType = 0;
  InitElementBase(&element->base);
}

void OmmlParser::InitFunction(OmmlFunction* element) const {
  if (element) InitElementBase(&element->base);
}

void OmmlParser::InitGroupChar(OmmlGroupChar* element) const {
  if (!element) return;
  // The bottom curly bracket, U+23DF.
  OmmlEncodeChar(element->groupChr, sizeof element->groupChr, 0x23df);
  element->groupPos = 1;
  element->vertJc = 0;
  InitElementBase(&element->base);
}

void OmmlParser::InitLowerLimit(OmmlLimit* element) const {
  if (element) InitElementBase(&element->base);
}

void OmmlParser::InitUpperLimit(OmmlLimit* element) const {
  if (element) InitElementBase(&element->base);
}

void OmmlParser::InitMatrix(OmmlMatrix* element) const {
  if (!element) return;
  element->baseJc = 1;
  element->colGap = element->colSpacing = element->rowSpacing = 0;
  element->colGapRule = element->rowSpacingRule = 0;
  element->plcHide = element->mcCount = 0;
  element->mcJc = 1;
  InitElementBase(&element->base);
}

void OmmlParser::InitNary(OmmlNary* element) const {
  if (!element) return;
  // The integral sign, U+222B, stands unless another character is stored afterwards.
  OmmlEncodeChar(element->naryChr, sizeof element->naryChr, 0x222b);
  element->grow = 0;
  element->limLoc = 2;
  element->subHide = element->supHide = 0;
  InitElementBase(&element->base);
}

void OmmlParser::InitPhantom(OmmlPhantom* element) const {
  if (!element) return;
  element->show = element->zeroWid = element->zeroAsc = element->zeroDesc = element->transp = 0;
  InitElementBase(&element->base);
}

void OmmlParser::InitRadical(OmmlRadical* element) const {
  if (!element) return;
  element->degHide = 0;
  InitElementBase(&element->base);
}

// The overload follows from the record type; this one serves both kinds that use OmmlSubSup.
void OmmlParser::InitScript(OmmlSubSup* element) const {
  if (element) InitElementBase(&element->base);
}

void OmmlParser::InitScript(OmmlSub* element) const {
  if (element) InitElementBase(&element->base);
}

void OmmlParser::InitScript(OmmlSup* element) const {
  if (element) InitElementBase(&element->base);
}

void OmmlRun::FreeText() {
  OmmlRelease(text);
  text = nullptr;
}

// Releases what hangs below an element but not the record itself, which OmmlElementList::Free does
// next. The kind must match the real record type, since it alone decides the cast. Freeing a child
// list leads back here for the elements inside it.
void OmmlElement_FreeChildren(int32_t kind, void* element) {
  if (!element) return;
  switch (kind) {
    case kOmmlAccent: FreeChildList(static_cast<OmmlAccent*>(element)->e); break;
    case kOmmlBar: FreeChildList(static_cast<OmmlBar*>(element)->e); break;
    case kOmmlBox: FreeChildList(static_cast<OmmlBox*>(element)->e); break;
    case kOmmlBorderBox: FreeChildList(static_cast<OmmlBorderBox*>(element)->e); break;
    case kOmmlDelimiter: {
      auto* d = static_cast<OmmlDelimiter*>(element);
      FreeInlineLists(d->args, d->argCount);
      break;
    }
    case kOmmlEqArray: {
      auto* a = static_cast<OmmlEqArray*>(element);
      FreeInlineLists(a->rows, a->rowCount);
      break;
    }
    case kOmmlFraction: {
      auto* f = static_cast<OmmlFraction*>(element);
      FreeChildList(f->den);
      FreeChildList(f->num);
      break;
    }
    case kOmmlFunction: {
      auto* f = static_cast<OmmlFunction*>(element);
      FreeChildList(f->fName);
      FreeChildList(f->e);
      break;
    }
    case kOmmlGroupChar: FreeChildList(static_cast<OmmlGroupChar*>(element)->e); break;
    case kOmmlLowerLimit:
    case kOmmlUpperLimit: {
      auto* l = static_cast<OmmlLimit*>(element);
      FreeChildList(l->e);
      FreeChildList(l->lim);
      break;
    }
    case kOmmlMatrix: {
      auto* m = static_cast<OmmlMatrix*>(element);
      // Ownership has three levels here: the row block, one cell block for each row, and the
      // contents of each cell. They are released from the inside out, because the cell pointers
      // lie in the row block.
      if (m->rows) {
        for (int32_t i = 0; i < m->rowCount; ++i)
          FreeInlineLists(m->rows[i].cells, m->rows[i].cellCount);
        OmmlRelease(m->rows);
      }
      m->rows = nullptr;
      m->rowCount = 0;
      break;
    }
    case kOmmlNary: {
      auto* n = static_cast<OmmlNary*>(element);
      FreeChildList(n->e);
      FreeChildList(n->sub);
      FreeChildList(n->sup);
      break;
    }
    case kOmmlPhantom: FreeChildList(static_cast<OmmlPhantom*>(element)->e); break;
    case kOmmlRadical: {
      auto* r = static_cast<OmmlRadical*>(element);
      FreeChildList(r->e);
      FreeChildList(r->deg);
      break;
    }
    case kOmmlPreScript:
    case kOmmlSubSupScript: {
      auto* s = static_cast<OmmlSubSup*>(element);
      FreeChildList(s->e);
      FreeChildList(s->sub);
      FreeChildList(s->sup);
      break;
    }
    case kOmmlSubScript: {
      auto* s = static_cast<OmmlSub*>(element);
      FreeChildList(s->e);
      FreeChildList(s->sub);
      break;
    }
    case kOmmlSupScript: {
      auto* s = static_cast<OmmlSup*>(element);
      FreeChildList(s->e);
      FreeChildList(s->sup);
      break;
    }
    // Runs end up here as well; they have no child lists, and OmmlElementList::Free releases their
    // text.
    default: break;
  }
}

// Empties the list but does not release the list object, which may be a block of its own or one
// slot in an inline array; its owner decides. Afterwards the list is empty and can be appended to
// again.
void OmmlElementList::Free() {
  if (items) {
    for (int32_t i = 0; i < count; ++i) {
      OmmlListEntry& entry = items[i];
      if (entry.kind < kOmmlAccent || entry.kind > kOmmlRun) continue;
      if (entry.kind == kOmmlRun) {
        if (entry.element) static_cast<OmmlRun*>(entry.element)->FreeText();
      } else {
        OmmlElement_FreeChildren(entry.kind, entry.element);
      }
      // Comes after the children or text were released, since the pointers to them are stored in
      // this record.
      OmmlRelease(entry.element);
      entry.element = nullptr;
    }
    OmmlRelease(items);
  }
  items = nullptr;
  count = 0;
}
