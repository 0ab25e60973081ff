// EPUB books through the real file host and the product engine plug-in
// (headless Chromium): the page total is the sum of the chapters' own
// conversions, each page is drawn as that chapter's PDF is (rendered by
// MuPDF), the words match MuPDF's own EPUB reading (our pages read back by
// the OCR engine), memory mode gives the same pages without files, and
// opening and closing books leaves nothing behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MuToolCommand.h"
#include "VkInkCompare.h"
#include "VkWordBag.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

using vk_ink::Grey;

// An unset variable becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Returns what the command wrote to standard output, final newline included. The exit status is
// dropped and a failed popen gives an empty string, so callers judge the run by its text.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Chromium prints the reference PDFs, pdfinfo counts their pages and mutool draws them. SetUp
// skips each test of the suite when one of the three is absent.
bool HaveTools() {
  return system("command -v chromium >/dev/null 2>&1 && command -v mutool >/dev/null 2>&1 && "
                "command -v pdfinfo >/dev/null 2>&1") == 0;
}

// Closes the book on every way out of a test, including the early return of a failed ASSERT. Code
// that closes the handle itself has to null it afterwards.
struct Document {
  VkFileHostDocument* handle = nullptr;
  ~Document() {
    if (handle) V_FileHostClose(handle);
  }
};

