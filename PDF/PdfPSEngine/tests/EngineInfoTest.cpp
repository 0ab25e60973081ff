// Page and document information against pikepdf and qpdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "EngineFixtures.h"
#include "vkstatus.h"

namespace {

using engine_fixtures::Counts;
using engine_fixtures::EnginePath;
using engine_fixtures::FileFor;
using engine_fixtures::PasswordScript;
using engine_fixtures::ScriptedPassword;
using engine_fixtures::CommandOutput;


// The page count starts at -1, so a script that printed nothing cannot agree with the engine by
// chance.
struct PikepdfView {
  int pages = -1;
  std::vector<std::vector<double>> boxes;  // rotation then 20 numbers
  std::map<std::string, std::string> info;
  std::map<std::string, int64_t> times;
};

PikepdfView ReadWithPikepdf(const std::string& file, const std::string& password = "") {
  PikepdfView view;
  const char* script = getenv("VK_PDF_ENGINE_BOXES_SCRIPT");
  std::istringstream lines(CommandOutput(std::string("/usr/bin/python3 '") + script + "' '" + file + "' '" +
                                         password + "'"));
  // Each line begins with its kind, such as "pages 3", "info Title Some text" or "time ModDate
  // 86400". Lines of another kind are passed over.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "pages") {
      words >> view.pages;
    } else if (kind == "page") {
      std::vector<double> values;
      // Reads numbers until the line ends; the caller checks that there are 21.
      for (double v; words >> v;) values.push_back(v);
      view.boxes.push_back(values);
    } else if (kind == "info") {
      std::string key;
      words >> key;
      std::string rest;
      std::getline(words, rest);
      // getline leaves the space after the key in front of the text. Just that one is removed, so
      // a value with leading spaces of its own keeps them.
      view.info[key] = rest.empty() ? rest : rest.substr(1);
    } else if (kind == "time") {
      std::string key;
      int64_t t = 0;
      words >> key >> t;
      view.times[key] = t;
    }
  }
  return view;
}

class EngineInfo : public engine_fixtures::EngineFixtureTest {};

// Collects the outputs of one call. The numbers start at -1, so a field the engine did not write
// differs from a real 0 or 1.
struct DocumentFacts {
  int status = 0;
  PdfEngineDocumentProperties properties{};
  PdfEngineList pages{};
  int32_t count = -1, pdfA = -1, needs = -1, linearized = -1, portfolio = -1, embedded = -1, objects = -1;
};

void ReadFacts(const std::string& name, DocumentFacts* f, PdfEnginePasswordCallback cb = nullptr, void* user = nullptr) {
  // Both records must carry their size before the call; the default initialisers leave it at zero.
  f->properties.structSize = sizeof f->properties;
  f->pages.structSize = sizeof f->pages;
  f->status = V_PdfEngineGetDocumentInformation(FileFor(name), cb, user, &f->properties, &f->pages, &f->count,
                                                &f->pdfA, &f->needs, &f->linearized, &f->portfolio, &f->embedded,
                                                &f->objects);
}

// Releases what the engine allocated inside the two records, not the records themselves. It is
// also called after a failed read, when there may be nothing to release.
void FreeFacts(DocumentFacts* f) {
  V_PdfEngineFreeDocumentProperties(&f->properties);
  V_PdfEngineFreePages(&f->pages);
}

