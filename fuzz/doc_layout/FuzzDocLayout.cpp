// Word binary documents from outside, through the layout. The first byte
// picks the road: 0 a whole compound file, 1 the three streams alone (as in
// the story target), each read into its stories and then laid out: field
// recognition, the lines of every story, header measuring; 2 a story made
// from the bytes themselves (a header of width, row height and cell count,
// then characters of four bytes: UTF-16 code, kind, fine width) laid out as
// fields, lines, one table row, a table of four-character rows and a header. Nothing may stay allocated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocFloatingObject.h"
#include "PropPars.h"
#include "Read.h"
#include "FIBProp.h"
#include "FIBPropTables.h"
#include "DocFuzzInput.h"
#include "FontWarmUp.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

vkdrw::Engine* g_engine = nullptr;

void ReadStories(DocReader& reader, DocLayout& layout) {
  layout.engine = g_engine;
  if (FIBProp_ReadTables(&reader) != VK_SUCCESS) return;
  if (DocRead_BuildSections(nullptr, nullptr, &reader) != VK_SUCCESS) return;
  const int32_t* lw = reader.fib.rgLw;
  const int32_t lengths[kDocStoryCount] = {lw[kFibCcpText], lw[kFibCcpFtn], lw[kFibCcpHdd], lw[kFibCcpAtn],
                                           lw[kFibCcpEdn],  lw[kFibCcpTxbx], lw[kFibCcpHdrTxbx]};
  const int32_t modes[kDocStoryCount] = {1, 0, 0, 0, 0, 3, 4};
  int64_t cp = 0;
  DocTextCursor cursor{};
  for (int k = 0; k < kDocStoryCount; ++k) {
    if (lengths[k] <= 0 || cp > INT32_MAX) continue;
    DocStory& story = layout.stories[k];
    story.charCount = lengths[k];
    story.firstCp = static_cast<int32_t>(cp);
    story.kind = k;
    if (CpsProp_ReadParagraphs(&reader, &story, &cursor, modes[k], layout.sections) != VK_SUCCESS) break;
    // What was read is bounded by the text the pieces hold.
    if (story.charCount > lengths[k]) std::abort();
    cp += lengths[k];
  }
}

// Every story: fields, then its lines at the first section's text width.
void LayOut(DocReader& reader, DocLayout& layout) {
  const DocSection* section = layout.sectionCount > 0 ? layout.sections : nullptr;
  for (int k = 0; k < kDocStoryCount; ++k) {
    DocStory& story = layout.stories[k];
    if (!story.chars || story.charCount <= 0 || !story.paras || story.paraCount <= 0) continue;
    if (CpsProp_ParseFieldCodes(&story, 0, story.charCount, nullptr) != VK_SUCCESS) return;
    double width = 6 * 384;
    if (section) width = (section->pageWidth - section->leftMargin - section->rightMargin) / kDocTwipsPerFineUnit;
    // The main story as pagination lays it out: footnotes with their
    // references, wrapped shapes registered, a new page every 40 lines.
    DocLineNotes notes{};
    notes.textWidth = width;
    int32_t restart = 0, pending = -1, lines = 0;
    for (int32_t i = 0; i < story.charCount;) {
      DocLineRequest q;
      q.start = i;
      q.paragraph = story.chars[i].paragraph;
      q.available = width;
      q.section = section;
      if (k == kDocStoryMain && section) {
        q.notes = &notes;
        q.paginating = 1;
        q.restart = &restart;
        q.pendingObject = &pending;
        q.top = (lines % 40) * 20.0;
      }
      double h[2];
      const int32_t last = CpsProp_BuildLine(&reader, &story, &q, h);
      if (last < i) break;
      i = last + 1;
      if (restart || ++lines % 40 == 0) {
        restart = 0;
        notes = DocLineNotes{};
        notes.textWidth = width;
        CpsProp_FreeExclusions(&reader);
      }
    }
    CpsProp_FreeExclusions(&reader);
    if (section && k == kDocStoryHeaderSeparators) {
      DocMarginalStory target{};
      CpsProp_MeasureMarginalStory(&reader, section, &target, &story, 1);
    }
  }
}

struct Reader {
  const uint8_t* p;
  size_t left;
  uint32_t Take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes && left; ++i, ++p, --left) v |= static_cast<uint32_t>(*p) << (8 * i);
    return v;
  }
};

