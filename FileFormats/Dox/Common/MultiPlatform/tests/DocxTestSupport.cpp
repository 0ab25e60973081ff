/*
 * Prepares input for the reader tests, drives the library calls under test and turns their results
 * into pages and words that can be compared. Fixtures come from Python scripts or zipped parts run
 * through one shell helper, and the folders and files made here are named so that test programs
 * running side by side don't collide. The call objects bundle a library record with the storage it
 * points to, while the load helpers open a document, ask for one result and close it again. For
 * pictures, a page from a PNM file or a bitmap becomes RGB or grey samples, and grey pages can
 * then be blurred and scored by structural similarity. For text, words from a PDF and words from
 * recorded drawing calls take the same form and are scored by how many they share.
 */
#include "DocxTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <thread>

#include "VkFixtureCache.h"
#include "vkfil.h"
#include "vkkrn.h"

// Test code runs without the sanitizers (see VK_TEST_CODE_OPTIONS); so do
// these pixel loops over whole pages of the test's own buffers.
#define DOCX_TEST_PIXEL_LOOP __attribute__((no_sanitize("address", "undefined")))

namespace docx_test_support_detail {

// Row callback that copies each block before answering, so the block at which a test stops the
// load is recorded too. With stopAfter negative every block gets the answer. Otherwise blocks get
// 1 until one starts at or past stopAfter: with stopAfter 16 and blocks starting at rows 0, 8 and
// 16, the replies are 1, 1 and then the answer.
int KeepRows(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t flags, int32_t row, int32_t count,
             void* user) {
  // The user pointer is the DocxLoadCall that its constructor put in UserData.
  auto* call = static_cast<DocxLoadCall*>(user);
  const size_t bytes = static_cast<size_t>(bitmap->BytesPerLine) * count;
  call->rows.emplace_back(rows, rows + bytes);
  call->flags.push_back(flags);
  if (call->stopAfter >= 0 && row >= call->stopAfter) return call->answer;
  return call->stopAfter >= 0 ? 1 : call->answer;
}

}  // namespace docx_test_support_detail

std::string DocxTest_Python() {
  const char* python = std::getenv("VK_PYTHON");
  // A variable that is set but empty counts as unset, since an empty program name would break
  // every command built from it.
  return python && *python ? python : "/usr/bin/python3";
}

// Collects standard output alone; a command that wants its error text returned must redirect it.
// The exit status is not passed on, and a pipe that can't be opened looks like a command that
// printed nothing, so the fixture callers look for the expected file instead.
std::string DocxTest_Run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Each part's bytes go to a numbered file first, because a name inside the package may hold
// slashes and the bytes may not suit a command line. Python then receives pairs of name and path:
// two parts give four arguments, taken at i = 0 and i = 2. The entries keep the order of the
// vector. Names and paths stand in single quotes, so they must not contain one.
std::string DocxTest_ZipParts(const std::string& folder, const std::string& file,
                              const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string list;
  int n = 0;
  for (const auto& part : parts) {
    const std::string path = folder + "/part" + std::to_string(n++);
    DocxTest_WriteFile(path, part.second);
    list += " '" + part.first + "' '" + path + "'";
  }
  const std::string package = folder + "/" + file;
  DocxTest_Run(DocxTest_Python() +
               " -c \"import sys, zipfile; a = sys.argv[2:]; z = zipfile.ZipFile(sys.argv[1], 'w'); "
               "[z.write(a[i + 1], a[i]) for i in range(0, len(a), 2)]; z.close()\" '" +
               package + "'" + list);
  return package;
}

std::string DocxTest_RunPythonIn(const std::string& dir, const std::string& script, const std::string& argument) {
  // The folder has to exist first, as writing the script does not create it.
  DocxTest_Run("mkdir -p '" + dir + "'");
  DocxTest_WriteFile(dir + "/make.py", script);
  return DocxTest_Run(DocxTest_Python() + " '" + dir + "/make.py' '" + argument + "'");
}

namespace docx_test_support_detail {

// Error output is merged into the returned text so that a failure message can show why the script
// stopped. Without VK_FIXTURE_SCRIPTS the script path is relative, so the program must then run
// from a directory that holds scripts/fixtures.
std::string RunFixtureScript(const std::string& dir, const char* flag) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  return DocxTest_Run(DocxTest_Python() + " " + (scripts ? scripts : "scripts/fixtures") +
                      "/make_docx_package_fixtures.py " + dir + " " + flag + " 2>&1");
}

