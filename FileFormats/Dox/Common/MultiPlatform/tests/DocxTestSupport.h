// Fixtures and host records shared by the reader tests.
#ifndef VK_DOCX_TEST_SUPPORT_H
#define VK_DOCX_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vkfil.h"
#include "vkkrn_io.h"

// Folder of the fixtures our script makes (once per process).
const std::string& DocxTest_FixtureDir();
std::string DocxTest_Fixture(const std::string& name);
// Folder of the body fixtures (make_docx_body_fixtures.py), shared by the
// test programs and remade only when a fixture script changed.
const std::string& DocxTest_BodyFixtureDir();
// The decryption tests' protected packages.
std::string DocxTest_DecryptFixture(const std::string& name);
// Standard output of a shell command.
std::string DocxTest_Run(const std::string& command);
std::string DocxTest_Python();
// A package of the parts given (name, bytes), written by Python's zipfile
// as folder/file; its path.
std::string DocxTest_ZipParts(const std::string& folder, const std::string& file,
                              const std::vector<std::pair<std::string, std::string>>& parts);
// Writes a Python script as dir/make.py (dir made) and runs it with one
// argument; its standard output.
std::string DocxTest_RunPythonIn(const std::string& dir, const std::string& script, const std::string& argument);
// The document-core road of a package through the file host: its JSON
// written to json. The first failing status (open, then load), else VK_SUCCESS.
int DocxTest_WriteDocCore(const std::string& docx, const std::string& json);
void DocxTest_WriteFile(const std::string& path, const std::string& bytes);
// Runs a fixture script of VK_FIXTURE_SCRIPTS into the folder of that name
// under the test's temporary directory, keyed by the scripts and keyExtra
// (a tool's version); answers the folder.
std::string DocxTest_MakeScriptFixtures(const std::string& folder, const std::string& script,
                                        const std::string& keyExtra = {});
// Runs work(0) .. work(count - 1) on as many threads at once and joins them.
void DocxTest_OnThreads(int count, const std::function<void(int)>& work);

// A page as rows of R, G, B bytes.
struct DocxTestRgbPage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
// A binary PPM (P6, maxval 255) as pdftoppm writes it; empty when it is not one.
DocxTestRgbPage DocxTest_ReadPpm(const std::string& path);
// A 24- or 32-bit B, G, R bitmap as an R, G, B page.
DocxTestRgbPage DocxTest_RgbOf(const BITMAPHANDLE& bitmap);

// A page of grey levels.
struct DocxTestGreyPage {
  int32_t width = 0, height = 0;
  std::vector<double> pixels;
};
// A binary PGM (P5, maxval 255) as pdftoppm writes it; empty when it is not one.
DocxTestGreyPage DocxTest_ReadPgm(const std::string& path);
// A B, G, R bitmap as luma (BT.601 weights).
DocxTestGreyPage DocxTest_GreyOf(const BITMAPHANDLE& bitmap);

// Separable Gaussian blur of sigma 2 in place (edges repeated).
void DocxTest_GaussianBlur(DocxTestGreyPage* page);
// Mean SSIM over 7 x 7 windows (stride 3) of two equally sized pages.
double DocxTest_MeanSsim7(const DocxTestGreyPage& a, const DocxTestGreyPage& b);

// Files in the kernel's temporary folder.
std::vector<std::string> DocxTest_TempFiles();

// A private temporary folder for the kernel (TMPDIR) while it lives, so
// other processes' files do not count.
class DocxTestTempFolder {
 public:
  DocxTestTempFolder();
  ~DocxTestTempFolder();
  DocxTestTempFolder(const DocxTestTempFolder&) = delete;
  DocxTestTempFolder& operator=(const DocxTestTempFolder&) = delete;

 private:
  std::string previous_;
  bool hadPrevious_ = false;
  std::string folder_;
};

// Page `page` of the file through the file host into a host drawing engine
// (a document-core recording engine, say) at dpi: the load's status; the
// bitmap record the host was handed.
int DocxTest_LoadPageIntoEngine(const std::string& path, int32_t page, int32_t dpi, void* engine,
                                BITMAPHANDLE* bitmap);

// A scratch folder of the test's own under the temporary folder, removed
// with its contents at the end of the scope.
class DocxTestScratch {
 public:
  explicit DocxTestScratch(const std::string& stem);
  ~DocxTestScratch();
  DocxTestScratch(const DocxTestScratch&) = delete;
  DocxTestScratch& operator=(const DocxTestScratch&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An fltInfo call: the record and the host records it points to.
struct DocxInfoCall {
  explicit DocxInfoCall(const std::string& path);
  ~DocxInfoCall();
  DocxInfoCall(const DocxInfoCall&) = delete;
  DocxInfoCall& operator=(const DocxInfoCall&) = delete;
  bool Opened() const { return handle != 0 && handle != -1; }

  std::string fileName;
  VKRHANDLE handle = -1;
  FilterInfoRecord record{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterDataSlot slot{};
};

// An fltLoad call that keeps the delivered rows.
struct DocxLoadCall {
  explicit DocxLoadCall(const std::string& path, FilterDataSlot* slot);
  std::string fileName;
  FilterLoadRecord record{};
  FilterFileInfo info{};
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint32_t> flags;
  int answer = 1;  // what the row callback answers
  int32_t stopAfter = -1;
};

// A word on a page: its text, left edge and top in pixels at 150 dpi.
struct DocxTestWord {
  std::string text;
  double x, y;
  bool placed;  // x and y are the word's own (the first word of a drawn piece)
  bool lineStart;
};
// The words of one page of a PDF (pdftotext -bbox-layout, one run a file).
std::vector<DocxTestWord> DocxTest_PdfPageWords(const std::string& pdf, int32_t page);
// The words a render drew, from a recording engine's text calls.
std::vector<DocxTestWord> DocxTest_DrawnWords(const std::vector<std::string>& calls);
// Bag-of-words F1 of two word lists.
double DocxTest_WordsF1(const std::vector<DocxTestWord>& ours, const std::vector<DocxTestWord>& theirs);

#endif
