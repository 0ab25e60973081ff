// Unpacking a 5,000-entry EPUB book into its folder against `unzip -q` of
// the same book, side by side, each the best of five runs (goal: at most
// 2x). The anchor runs as a whole process, start-up included. Then
// `vkdoc info` of a 50-chapter book (every chapter converted through the
// product engine to count its pages) against `unzip -q` of the book and 50
// direct browser prints of its chapter files (goal: at most 1.15x). Last,
// page 30 of a 40-page book once the book is open and its first page drawn,
// against opening the book and drawing all 40 pages (goal: at most 0.3x).
// And `vkdoc render --page 30` of the 50-chapter book in a fresh process
// that finds the page counts an earlier process kept, against the first
// process, which counts every chapter (goal: at most 0.3x).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EpubBook.h"
#include "FileHostPages.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

bool Goal(const char* what, double ratio, double goal) {
  std::printf("%s: %.2f (goal at most %.2f) %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
  return ratio <= goal;
}

// An EPUB 2 book of the given chapters, each "Chapter N" and the body the
// Python expression makes.
bool WriteBook(const std::string& book, int chapters, const std::string& body) {
  const std::string count = std::to_string(chapters);
  const std::string make =
      "/usr/bin/python3 -c \"import zipfile\nz = zipfile.ZipFile('" + book +
      "', 'w')\nz.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip')\n"
      "z.writestr('META-INF/container.xml', '<?xml version=\\\"1.0\\\"?><container version=\\\"1.0\\\" "
      "xmlns=\\\"urn:oasis:names:tc:opendocument:xmlns:container\\\"><rootfiles><rootfile full-path=\\\"c.opf\\\" "
      "media-type=\\\"application/oebps-package+xml\\\"/></rootfiles></container>')\n"
      "items = ''.join('<item id=\\\"c%d\\\" href=\\\"c%d.xhtml\\\" media-type=\\\"application/xhtml+xml\\\"/>' % (i, i) for i in range(" +
      count + "))\nrefs = ''.join('<itemref idref=\\\"c%d\\\"/>' % i for i in range(" + count + "))\n"
      "z.writestr('c.opf', '<?xml version=\\\"1.0\\\"?><package xmlns=\\\"http://www.idpf.org/2007/opf\\\" version=\\\"2.0\\\">"
      "<metadata/><manifest>' + items + '</manifest><spine>' + refs + '</spine></package>')\n"
      "for i in range(" + count + "):\n    z.writestr('c%d.xhtml' % i, '<?xml version=\\\"1.0\\\"?><html xmlns=\\\"http://www.w3.org/1999/xhtml\\\">"
      "<head><title>c</title></head><body><h1>Chapter %d</h1>' % i + " + body + " + '</body></html>')\n"
      "z.close()\"";
  return std::system(make.c_str()) == 0;
}

std::string VkdocPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/')) + "/vkdoc";
}

// 50 chapters of a few paragraphs each.
bool ChaptersGoal(const std::string& dir) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    std::printf("fltInfo of 50 chapters: skipped (no chromium)\n");
    return true;
  }
  const std::string book = dir + "/fifty.epub";
  if (!WriteBook(book, 50, "'<p>Words of a chapter, enough for a page.</p>' * 20")) return false;
  const std::string vkdoc = VkdocPath();
  auto a = Clock::now();
  if (std::system(("'" + vkdoc + "' info '" + book + "' >/dev/null 2>&1").c_str()) != 0) return false;
  const double ours = Ms(a, Clock::now());
  a = Clock::now();
  const std::string out = dir + "/chapters";
  if (std::system(("/usr/bin/unzip -q -o '" + book + "' -d '" + out + "'").c_str()) != 0) return false;
  for (int i = 0; i < 50; ++i) {
    const std::string cmd = "chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir='" + dir +
                            "/profile' --print-to-pdf='" + out + "/c.pdf' 'file://" + out + "/c" + std::to_string(i) +
                            ".xhtml' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
  }
  const double anchor = Ms(a, Clock::now());
  std::printf("50-chapter book: vkdoc info %.0f ms; anchor: unzip -q and 50 browser prints %.0f ms\n", ours, anchor);
  return Goal("fltInfo of 50 chapters", ours / anchor, 1.15);
}

