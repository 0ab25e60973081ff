// Whole-document work on hostile page trees ends with what the file holds,
// and the caller's stop check ends walks and renders, also inside a tiling
// that repeats without bound.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "vkpdfpsengine_annot.h"
#include "vkpdfpsengine_contents.h"
#include "vkpdfpsengine_forms.h"
#include "vkpdfpsengine_objects.h"
#include "vkkrn_memory.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace {

std::string WriteScratch(const std::string& name, const std::vector<std::string>& objects) {
  const std::string path = pdf_fixtures::ScratchDir() + "/" + name;
  const std::string pdf = pdf_fixtures::AssemblePdf(objects);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool ok = fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  return fclose(f) == 0 && ok ? path : "";
}

const char* const kTextPage =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
const char* const kText = "<< /Length 36 >>\nstream\nBT /F1 24 Tf 72 700 Td (Hello) Tj ET\nendstream";
const char* const kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// One page under a tree that claims the largest count there is.
std::string HugeCountFile() {
  return WriteScratch("huge_count.pdf", {"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", kTextPage, kText,
                                         kFont});
}

// A subtree that claims a million pages over one, before a second page.
std::string NestedCountFile() {
  std::string second = kTextPage;
  second.replace(second.find("/Parent 2 0 R"), 13, "/Parent 6 0 R");
  return WriteScratch("nested_count.pdf", {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [6 0 R 3 0 R] /Count 1000001 >>", kTextPage, kText,
                                           kFont, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 1000000 >>",
                                           second});
}

// A page of 300,000 small fills: costly to read and to draw.
std::string ManyFillsFile() {
  std::string ops;
  ops.reserve(300000 * 20);
  for (int i = 0; i < 300000; ++i) {
    char op[40];
    snprintf(op, sizeof op, "%d %d 2 2 re f\n", i % 600, (i / 600) % 780);
    ops += op;
  }
  return WriteScratch("many_fills.pdf", {"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                         "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops +
                                             "endstream"});
}

// One page listed 200,000 times in one Kids array.
std::string RepeatedKidsFile() {
  std::string kids;
  kids.reserve(200000 * 6);
  for (int i = 0; i < 200000; ++i) kids += "3 0 R ";
  return WriteScratch("repeated_kids.pdf", {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [" + kids + "] /Count 200000 >>", kTextPage, kText,
                                            kFont});
}

// A page filled with a tiling pattern of 0.01-point step: thousands of
// millions of tiles.
std::string TinyTileFile() {
  const std::string tile = "0 0 0.005 0.005 re f";
  return WriteScratch(
      "tiny_tile.pdf",
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Pattern << /P1 5 0 R >> "
       ">> >>",
       "<< /Length 36 >>\nstream\n/Pattern cs /P1 scn 0 0 612 792 re f\nendstream",
       "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.01 0.01] /XStep 0.01 /YStep 0.01 "
       "/Resources << >> /Length " +
           std::to_string(tile.size()) + " >>\nstream\n" + tile + "\nendstream"});
}

// Text in a Type 3 font whose one glyph claims a box of 2e8 glyph units a
// side: at 12 points a pixmap of millions of pixels a side, terabytes.
std::string HugeType3GlyphFile() {
  const std::string glyph = "1000 0 -100000000 -100000000 100000000 100000000 d1 -100000000 -100000000 200000000 "
                            "200000000 re f";
  const std::string text = "BT /T3 12 Tf 100 400 Td (A) Tj ET 0 0 1 rg 72 72 100 100 re f";
  return WriteScratch(
      "huge_type3_glyph.pdf",
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /T3 5 0 R >> >> "
       ">>",
       "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 "
       "/LastChar 65 /Widths [1000] /Encoding << /Type /Encoding /Differences [65 /a] >> /CharProcs << /a 6 0 R >> "
       "/Resources << >> >>",
       "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"});
}

// A form whose table puts one object 7 bytes off: the widget itself, the
// field's font, or (no table at all) every object. The library repairs the
// table when it meets the object, while the page and its appearances load.
std::string FormNeedingRepair(const std::string& name, int misplaced) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 6 0 "
      "R >> >> /NeedAppearances true >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (value) /Rect [72 700 300 720] /P 3 0 R /DA (/Helv 12 "
      "Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Square /Rect [72 600 300 650] /C [1 0 0] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  std::string pdf = pdf_fixtures::AssemblePdf(objects);
  const size_t table = pdf.rfind("\nxref\n") + 1;
  if (misplaced == 0) {
    pdf.resize(table);
  } else {
    // The table's line for the object: ten digits of offset, moved on by 7.
    const size_t line = pdf.find('\n', pdf.find('\n', table) + 1) + 1 + size_t(misplaced) * 20;
    char digits[11];
    std::snprintf(digits, sizeof digits, "%010ld", std::stol(pdf.substr(line, 10)) + 7);
    pdf.replace(line, 10, digits);
  }
  const std::string path = pdf_fixtures::ScratchDir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool ok = fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  return fclose(f) == 0 && ok ? path : "";
}

