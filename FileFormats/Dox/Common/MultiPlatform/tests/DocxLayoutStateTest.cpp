// The page table, the header/footer choice, sections and the flow context.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>

#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxPageItems.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "vkkrn.h"

// Reserving n when the table is too small grows it to n + 101 records, so 99 gives 200 and 100
// gives 201. The argument is a zero-based index: with 100 records, index 100 is the first that
// does not fit.
TEST(DocxLayoutPageTable, ReserveGrowsToPagePlus101AndZeroes) {
  DocxDocument* document = DocxDocument::New();
  ASSERT_EQ(document->ReservePages(99), 1);
  EXPECT_EQ(document->pageTableCapacity, 200);
  ASSERT_EQ(document->ReservePages(0), 1);
  // 100 records that are in use.
  auto* records = static_cast<DocxPageRecord*>(V_LocalAllocInit(100, sizeof(DocxPageRecord), VK_SRC));
  for (int i = 0; i < 100; ++i) records[i].displayPageNumber = i + 1;
  // The document takes over the hand-made table and later grows and frees it, so the records come
  // from the V_Local allocator and the old table is released before its pointer is replaced.
  document->FreePageTable();
  document->pageTable = records;
  document->pageTableCapacity = 100;
  ASSERT_EQ(document->ReservePages(100), 1);
  ASSERT_EQ(document->pageTableCapacity, 201);
  EXPECT_EQ(document->pageTable[99].displayPageNumber, 100);
  const DocxPageRecord zero{};
  // Growth keeps records 0 to 99 and must hand out 100 to 200 zeroed, since the rest of a record
  // is read as state that has not been set yet.
  for (int i = 100; i <= 200; ++i) EXPECT_EQ(std::memcmp(&document->pageTable[i], &zero, sizeof zero), 0) << i;
  EXPECT_EQ(document->ReservePages(150), 1);
  EXPECT_EQ(document->pageTableCapacity, 201);
  // A negative index is refused, and so is one whose 101 spare records would overflow an int32:
  // 0x7FFFFFF0 + 101 passes 2^31 - 1. A refusal leaves the table and its capacity as they were.
  EXPECT_EQ(document->ReservePages(-1), 0);
  EXPECT_EQ(document->ReservePages(0x7FFFFFF0), 0);
  EXPECT_EQ(document->pageTableCapacity, 201);
  DocxDocument::Delete(VK_SRC, document);
}

// Page numbers start at 1 and records at 0, so page 2 lives in record 1. Its displayed number
// continues from the document's current one, 4 + 1 = 5, and is independent of the physical page
// number.
TEST(DocxLayoutPageTable, NewPageNumbersTheNextRecord) {
  DocxDocument* document = DocxDocument::New();
  document->pageNumber = 1;
  document->displayPageNumber = 4;
  ASSERT_EQ(document->NewPage(), 1);
  EXPECT_EQ(document->pageNumber, 2);
  EXPECT_EQ(document->pageTable[1].displayPageNumber, 5);
  DocxDocument::Delete(VK_SRC, document);
}