// A copy of the fixture path at namespace scope, because the exit handler takes no arguments and
// can't reach the static inside DocxTest_FixtureDir.
std::string g_fixtureDir;

void RemoveFixtureDir() {
  if (!g_fixtureDir.empty()) DocxTest_Run("rm -rf '" + g_fixtureDir + "'");
}

}  // namespace docx_test_support_detail

// The first call makes the folder and later calls return the same path; threads arriving meanwhile
// wait on the once flag. The process id in the name keeps programs running side by side apart. The
// path is returned even when the script failed, with the failure reported against the running
// test.
const std::string& DocxTest_FixtureDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    dir = ::testing::TempDir() + "/docx_fixtures_" + std::to_string(getpid());
    docx_test_support_detail::g_fixtureDir = dir;
    // Registered before the script runs, so a folder left half filled by a failing script is
    // removed at exit too.
    std::atexit(docx_test_support_detail::RemoveFixtureDir);
    const std::string output = docx_test_support_detail::RunFixtureScript(dir, "--no-libreoffice");
    if (access((dir + "/pydocx.docx").c_str(), F_OK) != 0) ADD_FAILURE() << "fixture script failed: " << output;
  });
  return dir;
}

std::string DocxTest_Fixture(const std::string& name) {
  // LibreOffice's export is made only for the tests that ask for it.
  static std::once_flag libreOffice;
  // The export is added to the folder the other fixtures are in. It has its own once flag, so the
  // nested call that makes that folder first can't block on the flag held here.
  if (name == "lo_export.docx")
    std::call_once(libreOffice, [] {
      const std::string output =
          docx_test_support_detail::RunFixtureScript(DocxTest_FixtureDir(), "--libreoffice-only");
      if (access((DocxTest_FixtureDir() + "/lo_export.docx").c_str(), F_OK) != 0)
        ADD_FAILURE() << "LibreOffice export failed: " << output;
    });
  return DocxTest_FixtureDir() + "/" + name;
}

std::string DocxTest_DecryptFixture(const std::string& name) {
  const char* dir = std::getenv("VK_DECRYPT_FIXTURES");
  return std::string(dir ? dir : ".") + "/" + name;
}

void DocxTest_WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the bytes exactly as given; an existing file is replaced.
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> DocxTest_TempFiles() {
  std::vector<std::string> names;
  char folder[512] = {0};
  V_GetTempDirectoryA(folder, sizeof folder);
  if (DIR* dir = opendir(folder)) {
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  // Directory order is arbitrary; sorting makes two listings comparable with a plain equality
  // test.
  std::sort(names.begin(), names.end());
  return names;
}

// The record points into this object: at its file name, info, slot and options. The object must
// therefore stay at its address for as long as the record is used, and a copied record would still
// refer to the original's fields.
DocxInfoCall::DocxInfoCall(const std::string& path) : fileName(path) {
  handle = V_RedirectedOpenA(fileName.c_str(), 0, 256);
  info.uStructSize = sizeof info;
  options.uStructSize = sizeof options;
  options.PageNumber = 1;
  record.FileName = fileName.c_str();
  record.File = handle;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &options;
  record.Settings.uStructSize = sizeof record.Settings;
  record.Settings.XResolution = record.Settings.YResolution = 150;
  record.BitsPerPixel = 24;
  slot.KindValue = 77;
}

DocxInfoCall::~DocxInfoCall() {
  // The handle belongs to this object, and is closed only if the open in the constructor
  // succeeded.
  if (Opened()) V_RedirectedClose(handle);
}

// UserData is this object's own address, which KeepRows casts back to store the rows, so the
// object must not move before the load has ended. The slot stays the caller's and has to outlive
// the call.
DocxLoadCall::DocxLoadCall(const std::string& path, FilterDataSlot* slot) : fileName(path) {
  info.uStructSize = sizeof info;
  record.FileName = fileName.c_str();
  record.Callback = docx_test_support_detail::KeepRows;
  record.UserData = this;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Settings.uStructSize = sizeof record.Settings;
  record.Settings.XResolution = record.Settings.YResolution = 150;
}

DocxTestTempFolder::DocxTestTempFolder() {
  DocxTest_FixtureDir();  // made before the folder changes
  const char* old = std::getenv("TMPDIR");
  // Remembered apart from the value, because a variable set to an empty string is not the same as
  // one that is unset and must be restored differently.
  hadPrevious_ = old != nullptr;
  if (old) previous_ = old;
  std::string pattern = ::testing::TempDir() + "/docx_tmp_XXXXXX";
  // mkdtemp replaces the X characters in place, hence the writable pointer into the string. On
  // failure the folder name stays empty, and the destructor then removes nothing.
  if (mkdtemp(&pattern[0])) folder_ = pattern;
  // The environment belongs to the whole process, so other threads see the change as well until
  // the destructor restores it.
  setenv("TMPDIR", folder_.c_str(), 1);
}

DocxTestTempFolder::~DocxTestTempFolder() {
  if (hadPrevious_)
    setenv("TMPDIR", previous_.c_str(), 1);
  else
    unsetenv("TMPDIR");
  if (!folder_.empty()) DocxTest_Run("rm -rf '" + folder_ + "'");
}

// Returns the status of the step that failed, or that of the page load. If the open fails the
// bitmap is left as the caller passed it; after that point it is zeroed before loading, so no old
// content is taken for a result.
int DocxTest_LoadPageIntoEngine(const std::string& path, int32_t page, int32_t dpi, void* engine,
                                BITMAPHANDLE* bitmap) {
  VkFileHostDocument* document = nullptr;
  int status = V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document);
  if (status != VK_SUCCESS) return status;
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  // The defaults are fetched before the size and resolution are written, so that the requested dpi
  // is what stands in the end.
  V_GetRasterizeDocOptions(&request.Settings);
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = request.Settings.YResolution = dpi;
  request.Engine = engine;
  std::memset(bitmap, 0, sizeof *bitmap);
  status = V_FileHostLoadPage(document, &request, bitmap);
  // Closed whether or not the page loaded; the status was saved beforehand.
  V_FileHostClose(document);
  return status;
}

