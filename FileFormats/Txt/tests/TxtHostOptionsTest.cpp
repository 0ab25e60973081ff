// Through the file host: a .csv file is read as CSV by its name, drawn as
// the package the TXT plug-in made of it, and text files take the thread's
// text options.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TxtOptions.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace txt_host_options {

// The variable is read on each call, so Have and DirectInfo look in the same directory; when it is
// unset both use the working directory.
std::string LibDir() {
  const char* dir = std::getenv("VK_LIB_DIR");
  return dir ? dir : ".";
}

// R_OK shows that the file can be read, not that it loads, so a test that opens the library itself
// still has to check the resulting pointers.
bool Have(const char* lib) { return access((LibDir() + "/" + lib).c_str(), R_OK) == 0; }

// Owns a fresh directory and removes it with its contents at scope end, which also covers a test
// left early by a failed ASSERT. Keep it as a local and don't copy it: two objects would remove
// the same directory.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/txt_hostopt_XXXXXX";
    // mkdtemp replaces the X characters in place, so the name has to be a writable array. On
    // failure path stays empty and the destructor skips the removal.
    path = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
  // The path comes back even when the file could not be opened, so a failed write shows up later,
  // in the call that reads it. Binary mode and an explicit size keep the zero bytes of a package
  // intact.
  std::string Write(const char* name, const std::string& bytes) const {
    const std::string p = path + "/" + name;
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return p;
  }
};

// The content is the same on each call, so a deleted table can be written again byte for byte. Row
// 3, for example, is "row 3,21,0.25,TRUE".
std::string Table() {
  std::string csv = "name,count,share,ok\n";
  for (int r = 0; r < 40; ++r) csv += "row " + std::to_string(r) + "," + std::to_string(r * 7) + ",0.25,TRUE\n";
  return csv;
}