// The first-page set wins when the section has a title page and this is its first page; otherwise
// even pages take the even set if the document asks for it, and the rest take the default.
TEST(DocxLayoutPageTable, HeaderFooterSetOfTitleEvenAndOddPages) {
  struct SetCase {
    int32_t titlePage, evenAndOdd, firstPage, page, rendering, renderFirstPage;
    int32_t set;  // 0 first-page, 1 default, 2 even
  };
  // The eighth and ninth cases differ in the rendering flag alone. Page 6 of a section recorded as
  // starting on page 1 gets set 0 while rendering, because the document's own first page, 6, is
  // then used, and set 2 otherwise, because the section's value rules and 6 is even.
  static const SetCase kCases[] = {
      {1, 0, 1, 1, 0, 0, 0}, {1, 0, 1, 2, 0, 0, 1}, {1, 1, 1, 2, 0, 0, 2}, {0, 1, 1, 1, 0, 0, 1},
      {0, 1, 1, 4, 0, 0, 2}, {0, 1, 1, 5, 0, 0, 1}, {1, 1, 7, 7, 0, 0, 0}, {1, 1, 1, 6, 1, 6, 0},
      {1, 1, 1, 6, 0, 6, 2}, {0, 0, 1, 2, 0, 0, 1}};
  DocxDocument* document = DocxDocument::New();
  for (const SetCase& c : kCases) {
    DocxSectionProps section{};
    section.titlePage = c.titlePage;
    section.firstPage = c.firstPage;
    document->evenAndOddHeaders = c.evenAndOdd;
    document->rendering = c.rendering;
    document->sectionFirstPage = c.renderFirstPage;
    EXPECT_EQ(document->HeaderFooterSetOf(c.page, &section), c.set) << "page " << c.page;
  }
  DocxDocument::Delete(VK_SRC, document);
}

// Mirrored margins trade the left and right margins on even pages only,
// and only when the settings ask for it; the page laid out decides, but for
// the header and footer pass, which lays its parts out with the odd page's
// margins (on an even page its objects move by the mirror shift).
TEST(DocxLayoutSections, MirroredMarginsTradeSidesOnEvenPages) {
  // The shift is the mirrored left margin minus the section's own. With 200 and 100 on page 2 it
  // is 100 - 200 = -100. It stays -100 in the header and footer pass, although the margins
  // reported there are not traded.
  struct MirrorCase {
    int32_t mirror, page, marginal;
    double left, right, shift;
  };
  // Page 0 is even by arithmetic but is not mirrored, so the rule needs a page number above 0 as
  // well.
  static const MirrorCase kCases[] = {{0, 1, 0, 200, 100, 0},  {0, 2, 0, 200, 100, 0},  {1, 1, 0, 200, 100, 0},
                                      {1, 2, 0, 100, 200, -100}, {1, 3, 0, 200, 100, 0}, {1, 0, 0, 200, 100, 0},
                                      {1, 2, 1, 200, 100, -100}};
  DocxDocument* document = DocxDocument::New();
  DocxSectionProps section{};
  section.pageWidth = 1240;
  section.pageHeight = 1754;
  section.marginLeft = 200;
  section.marginRight = 100;
  for (const MirrorCase& c : kCases) {
    document->mirrorMargins = c.mirror;
    document->pageNumber = c.page;
    document->marginalMode = c.marginal;
    DocxSection_SetPageMarginsFor(document, c.page, c.page, &section);
    EXPECT_EQ(DocxSection_LeftMargin(document, &section), c.left) << c.mirror << " page " << c.page;
    EXPECT_EQ(DocxSection_RightMargin(document, &section), c.right) << c.mirror << " page " << c.page;
    EXPECT_EQ(DocxSection_MirrorShift(document, c.page, &section), c.shift) << c.mirror << " page " << c.page;
  }
  // Without a section the margin is 0, not a default width.
  EXPECT_EQ(DocxSection_LeftMargin(document, nullptr), 0);
  DocxDocument::Delete(VK_SRC, document);
}

