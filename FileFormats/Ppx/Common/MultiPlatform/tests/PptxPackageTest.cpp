// The package layer: strings and XML access, relationship targets, and part
// discovery of script-made packages through fltInfo (slide counts, hidden
// slides, shared layouts, refused packages, page sizes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MemMgmnt.h"
#include "Pptx.h"
#include "PptxFilter.h"
#include "PptxPlaceholder.h"
#include "PptxTestSupport.h"
#include "PptxView.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// One relationship target with the folder of the part that names it, and the folder, file name and
// full path that must come out.
struct TargetCase {
  const char* folder;
  const char* target;
  const char* outFolder;
  const char* fileName;
  const char* path;
};

// A relative target starts from the folder of the naming part, and each ".." removes one level:
// "ppt/slides" with "../../docProps/x.xml" climbs to the root and gives "docProps/x.xml". A target
// with a leading slash ignores that folder. Results never begin with a slash, whichever form came
// in.
TEST(PptxTargets, ResolveAgainstThePartFolder) {
  const TargetCase cases[] = {
      {"", "ppt/presentation.xml", "ppt", "presentation.xml", "ppt/presentation.xml"},
      {"ppt", "slides/slide1.xml", "ppt/slides", "slide1.xml", "ppt/slides/slide1.xml"},
      {"ppt/slides", "../slideLayouts/slideLayout2.xml", "ppt/slideLayouts", "slideLayout2.xml",
       "ppt/slideLayouts/slideLayout2.xml"},
      {"ppt/slides", "/ppt/media/image1.png", "ppt/media", "image1.png", "ppt/media/image1.png"},
      {"ppt", "theme1.xml", "ppt", "theme1.xml", "ppt/theme1.xml"},
      {"ppt/slides", "../../docProps/x.xml", "docProps", "x.xml", "docProps/x.xml"},
      {"", "/ppt/presentation.xml", "ppt", "presentation.xml", "ppt/presentation.xml"},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.target);
    // The three results are separate strings that the caller owns and releases with Pptx_FreeText.
    char *folder = nullptr, *file = nullptr, *path = nullptr;
    ASSERT_EQ(Pptx_ResolveTarget(c.folder, c.target, &folder, &file, &path), VK_SUCCESS);
    EXPECT_STREQ(folder, c.outFolder);
    EXPECT_STREQ(file, c.fileName);
    EXPECT_STREQ(path, c.path);
    Pptx_FreeText(folder);
    Pptx_FreeText(file);
    Pptx_FreeText(path);
  }
}

// Case does not matter for the true words, and text that is null, empty or cut short, such as "o"
// for "on", counts as false.
TEST(PptxStrings, BooleanRuleAndNumbers) {
  const struct {
    const char* text;
    int value;
  } booleans[] = {{"1", 1}, {"true", 1}, {"True", 1}, {"yes", 1}, {"on", 1}, {"ON", 1}, {"0", 0},
                  {"false", 0}, {"off", 0}, {"", 0}, {nullptr, 0}, {"o", 0}};
  for (const auto& b : booleans) EXPECT_EQ(Pptx_IsTrue(b.text), b.value) << (b.text ? b.text : "(null)");
  // A plain number is in thousandths of a percent, so 50000 is 0.5, while a percent sign makes it
  // a plain percentage, so "25%" is 0.25.
  EXPECT_DOUBLE_EQ(Pptx_ParseNumber("50000"), 0.5);
  EXPECT_DOUBLE_EQ(Pptx_ParseNumber("25%"), 0.25);
  EXPECT_DOUBLE_EQ(Pptx_ParseNumber(nullptr), 0);
  // Six digits leave the top byte zero; eight digits put the first pair there.
  EXPECT_EQ(Pptx_ParseHexColor("FF8000"), 0x00FF8000u);
  EXPECT_EQ(Pptx_ParseHexColor("80FF8000"), 0x80FF8000u);
  int32_t count = 0;
  // Empty pieces are kept, so the count is always one more than the number of separators: "a,,b"
  // gives 3 pieces and an empty string gives 1. Pptx_FreeStrings needs that count to release them.
  char** pieces = Pptx_SplitString("a,,b", ',', &count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(pieces[0], "a");
  EXPECT_STREQ(pieces[1], "");
  EXPECT_STREQ(pieces[2], "b");
  Pptx_FreeStrings(pieces, count);
  pieces = Pptx_SplitString("", ',', &count);
  EXPECT_EQ(count, 1);
  Pptx_FreeStrings(pieces, count);
  char* text = nullptr;
  // With the last argument 1, slashes at the start of a still empty text are dropped, so "//ppt"
  // becomes "ppt". Once there is text the slash stays, and "/x" then makes "ppt/x".
  EXPECT_EQ(Pptx_StrAppend(&text, "//ppt", 1), VK_SUCCESS);
  EXPECT_EQ(Pptx_StrAppend(&text, "/x", 1), VK_SUCCESS);
  EXPECT_STREQ(text, "ppt/x");
  EXPECT_EQ(Pptx_StrAppend(nullptr, "a", 0), 0);
  Pptx_FreeText(text);
}

// The new size comes before the old one. The function must be told the old size, because it clears
// from there on: growing from 8 to 64 keeps bytes 0 to 7 and zeroes 8 to 63. A null block with old
// size 0 is a fresh allocation.
TEST(PptxMemory, GrowthZeroesWhatItAdds) {
  auto* block = static_cast<uint8_t*>(MemMgmnt_ReallocZero(nullptr, 8, 0, 1));
  ASSERT_NE(block, nullptr);
  // The fill value differs from zero, so that kept bytes and cleared bytes can be told apart after
  // the growth.
  std::memset(block, 0xAB, 8);
  block = static_cast<uint8_t*>(MemMgmnt_ReallocZero(block, 64, 8, 1));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[7], 0xAB);
  for (int i = 8; i < 64; ++i) ASSERT_EQ(block[i], 0) << i;
  block = static_cast<uint8_t*>(MemMgmnt_Realloc(block, 4));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[3], 0xAB);
  V_LocalFree(block, VK_SRC);
}

