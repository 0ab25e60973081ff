// Headers and footers laid out for every section and slot against a
// recording layout, judged by python-docx's reading of the same fixture;
// the part walk (tables, tracked changes, the restart, body overlap); and
// the document-core road's marginals.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DocxAreaRecorder.h"
#include "DocxHdrFtr.h"
#include "DocxOpenPackage.h"
#include "DocxSection.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxWrapArea.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_hdrftr_test {

// Indexed by the slot number the recorder stores with a paragraph. The document-core road counts
// its positions the other way round (0 is default, 2 is first), so the two tables cannot be
// exchanged.
const char* const kSlotNames[3] = {"first", "even", "default"};

// A package opened as the load pass opens it, with its sections read.
struct HdrFtrPackage : DocxTestOpenedPackage {
  DocxAreaRecorder recorder;

  explicit HdrFtrPackage(const std::string& path) : DocxTestOpenedPackage(path) {
    // The section list is attached to the document before the load call, which gets no list of its
    // own and is handed just the document and context.
    document->sections = static_cast<DocxSectionList*>(V_LocalAllocInit(1, sizeof(DocxSectionList), VK_SRC));
    document->ownsSections = 1;
    EXPECT_EQ(DocxSection_LoadSections(document, context), VK_SUCCESS);
    // Starts every test on this package in the measuring state. A test that draws has to clear
    // these two flags and set rendering and drawing itself.
    document->paginating = 1;
    document->measuring = 1;
    recorder.Bind(document);
  }
};

// Splits a line at its first tab: the slot's key stands before it, the paragraph texts after it,
// still joined by tabs. "0 header first", tab, "A", tab, "B" gives the key "0 header first" with
// "A", tab, "B". Lines without a tab are skipped, and a file that does not open gives an empty
// map.
std::map<std::string, std::string> ExpectedSlots(const std::string& path) {
  std::map<std::string, std::string> slots;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) slots[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return slots;
}

TEST(DocxHdrFtr, EverySlotOfEverySectionHasPythonDocxTexts) {
  const std::string& folder = DocxTest_NotesFixtureDir();
  const auto expected = ExpectedSlots(folder + "/hdrftr.expected");
  // 3 sections, each with a header and a footer in 3 slots, make 3 * 2 * 3 = 18 entries. The check
  // also stops the test when the expected file was not read.
  ASSERT_EQ(expected.size(), 18u);
  HdrFtrPackage package(folder + "/hdrftr.docx");
  ASSERT_EQ(package.document->sectionCount, 3);
  ASSERT_EQ(DocxHdrFtr_LayoutAllSections(package.document), VK_SUCCESS);
  std::map<std::string, std::string> ours;
  for (const auto& p : package.recorder.paragraphs) {
    // Part kind 1 is a header and 2 a footer. The range checks come first because the slot indexes
    // kSlotNames just below.
    ASSERT_TRUE(p.partKind == 1 || p.partKind == 2);
    ASSERT_TRUE(p.slot >= 0 && p.slot <= 2);
    const std::string key = std::to_string(p.section) + (p.partKind == 1 ? " header " : " footer ") +
                            kSlotNames[p.slot];
    // Paragraphs arrive one at a time, so a slot's text is built up with the same tab separator
    // the expected file uses. No tab is put in while the slot's text is still empty.
    ours[key] += (ours[key].empty() ? "" : "\t") + p.text;
  }
  EXPECT_EQ(ours, expected);
  // Each slot's height is its paragraphs' and stays with the section.
  const DocxSectionProps* first = package.document->firstSection;
  // The recording layout gives a paragraph a height of 20: this default header has two paragraphs,
  // 2 * 20 = 40, and the first-page footer has one.
  EXPECT_DOUBLE_EQ(first->references[kDocxDefaultHeader].height, 40);
  EXPECT_DOUBLE_EQ(first->references[kDocxFirstFooter].height, 20);
  ASSERT_NE(first->references[kDocxDefaultHeader].parts, nullptr);
  // A part record has room for a header and a footer, but a header slot fills just the header
  // side.
  EXPECT_NE(first->references[kDocxDefaultHeader].parts->header.root, nullptr);
  EXPECT_EQ(first->references[kDocxDefaultHeader].parts->footer.root, nullptr);
  // The pass changes the document's mode, part kind and current section while it walks. All three
  // must be back at their starting values, or the body layout that follows would run as if inside
  // a header or footer.
  EXPECT_EQ(package.document->marginalMode, 0);
  EXPECT_EQ(package.document->partKind, 0);
  EXPECT_EQ(package.document->currentSection, first);
}