// The engine's whole-document entries over every page, each giving back
// what it made; the status of each.
struct WholeDocumentCall {
  const char* name;
  std::function<int(PdfEngineFileObject*)> run;
};

std::vector<WholeDocumentCall> WholeDocumentCalls() {
  return {
      {"document information",
       [](PdfEngineFileObject* f) {
         PdfEngineDocumentProperties props{};
         props.structSize = sizeof props;
         PdfEngineList pages{sizeof(PdfEngineList), 0, nullptr};
         int32_t count = 0;
         const int rc = V_PdfEngineGetDocumentInformation(f, nullptr, nullptr, &props, &pages, &count, nullptr,
                                                          nullptr, nullptr, nullptr, nullptr, nullptr);
         V_PdfEngineFreeDocumentProperties(&props);
         V_PdfEngineFreePages(&pages);
         return rc;
       }},
      {"annotations",
       [](PdfEngineFileObject* f) {
         PdfEngineAnnotationList list{};
         const int rc = V_PdfEngineExtractAnnotations(f, nullptr, nullptr, &list, 1, -1, 0);
         V_PdfEngineFreeAnnotations(&list);
         return rc;
       }},
      {"contents",
       [](PdfEngineFileObject* f) {
         PdfEngineList objects{}, bookmarks{}, links{};
         PdfEngineHyperlinkList hyperlinks{};
         PdfEngineAnnotationList annotations{};
         PdfEngineFormFieldList fields{};
         PdfEngineSignatureList signatures{};
         const int rc = V_PdfEngineExtractDocumentContents(f, nullptr, nullptr, 1, -1, &objects, &hyperlinks, nullptr,
                                                           &bookmarks, &links, &annotations, &fields, &signatures,
                                                           PDF_ENGINE_CONTENTS_PLAIN_PAGES);
         V_PdfEngineFreeObjects(&objects);
         V_PdfEngineFreeBookmarks(&bookmarks);
         V_PdfEngineFreeInternalLinks(&links);
         V_PdfEngineFreeHyperlinks(&hyperlinks);
         V_PdfEngineFreeAnnotations(&annotations);
         V_PdfEngineFreeFormFields(&fields);
         V_PdfEngineFreeSignatures(&signatures);
         return rc;
       }},
      {"objects",
       [](PdfEngineFileObject* f) {
         PdfEngineList objects{sizeof(PdfEngineList), 0, nullptr};
         const int rc = V_PdfEngineExtractObjects(f, nullptr, nullptr, 1, -1, &objects);
         V_PdfEngineFreeObjects(&objects);
         return rc;
       }},
      {"resources",
       [](PdfEngineFileObject* f) {
         PdfEngineList images{sizeof(PdfEngineList), 0, nullptr}, fonts{sizeof(PdfEngineList), 0, nullptr};
         int32_t reserved = 0;
         const int rc = V_PdfEngineExtractResources(f, nullptr, nullptr, &images, &fonts, 1, -1, &reserved);
         V_PdfEngineFreeImages(&images);
         V_PdfEngineFreeFonts(&fonts);
         return rc;
       }},
      {"bookmarks and links",
       [](PdfEngineFileObject* f) {
         PdfEngineList marks{sizeof(PdfEngineList), 0, nullptr}, links{sizeof(PdfEngineList), 0, nullptr};
         const int rc = V_PdfEngineExtractBookmarksAndLinks(f, nullptr, nullptr, &marks, &links, 1, -1);
         V_PdfEngineFreeBookmarks(&marks);
         V_PdfEngineFreeInternalLinks(&links);
         return rc;
       }},
      {"form fields",
       [](PdfEngineFileObject* f) {
         PdfEngineFormFieldList fields{};
         const int rc = V_PdfEngineLoadFormFields(f, nullptr, nullptr, &fields, 1, -1);
         V_PdfEngineFreeFormFields(&fields);
         return rc;
       }},
      {"signatures",
       [](PdfEngineFileObject* f) {
         PdfEngineSignatureList signatures{};
         const int rc = V_PdfEngineLoadAndVerifySignatures(f, nullptr, nullptr, &signatures, 1, -1);
         V_PdfEngineFreeSignatures(&signatures);
         return rc;
       }},
      {"image count", [](PdfEngineFileObject* f) {
         int32_t count = 0;
         return V_PdfEngineGetImageCount(f, 1, -1, 0, &count);
       }}};
}