TEST(PptxXml, LocalNamesWithoutCaseAndBodyText) {
  pugi::xml_document doc;
  // Upper-case names, a prefix in another case and an empty second paragraph are put in on
  // purpose, so that each lookup below has something to ignore.
  ASSERT_TRUE(doc.load_string("<P:SLD Show='0'><p:cSld/><p:txBody><a:p><a:r><a:t>Hello</a:t></a:r>"
                              "<a:r><a:t> world</a:t></a:r></a:p><a:p><a:t/></a:p></p:txBody></P:SLD>"));
  const pugi::xml_node root = Xml_ChildByLocalName(doc, "sld");
  ASSERT_TRUE(root);
  EXPECT_TRUE(Xml_ChildByLocalName(root, "CSLD"));
  EXPECT_STREQ(Xml_AttributeNoCase(root, "show").value(), "0");
  // The runs are joined as they stand, so the space comes from the second run itself. The empty
  // second paragraph adds nothing, not even a line break.
  char* text = Pptx_TextBodyText(Xml_ChildByLocalName(root, "txBody"));
  EXPECT_STREQ(text, "Hello world");
  Pptx_FreeText(text);
  // An element without text gives null, not an empty string, and so does an attribute that is
  // absent. Callers have to check before they use the result.
  EXPECT_EQ(Pptx_TextBodyText(Xml_ChildByLocalName(root, "cSld")), nullptr);
  char* value = Xml_GetText(root, "show");
  EXPECT_STREQ(value, "0");
  Pptx_FreeText(value);
  EXPECT_EQ(Xml_GetText(root, "absent"), nullptr);
}