// A render draws the header and footer of the page's set: first page, then
// even and odd pages by the settings.
TEST(DocxHdrFtr, EachPageDrawsTheSetItsMarginsChoose) {
  HdrFtrPackage package(DocxTest_NotesFixtureDir() + "/hdrftr.docx");
  ASSERT_EQ(DocxHdrFtr_LayoutAllSections(package.document), VK_SUCCESS);
  DocxDocument* document = package.document;
  // The parts were measured by the pass above; now the same document is switched from measuring to
  // drawing, and the page call works on what that pass left in the sections.
  document->paginating = document->measuring = 0;
  document->rendering = document->drawing = 1;
  // Set by hand so that page 2 takes the even set. Row 0 of the table is page 1 with the
  // first-page set, and page 3 falls to the default set.
  document->evenAndOddHeaders = 1;
  const char* const expected[3][2] = {{"First page header", "First page footer"},
                                      {"Even page header", "Even page footer"},
                                      {"Default header one\tsecond line", "Default footer one"}};
  for (int32_t page = 1; page <= 3; ++page) {
    package.recorder.paragraphs.clear();
    // The recorder was emptied just before, so the texts compared below come from this page alone.
    ASSERT_EQ(DocxHdrFtr_LayoutPageParts(document, page, document->firstSection), VK_SUCCESS);
    EXPECT_EQ(package.recorder.TextsOf(1), expected[page - 1][0]) << page;
    EXPECT_EQ(package.recorder.TextsOf(2), expected[page - 1][1]) << page;
  }
  EXPECT_EQ(document->partKind, 0);
  EXPECT_EQ(document->currentHeader, nullptr);
}

TEST(DocxHdrFtr, ReferencesToMissingPartsAndTheMainPartLayOutNothing) {
  HdrFtrPackage package(DocxTest_NotesFixtureDir() + "/hdr_missing.docx");
  const DocxSectionProps* section = package.document->firstSection;
  ASSERT_NE(section, nullptr);
  // Both ids are checked first: without them the empty result below could just mean that no
  // reference had been read.
  ASSERT_STREQ(section->references[kDocxDefaultHeader].id, "rIdMissing");
  ASSERT_STREQ(section->references[kDocxFirstHeader].id, "rIdMain");
  EXPECT_EQ(DocxHdrFtr_LayoutAllSections(package.document), VK_SUCCESS);
  EXPECT_TRUE(package.recorder.paragraphs.empty());
  for (int32_t slot : {kDocxDefaultHeader, kDocxFirstHeader}) {
    const DocxHdrFtrParts* parts = section->references[slot].parts;
    // Accepts a slot without a record as well as a record whose part has no root. The next test
    // settles that a slot with a reference does get a record.
    EXPECT_TRUE(!parts || !parts->header.root) << slot;
  }
  EXPECT_DOUBLE_EQ(section->references[kDocxFirstHeader].height, 0);
}

// Part records are made only for the slots laid out, those with a
// reference; a section read but not laid out holds none, and freeing the
// document releases them (the leak checker's part).
TEST(DocxHdrFtr, OnlyReferencedSlotsHoldPartRecords) {
  for (const char* name : {"/hdr_missing.docx", "/hdrftr.docx"}) {
    HdrFtrPackage package(DocxTest_NotesFixtureDir() + name);
    ASSERT_NE(package.document->firstSection, nullptr) << name;
    int32_t referenced = 0;
    for (const DocxSectionProps* section = package.document->firstSection; section; section = section->next)
      for (const DocxHdrFtrRef& slot : section->references) {
        // Reading the sections must not create records; they appear with the layout pass further
        // down.
        EXPECT_EQ(slot.parts, nullptr) << name;
        referenced += slot.id[0] != 0;
      }
    // With no references at all, the comparison after the layout would hold without a single
    // record having been made.
    EXPECT_GT(referenced, 0) << name;
    ASSERT_EQ(DocxHdrFtr_LayoutAllSections(package.document), VK_SUCCESS) << name;
    // Compares both ways over all six slots: a reference without a record fails, and so does a
    // record without a reference.
    for (const DocxSectionProps* section = package.document->firstSection; section; section = section->next)
      for (int32_t slot = 0; slot < 6; ++slot)
        EXPECT_EQ(section->references[slot].parts != nullptr, section->references[slot].id[0] != 0)
            << name << " slot " << slot;
  }
}