TEST_F(EngineInfo, PagesAndBoxesAgreeWithPikepdf) {
  for (const char* name : {"report.pdf", "geometry.pdf", "inherited.pdf", "report_linear.pdf", "type3.pdf"}) {
    SCOPED_TRACE(name);
    DocumentFacts f;
    ReadFacts(name, &f);
    ASSERT_EQ(1, f.status);
    const PikepdfView view = ReadWithPikepdf(EnginePath(name));
    const int qpdfPages = atoi(CommandOutput("qpdf --show-npages '" + EnginePath(name) + "'").c_str());
    EXPECT_EQ(qpdfPages, f.count);
    EXPECT_EQ(view.pages, f.count);
    // A hard stop, because the loop below indexes the list by the count.
    ASSERT_EQ(f.count, f.pages.count);
    auto* pages = static_cast<PdfEnginePageInfo*>(f.pages.items);
    for (int i = 0; i < f.count && i < static_cast<int>(view.boxes.size()); ++i) {
      const std::vector<double>& want = view.boxes[i];
      // One rotation and five boxes of four numbers: 1 + 5 * 4 = 21.
      ASSERT_EQ(21u, want.size());
      EXPECT_EQ(static_cast<int>(want[0]), pages[i].rotation) << "page " << i;
      double boxes[5][4];  // the record's doubles lie on 4-byte boundaries
      // Copies five boxes in one go, which relies on them lying one after another in the record,
      // starting with mediaBox and in the order the script prints them.
      memcpy(boxes, reinterpret_cast<const uint8_t*>(&pages[i]) + offsetof(PdfEnginePageInfo, mediaBox), sizeof boxes);
      // Number k of box b is at 1 + b * 4 + k, so the second number of the third box is want[10].
      for (int b = 0; b < 5; ++b)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(want[1 + b * 4 + k], boxes[b][k], 1e-3) << "page " << i << " box " << b;
    }
    // The answer is taken from the text qpdf prints, with its error output joined in, and not from
    // the exit status, which CommandOutput does not return.
    const bool linear = CommandOutput("qpdf --check-linearization '" + EnginePath(name) + "' 2>&1")
                            .find("no linearization errors") != std::string::npos;
    EXPECT_EQ(linear ? 1 : 0, f.linearized);
    EXPECT_EQ(0, f.pdfA);
    EXPECT_GT(f.objects, 0);
    FreeFacts(&f);
  }
}

TEST_F(EngineInfo, PdfAFlagOnlyForThePdfAExport) {
  DocumentFacts f;
  ReadFacts("report_pdfa.pdf", &f);
  ASSERT_EQ(1, f.status);
  EXPECT_EQ(1, f.pdfA);
  FreeFacts(&f);
}

TEST_F(EngineInfo, InfoTextsAndTimesAgreeWithPython) {
  DocumentFacts f;
  ReadFacts("info.pdf", &f);
  ASSERT_EQ(1, f.status);
  const PikepdfView view = ReadWithPikepdf(EnginePath("info.pdf"));
  const std::pair<const char*, char*> texts[] = {
      {"Title", f.properties.title},     {"Author", f.properties.author},   {"Subject", f.properties.subject},
      {"Keywords", f.properties.keywords}, {"Creator", f.properties.creator}, {"Producer", f.properties.producer},
      {"CreationDate", f.properties.creationDate}, {"ModDate", f.properties.modDate}};
  for (const auto& t : texts) {
    ASSERT_NE(nullptr, t.second) << t.first;
    // at() throws for a key the script did not print, so a missing entry fails the test and does
    // not pass as an empty text. The comparison is by content, since one side is a std::string.
    EXPECT_EQ(view.info.at(t.first), t.second) << t.first;
  }
  EXPECT_EQ(view.times.at("CreationDate"), f.properties.creationTime);
  EXPECT_EQ(view.times.at("ModDate"), f.properties.modTime);
  FreeFacts(&f);
  // Freeing must also clear the pointers, so that a second free or a late read cannot reach
  // released memory.
  const char* title = f.properties.title;
  void* items = f.pages.items;
  EXPECT_EQ(nullptr, title);
  EXPECT_EQ(nullptr, items);
}

TEST_F(EngineInfo, EncryptedFlagsWithoutPassword) {
  int32_t needs = -1, pdfA = -1, linearized = -1;
  // Only flags are asked for here, and those can be answered while the document is still locked.
  // The call succeeds although no password was given.
  EXPECT_EQ(1, V_PdfEngineGetDocumentInformation(FileFor("report_aes_256.pdf"), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, &pdfA, &needs, &linearized, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, needs);
  EXPECT_EQ(0, pdfA);
  int32_t count = 0;
  // The same file with the page count asked for as well: that needs the opened document, so the
  // missing password becomes the status.
  EXPECT_EQ(VK_ERR_PDF_NEED_PASSWORD,
            V_PdfEngineGetDocumentInformation(FileFor("report_aes_256.pdf"), nullptr, nullptr, nullptr, nullptr, &count,
                                              nullptr, &needs, nullptr, nullptr, nullptr, nullptr));
  PasswordScript script{{{"user", 1}}};
  DocumentFacts f;
  ReadFacts("report_aes_256.pdf", &f, ScriptedPassword, &script);
  EXPECT_EQ(1, f.status);
  EXPECT_EQ(20, f.count);
  // The flag tells that the file asks for a password, so it stays 1 after the right one was given.
  EXPECT_EQ(1, f.needs);
  EXPECT_EQ(0, f.pdfA);
  FreeFacts(&f);
  const int64_t freed = V_PdfFileFreedCount();
  // With every output left null there is nothing to answer, which is an invalid call. The file
  // object is freed even so.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_PdfEngineGetDocumentInformation(FileFor("report.pdf"), nullptr, nullptr, nullptr,
                                                                        nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                        nullptr, nullptr, nullptr));
  EXPECT_EQ(freed + 1, V_PdfFileFreedCount());
}