DocxTestScratch::DocxTestScratch(const std::string& stem) {
  std::string pattern = ::testing::TempDir() + "/" + stem + "_XXXXXX";
  if (mkdtemp(&pattern[0])) path_ = pattern;
}

DocxTestScratch::~DocxTestScratch() {
  if (!path_.empty()) DocxTest_Run("rm -rf '" + path_ + "'");
}

const std::string& DocxTest_BodyFixtureDir() {
  // A function-local static, so the scripts are hashed and the folder looked up once per process,
  // even with several threads calling.
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_body_fixtures", "make_docx_body_fixtures.py");
  return dir;
}

std::string DocxTest_MakeScriptFixtures(const std::string& folder, const std::string& script,
                                        const std::string& keyExtra) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const std::string from = scripts ? scripts : "scripts/fixtures";
  // Made once for every test program and both build trees (the folder is
  // shared under the temporary folder, keyed by the scripts); the lock keeps
  // programs run side by side from making or reading a half-made folder.
  uint64_t key = vk_fixture_cache::HashScripts(from);
  // The extra text is hashed on top of the script hash, so callers with different extras get
  // different folders while an empty extra leaves the key unchanged.
  if (!keyExtra.empty()) key = vk_fixture_cache::HashBytes(keyExtra, key);
  const std::string dir = vk_fixture_cache::KeyedFolder(folder, key);
  // The shell opens the log inside the folder before Python starts, so the folder must already
  // exist when this command runs.
  vk_fixture_cache::MakeOnceByCommand(dir, "made", DocxTest_Python() + " '" + from + "/" + script + "' '" + dir +
                                                       "' >'" + dir + "/.make.log' 2>&1");
  return dir;
}

void DocxTest_OnThreads(int count, const std::function<void(int)>& work) {
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while threads start. The work is
  // captured by reference, which holds because every thread is joined before this function
  // returns.
  for (int i = 0; i < count; ++i) threads.emplace_back([&work, i] { work(i); });
  for (std::thread& thread : threads) thread.join();
}

namespace docx_test_support_detail {

// The header of a binary PNM of maxval 255 with the given magic, as pdftoppm
// writes it; false when the file is not one.
bool ReadPnmHeader(std::ifstream& in, const char* magic, int32_t* width, int32_t* height) {
  std::string found;
  int maxval = 0;
  in >> found >> *width >> *height >> maxval;
  // Takes exactly one whitespace byte after maxval. Skipping whitespace in general could swallow
  // pixel bytes, since values such as 10 and 32 look like a newline and a space.
  in.get();
  return found == magic && maxval == 255 && *width > 0 && *height > 0;
}

}  // namespace docx_test_support_detail