class EngineBounds : public engine_fixtures::EngineFixtureTest {};

struct StopAfter {
  int calls = 0;
  int allowed = 0;
};

int32_t StopWhenDue(void* user) {
  auto* s = static_cast<StopAfter*>(user);
  return ++s->calls > s->allowed ? VK_ERR_USER_ABORT : VK_SUCCESS;
}

int32_t DropBand(PdfEngineBand* band, void*);

TEST_F(EngineBounds, HostilePageTreesCountWhatTheFileHolds) {
  // The pages a tree holds, whatever its Counts claim (0: a page listed
  // more often than the file has objects counts once per object).
  const std::pair<std::string, int> files[] = {{HugeCountFile(), 1}, {NestedCountFile(), 2}, {RepeatedKidsFile(), 0}};
  for (const auto& [path, held] : files) {
    ASSERT_FALSE(path.empty());
    SCOPED_TRACE(path);
    int32_t bpp = 24, pages = 0, objects = 0;
    ASSERT_EQ(1, V_PdfEngineGetInfo(V_PdfFileCreateFromPath(path.c_str()), 1, &bpp, &pages, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &objects, nullptr));
    EXPECT_EQ(pages, held ? held : objects);
    // Each counted page draws: a whole-document walk has every page.
    for (int page = 1; page <= pages; ++page) {
      int32_t rect[4] = {0, 0, 612, 792};
      EXPECT_EQ(1, V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), nullptr, page, 0, 72, 72, nullptr,
                                             nullptr, rect, 792, DropBand, nullptr, 0, nullptr))
          << page;
    }
    // Whole-document walks ask the stop check at every page they visit: a
    // walk of the claimed or repeated pages would ask it thousands of times.
    // The check stops the walk at the first page past those held, so such a
    // walk fails at once rather than running through the claimed count.
    for (const WholeDocumentCall& call : WholeDocumentCalls()) {
      SCOPED_TRACE(call.name);
      StopAfter visits;
      visits.allowed = pages;
      V_PdfEngineSetStopCallback(StopWhenDue, &visits);
      call.run(V_PdfFileCreateFromPath(path.c_str()));
      V_PdfEngineSetStopCallback(nullptr, nullptr);
      EXPECT_LE(visits.calls, pages);
    }
  }
}

TEST_F(EngineBounds, TheStopCheckEndsWholeDocumentWalks) {
  const std::string path = RepeatedKidsFile();
  ASSERT_FALSE(path.empty());
  for (const WholeDocumentCall& call : WholeDocumentCalls()) {
    if (std::string(call.name) == "image count") continue;  // reads no page, walks nothing
    SCOPED_TRACE(call.name);
    StopAfter stop;
    V_PdfEngineSetStopCallback(StopWhenDue, &stop);
    const int rc = call.run(V_PdfFileCreateFromPath(path.c_str()));
    V_PdfEngineSetStopCallback(nullptr, nullptr);
    EXPECT_EQ(VK_ERR_USER_ABORT, rc);
    EXPECT_EQ(1, stop.calls) << "asked once, at the first page";
  }
  // Without the check the same walk runs to the end.
  PdfEngineAnnotationList list{};
  EXPECT_EQ(1, V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(path.c_str()), nullptr, nullptr, &list, 1, -1, 0));
  V_PdfEngineFreeAnnotations(&list);
}

int32_t DropBand(PdfEngineBand* band, void*) {
  V_PdfEngineFreeImageHandle(band->pixels);
  return 1;
}

TEST_F(EngineBounds, TheStopCheckEndsATilingInsideOneBand) {
  const std::string path = TinyTileFile();
  ASSERT_FALSE(path.empty());
  // Asked between bands once, then inside the band's drawing.
  StopAfter stop;
  stop.allowed = 3;
  V_PdfEngineSetStopCallback(StopWhenDue, &stop);
  int32_t rect[4] = {0, 0, 816, 1056};
  const int rc = V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), nullptr, 1, 0, 96, 96, nullptr,
                                           nullptr, rect, 1056, DropBand, nullptr, 0, nullptr);
  V_PdfEngineSetStopCallback(nullptr, nullptr);
  EXPECT_EQ(VK_ERR_USER_ABORT, rc);
  EXPECT_EQ(4, stop.calls);
}