// fltInfo straight on a fixture, with a slot that keeps the block.
struct Described {
  int status = 0;
  FilterFileInfo info{};
  FilterDataSlot slot{};
  // The block belongs to this object, so pointers taken from it, such as the presentation in the
  // tests below, are good only while the object lives.
  ~Described() {
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
  // Null until a description has succeeded, so check status before following the pointer.
  XppBlock* block() const { return static_cast<XppBlock*>(slot.Block); }
};

// Fills an object of the caller because gtest's ASSERT macros return without a value and need a
// void function, and because the block must not change owner. The file is closed before returning;
// just the block and the copied info outlast the call.
void Describe(Described* out, const std::string& path, int32_t dpi, bool hidden, const char* password = nullptr) {
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  ASSERT_NE(file, VK_INVALID_RHANDLE) << path;
  out->slot.KindValue = 7;
  PptxInfoCall call(path.c_str(), file, &out->slot, dpi, hidden, password);
  out->status = fltInfo(&call.record);
  out->info = call.info;
  V_RedirectedClose(file);
}

// What drawing reads beyond the description: the slides' relationships,
// layouts, masters, themes and placeholder tables.
int ReadSlideParts(Described* d, const std::string& path) {
  // Describe has closed its handle, so the package is opened again by path. The block must exist,
  // so callers make sure first that the description succeeded.
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  PpxArchive package{file, nullptr};
  // The partsOnce member sits in the block beside the presentation, so the memory of having read
  // the parts lasts as long as the parts do.
  const int status = Pptx_ReadSlideParts(&package, &d->block()->presentation, &d->block()->partsOnce);
  // The archive works on the handle, so it is closed first and the handle after it, whatever the
  // read returned.
  PpxArchive_Close(&package);
  V_RedirectedClose(file);
  return status;
}

// One fixture with the hidden-slides choice and what fltInfo must answer. The page count is
// compared only when the expected status is success.
struct CountCase {
  const char* file;
  bool hidden;
  int status;
  int32_t pages;
};

// The pairs with and without hidden slides show the rule: a deck is refused with VK_ERR_FORMAT
// when no slide is left to show. pk_allhidden.pptx fails that way, yet has 2 pages when hidden
// slides are asked for; pk_hidden.pptx goes from 2 to 4.
TEST(PptxDiscovery, SlideCountsAndRefusedPackages) {
  const CountCase cases[] = {
      {"pk_plain.pptx", false, VK_SUCCESS, 3},       {"pk_hidden.pptx", false, VK_SUCCESS, 2},
      {"pk_hidden.pptx", true, VK_SUCCESS, 4},       {"pk_allhidden.pptx", false, VK_ERR_FORMAT, 0},
      {"pk_allhidden.pptx", true, VK_SUCCESS, 2},    {"pk_targets.pptx", false, VK_SUCCESS, 4},
      {"pk_upper_root.pptx", false, VK_SUCCESS, 1},  {"pk_showmaster.pptx", false, VK_SUCCESS, 5},
      {"pk_nosize.pptx", false, VK_SUCCESS, 1},      {"bad_norels.pptx", false, VK_ERR_FORMAT, 0},
      {"bad_pkware.pptx", false, VK_ERR_FORMAT, 0},  {"bad_size_zero.pptx", false, VK_ERR_FORMAT, 0},
      {"bad_size_negative.pptx", false, VK_ERR_FORMAT, 0}, {"bad_size_huge.pptx", false, VK_ERR_FORMAT, 0},
      {"bad_many_ids.pptx", true, VK_SUCCESS, 100000}, {"pk_deep_groups.pptx", false, VK_SUCCESS, 1},
      // A slide part that cannot be read has no slide root: not shown, and
      // drawn empty when hidden slides are asked for.
      {"bad_deep_groups.pptx", false, VK_ERR_FORMAT, 0}, {"bad_deep_groups.pptx", true, VK_SUCCESS, 1},
      {"bad_bomb.pptx", false, VK_ERR_FORMAT, 0},    {"bad_bomb.pptx", true, VK_SUCCESS, 1},
      {"bad_claims_4gb.pptx", false, VK_ERR_FORMAT, 0}, {"bad_claims_4gb.pptx", true, VK_SUCCESS, 1},
      // The presentation's relationships name the presentation part itself as its slide.
      {"bad_selfrels.pptx", false, VK_ERR_FORMAT, 0}, {"bad_selfrels.pptx", true, VK_SUCCESS, 1},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.hidden ? " with hidden slides" : ""));
    // A new object for each case starts with an empty slot, so no block from the case before can
    // answer, and its block is freed before the next one.
    Described d;
    Describe(&d, PptxTest_Fixture(c.file), 96, c.hidden);
    EXPECT_EQ(d.status, c.status);
    if (c.status == VK_SUCCESS) {
      EXPECT_EQ(d.info.TotalPages, c.pages);
      EXPECT_EQ(d.info.Format, VK_FMT_PPTX);
      ASSERT_NE(d.block(), nullptr);
    } else {
      EXPECT_EQ(d.slot.Block, nullptr) << "a failed call keeps nothing";
    }
  }
  // For cut-off packages the test asks just for a negative status, not a particular code, and
  // again for an empty slot.
  for (const char* damaged : {"bad_truncated_directory.pptx", "bad_truncated_half.pptx"}) {
    Described d;
    Describe(&d, PptxTest_Fixture(damaged), 96, false);
    EXPECT_LT(d.status, 0) << damaged;
    EXPECT_EQ(d.slot.Block, nullptr);
  }
}