// A page through the host, as 24-bit RGB rows top-down.
struct Page {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Copies the loaded page into the caller's record and frees the bitmap before returning. If the
// load fails, page is left untouched, so read it only after VK_SUCCESS. No text options are passed
// here: those set by V_SetTextLoadOptions reach the page through the host alone.
int Render(const std::string& path, Page* page, int32_t number = 1) {
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  FilterLoadOptions options;
  V_InitLoadOptions(&options);
  options.PageNumber = number;
  int st = V_LoadFileA(path.c_str(), &bitmap, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_RGB, VK_LF_ALLOCATE, nullptr, &options);
  if (st != VK_SUCCESS) return st;
  page->width = bitmap.Width;
  page->height = bitmap.Height;
  // Rows are stored without padding, 3 bytes a pixel, so comparing two pixel vectors compares
  // nothing but image content.
  const uint32_t bytes = static_cast<uint32_t>(bitmap.Width) * 3;
  page->pixels.assign(static_cast<size_t>(bytes) * bitmap.Height, 0);
  V_IntAccessBitmap(&bitmap, 0);
  for (int32_t y = 0; y < bitmap.Height; ++y) V_GetBitmapRow(&bitmap, page->pixels.data() + y * bytes, y, bytes);
  V_IntReleaseBitmap(&bitmap, 0, VK_SUCCESS);
  V_FreeBitmap(&bitmap);
  return VK_SUCCESS;
}

// White pixels are counted once but the size is in bytes, hence the factor 3: 80 white pixels of
// 100 give 3.0 * 80 / 300 = 0.8. An empty page gives 0 and so fails a "mostly white" check.
double WhiteShare(const Page& p) {
  size_t white = 0;
  for (size_t i = 0; i + 2 < p.pixels.size(); i += 3)
    white += p.pixels[i] > 240 && p.pixels[i + 1] > 240 && p.pixels[i + 2] > 240;
  return p.pixels.empty() ? 0 : 3.0 * white / p.pixels.size();
}

// The limits leave out black, grey and pale edge pixels: red blended half with white is about
// (255, 128, 128) and does not count.
size_t RedPixels(const Page& p) {
  size_t red = 0;
  for (size_t i = 0; i + 2 < p.pixels.size(); i += 3)
    red += p.pixels[i] > 150 && p.pixels[i + 1] < 90 && p.pixels[i + 2] < 90;
  return red;
}

// Both files hold the same bytes, so the different formats can come from nothing but the
// extension.
TEST(TxtHostOptions, ACsvFileIsCsvByItsName) {
  if (!Have("libvftxt.so") || !Have("libvfxlx.so")) GTEST_SKIP() << "libvftxt or libvfxlx is not built";
  TempDir dir;
  const std::string csv = dir.Write("table.csv", Table());
  const std::string txt = dir.Write("table.txt", Table());
  FilterFileInfo info;
  V_InitFileInfo(&info);  // no format expected: the host goes by the name
  ASSERT_GE(V_FileInfoA(csv.c_str(), &info, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr), VK_SUCCESS);
  EXPECT_EQ(info.Format, VK_FMT_CSV);
  // The first answer left a format in the record; without this reset it would go into the second
  // call as the expected one.
  V_InitFileInfo(&info);
  ASSERT_GE(V_FileInfoA(txt.c_str(), &info, VK_FILEINFO_SIZE, VK_INFO_TOTAL_PAGES, nullptr), VK_SUCCESS);
  EXPECT_EQ(info.Format, VK_FMT_TEXT);
}

// The plug-in's own information call, as a host makes it, into a slot.
struct DirectInfo {
  // If this library cannot be loaded, info stays null. Call uses info unchecked, so a test has to
  // assert on it first.
  void* txt = nullptr;
  void* xlx = nullptr;
  fltInfoProc info = nullptr;
  FilterDataSlot slot;
  FilterFileInfo file;
  DirectInfo() {
    txt = dlopen((LibDir() + "/libvftxt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    xlx = dlopen((LibDir() + "/libvfxlx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (txt) info = reinterpret_cast<fltInfoProc>(dlsym(txt, "fltInfo"));
    std::memset(&slot, 0, sizeof slot);
    slot.KindValue = 77;
  }
  // The file record is set up afresh on each call but the slot is not, so a second call finds what
  // the first one left there.
  int Call(const std::string& path) {
    V_InitFileInfo(&file);
    file.Format = VK_FMT_CSV;
    file.Flags = VK_FI_TEXT_EXPECTED;
    std::snprintf(file.Name, sizeof file.Name, "%s", path.c_str());
    FilterInfoRecord r;
    std::memset(&r, 0, sizeof r);
    FilterLoadOptions options;
    V_InitLoadOptions(&options);
    r.FileName = path.c_str();
    r.File = -1;
    r.FileInfo = &file;
    r.Slot = &slot;
    r.Options = &options;
    r.InfoFromMemory = V_FileInfoMemoryA;
    // memcpy puts the four-byte value at a byte offset without relying on alignment. The memset
    // above would otherwise leave zeros in these places.
    const uint32_t noFill = 0xFFFFFF;
    std::memcpy(r.Csv.Bytes + 108, &noFill, 4);
    std::memcpy(r.Csv.Bytes + 112, &noFill, 4);
    return info(&r);
  }
  // Entry 0 of the slot's list: "TXT0" and the package after it.
  std::string Package() const {
    // Returns a copy that outlives Free, or an empty string when the slot does not have the
    // expected shape, which the caller's size check then reports.
    if (slot.Kind != VK_KIND_LIST || !slot.Block) return {};
    const auto* list = static_cast<const FilterDataList*>(slot.Block);
    const FilterDataEntry& e = list->Entries[0];
    if (!e.Block || e.Size <= 4 || std::memcmp(e.Block, "TXT0", 4) != 0) return {};
    return std::string(static_cast<const char*>(e.Block) + 4, e.Size - 4);
  }
  // Each block goes back to the library it belongs to: entry 0 to TXT, entry 1 to XLX. The list is
  // freed last because it holds the pointers to both.
  void Free() {
    if (slot.Kind == VK_KIND_LIST && slot.Block) {
      auto* list = static_cast<FilterDataList*>(slot.Block);
      using Free3 = int (*)(void*, int32_t, void*);
      auto freeTxt = reinterpret_cast<Free3>(dlsym(txt, "fltFreeData"));
      auto freeXlx = reinterpret_cast<Free3>(dlsym(xlx, "fltFreeData"));
      if (list->Count > 0 && list->Entries[0].Block) freeTxt(list->Entries[0].Block, 0, nullptr);
      if (list->Count > 1 && list->Entries[1].Block) freeXlx(list->Entries[1].Block, 0, nullptr);
      V_LocalFree(slot.Block, VK_SRC);
    }
    // With Kind and Block cleared, a repeated call, such as the one from the destructor, frees
    // nothing twice.
    std::memset(&slot, 0, sizeof slot);
  }
  // Free comes before dlclose because the fltFreeData functions live in the two libraries.
  ~DirectInfo() {
    Free();
    if (xlx) dlclose(xlx);
    if (txt) dlclose(txt);
  }
};

TEST(TxtHostOptions, ACsvPageIsThePageOfItsSavedPackage) {
  if (!Have("libvftxt.so") || !Have("libvfxlx.so")) GTEST_SKIP() << "libvftxt or libvfxlx is not built";
  TempDir dir;
  const std::string csv = dir.Write("sales.csv", Table());
  DirectInfo direct;
  ASSERT_NE(direct.info, nullptr) << dlerror();
  // A first round loads what stays loaded (plug-ins, fonts); the next one
  // gives all its memory back once both blocks of the list are freed.
  ASSERT_EQ(direct.Call(csv), VK_SUCCESS);
  direct.Free();
  const int64_t before = V_GetMemoryInUse();
  ASSERT_EQ(direct.Call(csv), VK_SUCCESS);
  ASSERT_EQ(direct.slot.Kind, VK_KIND_LIST);
  EXPECT_EQ(static_cast<const FilterDataList*>(direct.slot.Block)->Count, 2);

  const std::string package = direct.Package();
  ASSERT_GT(package.size(), 100u);
  EXPECT_EQ(package.compare(0, 2, "PK"), 0);
  // The next Call resets direct.file, so the first answer is copied for the comparison.
  const FilterFileInfo first = direct.file;
  // A second call takes the kept package: the file is not read again.
  ASSERT_EQ(std::remove(csv.c_str()), 0);
  ASSERT_EQ(direct.Call(csv), VK_SUCCESS);
  EXPECT_EQ(direct.file.TotalPages, first.TotalPages);
  EXPECT_EQ(direct.file.Width, first.Width);
  EXPECT_EQ(direct.file.Height, first.Height);
  direct.Free();
  EXPECT_EQ(V_GetMemoryInUse(), before);

  // The CSV was removed above and has to exist again before the host can render it.
  dir.Write("sales.csv", Table());
  const std::string xlsx = dir.Write("sales.xlsx", package);
  Page fromCsv, fromPackage;
  ASSERT_EQ(Render(csv, &fromCsv), VK_SUCCESS);
  ASSERT_EQ(Render(xlsx, &fromPackage), VK_SUCCESS);
  EXPECT_EQ(fromCsv.width, fromPackage.width);
  EXPECT_EQ(fromCsv.height, fromPackage.height);
  EXPECT_TRUE(fromCsv.pixels == fromPackage.pixels) << "the plug-in only relays the package's page";
  // Cells are unfilled, not black on black.
  EXPECT_GT(WhiteShare(fromCsv), 0.8);

  // And so through vkdoc, byte for byte.
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = std::string(bin ? bin : ".") + "/vkdoc";
  if (access(vkdoc.c_str(), X_OK) != 0) return;
  const std::string run = vkdoc + " render ";
  ASSERT_EQ(std::system((run + csv + " -o " + dir.path + "/csv.png >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system((run + xlsx + " -o " + dir.path + "/xlsx.png >/dev/null 2>&1").c_str()), 0);
  auto slurp = [](const std::string& p) {
    std::string out;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
      char buf[4096];
      while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
      std::fclose(f);
    }
    return out;
  };
  const std::string a = slurp(dir.path + "/csv.png"), b = slurp(dir.path + "/xlsx.png");
  // Two missing images would also compare equal, so at least one must have content.
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "vkdoc render of the CSV and of its package differ";
}

TEST(TxtHostOptions, TextFilesTakeTheThreadsTextOptions) {
  if (!Have("libvftxt.so")) GTEST_SKIP() << "libvftxt is not built";
  TempDir dir;
  const std::string txt = dir.Write("notes.txt", "The quick brown fox\njumps over the lazy dog\nWWWW MMMM\n");
  TxtLoadOptions options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  // Red is the low byte of the colour value, unlike the usual web notation.
  options.TextColor = 0x0000FF;  // red
  options.TextBackColor = 0xFFFFFF;
  options.PageColor = 0xFFFFFF;
  options.FontSize = 24;
  std::strcpy(options.FaceName, "Liberation Sans");
  options.WordWrap = 1;
  options.TabSize = 4;

  TxtLoadOptions wrong = options;
  wrong.uStructSize = 100;
  EXPECT_EQ(V_SetTextLoadOptions(&wrong), VK_ERR_RECORD_SIZE);

  // Drawn after the refused record, plain also shows that its red text colour did not take effect.
  Page plain, red, again;
  ASSERT_EQ(Render(txt, &plain), VK_SUCCESS);
  ASSERT_EQ(V_SetTextLoadOptions(&options), VK_SUCCESS);
  ASSERT_EQ(Render(txt, &red), VK_SUCCESS);
  // Another thread keeps the defaults.
  Page other;
  // Starts as an error, so a worker that never stored a status cannot pass.
  int otherStatus = VK_ERR_EXCEPTION;
  // Runs while this thread's options are still set; resetting them first would prove nothing about
  // other threads.
  std::thread worker([&] { otherStatus = Render(txt, &other); });
  worker.join();
  ASSERT_EQ(V_SetTextLoadOptions(nullptr), VK_SUCCESS);
  ASSERT_EQ(Render(txt, &again), VK_SUCCESS);
  ASSERT_EQ(otherStatus, VK_SUCCESS);

  EXPECT_EQ(RedPixels(plain), 0u);
  EXPECT_GT(RedPixels(red), 200u);
  EXPECT_TRUE(other.pixels == plain.pixels);
  EXPECT_TRUE(again.pixels == plain.pixels);
}

// Options a caller got wrong give a status or a page, never a crash.
TEST(TxtHostOptions, HostileTextOptionsAreRefusedOrBounded) {
  if (!Have("libvftxt.so")) GTEST_SKIP() << "libvftxt is not built";
  TempDir dir;
  const std::string txt = dir.Write("notes.txt", "line one\n\tline two\n");
  // Each row spoils one value and keeps the others ordinary. The text holds a tab so that the tab
  // sizes matter.
  struct Case {
    int32_t fontSize;
    int32_t tabSize;
    bool terminatedFace;
    double minWidth;
  } cases[] = {{-5, 8, true, 0}, {0, 8, true, 0}, {100000, 8, true, 0}, {10, -3, true, 0}, {10, 1 << 30, true, 0},
               {10, 8, false, 0}, {10, 8, true, -1e300}};
  for (const Case& c : cases) {
    TxtLoadOptions o;
    std::memset(&o, 0, sizeof o);
    o.uStructSize = sizeof o;
    o.FontSize = c.fontSize;
    o.TabSize = c.tabSize;
    o.PageColor = 0xFFFFFF;
    o.MinAutoWidth = c.minWidth;
    o.AutoSize = c.minWidth != 0 ? 1 : 0;
    // The memset variant fills the whole array and leaves no terminating zero.
    if (c.terminatedFace) std::strcpy(o.FaceName, "Liberation Mono");
    else std::memset(o.FaceName, 'A', sizeof o.FaceName);
    ASSERT_EQ(V_SetTextLoadOptions(&o), VK_SUCCESS);
    Page page;
    const int st = Render(txt, &page);
    EXPECT_TRUE(st == VK_SUCCESS || st < 0) << st;
    if (st == VK_SUCCESS) {
      EXPECT_GT(page.width, 0);
      EXPECT_GT(page.height, 0);
    }
  }
  ASSERT_EQ(V_SetTextLoadOptions(nullptr), VK_SUCCESS);
}

}  // namespace txt_host_options