// Twips become pixels by 150 / 1440, so 12240 by 15840 is 1275 by 1650. The expected body bottom
// is the page height less both margins: 1650 - 150 - 150 = 1350.
TEST(DocxLayoutSections, PageSizesMarginsAndRefusedEdges) {
  struct SectionCase {
    const char* sectPr;
    int status;
    double width, height, top, bodyBottom;
  };
  // An empty section gets the same letter page and one-inch margins as the first case. A zero or
  // negative size is refused with -11, a huge one is held to 3300 pixels, margins taller than the
  // page leave a body bottom of 0 instead of a negative one, and a negative top margin counts by
  // its size: 720 twips is 75, so 1650 - 75 - 150 = 1425.
  static const SectionCase kCases[] = {
      {"<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:bottom=\"1440\"/>", 1, 1275, 1650, 150, 1350},
      {"", 1, 1275, 1650, 150, 1350},
      {"<w:pgSz w:w=\"0\" w:h=\"15840\"/>", -11, 0, 0, 0, 0},
      {"<w:pgSz w:w=\"12240\" w:h=\"-5\"/>", -11, 0, 0, 0, 0},
      {"<w:pgSz w:w=\"1000000000\" w:h=\"1000000000\"/>", 1, 3300, 3300, 150, 3000},
      {"<w:pgMar w:top=\"20000\" w:bottom=\"20000\"/>", 1, 1275, 1650, 2083.333333, 0},
      {"<w:pgMar w:top=\"-720\"/>", 1, 1275, 1650, 75, 1425},
  };
  for (const SectionCase& c : kCases) {
    const std::string xml = std::string("<w:sectPr>") + c.sectPr + "</w:sectPr>";
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(xml.c_str()));
    DocxDocument* document = DocxDocument::New();
    // Set before the read, because the section's lengths are turned into pixels as they are
    // parsed.
    document->resolution = 150;
    DocxSectionProps section{};
    ASSERT_EQ(DocxSection_ReadSectPr(document, parsed.first_child(), &section, nullptr), c.status) << c.sectPr;
    // A refused section has no sizes to compare; the zeros in those rows are fillers.
    if (c.status == 1) {
      EXPECT_NEAR(section.pageWidth, c.width, 1e-6) << c.sectPr;
      EXPECT_NEAR(section.pageHeight, c.height, 1e-6) << c.sectPr;
      DocxSection_SetPageMarginsFor(document, 1, 1, &section);
      EXPECT_NEAR(document->headerBlockHeight, c.top, 1e-5) << c.sectPr;
      EXPECT_NEAR(document->bodyBottom, c.bodyBottom, 1e-5) << c.sectPr;
    }
    // The section record is on the stack and no document owns it, so the column array that the
    // read may have allocated is released here.
    V_LocalFree(section.columns, VK_SRC);
    DocxDocument::Delete(VK_SRC, document);
  }
}

// Both buffers come from the V_Local allocator, which the freeing relies on. The context itself is
// not freed, only emptied, so it can be inspected or used again, and a null context is accepted.
TEST(DocxLayoutFlow, FreeingClearsTheOwnedBuffers) {
  DocxFlowContext flow{};
  flow.hyperlinkTarget = static_cast<char*>(V_LocalAlloc(8, 1, VK_SRC));
  flow.deferred = static_cast<DocxDeferredDrawing*>(V_LocalAllocInit(2, sizeof(DocxDeferredDrawing), VK_SRC));
  flow.deferredCount = 2;
  DocxFreeFlowContext(&flow);
  EXPECT_EQ(flow.hyperlinkTarget, nullptr);
  EXPECT_EQ(flow.deferred, nullptr);
  EXPECT_EQ(flow.deferredCount, 0u);
  DocxFreeFlowContext(nullptr);
}

TEST(DocxLayoutBuilder, SectionPropsInInches) {
  DocxDocument* document = DocxDocument::New();
  DocxBuilderSectionProps props{};
  // With no current section the call still succeeds and the page width stays 0.
  EXPECT_EQ(document->SectionToBuilderProps(&props), 1);
  EXPECT_EQ(props.pageWidth, 0);
  DocxSectionProps section{};
  section.pageWidth = 1275;
  section.pageHeight = 1650;
  section.marginLeft = 75;
  section.titlePage = 1;
  document->currentSection = &section;
  EXPECT_EQ(document->SectionToBuilderProps(&props), 1);
  // Pixels are divided by 150 to give inches: 1275 / 150 = 8.5 and 75 / 150 = 0.5. Flags such as
  // titlePage pass through unscaled.
  EXPECT_DOUBLE_EQ(props.pageWidth, 8.5);
  EXPECT_DOUBLE_EQ(props.pageHeight, 11.0);
  EXPECT_DOUBLE_EQ(props.marginLeft, 0.5);
  EXPECT_EQ(props.titlePage, 1);
  DocxDocument::Delete(VK_SRC, document);
}