DocxTestRgbPage DocxTest_ReadPpm(const std::string& path) {
  DocxTestRgbPage page;
  std::ifstream in(path, std::ios::binary);
  // A missing file fails here too, as nothing can be extracted from it; the caller gets an empty
  // page rather than one with a size but no pixels.
  if (!docx_test_support_detail::ReadPnmHeader(in, "P6", &page.width, &page.height)) return DocxTestRgbPage{};
  page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return page;
}

// Rows are fetched one at a time through the library, and the blue-first bytes are swapped into
// RGB order. The step is 3 bytes at 24 bits per pixel and 4 at 32, where the fourth byte is
// skipped. Three bytes are read per pixel, so the bitmap needs at least 24 bits per pixel.
DOCX_TEST_PIXEL_LOOP DocxTestRgbPage DocxTest_RgbOf(const BITMAPHANDLE& bitmap) {
  DocxTestRgbPage page;
  page.width = bitmap.Width;
  page.height = bitmap.Height;
  page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
  std::vector<uint8_t> row(bitmap.BytesPerLine);
  const int32_t step = bitmap.BitsPerPixel / 8;
  // Raw pointers: every page of the suites passes through here.
  uint8_t* q = page.rgb.data();
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    const uint8_t* p = row.data();
    for (int32_t x = 0; x < bitmap.Width; ++x, p += step, q += 3) q[0] = p[2], q[1] = p[1], q[2] = p[0];
  }
  return page;
}

DocxTestGreyPage DocxTest_ReadPgm(const std::string& path) {
  DocxTestGreyPage page;
  std::ifstream in(path, std::ios::binary);
  if (!docx_test_support_detail::ReadPnmHeader(in, "P5", &page.width, &page.height)) return DocxTestGreyPage{};
  std::vector<unsigned char> bytes(static_cast<size_t>(page.width) * page.height);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Widens each byte to a double, so that the page can be compared directly with one from
  // DocxTest_GreyOf.
  page.pixels.assign(bytes.begin(), bytes.end());
  return page;
}

// Luma from blue, green and red, in the byte order of the bitmap. The weights add up to 1, so
// white stays at 255 but for rounding, and pure red gives 0.299 * 255 = 76.245. Values are not
// rounded to bytes. The bitmap needs at least 24 bits per pixel here as well.
DOCX_TEST_PIXEL_LOOP DocxTestGreyPage DocxTest_GreyOf(const BITMAPHANDLE& bitmap) {
  DocxTestGreyPage page;
  page.width = bitmap.Width;
  page.height = bitmap.Height;
  page.pixels.resize(static_cast<size_t>(page.width) * page.height);
  std::vector<uint8_t> row(bitmap.BytesPerLine);
  const int32_t step = bitmap.BitsPerPixel / 8;
  double* out = page.pixels.data();
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    const uint8_t* p = row.data();
    for (int32_t x = 0; x < bitmap.Width; ++x, p += step) *out++ = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
  }
  return page;
}

