// Document loading: streams, tables and sections, every story in CP order
// (the section headers and footers measured as they are read), then the
// pagination or the document-core output; and the freeing of a layout.
#include "DocLoad.h"

#include <cstdint>
#include <cstring>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "FIBProp.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace {

// The file's order of a section's six stories to the layout's slots.
constexpr DocMarginalSlot kFileOrder[6] = {kDocEvenHeader, kDocDefaultHeader, kDocEvenFooter,
                                           kDocDefaultFooter, kDocFirstHeader, kDocFirstFooter};

// Fills the layout's slot for this kind with length, start and kind before the read, since the
// paragraph reader gets them only through the story. The cursor is the caller's and passes from
// one story to the next.
int32_t ReadStory(DocReader* reader, DocTextCursor* cursor, int32_t kind, int32_t firstCp, int32_t count, int32_t mode) {
  DocStory& story = reader->layout->stories[kind];
  story.charCount = count;
  story.firstCp = firstCp;
  story.kind = kind;
  return CpsProp_ReadParagraphs(reader, &story, cursor, mode, reader->layout->sections);
}

}  // namespace

// The caller must have set the story's firstCp and charCount. A failure can leave characters
// already attached to the story, so the caller settles ownership on that path too.
int32_t CpsProp_ReadSectionStory(DocReader* reader, DocTextCursor* cursor, DocSection* section,
                                 DocMarginalStory* target, int32_t isHeader) {
  if (!reader || !cursor || !section || !target) return VK_ERR_INVALID_PARAMETER;
  target->story.kind = kDocStoryMarginal;
  int32_t status = CpsProp_ReadParagraphs(reader, &target->story, cursor, 2, section);
  if (status != VK_SUCCESS) return status;
  // The closing paragraph mark of the story is not drawn.
  if (target->story.charCount > 1) --target->story.charCount;
  // Measured only after the closing mark is dropped, so the height matches what gets drawn. A
  // story of a single character keeps it.
  return CpsProp_MeasureMarginalStory(reader, section, target, &target->story, isHeader);
}

// Keeps cp as the running sum of the story lengths: with 100 characters of text and 20 of
// footnotes, the headers start at 120. The sections must already be built, because header stories
// are stored in them.
int32_t CpsProp_ReadStories(DocReader* reader) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  const int32_t* lw = reader->fib.rgLw;
  DocTextCursor cursor{};
  int32_t status = VK_SUCCESS;
  int32_t cp = 0;
  // A story that would start past the largest character position (lengths
  // from a damaged FIB) is absent.
  const auto length = [&](int k) { return lw[k] > 0 && lw[k] <= INT32_MAX - cp ? lw[k] : 0; };
  // The base is recorded even when the story turns out to be empty.
  reader->fieldBase[kDocFieldsMain] = cp;
  if (length(kFibCcpText) > 0 && (status = ReadStory(reader, &cursor, kDocStoryMain, cp, length(kFibCcpText), 1)) != VK_SUCCESS)
    return status;
  // length() tests against the current cp, so cp moves on only after the story is read. A rejected
  // length adds 0, and the sum cannot overflow.
  cp += length(kFibCcpText);
  reader->fieldBase[kDocFieldsFootnotes] = cp;
  if (length(kFibCcpFtn) > 0 && (status = ReadStory(reader, &cursor, kDocStoryFootnotes, cp, length(kFibCcpFtn), 0)) != VK_SUCCESS)
    return status;
  cp += length(kFibCcpFtn);
  if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  const int32_t hdd = length(kFibCcpHdd);
  reader->fieldBase[kDocFieldsHeaders] = cp;
  if (hdd > 0) {
    const int32_t sections = layout->sectionCount;
    const int32_t* cps = reader->headerCps;
    // Six entries for the separators, then six per section: two sections need a quotient of 3, so
    // 18 to 23 entries pass.
    if (!cps || sections <= 0 || reader->headerCpCount / 6 != sections + 1) return VK_ERR_FORMAT;
    const int32_t n = reader->headerCpCount;
    const auto at = [&](int32_t k) { return k < n ? cps[k] : cps[n - 1]; };
    const auto inRange = [&](int32_t a, int32_t b) { return a >= 0 && b > a && b <= hdd; };
    // The six separator stories are read as one run. Table offsets count from the start of the
    // header text, hence cp + at(0).
    if (inRange(at(0), at(6)) && (status = ReadStory(reader, &cursor, kDocStoryHeaderSeparators, cp + at(0),
                                                     at(6) - at(0), 0)) != VK_SUCCESS)
      return status;
    for (int32_t i = 0; i < sections; ++i) {
      DocSection& section = layout->sections[i];
      for (int32_t k = 0; k < 6; ++k) {
        // A story ends where the next entry begins: section 1, slot 2 runs from entry 14 to entry
        // 15. Past the table's end at() repeats the last entry, which makes the range empty.
        const int32_t a = at(6 + 6 * i + k), b = at(6 + 6 * i + k + 1);
        DocMarginalStory& m = section.marginals[kFileOrder[k]];
        if (inRange(a, b)) {
          m.story.firstCp = cp + a;
          m.story.charCount = b - a;
          const bool header = kFileOrder[k] == kDocEvenHeader || kFileOrder[k] == kDocDefaultHeader ||
                              kFileOrder[k] == kDocFirstHeader;
          if ((status = CpsProp_ReadSectionStory(reader, &cursor, &section, &m, header ? 1 : 0)) != VK_SUCCESS) {
            // Characters read before the failure still belong to this section, so the flag is set
            // before returning.
            m.ownStory = m.story.chars ? 1 : 0;
            return status;
          }
          m.ownStory = 1;
        } else if (i > 0) {
          // An empty range inherits the previous section's story in the same slot. Going through
          // the sections in order lets one story pass down several of them, while ownership stays
          // with the section that read it.
          m = layout->sections[i - 1].marginals[kFileOrder[k]];
          m.ownStory = 0;
        }
      }
      // Page drawing skips headers and footers for a section without this flag.
      section.storiesRead = 1;
      if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
    }
  }
  // Advances by the whole header length, whatever ranges were read, so the later stories keep
  // their positions.
  cp += hdd;
  if (length(kFibCcpAtn) > 0 && (status = ReadStory(reader, &cursor, kDocStoryComments, cp, length(kFibCcpAtn), 0)) != VK_SUCCESS)
    return status;
  cp += length(kFibCcpAtn);
  reader->fieldBase[kDocFieldsEndnotes] = cp;
  if (length(kFibCcpEdn) > 0 && (status = ReadStory(reader, &cursor, kDocStoryEndnotes, cp, length(kFibCcpEdn), 0)) != VK_SUCCESS)
    return status;
  cp += length(kFibCcpEdn);
  reader->fieldBase[kDocFieldsTextBoxes] = cp;
  if (length(kFibCcpTxbx) > 0 && (status = ReadStory(reader, &cursor, kDocStoryTextBoxes, cp, length(kFibCcpTxbx), 3)) != VK_SUCCESS)
    return status;
  cp += length(kFibCcpTxbx);
  reader->fieldBase[kDocFieldsHeaderTextBoxes] = cp;
  if (length(kFibCcpHdrTxbx) > 0 &&
      (status = ReadStory(reader, &cursor, kDocStoryHeaderTextBoxes, cp, length(kFibCcpHdrTxbx), 4)) != VK_SUCCESS)
    return status;
  return Doc_CallStatusCallback(reader->status);
}

