// Saving documents through the document writer: progress, temporary files,
// options, every format, and the end-to-end path from a drawn page to words
// read back by pdftotext and LibreOffice.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OcrEngine.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "TestPages.h"
#include "vkdocwrt.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

// Saves documents of recognised pages and reads the files back, as plain text or through outside
// programs, to compare their words with those put in. The fixture gives the engine a scripted
// pipeline, so the words of a page are known beforehand; pages are recognised, added to a document
// and saved under a format number. Progress callbacks watch the save from inside and can stop it
// by answering 0. Files in the work folder whose names start with "ld" are counted to show that
// temporary files are gone afterwards.
std::string Shell(const std::string& command, int* code = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // If the pipe cannot be opened, the exit code is left as the caller set it, so callers start it
  // at a failing value.
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  // The exit status has a meaning only if the program ended by itself; one killed by a signal is
  // reported as -1.
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The shell's own lookup answers 0 when the program is on the path. Its output is thrown away to
// keep the test log readable.
bool Have(const char* program) { return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// Splits at any white space, so line breaks, the padding of a laid-out page and the form feeds
// pdftotext puts after pages do not affect a comparison.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SaveTest : public OcrWorkFolderTest {
 protected:
  SaveTest() : OcrWorkFolderTest("ocrsave") {}
  void SetUp() override {
    OcrWorkFolderTest::SetUp();
    // A failed assertion in the base set-up returns from that function alone, so without this
    // check the engine could be used before it exists.
    if (HasFatalFailure()) return;
    vkocr::OcrEngine_SetRecognitionPipeline(engine_, &pipeline_);
  }
  // A recognised page of the given words in one zone.
  VKOCRPAGE WordsPage(const std::vector<std::wstring>& words) {
    BITMAPHANDLE bitmap = MakeWhiteBitmap(1200, 600);
    VKOCRPAGE page = nullptr;
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning a page does not allow.
    EXPECT_EQ(V_OcrPage_FromBitmap(engine_, &page, &bitmap, 1, nullptr, nullptr), 1);
    OcrZoneRecord zone = MakeZone(60, 60, 1100, 160);
    EXPECT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
    // The script for zone 0 must be in place before recognition. The next page overwrites it,
    // which does no harm as the earlier page has been recognised by then.
    pipeline_.script[0] = words;
    EXPECT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    return page;
  }
  // A member, because the engine is given its address in SetUp and uses it later, when the tests
  // recognise pages.
  ScriptedPipeline pipeline_;
};

struct ProgressLog {
  std::vector<std::pair<int32_t, int32_t>> operations;  // operation, current page at its start
  int32_t stopAt = -1;                                  // operation whose start answers 0
  // Calls at 0 percent are noted and the later ones of the same operation are not, so the list
  // shows the order of the steps and not how often progress is reported. The stop answer is given
  // at any percentage of the chosen operation.
  int32_t Call(const OcrProgressData* data) {
    if (data->Percentage == 0) operations.push_back({data->Operation, data->CurrentPageIndex});
    return data->Operation == stopAt ? 0 : 1;
  }
  // The save takes a plain function and a user pointer; this one turns the pointer back into the
  // log.
  static int32_t Callback(const OcrProgressData* data, void* user) { return static_cast<ProgressLog*>(user)->Call(data); }
};

TEST_F(SaveTest, ThreePagesReportEachStepAndLeaveNoTemporaryFile) {
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  for (const wchar_t* word : {L"first", L"second", L"third"})
    ASSERT_EQ(V_OcrDocument_AddPage(document, WordsPage({word, L"page"})), 1);
  std::string pdf = work_ + "/three.pdf";
  ProgressLog log;
  ASSERT_EQ(V_OcrDocument_SaveA(document, pdf.c_str(), 1, ProgressLog::Callback, &log), 1);
  // Operation 5 starts once, 6 starts once for each of the three pages, and 7 starts once while
  // the page index still stands at the last page, 2.
  std::vector<std::pair<int32_t, int32_t>> expected = {{5, 0}, {6, 0}, {6, 1}, {6, 2}, {7, 2}};
  EXPECT_EQ(log.operations, expected);
  EXPECT_EQ(CountFiles("ld"), 0);
  if (Have("pdftotext")) {
    EXPECT_EQ(Words(Shell("pdftotext -layout " + pdf + " -")),
              (std::vector<std::string>{"first", "page", "second", "page", "third", "page"}));
  }

  // A stop while pages are converted: the callback's value, and no temporary file.
  ProgressLog stop;
  // Operation 6 is the one that runs per page, so the save is broken off after its intermediate
  // document has been started.
  stop.stopAt = 6;
  std::string stopped = work_ + "/stopped.pdf";
  EXPECT_EQ(V_OcrDocument_SaveA(document, stopped.c_str(), 1, ProgressLog::Callback, &stop), 0);
  EXPECT_EQ(CountFiles("ld"), 0);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
}

// Where the intermediate document of a save lives, seen from the progress
// callback while the writer reads it: in memory for a few pages, else a file
// in the work folder. Either way the text is the pages' words in order, a
// stop returns the callback's value, and nothing stays.
TEST_F(SaveTest, FewPagesSaveThroughMemoryMoreThroughAWorkFolderFile) {
  struct Case {
    int pages;
    int filesSeen;
  };
  // Eight pages is the largest case that shows no file and nine the first that shows one, so the
  // two sides of the limit are both tried.
  const Case cases[] = {{1, 0}, {8, 0}, {9, 1}};
  struct Watch {
    std::string folder;
    // The highest number of files seen in any callback. It has to be gathered during the save,
    // since the file is gone once the save returns.
    int most = 0;
    int32_t stopAt = -1;
    static int32_t Callback(const OcrProgressData* data, void* user) {
      auto* w = static_cast<Watch*>(user);
      w->most = std::max(w->most, CountFilesWithPrefix(w->folder, "ld"));
      return data->Operation == w->stopAt ? 0 : 1;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages");
    VKOCRDOCUMENT document = nullptr;
    ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
    std::vector<std::string> expected;
    for (int i = 0; i < c.pages; ++i) {
      // The same word is made twice, wide for the recogniser's script and narrow for comparing
      // with the saved text: nine pages give page0 to page8.
      const std::wstring word = L"page" + std::to_wstring(i);
      ASSERT_EQ(V_OcrDocument_AddPage(document, WordsPage({word})), 1);
      expected.push_back("page" + std::to_string(i));
    }
    const std::string out = work_ + "/saved.txt";
    Watch watch{work_};
    EXPECT_EQ(V_OcrDocument_SaveA(document, out.c_str(), 5, Watch::Callback, &watch), 1);
    EXPECT_EQ(watch.most, c.filesSeen);
    EXPECT_EQ(CountFiles("ld"), 0);
    EXPECT_EQ(Words(ReadFile(out)), expected);
    // A fresh watch, so the stop value does not touch the finished save above. The stop is tried
    // for each page count, which covers both the memory and the file route.
    Watch stop{work_};
    stop.stopAt = 6;
    EXPECT_EQ(V_OcrDocument_SaveA(document, (work_ + "/stopped.txt").c_str(), 5, Watch::Callback, &stop), 0);
    EXPECT_EQ(CountFiles("ld"), 0);
    EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
  }
}

TEST_F(SaveTest, EmptyDocumentsAndBadArguments) {
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  std::string out = work_ + "/none.pdf";
  EXPECT_EQ(V_OcrDocument_SaveA(document, out.c_str(), 1, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // With a page in the document, the refusals that follow can no longer be put down to its being
  // empty.
  ASSERT_EQ(V_OcrDocument_AddPage(document, WordsPage({L"word"})), 1);
  EXPECT_EQ(V_OcrDocument_SaveA(document, nullptr, 1, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrDocument_SaveA(nullptr, out.c_str(), 1, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  DOCWRTTXTOPTIONS txt = {};
  // The structure gives a size that the text format does not accept, so the save is refused before
  // the options are used.
  txt.Options.uStructSize = 40;
  EXPECT_EQ(V_OcrDocument_InternalSaveA(document, out.c_str(), 5, &txt, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrDocument_InternalSaveA(document, out.c_str(), 77, &txt, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // Formats the writer does not have answer its "not available".
  EXPECT_EQ(V_OcrDocument_SaveA(document, (work_ + "/x.doc").c_str(), 2, nullptr, nullptr), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(CountFiles("ld"), 0);
  V_OcrEngine_Shutdown(engine_);
  EXPECT_EQ(V_OcrDocument_SaveA(document, out.c_str(), 1, nullptr, nullptr), VK_ERR_OCR_NOT_STARTED);
  // The engine is started again so that the document and the fixture are cleaned up with a running
  // engine, as in the other tests.
  V_OcrEngine_StartupA(engine_, work_.c_str(), nullptr);
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
}

TEST_F(SaveTest, EveryWriterFormatIsWritten) {
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  ASSERT_EQ(V_OcrDocument_AddPage(document, WordsPage({L"Every", L"format"})), 1);
  struct Case {
    int32_t format;
    const char* name;
    // Looked for anywhere in the file, not just at its start. DOCX and EPUB are ZIP archives,
    // hence "PK"; with a null marker the file merely has to hold something.
    const char* marker;  // bytes the file must hold
  } cases[] = {
      {0, "page.vkd", nullptr},          {1, "page.pdf", "%PDF-"},  {3, "page.rtf", "{\\rtf"},
      {4, "page.html", "<html"},          {5, "page.txt", "Every"},  {8, "page.docx", "PK"},
      {9, "page.xls", "\xD0\xCF\x11\xE0"}, {10, "page.epub", "PK"},  {11, "page.mobi", "BOOKMOBI"},
      {13, "page.xml", "alto"},           {4096, "page.json", "Every"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = work_ + "/" + c.name;
    // One document is saved again and again, so a save must leave its pages fit for the next. A
    // failure ends the test at that format, and the trace names it.
    ASSERT_EQ(V_OcrDocument_SaveA(document, path.c_str(), c.format, nullptr, nullptr), 1);
    std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    if (c.marker) {
      EXPECT_NE(bytes.find(c.marker), std::string::npos);
    }
  }
  // The intermediate document file saved here converts again on its own.
  std::string again = work_ + "/again.txt";
  // Needs page.vkd from the first case of the loop. The writer is called directly here, without
  // the OCR document, so the file must hold all that a conversion needs.
  ASSERT_EQ(V_DocWriterConvertA((work_ + "/page.vkd").c_str(), again.c_str(), 5, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Words(ReadFile(again)), (std::vector<std::string>{"Every", "format"}));
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
}

TEST_F(SaveTest, FileDocumentsSaveTheirOwnFile) {
  VKOCRDOCUMENT document = nullptr;
  // The third argument is 0 here, where the other tests create their documents with 1.
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 0, nullptr), 1);
  for (const wchar_t* word : {L"alpha", L"beta"}) {
    VKOCRPAGE page = WordsPage({word});
    ASSERT_EQ(V_OcrDocument_AddPage(document, page), 1);
    // The page is destroyed as soon as it is added, so the words found after the save must come
    // from what the document stored and not from the page.
    V_OcrPage_Destroy(page);
  }
  std::string txt = work_ + "/file.txt";
  ASSERT_EQ(V_OcrDocument_SaveA(document, txt.c_str(), 5, nullptr, nullptr), 1);
  EXPECT_EQ(Words(ReadFile(txt)), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
}

// The whole road: a page drawn with the drawing library, two text zones,
// recognition through the scripted pipeline, and the saved files read back
// by independent tools.
TEST_F(SaveTest, DrawnPageRecognisedAndSavedReadsBackInOrder) {
  Page drawn(2480, 1200, 300);
  drawn.Text("Quarterly report for the harbour office", 150, 150, 2100, 150, 28);
  drawn.Text("Cargo volumes rose again in the autumn months", 150, 600, 2100, 150, 28);
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine_, &page, &drawn.b, 0, nullptr, nullptr), 1);
  // Each zone starts 10 before its text: 140 against 150 for the heading, and 590 against 600 down
  // the page for the body.
  OcrZoneRecord heading = MakeZone(140, 140, 2300, 300);
  OcrZoneRecord body = MakeZone(140, 590, 2300, 750);
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &heading), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &body), 1);
  // Scripts go by zone index, in the order the zones were added: 0 is the heading and 1 the body.
  // The words come from here and not from the drawn pixels, so the test is about their way into
  // the files.
  pipeline_.script[0] = {L"Quarterly", L"report", L"for", L"the", L"harbour", L"office"};
  pipeline_.script[1] = {L"Cargo", L"volumes", L"rose", L"again", L"in", L"the", L"autumn", L"months"};
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  VKOCRDOCUMENT document = nullptr;
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager_, &document, 1, nullptr), 1);
  ASSERT_EQ(V_OcrDocument_AddPage(document, page), 1);

  // The six heading words and then the eight body words; a format that swapped the zones would
  // fail although no word is missing.
  const std::vector<std::string> expected = {"Quarterly", "report", "for",   "the", "harbour", "office", "Cargo",
                                             "volumes",   "rose",   "again", "in",  "the",     "autumn", "months"};
  const std::string base = work_ + "/report";
  for (int32_t format : {1, 8, 3, 5}) {
    const char* extension = format == 1 ? ".pdf" : format == 8 ? ".docx" : format == 3 ? ".rtf" : ".txt";
    ASSERT_EQ(V_OcrDocument_SaveA(document, (base + extension).c_str(), format, nullptr, nullptr), 1) << extension;
  }
  EXPECT_EQ(Words(ReadFile(base + ".txt")), expected);
  if (Have("pdftotext")) {
    EXPECT_EQ(Words(Shell("pdftotext -layout " + base + ".pdf -")), expected);
  } else {
    printf("pdftotext is not installed: the PDF check is skipped\n");
  }
  if (Have("soffice")) {
    for (const char* extension : {".docx", ".rtf"}) {
      SCOPED_TRACE(extension);
      // Adding 1 to the extension skips its dot, giving the folders lodocx and lortf. Both
      // conversions write a report.txt, so in a shared folder the second could hide a failure of
      // the first.
      std::string out = work_ + "/lo" + std::string(extension + 1);
      int code = -1;
      // A profile inside the work folder keeps the conversion apart from the user's own settings
      // and from a LibreOffice that is already running.
      Shell("soffice -env:UserInstallation=file://" + work_ + "/profile --headless --norestore --convert-to txt:Text --outdir " +
              out + " " + base + extension + " 2>&1",
          &code);
      std::string text = ReadFile(out + "/report.txt");
      // Takes off a UTF-8 byte order mark if there is one; otherwise it would stick to "Quarterly"
      // and the first word would not match.
      if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
      EXPECT_EQ(Words(text), expected);
    }
  } else {
    printf("LibreOffice is not installed: the DOCX and RTF checks are skipped\n");
  }
  EXPECT_EQ(V_OcrDocument_Destroy(document), 1);
}

}  // namespace