// A snapshot must own its value arrays, or a later change to the live lists, or freeing them,
// would reach into a kept page.
TEST(DocxLayoutPageItems, NumberingSnapshotsAreDeepCopies) {
  DocxAbstractNum source[2] = {};
  int32_t values[3] = {4, 5, 6};
  source[0].abstractId = 7;
  source[0].levelCounters[2] = 9;
  source[0].values = values;
  source[0].valueCount = 3;
  source[1].abstractId = 8;
  DocxAbstractNum* copies = nullptr;
  int32_t count = 0;
  ASSERT_EQ(DocxCopyAbstractNumArray(source, 2, &copies, &count), VK_SUCCESS);
  ASSERT_EQ(count, 2);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies[0].abstractId, 7);
  EXPECT_EQ(copies[0].levelCounters[2], 9);
  ASSERT_NE(copies[0].values, values);
  EXPECT_EQ(copies[0].values[2], 6);
  // A list without values keeps a null array; no empty block is made for it.
  EXPECT_EQ(copies[1].values, nullptr);
  source[0].levelCounters[2] = 11;
  source[1].levelCounters[8] = 3;
  // Refreshes the level counters in copies that already exist, 9 to 11 here, and leaves each
  // copy's own value array in place. The copies must match the source list for list.
  DocxCopyAbstractNumCounters(source, 2, copies);
  EXPECT_EQ(copies[0].levelCounters[2], 11);
  EXPECT_EQ(copies[1].levelCounters[8], 3);
  EXPECT_NE(copies[0].values, values);
  DocxFreeAbstractNumArray(copies, count);
  // Null input is a success with nothing in it: the stale pointer and the count of 2 left by the
  // freed copies are overwritten with null and 0, whatever count is passed in.
  EXPECT_EQ(DocxCopyAbstractNumArray(nullptr, 4, &copies, &count), VK_SUCCESS);
  EXPECT_EQ(copies, nullptr);
  EXPECT_EQ(count, 0);
  DocxFreeAbstractNumArray(nullptr, 3);
}

// A snapshot whose lists-begun array cannot be copied is no snapshot: a
// page's render restoring it would apply those lists' start overrides
// again, so the copy fails whole and its callers report the memory.
TEST(DocxLayoutPageItems, NumberingSnapshotFailsWholeWhenAListCannotBeCopied) {
  int32_t values[2] = {4, 5};
  DocxAbstractNum source[3] = {};
  source[0].values = values;
  source[0].valueCount = 2;
  source[1].values = values;
  source[1].valueCount = 1 << 28;  // a GiB: past the limit below, never read
  DocxAbstractNum* copies = nullptr;
  // Starts at -1 so that the 0 expected below can only come from the call.
  int32_t count = -1;
  const int64_t limit = V_GetMemoryLimit();
  // Leaves one MiB of headroom: the first list's two values fit and the second's GiB does not, so
  // the failure comes when part of the snapshot is already built and has to be given back.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + (1 << 20));
  const int copied = DocxCopyAbstractNumArray(source, 3, &copies, &count);
  // Restored before the checks, so that neither a failed check nor a later test runs under the
  // tight limit.
  V_SetMemoryLimit(limit);
  EXPECT_EQ(copied, VK_ERR_NO_MEMORY);
  EXPECT_EQ(copies, nullptr);
  EXPECT_EQ(count, 0);
  DocxFreeAbstractNumArray(copies, count);
}