TEST(PptxDiscovery, PartsAreReadOnceAndShared) {
  Described d;
  Describe(&d, PptxTest_Fixture("pk_targets.pptx"), 96, false);
  ASSERT_EQ(d.status, VK_SUCCESS);
  // A reference into the block, not a copy, so the counts and pointers checked below change once
  // ReadSlideParts has run.
  const PptxPresentation& p = d.block()->presentation;
  // The description reads the presentation's own relationships and the
  // slides, nothing the count and size do not need.
  EXPECT_EQ(p.layoutCount, 0);
  EXPECT_EQ(p.themeCount, 0);
  for (int32_t i = 0; i < p.slideCount; ++i) EXPECT_EQ(p.slides[i].relationships, nullptr) << i;
  ASSERT_EQ(ReadSlideParts(&d, PptxTest_Fixture("pk_targets.pptx")), VK_SUCCESS);
  // Read once: a second call finds them read.
  const PptxPartRecord* layouts = p.layouts;
  ASSERT_EQ(ReadSlideParts(&d, PptxTest_Fixture("pk_targets.pptx")), VK_SUCCESS);
  EXPECT_EQ(p.layouts, layouts);
  EXPECT_EQ(p.layoutCount, 2);
  EXPECT_EQ(p.masterCount, 1);
  EXPECT_EQ(p.themeCount, 1);
  EXPECT_EQ(p.firstSlideNum, 5);
  // Slides 1 and 3 use one layout and slides 2 and 4 the other. That makes four slides but 2
  // layouts, 1 master and 1 theme, which shows that shared parts are stored once.
  EXPECT_EQ(p.slides[0].layoutIndex, p.slides[2].layoutIndex);
  EXPECT_EQ(p.slides[1].layoutIndex, p.slides[3].layoutIndex);
  EXPECT_NE(p.slides[0].layoutIndex, p.slides[1].layoutIndex);
  EXPECT_STREQ(p.slides[3].path, "ppt/slides/slide4.xml");
  EXPECT_STREQ(p.layouts[1].path, "ppt/slideLayouts/slideLayout2.xml");
  for (int32_t i = 0; i < p.slideCount; ++i) {
    // Slides keep their relationships; each page parses its own tree.
    EXPECT_NE(p.slides[i].relationships, nullptr) << i;
    EXPECT_EQ(p.slides[i].document, nullptr) << i;
    EXPECT_TRUE(p.slides[i].themeElements) << i;
  }
  EXPECT_TRUE(p.layouts[0].spTree);
  // Slides of one layout get equal placeholder tables, each its own copy.
  for (int32_t i = 0; i < 2; ++i) {
    const PptxPlaceholderTables* first = p.slides[i].placeholders;
    const PptxPlaceholderTables* again = p.slides[i + 2].placeholders;
    ASSERT_TRUE(first && again) << i;
    EXPECT_NE(first, again) << i;
    // The tables are separate objects, but their shape pointers are equal: both lead to the same
    // node in the shared layout's tree. That tree must therefore outlive the tables.
    EXPECT_EQ(again->body.shape, first->body.shape) << i;
    EXPECT_TRUE(first->body.shape) << i;
    EXPECT_EQ(again->body.hasFrame, 1) << i;
    EXPECT_DOUBLE_EQ(again->body.cx, 96) << i;
  }
  EXPECT_NE(p.slides[0].placeholders->body.shape, p.slides[1].placeholders->body.shape);
  Described upper;
  Describe(&upper, PptxTest_Fixture("pk_upper_root.pptx"), 96, false);
  ASSERT_EQ(upper.status, VK_SUCCESS);
  ASSERT_EQ(ReadSlideParts(&upper, PptxTest_Fixture("pk_upper_root.pptx")), VK_SUCCESS);
  EXPECT_TRUE(upper.block()->presentation.masters[0].spTree);

  // 100,000 list entries naming one slide: one parse, shared by all.
  Described many;
  Describe(&many, PptxTest_Fixture("bad_many_ids.pptx"), 96, true);
  ASSERT_EQ(many.status, VK_SUCCESS);
  ASSERT_EQ(ReadSlideParts(&many, PptxTest_Fixture("bad_many_ids.pptx")), VK_SUCCESS);
  const PptxPresentation& m = many.block()->presentation;
  // The first entry is marked as owner and the last is not, while both hold the same relationships
  // pointer. Code that releases slides has to respect that mark, or shared data would be released
  // more than once.
  EXPECT_EQ(m.slides[0].ownsDocument, 1);
  EXPECT_EQ(m.slides[99999].ownsDocument, 0);
  EXPECT_EQ(m.slides[99999].relationships, m.slides[0].relationships);
}