TEST_F(EngineBounds, FormsOfAFileRepairedWhileItsPageLoadsAreRead) {
  // Under the sanitizers, the page and the repaired table are not lost either.
  for (const int misplaced : {0, 4, 6}) {
    SCOPED_TRACE(misplaced);
    const std::string path = FormNeedingRepair("repair" + std::to_string(misplaced) + ".pdf", misplaced);
    ASSERT_FALSE(path.empty());
    PdfEngineFormFieldList fields{};
    ASSERT_EQ(1, V_PdfEngineLoadFormFields(V_PdfFileCreateFromPath(path.c_str()), nullptr, nullptr, &fields, 1, -1));
    ASSERT_EQ(1, fields.count);
    EXPECT_STREQ("name", fields.items[0].name);
    V_PdfEngineFreeFormFields(&fields);
  }
}

struct BandPixels {
  int bands = 0;
  int blue = 0;  // pixels of the square under the glyph
};

int32_t CountBlue(PdfEngineBand* band, void* user) {
  auto* seen = static_cast<BandPixels*>(user);
  ++seen->bands;
  void* window = nullptr;
  uint64_t available = 0;
  if (V_PdfHugeMemoryAccess(band->pixels, &window, 0, 0, &available) == VK_SUCCESS) {
    const auto* px = static_cast<const uint8_t*>(window);
    for (uint64_t i = 0; i + 2 < available; i += 3)
      if (px[i] < 40 && px[i + 1] < 40 && px[i + 2] > 200) ++seen->blue;
  }
  V_PdfEngineFreeImageHandle(band->pixels);
  return 1;
}

int64_t PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(EngineBounds, AHugeType3GlyphStaysWithinTheMemoryLimit) {
  const std::string path = HugeType3GlyphFile();
  ASSERT_FALSE(path.empty());
  const int64_t before = PeakResidentKiB();
  V_SetMemoryLimit(int64_t(768) << 20);
  BandPixels seen;
  int32_t rect[4] = {0, 0, 612, 792};
  const int rc = V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), nullptr, 1, 0, 72, 72, nullptr,
                                           nullptr, rect, 792, CountBlue, &seen, 0, nullptr);
  V_SetMemoryLimit(0);
  // The page draws without the glyph's terabytes.
  EXPECT_EQ(1, rc);
  EXPECT_EQ(1, seen.bands);
  EXPECT_GT(seen.blue, 5000) << "the rest of the page is drawn";
  EXPECT_LT(PeakResidentKiB() - before, int64_t(1) << 20) << "grew by less than 1 GiB";
}

}  // namespace

namespace {

// A program's stop road: its SIGTERM handler sets a flag that the thread's
// kernel status callback (or the engine's stop callback) reads.
volatile sig_atomic_t g_terminated = 0;
void OnTerminate(int) { g_terminated = 1; }

struct TerminatingPoll {
  int calls = 0;
};

// The signal arrives while the page is being read: at the second question.
int32_t AskAfterSignal(TerminatingPoll* poll) {
  if (++poll->calls == 2) raise(SIGTERM);
  return g_terminated ? VK_ERR_USER_ABORT : VK_SUCCESS;
}

TEST_F(EngineBounds, ASignalThroughTheStopRoadEndsACostlyPage) {
  const std::string path = ManyFillsFile();
  ASSERT_FALSE(path.empty());
  struct sigaction handler {}, previous{};
  handler.sa_handler = OnTerminate;
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(0, sigaction(SIGTERM, &handler, &previous));
  int32_t rect[4] = {0, 0, 612, 792};
  for (const bool kernelRoad : {true, false}) {
    SCOPED_TRACE(kernelRoad ? "kernel status callback" : "engine stop callback");
    g_terminated = 0;
    TerminatingPoll poll;
    if (kernelRoad)
      V_SetStatusCallBack([](int, void* user) { return AskAfterSignal(static_cast<TerminatingPoll*>(user)); }, &poll);
    else
      V_PdfEngineSetStopCallback([](void* user) { return AskAfterSignal(static_cast<TerminatingPoll*>(user)); },
                                 &poll);
    const int rc = V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), nullptr, 1, 0, 72, 72, nullptr,
                                             nullptr, rect, 792, DropBand, nullptr, 0, nullptr);
    V_SetStatusCallBack(nullptr, nullptr);
    V_PdfEngineSetStopCallback(nullptr, nullptr);
    EXPECT_EQ(VK_ERR_USER_ABORT, rc);
    // Stopped inside the page's reading, at the question after the signal
    // (the whole page would ask more than a thousand times).
    EXPECT_EQ(2, poll.calls);
  }
  sigaction(SIGTERM, &previous, nullptr);
  // Unasked, the same page draws.
  EXPECT_EQ(1, V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(path.c_str()), nullptr, 1, 0, 72, 72, nullptr, nullptr,
                                         rect, 792, DropBand, nullptr, 0, nullptr));
}

}  // namespace