namespace docx_test_support_detail {

// One padded line (n values, the end ones repeated 6 times on their side)
// through the 13 taps into out[0], out[stride], ... A window of one value
// throughout gives the sum of the last such window of that value again:
// the same products summed in the same order, and pages are mostly blank.
DOCX_TEST_PIXEL_LOOP void BlurLine(const double* pad, int32_t n, const double* kernel, double* out, size_t stride) {
  int32_t run = 1;  // equal values ending at the window's last tap
  // Leaves the run one tap short of a full window: if the first 13 values are equal, it is 12 here
  // and becomes 13 at x = 0, when the last tap is counted.
  for (int32_t j = 1; j < 12; ++j) run = pad[j] == pad[j - 1] ? run + 1 : 1;
  bool known = false;
  double knownValue = 0, knownSum = 0;
  for (int32_t x = 0; x < n; ++x, out += stride) {
    const double* tap = pad + x;
    run = tap[12] == tap[11] ? run + 1 : 1;
    // The run counts back from the last tap, so 13 or more means that all the taps are equal. The
    // value must also match the remembered one, as a flat stretch of another grey has another sum.
    if (run >= 13 && known && tap[12] == knownValue) {
      *out = knownSum;
      continue;
    }
    // One expression, summed from the left as a loop would: kept in a register.
    const double* k = kernel;
    const double v = ((((((((((((0 + k[0] * tap[0]) + k[1] * tap[1]) + k[2] * tap[2]) + k[3] * tap[3]) +
                            k[4] * tap[4]) + k[5] * tap[5]) + k[6] * tap[6]) + k[7] * tap[7]) + k[8] * tap[8]) +
                        k[9] * tap[9]) + k[10] * tap[10]) + k[11] * tap[11]) + k[12] * tap[12];
    if (run >= 13) known = true, knownValue = tap[12], knownSum = v;
    *out = v;
  }
}

// For every pixel, how many equal values start there along its row (at most 7).
DOCX_TEST_PIXEL_LOOP std::vector<uint8_t> EqualRunsAlongRows(const double* pixels, int32_t w, int32_t h) {
  std::vector<uint8_t> runs(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    const double* row = pixels + static_cast<size_t>(y) * w;
    uint8_t* run = runs.data() + static_cast<size_t>(y) * w;
    run[w - 1] = 1;
    for (int32_t x = w - 2; x >= 0; --x) run[x] = row[x] != row[x + 1] ? 1 : run[x + 1] < 7 ? run[x + 1] + 1 : 7;
  }
  return runs;
}

// Whether the 7 x 7 window at the pixel holds one value only.
DOCX_TEST_PIXEL_LOOP bool FlatWindow(const double* pixels, const uint8_t* runs, size_t at, int32_t w) {
  const double value = pixels[at];
  for (int j = 0; j < 7; ++j, at += w)
    if (runs[at] < 7 || pixels[at] != value) return false;
  return true;
}

}  // namespace docx_test_support_detail

// Separable Gaussian blur, sigma 2 (radius 6). Rows are padded with their
// edge values once, so the taps need no clamping.
DOCX_TEST_PIXEL_LOOP void DocxTest_GaussianBlur(DocxTestGreyPage* page) {
  double kernel[13], sum = 0;
  // The divisor 8 is twice sigma squared. The centre tap is 1 before scaling and the outermost
  // ones are exp(-4.5).
  for (int i = -6; i <= 6; ++i) sum += kernel[i + 6] = std::exp(-(i * i) / 8.0);
  // Scaled to a sum of 1, so that blurring keeps the overall brightness.
  for (double& k : kernel) k /= sum;
  const int32_t w = page->width, h = page->height;
  if (w <= 0 || h <= 0) return;
  double* pixels = page->pixels.data();
  // One buffer serves both passes, so it is sized for the longer side plus 6 values at each end.
  std::vector<double> padded(static_cast<size_t>(std::max(w, h)) + 12), tmp(page->pixels.size());
  double* pad = padded.data();
  for (int32_t y = 0; y < h; ++y) {
    const double* row = pixels + static_cast<size_t>(y) * w;
    // For a row of 100 pixels, entries 0 to 5 repeat the first pixel, 6 to 105 hold the row and
    // 106 to 111 repeat the last pixel.
    for (int32_t i = 0; i < 6; ++i) pad[i] = row[0], pad[w + 6 + i] = row[w - 1];
    std::copy(row, row + w, pad + 6);
    docx_test_support_detail::BlurLine(pad, w, kernel, tmp.data() + static_cast<size_t>(y) * w, 1);
  }
  // The second pass reads the row results from tmp and writes back into the page, so no column
  // sees values that were already blurred twice. The output stride is the page width, which steps
  // down the column.
  for (int32_t x = 0; x < w; ++x) {
    const double* column = tmp.data() + x;
    for (int32_t i = 0; i < 6; ++i) pad[i] = column[0], pad[h + 6 + i] = column[static_cast<size_t>(h - 1) * w];
    for (int32_t y = 0; y < h; ++y) pad[y + 6] = column[static_cast<size_t>(y) * w];
    docx_test_support_detail::BlurLine(pad, h, kernel, pixels + x, static_cast<size_t>(w));
  }
}