// Early returns release nothing: whatever was opened or built stays in the reader and layout for
// the caller to free.
int32_t DocReader_LoadDocument(DocReader* reader, VKRHANDLE input, const DocPageSettings* settings,
                               DocUnitConversion convert) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  layout->dpi = kDocLayoutDpi;
  // At 150 dpi this gives 9.6 twips per pixel.
  layout->twipsPerPixel = 1440.0 / layout->dpi;
  layout->pageCount = 1;
  reader->units.unitMode = kDocFineUnitMode;
  reader->units.fineDivisor = kDocTwipsPerFineUnit;
  reader->units.pixelDivisor = layout->twipsPerPixel;
  reader->units.dpi = layout->dpi;
  int32_t status = VK_SUCCESS;
  if (!layout->engine && (status = V_Drw_Create(V_Drw_GetDefaultEngine(), &layout->engine)) != VK_SUCCESS)
    return status;
  if ((status = DocRead_OpenStreams(input, reader)) != VK_SUCCESS) return status;
  // The picture reading finds the Data stream in the layout; the reader keeps
  // it too until the caller hands it over (DocRead_MoveDataToLayout).
  layout->dataHandle = reader->dataStream;
  if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  if ((status = FIBProp_ReadTables(reader)) != VK_SUCCESS) return status;
  if ((status = DocRead_BuildSections(settings, convert, reader)) != VK_SUCCESS) return status;
  if (layout->sectionCount <= 0 || !layout->sections) return VK_ERR_FORMAT;
  if (reader->infoOnly) return VK_SUCCESS;
  if ((status = CpsProp_ReadStories(reader)) != VK_SUCCESS) return status;
  // Leaves before the index split and pagination, so this output sees the sections uncut.
  if (reader->docCoreOutput) return CpsProp_OutputDocument(reader);
  // Needs the main story's characters to find the fields, and must precede pagination, which flows
  // the new sections. The parts it cuts copy the headers already read.
  if ((status = DocRead_SplitIndexColumns(reader)) != VK_SUCCESS) return status;
  return CpsProp_Paginate(reader, &layout->stories[kDocStoryMain], 0, 0);
}

// Accepts null. The layout itself is deleted, so the caller's pointer is dead afterwards.
int32_t DocLayout_Free(DocLayout* layout) {
  if (!layout) return VK_SUCCESS;
  if (layout->engine) V_Drw_Destroy(layout->engine);
  layout->engine = nullptr;
  FIBProp_FreeLayoutTables(layout);
  if (layout->pages) V_LocalFree(layout->pages, VK_SRC);
  layout->pages = nullptr;
  layout->pageCapacity = 0;
  delete layout->notePieces;
  layout->notePieces = nullptr;
  // Works on the layout's own fields, so it has to run before the delete.
  DocLayout_FreeData(layout);
  delete layout;
  return VK_SUCCESS;
}