void Synthetic(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const double available = static_cast<int16_t>(in.Take(2));
  const int16_t rowHeight = static_cast<int16_t>(in.Take(2));
  const uint8_t cells = static_cast<uint8_t>(in.Take(1));
  const int32_t count = static_cast<int32_t>(in.left / 4 > 65536 ? 65536 : in.left / 4);
  if (count <= 0) return;
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  layout.engine = g_engine;
  DocStory story{};
  std::vector<DocFloatingObject> shapes(static_cast<size_t>(count));
  if (DocStory_Allocate(&story, count, 0, 0) != VK_SUCCESS) return;
  DocParaRecord* para = DocStory_AppendParagraph(&story, nullptr);
  if (para) {
    para->lineRule = static_cast<uint8_t>(cells % 5);
    para->lineValue = rowHeight;
    for (int32_t i = 0; i < count; ++i) {
      DocCharRecord& c = story.chars[i];
      c.ch = static_cast<uint16_t>(in.Take(2));
      c.kind = in.Take(1) % 18;
      c.fineWidth = static_cast<int8_t>(in.Take(1));
      c.width = c.fineWidth * kDocTwipsPerFineUnit / kDocTwipsPerPixel;
      c.height = c.lineHeight = c.baseHeight = 20;
      c.run = -1;
      c.tableDepth = 1;
    }
    CpsProp_ParseFieldCodes(&story, 0, count, nullptr);
    // Objects float where their code says, wrapped by the code's kind.
    for (int32_t i = 0; i < count; ++i) {
      DocCharRecord& c = story.chars[i];
      if (c.kind != kDocCharObject) continue;
      DocFloatingObject& f = shapes[static_cast<size_t>(i)];
      f.wr = static_cast<uint8_t>(c.ch % 6);
      f.posH = f.posV = 1;
      f.posRelH = f.posRelV = 2;
      f.xaLeft = (c.ch & 0xFF) * 24;
      f.yaTop = (c.ch >> 8) * 24;
      f.width = f.height = rowHeight;
      f.allowOverlap = c.ch & 1;
      if (DocCharExtra* e = DocStory_CharExtra(&story, i)) e->object = &f;
    }
    DocSection page{};
    page.pageWidth = 12240;
    page.pageHeight = 15840;
    page.leftMargin = page.topMargin = 1440;
    page.currentColumn = page.columnCount = 1;
    page.columnWidths[0] = 9360;
    int32_t restart = 0, pending = -1;
    for (int32_t i = 0; i < count;) {
      DocLineRequest q;
      q.start = i;
      q.available = available;
      q.section = &page;
      q.paginating = 1;
      q.restart = &restart;
      q.pendingObject = &pending;
      double h[2];
      const int32_t last = CpsProp_BuildLine(&reader, &story, &q, h);
      if (last < i) break;
      i = last + 1;
      restart = 0;
    }
    for (int32_t i = 0; i < count; ++i)
      if (story.chars[i].extra) story.chars[i].extra->object = nullptr;
    CpsProp_FreeExclusions(&reader);
    DocTap tap;
    PropPars_InitTap(&tap);
    int16_t centres[256];
    for (int i = 0; i < 256; ++i) {
      const double at = i * (available > 0 ? available : 1);
      centres[i] = static_cast<int16_t>(at > 32767 ? 32767 : at);  // boundaries as a file holds them
    }
    tap.defTable.itcMac = cells;
    tap.defTable.rgdxaCenter = centres;
    tap.dyaRowHeight = rowHeight;
    CpsProp_BuildTableRowLayout(&reader, &story, &tap, nullptr, 0, count - 1, 1, 1, 0);
    CpsProp_BuildTableRowLayout(&reader, &story, &tap, nullptr, 0, count - 1, 2, 2, 0);
    // The story again as a long table of four-character rows (heights after
    // every row, as the reading computes them): linear in the rows.
    CpsProp_FreeRowCache(&reader);
    const int32_t rows = count / 4 > 2048 ? 2048 : count / 4;
    for (int32_t r = 0; r < rows; ++r)
      if (CpsProp_BuildTableRowLayout(&reader, &story, &tap, nullptr, 4 * r, 4 * r + 3, r + 1, 1, 0) < 0) break;
    DocSection section{};
    section.pageWidth = static_cast<int16_t>(static_cast<int32_t>(available * 3.75));  // wraps as a file's value
    section.pageHeight = rowHeight;
    DocMarginalStory target{};
    CpsProp_MeasureMarginalStory(&reader, &section, &target, &story, 1);
  }
  CpsProp_FreeRowCache(&reader);
  CpsProp_FreeExclusions(&reader);
  CpsProp_FreeStory(&story);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  VkFuzzLeakCheckOff();
  V_Drw_Create(V_Drw_GetDefaultEngine(), &g_engine);
  VkFuzzLeakCheckOn();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t road = data[0] % 3;
  ++data;
  --size;
  const int64_t blocks = V_GetMemoryBlockCount();
  if (road == 2) {
    Synthetic(data, size);
  } else {
    const auto work = [](DocReader& reader, DocLayout& layout) {
      ReadStories(reader, layout);
      LayOut(reader, layout);
    };
    if (road == 0)
      FuzzDocWholeFile(data, size, work);
    else
      FuzzDocStreams(data, size, work);
  }
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