// Mean SSIM over 7 x 7 windows (stride 3) of two equally sized pages. A
// window flat on both pages with the values of the last such window adds
// that window's figure again (the same sums in the same order).
DOCX_TEST_PIXEL_LOOP double DocxTest_MeanSsim7(const DocxTestGreyPage& a, const DocxTestGreyPage& b) {
  using namespace docx_test_support_detail;
  // The usual SSIM constants for 8-bit samples, (0.01 * 255) squared and (0.03 * 255) squared.
  // They keep the quotient defined for black or flat windows.
  const double c1 = 6.5025, c2 = 58.5225;
  const double* pa = a.pixels.data();
  const double* pb = b.pixels.data();
  const int32_t w = a.width;
  if (w <= 0 || a.height <= 0) return 0;
  const std::vector<uint8_t> runsA = EqualRunsAlongRows(pa, w, a.height), runsB = EqualRunsAlongRows(pb, w, a.height);
  bool known = false;
  double knownA = 0, knownB = 0, knownFigure = 0;
  double total = 0;
  int64_t windows = 0;
  for (int32_t y = 0; y + 7 <= a.height; y += 3)
    for (int32_t x = 0; x + 7 <= w; x += 3) {
      const size_t at = static_cast<size_t>(y) * w + x;
      const bool flat = FlatWindow(pa, runsA.data(), at, w) && FlatWindow(pb, runsB.data(), at, w);
      // Both values have to match, since the figure depends on the pair of greys and not on either
      // page alone.
      if (flat && known && pa[at] == knownA && pb[at] == knownB) {
        total += knownFigure;
        ++windows;
        continue;
      }
      double ma = 0, mb = 0;
      for (int j = 0; j < 7; ++j) {
        const double* ra = pa + static_cast<size_t>(y + j) * w + x;
        const double* rb = pb + static_cast<size_t>(y + j) * w + x;
        for (int i = 0; i < 7; ++i) ma += ra[i], mb += rb[i];
      }
      ma /= 49;
      mb /= 49;
      double va = 0, vb = 0, cov = 0;
      for (int j = 0; j < 7; ++j) {
        const double* ra = pa + static_cast<size_t>(y + j) * w + x;
        const double* rb = pb + static_cast<size_t>(y + j) * w + x;
        for (int i = 0; i < 7; ++i) {
          const double da = ra[i] - ma, db = rb[i] - mb;
          va += da * da;
          vb += db * db;
          cov += da * db;
        }
      }
      // Divided by 48, one less than the 49 samples, as for a sample variance and covariance.
      va /= 48;
      vb /= 48;
      cov /= 48;
      // Equal windows give exactly matching factors and so 1. A flat white window against a flat
      // black one has no variance, which leaves 6.5025 / (65025 + 6.5025), about 0.0001.
      const double figure = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      if (flat) known = true, knownA = pa[at], knownB = pb[at], knownFigure = figure;
      total += figure;
      ++windows;
    }
  return windows ? total / windows : 0;
}

namespace docx_test_support_detail {

double WordAttributeOf(const std::string& line, const char* name) {
  const size_t at = line.find(std::string(name) + "=\"");
  // Skips the name, the equals sign and the opening quote; atof stops at the closing quote. A
  // missing attribute reads as 0.
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + std::strlen(name) + 2);
}

}  // namespace docx_test_support_detail

namespace docx_test_support_detail {

// The words of every page of a PDF, read from one pdftotext run and kept for
// the process (pdftotext reads the whole file for a page too): by path, size
// and time of change.
std::vector<std::vector<DocxTestWord>> PdfWordsByPage(const std::string& pdf) {
  static std::mutex lock;
  static std::map<std::string, std::vector<std::vector<DocxTestWord>>> kept;
  struct stat info {};
  if (stat(pdf.c_str(), &info) != 0) return {};
  // Zero characters separate the fields because a path can't contain one. A PDF rewritten under
  // the same path gets a new key through its size or its time in nanoseconds, and is read afresh.
  const std::string key = pdf + '\0' + std::to_string(info.st_size) + '\0' + std::to_string(info.st_mtim.tv_sec) +
                          '.' + std::to_string(info.st_mtim.tv_nsec);
  // Held while pdftotext runs, so threads asking for the same file wait and then find the result.
  // It also guards the counter that numbers the output files.
  std::lock_guard<std::mutex> hold(lock);
  const auto found = kept.find(key);
  if (found != kept.end()) return found->second;
  // A file of this process: fixture folders are shared by programs run side by side.
  static int made = 0;
  const std::string out =
      ::testing::TempDir() + "/docx_pdf_words_" + std::to_string(getpid()) + "_" + std::to_string(++made) + ".html";
  DocxTest_Run("pdftotext -bbox-layout '" + pdf + "' '" + out + "'");
  std::vector<std::vector<DocxTestWord>> pages;
  std::ifstream in(out);
  // Positions in the PDF are in points, 72 to the inch, and are scaled to pixels at 150 dpi: x =
  // 36 becomes 75.
  const double scale = 150.0 / 72.0;
  bool lineOpened = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("<page") != std::string::npos) {
      pages.emplace_back();
      lineOpened = false;
    }
    // Remembered until the next word, so that only the first word after a line tag is marked as
    // starting a line.
    if (line.find("<line") != std::string::npos) lineOpened = true;
    const size_t open = line.find("<word ");
    if (open == std::string::npos || pages.empty()) continue;
    const size_t start = line.find('>', open) + 1, end = line.find("</word>", start);
    if (end == std::string::npos) continue;
    std::string text = line.substr(start, end - start);
    for (const auto& entity : {std::make_pair("&amp;", "&"), std::make_pair("&lt;", "<"), std::make_pair("&gt;", ">"),
                               std::make_pair("&quot;", "\""), std::make_pair("&apos;", "'")})
      for (size_t at; (at = text.find(entity.first)) != std::string::npos;)
        text.replace(at, std::strlen(entity.first), entity.second);
    pages.back().push_back({text, WordAttributeOf(line, "xMin") * scale, WordAttributeOf(line, "yMin") * scale, true,
                            lineOpened});
    lineOpened = false;
  }
  in.close();
  std::remove(out.c_str());
  kept[key] = pages;
  return pages;
}

}  // namespace docx_test_support_detail