TEST_F(EngineInfo, FailedPageWalkIsAStatus) {
  // The page tree names itself: the walk fails, and that is not success.
  DocumentFacts f;
  ReadFacts("kidsloop.pdf", &f);
  // Reading the list checks the whole tree, so a negative status is required here, and no partly
  // filled list may be left behind.
  EXPECT_LT(f.status, 0);
  void* items = f.pages.items;
  EXPECT_EQ(nullptr, items);
  FreeFacts(&f);
}

// A fixture, its page counted from 1, and the wanted bits per pixel.
struct DepthCase {
  const char* file;
  int page;
  int want;
};

TEST_F(EngineInfo, DepthEstimates) {
  const DepthCase cases[] = {{"grey1.pdf", 1, 1},     {"grey4.pdf", 1, 4}, {"grey8.pdf", 1, 8},
                             {"indexed20.pdf", 1, 8}, {"fontonly.pdf", 1, 24}, {"report.pdf", 1, 24}};
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.file);
    int32_t bpp = 0, pages = 0, grey = -1;
    ASSERT_EQ(1, V_PdfEngineGetInfo(FileFor(c.file), c.page, &bpp, &pages, nullptr, nullptr, nullptr, nullptr, &grey,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // Grey pages keep their own depth and the indexed picture counts as 8 bits, while the page
    // with fonts alone and the mixed report are estimated at 24.
    EXPECT_EQ(c.want, bpp);
  }
}

TEST_F(EngineInfo, PageSizesAndRectangles) {
  // w and h are the page size before rotation, rw and rh the far corner of the rectangle after it.
  // Page 2 is turned by 90 degrees, so 612 x 792 becomes a rectangle of 792 x 612. Page numbers
  // outside the document are clamped: 0 and -3 give page 1, and 99 gives page 8, whose rectangle
  // is turned.
  struct SizeCase {
    int page;
    double w, h;
    int rw, rh;
  };
  // geometry.pdf: rotations 0/90/180/270, CropBox, UserUnit 2, no MediaBox, no MediaBox with Rotate 90.
  const SizeCase cases[] = {{1, 612, 792, 612, 792}, {2, 612, 792, 792, 612}, {3, 612, 792, 612, 792},
                            {4, 612, 792, 792, 612}, {5, 350, 440, 350, 440}, {6, 612, 792, 612, 792},
                            {7, 612, 792, 612, 792}, {8, 612, 792, 792, 612}, {0, 612, 792, 612, 792},
                            {-3, 612, 792, 612, 792}, {99, 612, 792, 792, 612}};
  // The same record goes through all cases, so the later ones use the document the first one
  // opened; it is freed once after the loop.
  PdfEngineDocument* record = nullptr;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.page);
    int32_t bpp = 0, pages = 0, rect[4] = {-1, -1, -1, -1}, objects = 0, embedded = -1, portfolio = -1;
    double w = 0, h = 0;
    ASSERT_EQ(1, V_PdfEngineGetInfo(FileFor("geometry.pdf"), c.page, &bpp, &pages, &w, &h, nullptr, nullptr, nullptr,
                                    &record, rect, &embedded, &portfolio, &objects, nullptr));
    EXPECT_EQ(8, pages);
    EXPECT_DOUBLE_EQ(c.w, w);
    EXPECT_DOUBLE_EQ(c.h, h);
    // The rectangle starts at the origin even for the page with a CropBox, so its last two numbers
    // are width and height.
    EXPECT_EQ(0, rect[0]);
    EXPECT_EQ(0, rect[1]);
    EXPECT_EQ(c.rw, rect[2]);
    EXPECT_EQ(c.rh, rect[3]);
    EXPECT_EQ(0, embedded);
    EXPECT_EQ(0, portfolio);
    // The eight pages are objects themselves and the catalog and page tree come on top, so the
    // total must be above 8.
    EXPECT_GT(objects, 8);
  }
  V_PdfEngineFreeDocument(record);
}

}  // namespace