// A header part laid out on its own from an XML text.
struct LoosePart {
  // Created here and deleted in the destructor's body, which runs before the members are
  // destroyed. The section, XML tree and recorder that the document was given are therefore still
  // alive while it is deleted.
  DocxDocument* document = DocxDocument::New();
  DocxSectionProps section = {};
  pugi::xml_document xml;
  DocxAreaRecorder recorder;

  LoosePart() {
    document->resolution = 150;
    EXPECT_EQ(document->MakePropertyRecords(), 1);
    document->paginating = 1;
    document->measuring = 1;
    // Marks what is laid out as a header, which is why the tests read the texts back with
    // TextsOf(1).
    document->partKind = 1;
    // Pixels at the 150 dpi set above: 1275 by 1650 is 8.5 by 11 inches, the margins are one inch
    // and the header distance is half an inch.
    section.pageWidth = 1275;
    section.pageHeight = 1650;
    section.marginLeft = section.marginRight = 150;
    section.marginTop = 150;
    section.headerDistance = 75;
    document->currentSection = &section;
    // Page width less both side margins: 1275 - 150 - 150 = 975. The overlap test relies on this
    // number for an area that spans the column.
    document->columnWidth = 975;
    recorder.Bind(document);
  }
  ~LoosePart() { DocxDocument::Delete(VK_SRC, document); }
  // Wraps the inner XML in a header root and lays it out from the header distance. The tree is
  // kept in the member, not in a local, because the layout gets a bare node pointer into it.
  int Lay(const std::string& inner, double* height) {
    const std::string text = "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                             inner + "</w:hdr>";
    EXPECT_TRUE(xml.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
    document->y = section.headerDistance;
    // The first first_child is the w:hdr root and the second its first block, so the walk starts
    // at the blocks themselves. Empty inner XML would pass a null node.
    return DocxHdrFtr_LayoutPart(document, xml.first_child().first_child().internal_object(), height);
  }
};

TEST(DocxHdrFtr, TablesInsertionsAndDeletionsOfAPart) {
  LoosePart part;
  // Starts at a value no layout gives, so a call that leaves the height unset is noticed.
  double height = -1;
  ASSERT_EQ(part.Lay("<w:p><w:r><w:t>one</w:t></w:r></w:p>"
                     "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
                     "<w:tbl><w:tblPr><w:tblpPr w:vertAnchor=\"page\"/></w:tblPr></w:tbl>"
                     "<w:ins><w:r><w:t>inserted</w:t></w:r></w:ins>"
                     "<w:del><w:r><w:delText>deleted</w:delText></w:r></w:del>"
                     "<w:sdt><w:sdtContent><w:p><w:r><w:t>tagged</w:t></w:r></w:p></w:sdtContent></w:sdt>",
                     &height),
            VK_SUCCESS);
  // Two paragraphs, one table that does not float.
  EXPECT_DOUBLE_EQ(height, 20 + 50 + 20);
  // Both tables reach the layout, yet the floating one adds nothing to the height: 20 + 50 + 20 =
  // 90. The run inserted directly under the root adds none either.
  EXPECT_EQ(part.recorder.tables, 2);
  EXPECT_EQ(part.recorder.TextsOf(1), "one\ttagged");
  EXPECT_EQ(part.recorder.loose, "inserted");  // w:del shows nothing
}

TEST(DocxHdrFtr, AnAreaAboveItsParagraphRestartsThePartOnce) {
  LoosePart part;
  part.document->compatibilityMode = 15;
  // Every paragraph adds an area that starts above it: a second restart
  // would never end.
  part.recorder.addArea = {-40, 0, 30, 100, 0, 0, 0, 0};
  double height = 0;
  ASSERT_EQ(part.Lay("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>", &height), VK_SUCCESS);
  // Without the restart the count would be 2. The area added by a sends the walk back to the start
  // once, and the areas added after that no longer do.
  EXPECT_EQ(part.recorder.measured, 3);  // a, restart: a, b
  EXPECT_GT(height, 0);
  // The restart anchors a's object again: one object per paragraph, each
  // placed from the part's top by its paragraph's offset.
  LoosePart anchoring;
  anchoring.document->compatibilityMode = 15;
  anchoring.recorder.addArea = {-40, 0, 30, 100, 0, 0, 0, 0};
  anchoring.recorder.addObject = true;
  ASSERT_EQ(anchoring.Lay("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>", &height),
            VK_SUCCESS);
  // The object anchored before the restart has to be dropped, otherwise a's would be there twice
  // and the count would be 3.
  ASSERT_EQ(anchoring.document->anchoredObjectCount, 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(anchoring.document->anchoredObjects[i].placedWithParagraph, 1) << i;
  EXPECT_DOUBLE_EQ(anchoring.document->anchoredObjects[0].y, -40);
  // The second paragraph begins one paragraph height below the part's top, so its object lies that
  // much lower: with a height of 20, at -40 + 20 = -20.
  EXPECT_DOUBLE_EQ(anchoring.document->anchoredObjects[1].y, -40 + anchoring.recorder.paragraphHeight);
  // In mode 14 nothing restarts.
  LoosePart older;
  older.document->compatibilityMode = 14;
  older.recorder.addArea = {-40, 0, 30, 100, 0, 0, 0, 0};
  ASSERT_EQ(older.Lay("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>", &height), VK_SUCCESS);
  EXPECT_EQ(older.recorder.measured, 2);
}

struct OverlapCase {
  int32_t onNewPage;
  // The first value is the top, the third the height and the fourth the width: {100, 0, 200, 300}
  // reaches from 100 down to 300.
  DocxWrapArea area;
  int32_t overlaps;
  // Counted from the header distance, not from the page's top: an area ending at 300 gives 300 -
  // 75 = 225. Without an overlap it stays at the paragraph's 20.
  double height;
  int32_t areasLeft;
};

TEST(DocxHdrFtr, AnchoredObjectsReachingTheBodyExtendTheHeader) {
  // Header distance 75, one paragraph of 20: the header ends at 95; the top
  // margin is 150 and the proximity 20 points (41.67 pixels at 150 dpi).
  const OverlapCase cases[] = {
      {0, {100, 0, 200, 300, 0, 0, 0, 0}, 1, 225, 0},   // reaches 300: the header grows to it
      {0, {60, 0, 20, 300, 0, 0, 0, 0}, 0, 20, 0},      // ends inside the header
      {0, {250, 0, 100, 300, 0, 0, 0, 0}, 0, 20, 0},    // starts too far below the margin
      {1, {100, 0, 200, 975, 0, 0, 0, 0}, 1, 225, 0},   // spans the column: removed
      {1, {100, 0, 200, 300, 0, 0, 0, 0}, 0, 20, 1},    // does not span: kept
  };
  // The third case starts at 250, below the limit of 150 + 41.67 = 191.67. The second ends at 60 +
  // 20 = 80, above the header's own end at 95. A fresh part is made for every case, since the
  // areas and the overlap flag stay with the document.
  for (const OverlapCase& c : cases) {
    LoosePart part;
    part.document->marginalMode = 1;
    part.document->headerOnNewPage = c.onNewPage;
    part.document->compatibilityMode = 14;
    // The area is there before the layout starts, in place of one that a paragraph of the part
    // would add.
    DocxAreaRecorder::AddWrapArea(part.document, c.area);
    double height = 0;
    ASSERT_EQ(part.Lay("<w:p><w:r><w:t>h</w:t></w:r></w:p>", &height), VK_SUCCESS);
    EXPECT_EQ(part.document->headerOverlap, c.overlaps) << c.area.y;
    EXPECT_DOUBLE_EQ(height, c.height) << c.area.y;
    EXPECT_EQ(part.document->wrapAreaCount, c.areasLeft) << c.area.y;
  }
}

TEST(DocxHdrFtr, ACancelEndsThePassWithItsState) {
  HdrFtrPackage package(DocxTest_NotesFixtureDir() + "/hdrftr.docx");
  package.recorder.answer = -100;
  EXPECT_EQ(DocxHdrFtr_LayoutAllSections(package.document), -100);
  // The first paragraph's answer ends the walk at once, and the status comes back unchanged. The
  // two checks below hold the early exit to the same clean-up as a full pass.
  EXPECT_EQ(package.recorder.measured, 1);
  EXPECT_EQ(package.document->marginalMode, 0);
  EXPECT_EQ(package.document->partKind, 0);
}

TEST(DocxHdrFtr, WithoutTheLayoutsCallsTheLayoutRoadIsNotAvailable) {
  HdrFtrPackage package(DocxTest_NotesFixtureDir() + "/hdrftr.docx");
  package.document->reader.areas = nullptr;
  EXPECT_EQ(DocxHdrFtr_LayoutAllSections(package.document), VK_ERR_NOT_AVAILABLE);
}

// ---- The document-core road ----------------------------------------------------------

struct MarginalHandle {
  DocCoreHandle h = nullptr;
  ~MarginalHandle() { V_DC_DeleteHandle(h); }
  // Gives up the handle held so far before handing out the address, so one object can be filled
  // repeatedly without losing a handle.
  DocCoreHandle* out() {
    V_DC_DeleteHandle(h);
    h = nullptr;
    return &h;
  }
};

// Asks for the length first, then reads into a buffer with one more byte for the terminator. The
// buffer starts as zeros and is cut at the first zero, so a read that writes nothing gives an
// empty text, as an absent member does.
std::string StringMember(DocCoreHandle h, const char* key) {
  int32_t length = 0;
  if (V_DC_GetSTRINGLength(h, key, &length) != 1 || length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  V_DC_GetSTRING(h, key, &text[0], static_cast<uint32_t>(text.size()), &length);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The texts of the paragraphs of an element's "content", joined by tabs.
std::string ContentTexts(DocCoreHandle owner) {
  std::string joined;
  MarginalHandle collection, it;
  if (V_DC_GetELEMENT(owner, "content", collection.out()) != 1) return joined;
  if (V_DC_IterateElementChildren(collection.h, it.out()) != 1) return joined;
  // A flag, not a test for empty text, decides about the tab: an empty first paragraph still
  // counts, and the next one is set off from it.
  bool first = true;
  while (V_DC_MoreElementChildren(it.h) == 1) {
    // Declared inside the loop so that the handles are released at the end of every turn.
    MarginalHandle block, runs, runIt;
    V_DC_GetElementChild(it.h, block.out());
    std::string text;
    // A block without content of its own adds an empty text but keeps its place between the tabs.
    if (V_DC_GetELEMENT(block.h, "content", runs.out()) == 1 && V_DC_IterateElementChildren(runs.h, runIt.out()) == 1)
      while (V_DC_MoreElementChildren(runIt.h) == 1) {
        MarginalHandle run;
        V_DC_GetElementChild(runIt.h, run.out());
        text += StringMember(run.h, "text");
        V_DC_NextElementChild(runIt.h);
      }
    joined += (first ? "" : "\t") + text;
    first = false;
    V_DC_NextElementChild(it.h);
  }
  return joined;
}

TEST(DocxHdrFtr, TheDocumentCoreRoadHasTheFirstSectionsMarginals) {
  const std::string& folder = DocxTest_NotesFixtureDir();
  const auto expected = ExpectedSlots(folder + "/hdrftr.expected");
  const std::string json = folder + "/hdrftr.json";
  VkFileHostDocument* host = nullptr;
  ASSERT_EQ(V_FileHostOpenA((folder + "/hdrftr.docx").c_str(), nullptr, nullptr, &host), VK_SUCCESS);
  DocCoreOutputRecord output = {};
  output.uStructSize = sizeof output;
  output.OutputFile = json.c_str();
  ASSERT_EQ(V_FileHostLoadDocCore(host, &output), VK_SUCCESS);
  // Closed before the import, so everything checked from here on comes from the written JSON.
  V_FileHostClose(host);
  MarginalHandle doc, section;
  ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS);
  ASSERT_EQ(V_DCE_GetSection(doc.h, 0, section.out()), VK_SUCCESS);
  // Builder kinds: 0 default, 1 even, 2 first.
  const char* const kPositionSlot[3] = {"default", "even", "first"};
  for (int kind = 0; kind < 2; ++kind)
    for (int position = 0; position < 3; ++position) {
      MarginalHandle marginal;
      ASSERT_EQ(V_DCE_GetMarginal(doc.h, section.h, kind, position, marginal.out()), VK_SUCCESS);
      // Section 0 is the first section in the expected file too. Kind 1 with position 2, for
      // example, looks up "0 footer first".
      const std::string key = std::string("0 ") + (kind == 0 ? "header " : "footer ") + kPositionSlot[position];
      EXPECT_EQ(ContentTexts(marginal.h), expected.at(key)) << key;
    }
  std::ifstream in(json);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str().find("Header of section three"), std::string::npos);
  EXPECT_EQ(all.str().find("Footer of section two"), std::string::npos);
  // The body text of section three shows that the later sections were written, so the missing
  // header and footer texts above are not just the result of output that stops early.
  EXPECT_NE(all.str().find("Body of section three"), std::string::npos);
  std::remove(json.c_str());
}

}  // namespace docx_hdrftr_test