// The words of one page of a PDF (pdftotext -bbox-layout).
std::vector<DocxTestWord> DocxTest_PdfPageWords(const std::string& pdf, int32_t page) {
  const std::vector<std::vector<DocxTestWord>> pages = docx_test_support_detail::PdfWordsByPage(pdf);
  // Pages count from 1; a page outside the document gives no words.
  if (page < 1 || page > static_cast<int32_t>(pages.size())) return {};
  return pages[page - 1];
}

// The words our render draws, from the recording engine's text calls.
std::vector<DocxTestWord> DocxTest_DrawnWords(const std::vector<std::string>& calls) {
  std::vector<DocxTestWord> words;
  for (const std::string& call : calls) {
    if (call.compare(0, 6, "text '") != 0) continue;
    // Searched from the end, because the drawn text may itself contain the same characters.
    const size_t end = call.rfind("' at ");
    if (end == std::string::npos || end < 6) continue;
    double x = 0, y = 0;
    if (std::sscanf(call.c_str() + end + 5, "%lf,%lf", &x, &y) != 2) continue;
    std::istringstream text(call.substr(6, end - 6));
    // The recorded position is where the whole call starts, so it is exact for the first word
    // only, and not even for that one after a leading space. From "text 'big red' at 10,20" both
    // words get x = 10, but just "big" carries the flag.
    bool first = call[6] != ' ';
    for (std::string word; text >> word; first = false)
      words.push_back({word, x, y, first, words.empty() || std::fabs(words.back().y - y) > 1});
  }
  return words;
}

// Compares words as a bag, ignoring order and position; each of their words can be matched once.
// Ours "a a b" against theirs "a b c" shares 2, so precision and recall are both 2/3, and so is
// the score. Two empty lists score 1, one empty list scores 0.
double DocxTest_WordsF1(const std::vector<DocxTestWord>& ours, const std::vector<DocxTestWord>& theirs) {
  std::map<std::string, int> count;
  for (const DocxTestWord& w : theirs) ++count[w.text];
  int common = 0;
  for (const DocxTestWord& w : ours)
    if (count[w.text]-- > 0) ++common;
  if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty() ? 1 : 0;
  const double precision = static_cast<double>(common) / ours.size(), recall = static_cast<double>(common) / theirs.size();
  // With nothing in common, precision and recall are both 0 and the formula would divide by zero.
  return common ? 2 * precision * recall / (precision + recall) : 0;
}

// Returns the open status if that fails, otherwise the status of the write. The output record
// borrows the json path, which stays valid until the call returns, and the document is closed
// after a failed write as well.
int DocxTest_WriteDocCore(const std::string& docx, const std::string& json) {
  VkFileHostDocument* document = nullptr;
  int status = V_FileHostOpenA(docx.c_str(), nullptr, nullptr, &document);
  if (status != VK_SUCCESS) return status;
  DocCoreOutputRecord output = {};
  output.uStructSize = sizeof output;
  output.OutputFile = json.c_str();
  status = V_FileHostLoadDocCore(document, &output);
  V_FileHostClose(document);
  return status;
}