// Four chapters of ten pages each.
bool PageGoal(const std::string& dir) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    std::printf("page 30 of 40: skipped (no chromium)\n");
    return true;
  }
  const std::string book = dir + "/forty.epub";
  // Ten pages a chapter: a forced break after each of the first nine.
  const std::string page = "'<p>Words of a page of the book.</p>' * 10";
  if (!WriteBook(book, 4, "(" + page + " + '<div style=\\\"page-break-after: always\\\"></div>') * 9 + " + page))
    return false;
  const auto drawn = [](const BITMAPHANDLE& bitmap) { return bitmap.Width > 0 && bitmap.Height > 0; };
  int32_t pages = 0;
  auto a = Clock::now();
  bool ok = vkbench::FileHostRenderAll(book, &pages, drawn);
  const double all = Ms(a, Clock::now());
  if (!ok || pages < 30) {
    std::printf("page 30 of 40: the book did not draw (%d pages)\n", pages);
    return false;
  }
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(book.c_str(), nullptr, nullptr, &document) != 1) return false;
  BITMAPHANDLE first, thirtieth;
  ok = vkbench::FileHostDrawPageAt(document, 1, 150, &first) && drawn(first);
  V_FreeBitmap(&first);
  // Once: a second draw of the same page would measure the host's cache.
  a = Clock::now();
  ok = ok && vkbench::FileHostDrawPageAt(document, 30, 150, &thirtieth) && drawn(thirtieth);
  const double page30 = Ms(a, Clock::now());
  V_FreeBitmap(&thirtieth);
  V_FileHostClose(document);
  std::printf("%d-page book: opened and every page drawn %.0f ms; page 30 after the first %.1f ms\n", pages, all,
              page30);
  return ok && Goal("page 30 of 40", page30 / all, 0.3);
}

// Page 30 of a book through vkdoc, each run a process of its own: the first
// counts every chapter, later ones lay out the chapter of page 30 only.
double FreshProcessRatio(const std::string& dir, const char* book) {
  const std::string run = "VK_EPUB_PAGE_CACHE='" + dir + "/pages' '" + VkdocPath() + "' render '" + dir + "/" + book +
                          "' --page 30 -o '" + dir + "/p30.png' >/dev/null 2>&1";
  auto a = Clock::now();
  if (std::system(run.c_str()) != 0) return -1;
  const double first = Ms(a, Clock::now());
  double later = 1e30;
  for (int i = 0; i < 3; ++i) {
    a = Clock::now();
    if (std::system(run.c_str()) != 0) return -1;
    const double ms = Ms(a, Clock::now());
    if (ms < later) later = ms;
  }
  std::printf("%s: vkdoc render --page 30: first process %.0f ms; a later one (best of 3) %.0f ms (%.2f)\n", book,
              first, later, later / first);
  return later / first;
}

// The goal on the 50-chapter book; the 4-chapter one still lays out a
// quarter of its book and starts the browser.
bool FreshProcessGoal(const std::string& dir) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    std::printf("page 30 in a fresh process: skipped (no chromium)\n");
    return true;
  }
  const double four = FreshProcessRatio(dir, "forty.epub");
  const double fifty = FreshProcessRatio(dir, "fifty.epub");
  return four > 0 && Goal("page 30 of 50 chapters in a fresh process", fifty, 0.3);
}

}  // namespace

int main() {
  // The figures below measure the counting itself: no counts of earlier runs.
  setenv("VK_EPUB_PAGE_CACHE", "off", 1);
  char pattern[] = "/tmp/vk_bench_epub_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string book = dir + "/many.epub";
  const std::string make =
      "/usr/bin/python3 -c \"import zipfile\nz = zipfile.ZipFile('" + book +
      "', 'w')\nz.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip')\n"
      "for i in range(5000):\n    z.writestr('OEBPS/d%d/e%d.xhtml' % (i % 50, i), ('<p>entry %d</p>' % i) * 40, "
      "compress_type=zipfile.ZIP_DEFLATED)\nz.close()\"";
  if (std::system(make.c_str()) != 0) return 1;
  double ours = 1e30, theirs = 1e30;
  for (int run = 0; run < 5; ++run) {
    EpubPackage package;
    package.storageMode = 1;
    auto a = Clock::now();
    const int st = EpubZip_Unpack(book.c_str(), &package);
    const double ms = Ms(a, Clock::now());
    if (st != 1) {
      std::printf("unpacking failed: %d\n", st);
      return 1;
    }
    Epub_RemoveFolder(package.bookFolder.c_str());
    Epub_FreePackage(&package);
    if (ms < ours) ours = ms;
    const std::string out = dir + "/unzipped";
    a = Clock::now();
    if (std::system(("/usr/bin/unzip -q -o '" + book + "' -d '" + out + "'").c_str()) != 0) return 1;
    const double anchor = Ms(a, Clock::now());
    if (anchor < theirs) theirs = anchor;
    if (std::system(("rm -rf '" + out + "'").c_str()) != 0) return 1;
  }
  std::printf("5,000-entry book: ours %.1f ms; anchor: unzip -q %.1f ms\n", ours, theirs);
  const bool ok = Goal("unpack time", ours / theirs, 2.0);
  const bool chapters = ChaptersGoal(dir);
  const bool page = PageGoal(dir);
  const bool fresh = FreshProcessGoal(dir);
  std::system(("rm -rf '" + dir + "'").c_str());
  return ok && chapters && page && fresh ? 0 : 1;
}