TEST(PptxDiscovery, ShowMasterSpOfSlidesAndLayouts) {
  Described d;
  Describe(&d, PptxTest_Fixture("pk_showmaster.pptx"), 96, false);
  ASSERT_EQ(d.status, VK_SUCCESS);
  ASSERT_EQ(ReadSlideParts(&d, PptxTest_Fixture("pk_showmaster.pptx")), VK_SUCCESS);
  const PptxPresentation& p = d.block()->presentation;
  // The two lists cover the mixed cases: the second slide says 0 on a layout that says 1, the
  // third says 1 on a layout that says 0, and the fourth has 0 in both. The slide's flag and the
  // layout's are thus kept apart and not merged while reading.
  const int32_t slideFlags[] = {1, 0, 1, 0, 1};
  const int32_t layoutFlags[] = {1, 1, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.slides[i].showMasterSp, slideFlags[i]) << i;
    // The layout is reached through the slide's layoutIndex, since layouts need not be stored in
    // slide order.
    EXPECT_EQ(p.layouts[p.slides[i].layoutIndex].showMasterSp, layoutFlags[i]) << i;
  }
}

// sldSz x dpi / 914400, truncated; and against LibreOffice's PDF within a pixel.
TEST(PptxDiscovery, PageSizeAtResolutions) {
  for (const char* name : {"pk_plain.pptx", "pk_widescreen.pptx", "lo_43.pptx", "lo_169.pptx", "lo_custom.pptx"}) {
    const auto found = PptxTest_Facts().find(name);
    if (found == PptxTest_Facts().end()) continue;  // LibreOffice missing
    const PptxFixtureFacts& facts = found->second;
    for (int32_t dpi : {96, 150, 300}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpi));
      Described d;
      Describe(&d, PptxTest_Fixture(name), dpi, false);
      ASSERT_EQ(d.status, VK_SUCCESS);
      // The fraction is cut off, not rounded: 9144000 at 96 dpi is exactly 960, but 5000000 would
      // be 524.93 and gives 524. Custom page sizes, in contrast, are rounded.
      EXPECT_EQ(d.info.Width, static_cast<int32_t>(facts.cx * dpi / 914400));
      EXPECT_EQ(d.info.Height, static_cast<int32_t>(facts.cy * dpi / 914400));
      EXPECT_EQ(d.info.XResolution, dpi);
      EXPECT_EQ(d.info.BitsPerPixel, 24);
      // Fixtures without a PDF are checked against the formula alone.
      if (facts.pdfPages > 0) {
        // A point is 1/72 inch, so 720 points at 96 dpi are 960 pixels. The tolerance of one pixel
        // takes up the cut-off fraction and the PDF's own rounding.
        EXPECT_NEAR(d.info.Width, facts.pdfWidthPt * dpi / 72, 1.0);
        EXPECT_NEAR(d.info.Height, facts.pdfHeightPt * dpi / 72, 1.0);
        EXPECT_EQ(d.info.TotalPages, facts.pdfPages);
      }
    }
  }
}

TEST(PptxDiscovery, LibreOfficeDecksWithHiddenSlidesAskedFor) {
  bool any = false;
  for (const char* name : {"lo_43.pptx", "lo_169.pptx", "lo_custom.pptx"}) {
    const auto found = PptxTest_Facts().find(name);
    // A deck that is not in the facts was not made on this machine and is passed over; if none was
    // made, the test is skipped and not counted as passed.
    if (found == PptxTest_Facts().end()) continue;
    any = true;
    Described d;
    Describe(&d, PptxTest_Fixture(name), 96, true);
    ASSERT_EQ(d.status, VK_SUCCESS) << name;
    // With hidden slides included, the page count must equal the number of entries in the slide
    // list, whatever the PDF shows.
    EXPECT_EQ(d.info.TotalPages, found->second.slideIds) << name;
  }
  if (!any) GTEST_SKIP() << "LibreOffice made no presentations here";
}

}  // namespace