// A snapshot of the names directly in the host's temporary folder. Tests compare one taken before
// with one taken after, so another program that writes there in between would show up as a
// difference.
std::set<std::string> TempNames() {
  char temp[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(temp, sizeof temp);
  std::set<std::string> names;
  if (DIR* d = opendir(temp)) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// The tests share one scratch folder, which holds three.epub and the same book unpacked. The host
// opens the archive, while ChapterPdf feeds the unpacked chapters to the browser as the reference.
class PubProductRoad : public ::testing::Test {
 protected:
  // Runs once for the suite. It cannot skip tests itself, so a failure leaves dir_ null and SetUp
  // does the skipping.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vk_pub_product_XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = new std::string(pattern);
    // Three chapters, listed in the spine in another order than in the
    // manifest, one in a nested folder and one holding a PNG picture.
    const std::string make = Env("VK_PYTHON") + " - '" + *dir_ + "' <<'PY'\n"
        "import sys, zipfile, base64\n"
        "out = sys.argv[1]\n"
        "png = base64.b64decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC')\n"
        "def chapter(title, words):\n"
        "    return ('<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>'\n"
        "            '<title>%s</title></head><body><h1>%s</h1>%s</body></html>' % (title, title, words)).encode()\n"
        "z = zipfile.ZipFile(out + '/three.epub', 'w')\n"
        "z.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip')\n"
        "z.writestr('META-INF/container.xml', '<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>')\n"
        "z.writestr('OEBPS/content.opf', '<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Three</dc:title><dc:identifier id=\"id\">x</dc:identifier></metadata><manifest><item id=\"a\" href=\"text/alpha.xhtml\" media-type=\"application/xhtml+xml\"/><item id=\"b\" href=\"beta.xhtml\" media-type=\"application/xhtml+xml\"/><item id=\"c\" href=\"gamma.xhtml\" media-type=\"application/xhtml+xml\"/><item id=\"p\" href=\"dot.png\" media-type=\"image/png\"/></manifest><spine><itemref idref=\"c\"/><itemref idref=\"a\"/><itemref idref=\"b\"/></spine></package>')\n"
        "z.writestr('OEBPS/text/alpha.xhtml', chapter('Alpha', ''.join('<p>Alpha paragraph %d carries plain words of the first chapter.</p>' % i for i in range(70))))\n"
        "z.writestr('OEBPS/beta.xhtml', chapter('Beta', '<p>Beta holds a picture below.</p><img src=\"dot.png\" width=\"120\" height=\"60\"/>'))\n"
        "z.writestr('OEBPS/gamma.xhtml', chapter('Gamma', '<p>Gamma comes first in reading order.</p>'))\n"
        "z.writestr('OEBPS/dot.png', png)\n"
        "z.close()\n"
        "z = zipfile.ZipFile(out + '/three.epub')\n"
        "z.extractall(out + '/unpacked')\n"
        "PY";
    // The quoted PY mark keeps the shell from expanding anything inside the script; the folder
    // reaches Python as its first argument instead.
    if (std::system(make.c_str()) != 0) {
      delete dir_;
      dir_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (dir_) std::system(("rm -rf '" + *dir_ + "'").c_str());
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "no browser, MuPDF or poppler";
    if (!dir_) GTEST_SKIP() << "the book was not written";
  }

  // A chapter printed by the browser at the engine's default paper (8.5 x
  // 11 in, no margins).
  static std::string ChapterPdf(const std::string& chapter) {
    // Works on the unpacked copy, and puts the altered twin beside it so that relative links such
    // as dot.png still resolve.
    const std::string source = *dir_ + "/unpacked/OEBPS/" + chapter;
    std::ifstream in(source);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The style goes in right after the tag, whose length is the 6 added below. The chapter must
    // contain a plain "<head>", as those written by SetUpTestSuite do.
    const size_t head = text.find("<head>");
    // Letter paper and the browser's own print margins, as a host that
    // gives no page settings gets.
    text.insert(head + 6, "<style>@page { size: 8.5in 11in }</style>");
    const std::string twin = source + ".twin.xhtml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the browser reads it.
    std::ofstream(twin) << text;
    const std::string pdf = source + ".pdf";
    std::string browser = Shell("command -v chromium");
    // Cuts the newline that command -v prints, which would otherwise end up inside the quoted
    // program path.
    browser = browser.substr(0, browser.find('\n'));
    // (A short temporary folder: the browser's socket path is limited.)
    const std::string cmd = "TMPDIR=/tmp '" + browser + "' --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" +
                            *dir_ + "/profile' --print-to-pdf='" + pdf + "' 'file://" + twin + "' >/dev/null 2>&1";
    // An empty name stands for a failed print, and the caller asserts against it.
    return std::system(cmd.c_str()) == 0 ? pdf : "";
  }
  // Reads the number after "Pages:", which is 6 characters long; atoi skips the blanks between.
  // Output without that label, as from an unreadable PDF, gives -1 and fails the caller's check
  // for more than 0 pages.
  static int PdfPages(const std::string& pdf) {
    const std::string info = Shell("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  }

  static std::string* dir_;
};

std::string* PubProductRoad::dir_ = nullptr;

// Builds the expected page list from the browser's own PDFs, then holds the host's page total and
// each drawn page against it.
TEST_F(PubProductRoad, PagesAreTheChaptersOwnConversionsInSpineOrder) {
  const char* spine[] = {"gamma.xhtml", "text/alpha.xhtml", "beta.xhtml"};
  std::vector<std::pair<std::string, int>> chapters;  // PDF, page in it
  for (const char* chapter : spine) {
    const std::string pdf = ChapterPdf(chapter);
    ASSERT_FALSE(pdf.empty()) << chapter;
    const int pages = PdfPages(pdf);
    ASSERT_GT(pages, 0) << chapter;
    // Flattens the chapters into book pages. With 1, 3 and 1 pages, book page 1 is Gamma's, 2 to 4
    // are Alpha's pages 1 to 3, and 5 is Beta's. The PDF's page number is kept because mutool
    // needs it.
    for (int n = 1; n <= pages; ++n) chapters.emplace_back(pdf, n);
  }
  // Three chapters with a page each would make 3, so a fourth proves that one runs over. Without
  // that, the mapping to a page inside a chapter would go untested.
  ASSERT_GE(chapters.size(), 4u) << "the long chapter runs over two pages";
  Document book;
  ASSERT_EQ(V_FileHostOpenA((*dir_ + "/three.epub").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS)
        << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(book.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(info.Format, VK_FMT_EPUB);
  EXPECT_EQ(info.TotalPages, static_cast<int32_t>(chapters.size()));
  // Letter pages, described at the resolution a load without settings draws.
  EXPECT_EQ(info.Width, 1275);
  // At 150 dpi, 8.5 inches are 1275 pixels and 11 inches are 1650.
  EXPECT_EQ(info.Height, 1650);
  EXPECT_EQ(info.XResolution, 150);
  for (size_t i = 0; i < chapters.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    Grey ours, theirs;
    // Book pages count from 1 and the vector from 0. The 96 here matches mutool's -r 96 below, so
    // both pictures have the same scale.
    ASSERT_TRUE(vk_ink::LoadGreyPage(book.handle, static_cast<int>(i + 1), 96, &ours)) << V_FileHostLastError();
    // A grey PGM despite the variable's name; mutool takes the format from the suffix. Each page
    // overwrites the file of the one before.
    const std::string png = *dir_ + "/mu.pgm";
    ASSERT_EQ(std::system(("mutool draw -q -r 96 -c gray -o '" + png + "' '" + chapters[i].first + "' " +
                           std::to_string(chapters[i].second))
                              .c_str()),
              0);
    ASSERT_TRUE(vk_ink::ReadPgm(png, &theirs));
    // A score rather than equality, because two renderers do not set the same pixels at glyph
    // edges.
    EXPECT_GE(vk_ink::InkF1(ours, theirs), 0.97);
  }
}

// Compares two independent readings of the same archive: vkdoc recognises the words on our drawn
// pages, and mutool extracts the text from the EPUB itself.
TEST_F(PubProductRoad, WordsMatchMuPdfsOwnReadingOfTheBook) {
  const std::string vkdoc = Env("VK_VKDOC");
  if (vkdoc.empty() || access(vkdoc.c_str(), X_OK) != 0) GTEST_SKIP() << "no vkdoc";
  const std::string ocr = *dir_ + "/ocr.txt";
  ASSERT_EQ(std::system(("'" + vkdoc + "' ocr '" + *dir_ + "/three.epub' --dpi 150 -o '" + ocr + "' >/dev/null 2>&1").c_str()), 0);
  std::ifstream in(ocr);
  const std::string ours((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Has to run before mutool: a file left from an earlier run would otherwise fail the access
  // check below.
  const std::string stray = ClearedMuPdfDefaultCache(*dir_ + "/three.epub");
  const std::string theirs = Shell("mutool draw -q -F txt '" + *dir_ + "/three.epub' 2>/dev/null");
  ASSERT_FALSE(theirs.empty());
  // access returns 0 when the file exists, so any other result means that mutool wrote no cache
  // there.
  EXPECT_NE(access(stray.c_str(), F_OK), 0) << "MuPDF's cache outside the scratch folder";
  EXPECT_GE(vk_words::F1(vk_words::Bag(ours), vk_words::Bag(theirs)), 0.98) << ours.substr(0, 400);
  // In reading order: Gamma's words before Alpha's, Alpha's before Beta's.
  const size_t gamma = ours.find("Gamma"), alpha = ours.find("Alpha"), beta = ours.find("Beta");
  EXPECT_LT(gamma, alpha);
  EXPECT_LT(alpha, beta);
  // find returns npos, the largest size_t, for a missing word. A missing Gamma or Alpha already
  // fails the comparisons above, but a missing Beta would pass as last, so it is checked by
  // itself.
  EXPECT_NE(beta, std::string::npos);
}

// A book written by python3-ebooklib (EPUB 2 and 3): twelve chapters in a
// nested folder, spine order unlike the manifest's, pictures, a stylesheet
// and a file name with a space.
TEST_F(PubProductRoad, EbooklibBooksReadAsMuPdfReadsThem) {
  const std::string vkdoc = Env("VK_VKDOC"), script = Env("VK_EBOOKLIB_WRITER");
  if (vkdoc.empty() || access(vkdoc.c_str(), X_OK) != 0) GTEST_SKIP() << "no vkdoc";
  // Python's exit status tells whether the module can be imported; without it there is no book to
  // write and the test is skipped.
  if (std::system((Env("VK_PYTHON") + " -c 'import ebooklib' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no ebooklib";
  for (const char* version : {"2", "3"}) {
    SCOPED_TRACE(std::string("EPUB ") + version);
    const std::string book = *dir_ + "/ebooklib" + version + ".epub";
    const std::string order = Shell(Env("VK_PYTHON") + " '" + script + "' '" + book + "' " + version);
    // The script's output is the only sign that it ran, as Shell drops the exit status. Chapters
    // count from 0, so Chapter 11 is the last of the twelve.
    ASSERT_NE(order.find("Chapter 11"), std::string::npos);
    Document doc;
    ASSERT_EQ(V_FileHostOpenA(book.c_str(), nullptr, nullptr, &doc.handle), VK_SUCCESS) << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(doc.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(info.TotalPages, 12) << "a page a chapter";
    // The EPUB 2 book is checked for its page total only; the word comparison runs on the EPUB 3
    // one.
    if (std::string(version) != "3") continue;
    const std::string ocr = *dir_ + "/ebooklib.txt";
    ASSERT_EQ(std::system(("'" + vkdoc + "' ocr '" + book + "' --dpi 150 -o '" + ocr + "' >/dev/null 2>&1").c_str()), 0);
    std::ifstream in(ocr);
    const std::string ours((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stray = ClearedMuPdfDefaultCache(book);
    const std::string theirs = Shell("mutool draw -q -F txt '" + book + "' 2>/dev/null");
    ASSERT_FALSE(theirs.empty());
    EXPECT_NE(access(stray.c_str(), F_OK), 0) << "MuPDF's cache outside the scratch folder";
    EXPECT_GE(vk_words::F1(vk_words::Bag(ours), vk_words::Bag(theirs)), 0.98);
    // Reading order: chapter 1 (the spine's first) before chapter 0.
    EXPECT_LT(ours.find("chapter 1 "), ours.find("chapter 0 "));
  }
}

// Draws the book in folder mode as the reference, then again in memory mode. The first book is
// closed before the mode changes, so its files do not count in the later snapshot.
TEST_F(PubProductRoad, MemoryModeGivesTheSamePagesAndWritesNothing) {
  std::vector<Grey> folder;
  {
    Document book;
    ASSERT_EQ(V_FileHostOpenA((*dir_ + "/three.epub").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS);
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(book.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
    for (int n = 1; n <= info.TotalPages; ++n) {
      Grey page;
      ASSERT_TRUE(vk_ink::LoadGreyPage(book.handle, n, 96, &page)) << V_FileHostLastError();
      folder.push_back(page);
    }
  }
  // Must precede the open: the plug-in reads the mode when it creates a book's block, and mode 3
  // is the one that makes it keep entries in memory.
  ASSERT_EQ(V_SetTempFileMode(3), 1);
  // Restores mode 0 even when an ASSERT below returns early, so later tests do not open their
  // books in memory mode.
  struct Back {
    ~Back() { V_SetTempFileMode(0); }
  } back;
  const std::set<std::string> before = TempNames();
  {
    Document book;
    ASSERT_EQ(V_FileHostOpenA((*dir_ + "/three.epub").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS)
        << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(book.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
    // An ASSERT, since the loop below indexes folder by page number and a larger total would read
    // past its end.
    ASSERT_EQ(static_cast<size_t>(info.TotalPages), folder.size());
    for (int n = 1; n <= info.TotalPages; ++n) {
      SCOPED_TRACE(n);
      Grey page;
      ASSERT_TRUE(vk_ink::LoadGreyPage(book.handle, n, 96, &page)) << V_FileHostLastError();
      EXPECT_GE(vk_ink::InkF1(page, folder[static_cast<size_t>(n - 1)]), 0.98);
    }
  }
  // Compared only after the inner block has closed the book, so files that live just as long as an
  // open book are not caught here.
  EXPECT_EQ(TempNames(), before) << "memory mode leaves the temporary folder as it was";
}

// Opens, draws and closes the same book six times, then looks for growth in the host's memory
// count and for new temporary files.
TEST_F(PubProductRoad, OpeningAndClosingBooksLeavesNothing) {
  const std::set<std::string> before = TempNames();
  int64_t memory = -1;
  for (int round = 0; round < 6; ++round) {
    Document book;
    ASSERT_EQ(V_FileHostOpenA((*dir_ + "/three.epub").c_str(), nullptr, nullptr, &book.handle), VK_SUCCESS)
        << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(book.handle, &info, sizeof info), VK_SUCCESS) << V_FileHostLastError();
    Grey page;
    ASSERT_TRUE(vk_ink::LoadGreyPage(book.handle, 2, 96, &page));
    // Closed by hand because the destructor would run only at the end of the round, after the
    // memory count is taken. The null then keeps it from closing the handle twice.
    V_FileHostClose(book.handle);
    book.handle = nullptr;
    // Rounds 0 and 1 may still allocate things that are kept for the life of the process. The
    // count after round 1 is the ceiling for rounds 2 to 5, so a block lost on each opening would
    // exceed it.
    if (round == 1) memory = V_GetMemoryInUse();
    if (round > 1) EXPECT_LE(V_GetMemoryInUse(), memory) << "round " << round;
  }
  EXPECT_EQ(TempNames(), before);
}

}  // namespace