// A page opened (by a page break before a paragraph, or by a next-page
// section) whose lists' counters cannot be kept reports the memory: its
// render would otherwise count those lists from their start again.
TEST(DocxLayoutPageItems, PageOpenedWithoutItsNumberingSnapshotFails) {
  for (const bool bySection : {false, true}) {
    DocxDocument* d = DocxDocument::New();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->ReservePages(4), 1);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(
        "<w:body xmlns:w='w'><w:p/><w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:p/><w:sectPr/></w:body>"));
    DocxSectionProps first, second;
    std::memset(&first, 0, sizeof first);
    std::memset(&second, 0, sizeof second);
    // The section ending at the second paragraph hands over to this one, so the section path has a
    // next section to open its page for.
    first.next = &second;
    d->currentSection = d->pageTable[0].section = &first;
    d->paginating = 1;
    d->pageNumber = d->displayPageNumber = d->currentColumn = 1;
    int32_t values[2] = {3, 4};
    DocxAbstractNum lists[1] = {};
    lists[0].values = values;
    lists[0].valueCount = 2;
    // Made with the copy function, not pointed at the local array, because the document owns its
    // list table and frees it on Delete.
    ASSERT_EQ(DocxCopyAbstractNumArray(lists, 1, &d->abstractNums, &d->abstractNumCount), VK_SUCCESS);
    ASSERT_NE(d->abstractNums, nullptr);
    // What the opening needs beside the snapshot is had before the limit.
    ASSERT_NE(DocxFlow_State(d), nullptr);
    ASSERT_NE(DocxFlow_PageStates(d, 2), nullptr);
    // The second paragraph, at element index 1, which carries the w:sectPr that ends the first
    // section.
    const pugi::xml_node ending = xml.first_child().first_child().next_sibling();
    d->currentElementIndex = 1;
    d->currentElement = ending.internal_object();
    DocxNode restartNode = nullptr;
    int32_t restartIndex = 0;
    const int64_t limit = V_GetMemoryLimit();
    // No headroom at all: the next allocation that needs more memory fails, which here must be the
    // numbering snapshot.
    V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved());
    const int status = bySection ? DocxFlow_SectionEnd(d, 1, ending.internal_object(), &restartNode, &restartIndex)
                                 : DocxParser_OpenPageBefore(d);
    V_SetMemoryLimit(limit);
    EXPECT_EQ(status, VK_ERR_NO_MEMORY) << (bySection ? "section" : "page break");
    // The page has already been counted when the snapshot fails, so the error reaches the caller
    // with page 2 open and its record without a snapshot. A caller must stop on the status and not
    // judge by the page number.
    EXPECT_EQ(d->pageNumber, 2) << (bySection ? "section" : "page break");
    EXPECT_EQ(d->pageTable[1].numberingSnapshot, nullptr);
    DocxDocument::Delete(VK_SRC, d);
  }
}

// Storing does nothing until an area is in use. It then moves the heights into record pageNumber -
// 1 and clears the document's copy, so the next page does not start with this page's 40 pixels of
// notes.
TEST(DocxLayoutPageItems, FootnoteAreaMovesIntoThePageRecord) {
  DocxDocument* document = DocxDocument::New();
  document->pageNumber = 2;
  ASSERT_EQ(document->ReservePages(2), 1);
  document->footnoteAreaHeight = 40;
  document->footnoteSeparatorHeight = 6;
  document->StoreFootnoteAreaState();
  EXPECT_EQ(document->pageTable[1].footnoteStateSaved, 0);  // no area reserved
  document->footnoteAreaUsed = 1;
  document->StoreFootnoteAreaState();
  EXPECT_EQ(document->pageTable[1].footnoteAreaHeight, 40);
  EXPECT_EQ(document->pageTable[1].footnoteSeparatorHeight, 6);
  EXPECT_EQ(document->pageTable[1].footnoteStateSaved, 1);
  EXPECT_EQ(document->footnoteAreaHeight, 0);
  DocxDocument::Delete(VK_SRC, document);
}
