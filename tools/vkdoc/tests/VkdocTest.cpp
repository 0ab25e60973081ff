// vkdoc end to end: the installed binary on files the test makes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellRun.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace {

// Without VK_BIN_DIR the folder is the relative "bin", so the tests then depend on the directory
// they are started from. The helper that makes the OCR sample is looked for in the same place.
std::string BinDir() {
  const char* dir = std::getenv("VK_BIN_DIR");
  return dir ? dir : "bin";
}

std::string Bin() { return BinDir() + "/vkdoc"; }

// The code is -1 when the shell could not be started or did not exit normally, which no case here
// expects.
struct Result {
  int code;
  std::string out;  // stdout and stderr
};

// Output of a command run through the shell, stdout and stderr.
Result Shell(const std::string& command) {
  const vkdoc_test::ShellResult r = vkdoc_test::RunShell(command);
  return {r.code, r.out};
}

// The arguments reach the shell as they are, so a caller has to quote whatever the shell would
// split or expand.
Result RunVkdoc(const std::string& args) { return Shell(Bin() + " " + args); }

// True for folders and pipes as well as plain files, since it asks no more than whether the name
// can be looked up.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A command that must fail: its exit code, what it says, and a file it must not leave.
struct FailureCase {
  std::string args;
  int code;
  // Looked for anywhere in the combined output, so a case can give just the telling part of a
  // message.
  const char* says;
  // When empty, the check for a leftover file is skipped. For convert to pictures it has to be the
  // numbered name, such as cut-1.bmp, because that is the file a successful run would write.
  std::string mustNotExist;
};

// Uses EXPECT throughout, so one wrong case in a table is reported with its arguments and the
// remaining cases still run.
void ExpectFailure(const FailureCase& c) {
  Result r = RunVkdoc(c.args);
  EXPECT_EQ(c.code, r.code) << c.args << "\n" << r.out;
  EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.args << "\n" << r.out;
  if (!c.mustNotExist.empty()) {
    EXPECT_FALSE(Exists(c.mustNotExist)) << c.args;
  }
}

// Returns an empty string when the file is missing. The signal test relies on that while it waits
// for a progress file that the child may not have created yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A JPEG of the given kind, written with libjpeg. CMYK files carry Adobe's
// marker and, as Adobe stores them, inverted samples: the left half is
// blank paper, the right half full black ink.
struct JpegKind {
  const char* name;
  int components;  // 1, 3 or 4
  bool progressive;
};

// An ASSERT in a helper like this returns from the helper alone; the calling test goes on and
// fails later, when the file is missing.
void MakeJpeg(const std::string& path, const JpegKind& kind, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // libjpeg's standard error handler ends the process on a fatal error, so the calls below have no
  // status to check.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = kind.components;
  c.in_color_space = kind.components == 1 ? JCS_GRAYSCALE : kind.components == 3 ? JCS_RGB : JCS_CMYK;
  // Needs in_color_space to be set already, because it derives the file's colour space from it;
  // for CMYK it also switches Adobe's marker on. Quality and progression come after it, since it
  // would reset them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  if (kind.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * kind.components);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < kind.components; ++k) {
        // A slanting ramp that wraps at 256 and is shifted by 70 for each component: x = 1, y = 2,
        // k = 1 gives 5 + 6 + 70 = 81.
        JSAMPLE v = static_cast<JSAMPLE>((x * 5 + y * 3 + k * 70) & 255);
        // Inverted samples mean 255 is no ink and 0 is full ink. In a picture 130 wide, columns 65
        // and up get 0 in the fourth component, black, and 255 in the others.
        if (kind.components == 4) v = (k == 3 && x >= w / 2) ? 0 : 255;
        row[static_cast<size_t>(x) * kind.components + k] = v;
      }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Writes out what the compressor still holds, so it has to come before the file is closed;
  // libjpeg leaves closing the stream to the caller.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

class Vkdoc : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so every test starts with a folder of its own holding a
  // 30 x 20 PNG and a three-page TIFF and cannot see another test's output.
  void SetUp() override {
    char templ[] = "/tmp/vkdoc-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a string literal.
    m_dir = mkdtemp(templ);
    MakePng(m_dir + "/sample.png", 30, 20);
    MakeTiff(m_dir + "/pages.tif", 3);
  }
  // Runs after a failed ASSERT as well, so a failing test leaves no folder behind.
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  // Builds a path in the test's folder and creates nothing; it also names files that must stay
  // absent.
  std::string P(const std::string& name) const { return m_dir + "/" + name; }

  static void MakePng(const std::string& path, int w, int h) {
    BITMAPHANDLE b;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 24, VK_ORDER_BGR,
                                         nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
    // Red follows the column, green the row, and blue is fixed at 90: x = 3, y = 2 gives red 24,
    // green 24. In the 30 x 20 sample the largest values, 232 and 228, fit their bytes; in larger
    // pictures they run into the next channel, which still gives the same picture each time.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) V_PutPixelColor(&b, y, x, static_cast<uint32_t>((x * 8) | (y * 12) << 8 | 90 << 16));
    // The picture stores no resolution.
    b.XResolution = b.YResolution = 0;
    ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &b, VK_FMT_PNG, 0, 0, nullptr));
    V_FreeBitmap(&b);
  }
  // Grey pages whose level tells the page: 60 x page.
  static void MakeTiff(const std::string& path, int pages) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(nullptr, t);
    for (int p = 1; p <= pages; ++p) {
      // The tags are set again for every page, because TIFFWriteDirectory closes the current
      // directory and starts an empty one.
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16u);
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8u);
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8u);
      // Pages 1 to 3 get the levels 60, 120 and 180. Page 4 would still fit with 240, but page 5
      // would wrap round to 44.
      std::vector<uint8_t> row(16, static_cast<uint8_t>(60 * p));
      for (uint32_t y = 0; y < 8; ++y) TIFFWriteScanline(t, row.data(), y, 0);
      TIFFWriteDirectory(t);
    }
    TIFFClose(t);
  }
  // Reads the low byte, red, of the pixel at row 3, column 3; the row comes first in the call. A
  // file that cannot be loaded gives -1, which equals no level, so a missing output fails the
  // comparison.
  static int PixelLevel(const std::string& path) {
    BITMAPHANDLE b;
    std::memset(&b, 0, sizeof b);
    if (V_LoadBitmapA(path.c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr) != VK_SUCCESS)
      return -1;
    const int level = V_GetPixelColor(&b, 3, 3) & 255;
    V_FreeBitmap(&b);
    return level;
  }
  std::string m_dir;
};

TEST_F(Vkdoc, InfoDescribesFiles) {
  Result r = RunVkdoc("info " + P("sample.png"));
  ASSERT_EQ(0, r.code) << r.out;
  // The expected text includes the padding after the label, so a change to info's column layout
  // breaks this and the similar checks below.
  EXPECT_NE(std::string::npos, r.out.find("format:      PNG (75)")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("30 x 20 pixels")) << r.out;
  r = RunVkdoc("info " + P("pages.tif"));
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("pages:       3")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("compression: LZW")) << r.out;
}

TEST_F(Vkdoc, RenderWritesTheAskedPage) {
  Result r = RunVkdoc("render " + P("pages.tif") + " --page 2 -o " + P("p2.png"));
  ASSERT_EQ(0, r.code) << r.out;
  // Level 120 belongs to page 2 alone; a page number off by one would show 60 or 180. With render
  // the output keeps the name given to -o.
  EXPECT_EQ(120, PixelLevel(P("p2.png")));
}

// A document's page is rendered at --dpi: a Letter page python-docx writes.
TEST_F(Vkdoc, DocumentsRenderAtTheAskedResolution) {
  ASSERT_EQ(0, Shell("/usr/bin/python3 -c \"import docx; docx.Document().save('" + P("letter.docx") + "')\"").code);
  const struct {
    const char* dpi;
    int32_t width, height;
  } kCases[] = {{"96", 816, 1056}, {"150", 1275, 1650}, {"300", 2550, 3300}};
  // Letter paper is 8.5 x 11 inches, so 96 dpi gives 816 x 1056 pixels and 300 dpi gives 2550 x
  // 3300. One pixel of difference is allowed for rounding.
  for (const auto& c : kCases) {
    Result r = RunVkdoc("render " + P("letter.docx") + " --dpi " + c.dpi + " -o " + P("letter.png"));
    ASSERT_EQ(0, r.code) << r.out;
    BITMAPHANDLE b;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(P("letter.png").c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr,
                                        nullptr));
    EXPECT_NEAR(b.Width, c.width, 1) << c.dpi;
    EXPECT_NEAR(b.Height, c.height, 1) << c.dpi;
    V_FreeBitmap(&b);
  }
}

TEST_F(Vkdoc, ConvertPicksTheFormatFromTheExtensionAndWritesEveryPage) {
  // A one-page file's page is numbered like every page of a longer one.
  for (const char* ext : {"jpg", "tif", "bmp", "gif", "png"}) {
    // The page number goes before the extension: asked for c.jpg, convert writes c-1.jpg.
    const std::string out = P(std::string("c-1.") + ext);
    Result r = RunVkdoc("convert " + P("sample.png") + " -o " + P(std::string("c.") + ext));
    ASSERT_EQ(0, r.code) << ext << ": " << r.out;
    // The name without a number must stay free, otherwise a one-page input would be named
    // differently from a longer one.
    EXPECT_FALSE(Exists(P(std::string("c.") + ext))) << ext;
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(VK_SUCCESS, V_FileInfoA(out.c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr)) << ext;
    EXPECT_EQ(30, info.Width) << ext;
    EXPECT_EQ(20, info.Height) << ext;
  }
  Result r = RunVkdoc("convert " + P("pages.tif") + " -o " + P("all.png"));
  ASSERT_EQ(0, r.code) << r.out;
  // The level of each file ties its number to the page it came from: all-2.png must read 120.
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(60 * page, PixelLevel(P("all-" + std::to_string(page) + ".png")));
  EXPECT_FALSE(Exists(P("all.png")));
}

TEST_F(Vkdoc, ConvertToPdfWritesEachPageImage) {
  Result r = RunVkdoc("convert " + P("pages.tif") + " -o " + P("pages.pdf"));
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_EQ(0, Shell("qpdf --check '" + P("pages.pdf") + "'").code);
  // qpdf prints just the count and a line end, so the whole output is compared.
  EXPECT_EQ("3\n", Shell("qpdf --show-npages '" + P("pages.pdf") + "'").out);
  // Page 2 drawn by MuPDF has page 2's grey level.
  // The pictures store no resolution: their pages are 300 dpi ones.
  ASSERT_EQ(0, Shell("mutool draw -q -r 300 -o '" + P("drawn.png") + "' '" + P("pages.pdf") + "' 2").code);
  // At 300 dpi the drawn page is 16 x 8 pixels again, which contains the pixel PixelLevel reads.
  // At 72 dpi the page of 3.84 x 1.92 points would be too small to have a row 3.
  EXPECT_NEAR(120, PixelLevel(P("drawn.png")), 3);
  r = RunVkdoc("convert " + P("sample.png") + " --page 1 -o " + P("one.pdf"));
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_EQ("1\n", Shell("qpdf --show-npages '" + P("one.pdf") + "'").out);
  EXPECT_NE(std::string::npos, Shell("pdfinfo '" + P("one.pdf") + "'").out.find("Creator:         vkdoc"));
  // The target folder does not exist, so the run has to fail at its output although the input is
  // good.
  r = RunVkdoc("convert " + P("sample.png") + " -o /nonexistent-dir/x.pdf");
  EXPECT_NE(0, r.code);
  EXPECT_FALSE(Exists("/nonexistent-dir/x.pdf"));
}

TEST_F(Vkdoc, FailuresSayWhatAndExitNonZeroWithoutOutput) {
  // Exit code 2 stands for a command line vkdoc cannot accept, 1 for work that failed. The table
  // holds nothing but strings, so it can name cut.png and junk.bin before the block below creates
  // them.
  const FailureCase cases[] = {
      {"", 2, "no command", ""},
      {"frobnicate x", 2, "unknown command", ""},
      {"render " + P("sample.png"), 2, "needs -o", ""},
      {"render " + P("sample.png") + " --page 0 -o " + P("x.png"), 2, "--page", P("x.png")},
      {"render " + P("sample.png") + " --dpi lots -o " + P("x.png"), 2, "--dpi", P("x.png")},
      {"convert " + P("sample.png") + " -o " + P("x.xyz"), 2, "output format", P("x.xyz")},
      {"info " + P("absent.png"), 1, "cannot open", ""},
      {"render " + P("pages.tif") + " --page 9 -o " + P("x.png"), 1, "no page 9", P("x.png")},
      {"convert " + P("cut.png") + " -o " + P("cut.bmp"), 1, "damaged or truncated", P("cut-1.bmp")},
      {"convert " + P("junk.bin") + " -o " + P("junk.png"), 1, "unknown file format", P("junk-1.png")},
      {"convert " + P("sample.png") + " -o " + P("nodir/x.png"), 1, "cannot write", P("nodir/x-1.png")},
  };
  {
    FILE* f = std::fopen(P("sample.png").c_str(), "rb");
    // A PNG's signature takes 8 bytes and its header chunk 25, so 40 bytes hold a complete header
    // and 7 bytes of the next chunk. The format is still recognised, and the failure comes from
    // the missing picture data.
    std::vector<char> head(40);
    const size_t n = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    f = std::fopen(P("cut.png").c_str(), "wb");
    std::fwrite(head.data(), 1, n, f);
    std::fclose(f);
    f = std::fopen(P("junk.bin").c_str(), "wb");
    std::fputs("just some bytes", f);
    std::fclose(f);
  }
  // Runs after both files are closed, so vkdoc sees their full content.
  for (const FailureCase& c : cases) ExpectFailure(c);
}

// A PDF page whose content stream paints its lower half red and then meets
// a deflate block that does not exist: refused unless --accept-damaged.
TEST_F(Vkdoc, DamagedPdfStreamsRenderOnlyWhenAccepted) {
  const std::string pdf = P("damaged.pdf");
  // The full flush ends the good data on a byte boundary, so the byte 07 is read as a new block
  // header: its lowest bits are 1 for the last block and 11 for a block type that deflate
  // reserves. The object offsets are taken while the file is put together, so the stream is the
  // one damaged part.
  ASSERT_EQ(0, Shell("/usr/bin/python3 -c \"import sys,zlib\n"
                     "z=zlib.compressobj(9)\n"
                     "data=z.compress(b'1 0 0 rg 0 0 200 100 re f\\n')+z.flush(zlib.Z_FULL_FLUSH)+b'\\x07'+b'\\xff'*7\n"
                     "objs=[b'<< /Type /Catalog /Pages 2 0 R >>',b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',"
                     "b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>',"
                     "b'<< /Length %d /Filter /FlateDecode >>\\nstream\\n'%len(data)+data+b'\\nendstream']\n"
                     "out=b'%PDF-1.4\\n'\noffs=[]\n"
                     "for i,o in enumerate(objs):\n offs.append(len(out)); out+=b'%d 0 obj\\n'%(i+1)+o+b'\\nendobj\\n'\n"
                     "x=len(out)\nout+=b'xref\\n0 5\\n0000000000 65535 f \\n'+b''.join(b'%010d 00000 n \\n'%v for v in offs)\n"
                     "out+=b'trailer\\n<< /Size 5 /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n'%x\n"
                     "open(sys.argv[1],'wb').write(out)\" '" + pdf + "'")
                   .code);
  // The refusal is checked first, while damaged.png does not exist yet; in the other order the
  // absence check would meet the accepted run's file.
  Result r = RunVkdoc("render " + pdf + " -o " + P("damaged.png"));
  EXPECT_NE(0, r.code) << r.out;
  EXPECT_FALSE(Exists(P("damaged.png")));
  // At 72 dpi one point is one pixel, so the page is 200 x 200. PDF counts y from the bottom and
  // the bitmap from the top, so the red lower half is rows 100 to 199, where row 150 lies.
  r = RunVkdoc("render " + pdf + " --accept-damaged --dpi 72 -o " + P("damaged.png"));
  ASSERT_EQ(0, r.code) << r.out;
  BITMAPHANDLE b;
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(P("damaged.png").c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr,
                                      nullptr));
  // Colours read as 0x00BBGGRR: the lower half red, the upper half white.
  EXPECT_EQ(0x0000FFu, uint32_t(V_GetPixelColor(&b, 150, 100)) & 0xFFFFFFu);
  EXPECT_EQ(0xFFFFFFu, uint32_t(V_GetPixelColor(&b, 50, 100)) & 0xFFFFFFu);
  V_FreeBitmap(&b);
}

// Whitespace runs as one space, as text extraction may lay words out.
std::string Squeezed(const std::string& text) {
  // Whitespace at the start is dropped, while a run at the end leaves one space. For example " a",
  // then a space, a line end and a space, then "b" becomes "a b".
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
    if (!space) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

// A negative count copies the whole file, otherwise at most that many bytes from the start. One
// read fills a buffer of 4 MiB, so the source must not be longer than that.
void CopyBytes(const std::string& from, const std::string& to, long count) {
  FILE* in = std::fopen(from.c_str(), "rb");
  ASSERT_NE(nullptr, in);
  std::vector<char> bytes(1 << 22);
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
  std::fclose(in);
  FILE* out = std::fopen(to.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  std::fwrite(bytes.data(), 1, count < 0 ? n : std::min(n, static_cast<size_t>(count)), out);
  std::fclose(out);
}

TEST_F(Vkdoc, RecognisedDocumentBecomesSearchablePdf) {
  // The sample comes from a helper program beside vkdoc, so this test depends on that being built
  // as well.
  Result r = Shell(BinDir() + "/vkdoc_make_ocr_sample " + P("page.vkd"));
  ASSERT_EQ(0, r.code) << r.out;
  // Known by its content, whatever its name.
  CopyBytes(P("page.vkd"), P("page.data"), -1);
  for (const char* name : {"page.vkd", "page.data"}) {
    r = RunVkdoc(std::string("info ") + P(name));
    ASSERT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("intermediate OCR document")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("pages:       1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("kind:        recognised pages")) << r.out;
    const std::string pdf = P(std::string(name) + ".pdf");
    r = RunVkdoc(std::string("convert ") + P(name) + " -o " + pdf);
    ASSERT_EQ(0, r.code) << r.out;
    EXPECT_EQ(0, Shell("qpdf --check '" + pdf + "'").code);
    EXPECT_EQ("1\n", Shell("qpdf --show-npages '" + pdf + "'").out);
    // The words come back from poppler's and MuPDF's text extraction.
    for (const std::string& extract : {"pdftotext -q '" + pdf + "' -", "mutool draw -q -F txt '" + pdf + "'"}) {
      // Extractors break lines and space words in their own ways; squeezing the whitespace lets
      // one expected line match the output of both.
      const std::string text = Squeezed(Shell(extract).out);
      for (const char* line : {"Searchable PDF from the vkdoc writer", "The quick brown fox jumps over the lazy dog.",
                               "Invoice 2026-0417 total 1234.56 EUR"})
        EXPECT_NE(std::string::npos, text.find(line)) << extract << "\n" << text;
    }
  }
  // The page image is what shows: the drawn text's ink is on the rendered page.
  ASSERT_EQ(0, Shell("mutool draw -q -r 150 -o '" + P("shown.png") + "' '" + P("page.vkd.pdf") + "' 1").code);
  BITMAPHANDLE b;
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(P("shown.png").c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr));
  int ink = 0;
  // Looks at rows 80 to 109 and columns 90 to 399 of the 150 dpi drawing and counts pixels whose
  // low byte is below 100. The bounds of the bitmap are tested too, so a smaller page gives a low
  // count instead of a read outside it.
  for (int y = 80; y < 110 && y < b.Height; ++y)
    for (int x = 90; x < 400 && x < b.Width; ++x) ink += (V_GetPixelColor(&b, y, x) & 255) < 100;
  V_FreeBitmap(&b);
  // The window has 30 * 310 = 9300 pixels, so a little over 3 percent must be dark. An invisible
  // text layer without the page image would give none.
  EXPECT_GT(ink, 300);
}

// vkdoc ocr writes the intermediate document itself, and convert makes the
// searchable PDF of it later, with the words the recogniser found.
TEST_F(Vkdoc, OcrWritesTheIntermediateDocument) {
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before vkdoc reads it.
  std::ofstream(P("words.txt")) << "The quick brown fox jumps over the lazy dog.\nInvoice total 1234.56 EUR\n";
  // Makes the picture to recognise with vkdoc itself, so the test needs no other drawing tool.
  ASSERT_EQ(0, RunVkdoc("render " + P("words.txt") + " --dpi 200 -o " + P("words.png")).code);
  Result r = RunVkdoc("ocr " + P("words.png") + " -o " + P("words.vkd"));
  ASSERT_EQ(0, r.code) << r.out;
  r = RunVkdoc("info " + P("words.vkd"));
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("kind:        recognised pages")) << r.out;
  r = RunVkdoc("convert " + P("words.vkd") + " -o " + P("words.pdf"));
  ASSERT_EQ(0, r.code) << r.out;
  const std::string text = Squeezed(Shell("pdftotext -q '" + P("words.pdf") + "' -").out);
  for (const char* line : {"The quick brown fox jumps over the lazy dog.", "Invoice total 1234.56 EUR"})
    EXPECT_NE(std::string::npos, text.find(line)) << text;
}

TEST_F(Vkdoc, RecognisedDocumentFailuresLeaveNoOutput) {
  ASSERT_EQ(0, Shell(BinDir() + "/vkdoc_make_ocr_sample " + P("page.vkd")).code);
  struct stat st;
  // The size is needed twice below: to cut the file in half, and to find the place to patch from
  // the end.
  ASSERT_EQ(0, ::stat(P("page.vkd").c_str(), &st));
  CopyBytes(P("page.vkd"), P("head.vkd"), 12);
  CopyBytes(P("page.vkd"), P("half.vkd"), st.st_size / 2);
  // A page whose font count runs past the file: the document opens, its page cannot be read.
  CopyBytes(P("page.vkd"), P("fonts.vkd"), -1);
  {
    // Opened for update, so the bytes are overwritten in place and the file keeps its length.
    FILE* f = std::fopen(P("fonts.vkd").c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    const uint32_t huge = 0x7FFFFFFF;
    // The position is counted back from the end of the file, so it depends on the layout that
    // vkdoc_make_ocr_sample writes. A change to that layout moves the count and this line has to
    // follow.
    std::fseek(f, st.st_size - 28 - 512 - 4, SEEK_SET);
    std::fwrite(&huge, 4, 1, f);
    std::fclose(f);
  }
  // Code 2 goes with requests that do not suit this kind of input, such as a PNG target or --page;
  // code 1 with files that cannot be read or written. Where an output is named it must not exist
  // afterwards, even when the document opened and just its page failed.
  const FailureCase cases[] = {
      {"info " + P("head.vkd"), 1, "not a readable intermediate OCR document", ""},
      {"info " + P("absent.vkd"), 1, "absent.vkd: No such file or directory", ""},
      {"convert " + P("head.vkd") + " -o " + P("head.pdf"), 1, "not a readable", P("head.pdf")},
      {"convert " + P("half.vkd") + " -o " + P("half.pdf"), 1, "not a readable", P("half.pdf")},
      {"convert " + P("fonts.vkd") + " -o " + P("fonts.pdf"), 1, "cannot convert", P("fonts.pdf")},
      {"convert " + P("page.vkd") + " -o " + P("page.png"), 2, "PDF only", P("page.png")},
      {"convert " + P("page.vkd") + " --page 1 -o " + P("p.pdf"), 2, "do not apply", P("p.pdf")},
      {"render " + P("page.vkd") + " -o " + P("r.png"), 2, "convert it to PDF", P("r.png")},
      {"convert " + P("page.vkd") + " -o " + P("nodir/x.pdf"), 1, "cannot convert", P("nodir/x.pdf")},
  };
  for (const FailureCase& c : cases) ExpectFailure(c);
}

// A 300-dpi page of lines of letter-sized ink marks, words apart.
void MakeTextLikePng(const std::string& path, int lines) {
  BITMAPHANDLE b;
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 1200, 500, 24, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  // Fills the page white first; with no lines asked for, this is already the finished blank page.
  V_FillBitmap(&b, 0xFFFFFF);
  for (int line = 0; line < lines; ++line)
    for (int letter = 0; letter < 60; ++letter) {
      // Of the 60 places in a line every sixth stays empty, which makes ten words of five marks.
      if (letter % 6 == 5) continue;  // the gap between words
      const int x0 = 100 + letter * 16, y0 = 100 + line * 100;
      // Together with the loop after it this draws an upright 4 pixels wide and 30 tall and a bar
      // 12 wide across its top, a shape of letter size that spells nothing.
      for (int y = y0; y < y0 + 30; ++y)
        for (int x = x0; x < x0 + 4; ++x) V_PutPixelColor(&b, y, x, 0);
      for (int x = x0; x < x0 + 12; ++x)
        for (int y = y0; y < y0 + 4; ++y) V_PutPixelColor(&b, y, x, 0);
    }
  // Stores 300 dpi, so the marks count as 0.1 inch tall and no resolution has to be assumed for
  // the page.
  b.XResolution = b.YResolution = 300;
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &b, VK_FMT_PNG, 0, 0, nullptr));
  V_FreeBitmap(&b);
}

TEST_F(Vkdoc, OcrReadsAPageIntoTheWriterOfTheExtensionAndFailsCleanly) {
  ExpectFailure({"ocr " + P("sample.png") + " -o " + P("x.xyz"), 2, "output format", P("x.xyz")});
  ExpectFailure({"ocr " + P("absent.png") + " -o " + P("x.pdf"), 1, "cannot open", P("x.pdf")});
  // A page without text has no zones: it is recognised as empty and written.
  MakeTextLikePng(P("blank.png"), 0);
  // Zero lines give a plain white page. It must end with code 0 and an output file, and without
  // the warning that the picture page further down does give.
  Result blank = RunVkdoc("ocr " + P("blank.png") + " -o " + P("blank.txt"));
  EXPECT_EQ(0, blank.code) << blank.out;
  EXPECT_TRUE(Exists(P("blank.txt")));
  EXPECT_EQ(blank.out.find("no text recognised"), std::string::npos) << blank.out;
  // A page whose ink all went to a picture is written, and says so.
  {
    BITMAPHANDLE b;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 1200, 800, 24,
                                         VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
    V_FillBitmap(&b, 0xFFFFFF);
    // Fills a block of 800 x 500 pixels with noise-like ink. Four pixels in five are dark: at row
    // 100, column 100 gives 1000 % 5 = 0 and the lighter grey, column 101 gives 1007 % 5 = 2 and
    // the dark one.
    for (int y = 100; y < 600; ++y)
      for (int x = 100; x < 900; ++x) V_PutPixelColor(&b, y, x, (x * 7 + y * 3) % 5 ? 0x202020 : 0x909090);
    b.XResolution = b.YResolution = 300;
    ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(P("picture.png").c_str(), &b, VK_FMT_PNG, 0, 0, nullptr));
    V_FreeBitmap(&b);
  }
  Result picture = RunVkdoc("ocr " + P("picture.png") + " -o " + P("picture.txt"));
  // Finding no text is a warning and not a failure: the code stays 0 and the file is written,
  // while the output names the page and what its ink was taken for.
  EXPECT_EQ(0, picture.code) << picture.out;
  EXPECT_TRUE(Exists(P("picture.txt")));
  EXPECT_NE(picture.out.find("page 1: no text recognised"), std::string::npos) << picture.out;
  EXPECT_NE(picture.out.find("1 were taken for pictures"), std::string::npos) << picture.out;
  // A page drawn by the OCR test-page tool is read and written in every
  // format; its words come back from the PDF's text layer in order.
  Result drawn = Shell("/usr/bin/python3 " + std::string(VKDOC_SOURCE_DIR) +
                       "/tools/ocrtruth/truth.py page --seed 3 --out " + P("words") +
                       " --design '{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":12,\"dpi\":300,"
                       "\"page_in\":[4.0,2.5]}'");
  ASSERT_EQ(0, drawn.code) << drawn.out;
  // The same picture is recognised afresh for each extension, so every writer is run from start to
  // finish. The checks after the loop read these files.
  for (const char* ext : {"pdf", "docx", "rtf", "txt", "html", "xml", "xls", "epub", "mobi"}) {
    const std::string out = P(std::string("words.") + ext);
    Result r = RunVkdoc("ocr " + P("words.png") + " -o " + out);
    EXPECT_EQ(0, r.code) << ext << ": " << r.out;
    struct stat st;
    EXPECT_TRUE(stat(out.c_str(), &st) == 0 && st.st_size > 0) << ext;
  }
  Result text = Shell("pdftotext -q " + P("words.pdf") + " -");
  ASSERT_EQ(0, text.code);
  EXPECT_NE(std::string::npos, text.out.find("onetime")) << text.out;
  EXPECT_NE(std::string::npos, text.out.find("3534.51")) << text.out;
  // Plain text keeps the reading order without any layout, so the order of the words can be judged
  // by their positions.
  const std::string plain = ReadFile(P("words.txt"));
  // The three strings stand at the places where they must follow one another. A missing one gives
  // npos, which is ruled out before the positions are compared.
  const size_t a = plain.find("3534.51"), b = plain.find("onetime"), c = plain.find("1979-01-03");
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos && a < b && b < c) << plain;
  // Without a schema xmllint checks that the file is well formed and says nothing about its
  // structure.
  EXPECT_EQ(0, Shell("xmllint --noout " + P("words.xml")).code);
  // The page's title is OUT's name, not a temporary one's.
  EXPECT_NE(std::string::npos, ReadFile(P("words.html")).find("<title>words")) << ReadFile(P("words.html"));
  // The Java options shorten the start of a short run: quick compilation and the simplest garbage
  // collector.
  EXPECT_EQ(0, Shell("java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar /usr/share/java/epubcheck.jar -q " + P("words.epub")).code);
  // Joins the values of all cells on the first sheet, so the check does not depend on the cell the
  // word landed in.
  Result cells = Shell("/usr/bin/python3 -c 'import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                       "print(\" \".join(str(c.value) for r in range(s.nrows) for c in s.row(r)))' " + P("words.xls"));
  EXPECT_EQ(0, cells.code) << cells.out;
  EXPECT_NE(std::string::npos, cells.out.find("onetime")) << cells.out;
  // testzip returns None when every member's checksum is right; otherwise the script ends with
  // code 1.
  EXPECT_EQ(0, Shell("/usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).testzip() is None or "
                     "sys.exit(1)' " + P("words.docx")).code);
  // A page that cannot be written leaves nothing behind.
  ExpectFailure({"ocr " + P("words.png") + " -o " + P("nodir/words.pdf"), 1, "", P("nodir/words.pdf")});
}

// A finished run ends without tearing the engine down: its output is still
// whole, said with exit code 0, and the work folder keeps no temporary file.
TEST_F(Vkdoc, OcrRunEndsWithItsOutputWholeAndNoTemporaryFiles) {
  MakeTextLikePng(P("lines.png"), 3);
  // The work folder is for temporary files alone and the outputs go to another, so each listing
  // below can be compared whole.
  ASSERT_EQ(0, Shell("mkdir " + P("work") + " " + P("out")).code);
  // Collects the names written so far. It matches the sorted output of ls because the extensions
  // are taken in alphabetical order: html, pdf, txt.
  std::string written;
  for (const char* ext : {"html", "pdf", "txt"}) {
    const std::string name = std::string("lines.") + ext;
    // TMPDIR sends vkdoc's temporary files to the watched folder. The shell prints "ended" after a
    // run with code 0 and not otherwise.
    Result r = Shell("TMPDIR=" + P("work") + " " + Bin() + " ocr " + P("lines.png") + " -o " + P("out/" + name) +
                     " && echo ended");
    EXPECT_EQ(0, r.code) << ext << ": " << r.out;
    EXPECT_NE(std::string::npos, r.out.find("ended")) << ext << ": " << r.out;
    written += name + "\n";
    // The -A option lists names that begin with a dot too, so a hidden temporary file would show.
    EXPECT_EQ("", Shell("ls -A " + P("work")).out) << ext;
    EXPECT_EQ(written, Shell("ls -A " + P("out")).out) << ext;
  }
  // The closing tag comes at the end of the file, so finding it shows that the text was not cut
  // off when the process ended.
  const std::string html = ReadFile(P("out/lines.html"));
  EXPECT_NE(std::string::npos, html.find("</html>")) << html;
  EXPECT_EQ(0, Shell("pdftotext -q " + P("out/lines.pdf") + " /dev/null").code);
}

// A binary workbook is named as such, not as an unknown format, and has the
// pages (a page a whole sheet) of the XLSX that LibreOffice made of it.
TEST_F(Vkdoc, InfoNamesABinaryWorkbook) {
  const std::string dir = std::string(VKDOC_SOURCE_DIR) + "/FileFormats/Xlx/Common/MultiPlatform/Xlsb/tests/fixtures/";
  // Each binary workbook is paired with its XLSX and both must report the same page count, so the
  // expected number is checked against two readers.
  const struct {
    const char* binary;
    const char* twin;
    const char* pages;
  } cases[] = {{"xlsb_basic.xlsb", "xlsb_basic_lo.xlsx", "pages:       3\n"},
               {"xlsb_pages.xlsb", "xlsb_pages_lo.xlsx", "pages:       4\n"}};
  for (const auto& c : cases) {
    Result r = RunVkdoc("info " + dir + c.binary + " --sheet-pages whole");
    ASSERT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("format:      Excel binary workbook (XLSB) (403)")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.pages)) << r.out;
    Result twin = RunVkdoc("info " + dir + c.twin + " --sheet-pages whole");
    ASSERT_EQ(0, twin.code) << twin.out;
    // The twin must be reported under another format number; otherwise the equal page counts would
    // not come from two formats.
    EXPECT_NE(std::string::npos, twin.out.find("(351)")) << twin.out;
    EXPECT_NE(std::string::npos, twin.out.find(c.pages)) << twin.out;
  }
}

// A BIFF8 workbook: its format, page count and page size; every page
// rendered and converted; a protected one opens with its password only.
// Whole sheets, a page each.
TEST_F(Vkdoc, BinaryXlsWorkbooksShowRenderAndConvertTheirPages) {
  const std::string dir = std::string(VKDOC_SOURCE_DIR) + "/FileFormats/Xls/tests/fixtures/";
  const std::string whole = " --sheet-pages whole";
  Result r = RunVkdoc("info " + dir + "cells.xls" + whole);
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("format:      Excel 97-2003 workbook (XLS) (341)")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("pages:       2\n")) << r.out;
  // 1275 x 1650 pixels is Letter paper, 8.5 x 11 inches, at 150 dpi.
  EXPECT_NE(std::string::npos, r.out.find("page size:   1275 x 1650 pixels")) << r.out;
  r = RunVkdoc("convert " + dir + "cells.xls" + whole + " -o " + P("cells.pdf"));
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, Shell("pdfinfo '" + P("cells.pdf") + "'").out.find("Pages:           2\n"));
  // Both pages are rendered to the same name, so the bitmap is loaded and checked before the next
  // page replaces it.
  for (const char* page : {"1", "2"}) {
    r = RunVkdoc("render " + dir + "shapes.xls" + whole + " --page " + page + " --dpi 96 -o " + P("shapes.png"));
    ASSERT_EQ(0, r.code) << page << ": " << r.out;
    BITMAPHANDLE b;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(P("shapes.png").c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr,
                                        nullptr));
    // Letter paper again, now at the 96 dpi asked for: 8.5 * 96 = 816 and 11 * 96 = 1056.
    EXPECT_EQ(816, b.Width) << page;
    EXPECT_EQ(1056, b.Height) << page;
    V_FreeBitmap(&b);
  }
  const std::string fixtures = VKDOC_DECRYPT_FIXTURES;
  r = RunVkdoc("info " + fixtures + "/rc4.xls --password Secret-42" + whole);
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("(341)")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("title:       Protected calc")) << r.out;
  // Its one page holds the whole sheet: the inches are that page's, not the paper's.
  EXPECT_NE(std::string::npos, r.out.find("page size:   1275 x 5333 pixels")) << r.out;
  // The inches follow from the pixels at 150 dpi: 1275 / 150 = 8.50 and 5333 / 150 = 35.55.
  EXPECT_NE(std::string::npos, r.out.find("page inches: 8.50 x 35.55")) << r.out;
  const FailureCase cases[] = {
      {"info " + fixtures + "/rc4.xls", 1, "status -1876", ""},
      {"convert " + fixtures + "/rc4.xls -o " + P("rc4.pdf"), 1, "status -1876", P("rc4.pdf")},
      // A password given and wrong is told apart from none given.
      {"info " + fixtures + "/rc4.xls --password wrong", 1, "status -912", ""},
      {"convert " + fixtures + "/rc4.xls --password wrong -o " + P("rc4w.pdf"), 1, "status -912", P("rc4w.pdf")},
  };
  for (const FailureCase& c : cases) ExpectFailure(c);
}

TEST_F(Vkdoc, ConvertToJsonWritesTheDocumentCoreForm) {
  ASSERT_EQ(0, Shell("/usr/bin/python3 -c \"import docx; d = docx.Document(); p = d.add_paragraph('first words'); "
                     "p.add_run(' in bold').bold = True; d.add_paragraph('second paragraph'); d.save('" +
                     P("text.docx") + "')\"").code);
  Result r = RunVkdoc("convert " + P("text.docx") + " -o " + P("text.json"));
  ASSERT_EQ(0, r.code) << r.out;
  // Python's json module reads it; its paragraphs hold the texts in order.
  Result texts = Shell("/usr/bin/python3 -c \"import json; d = json.load(open('" + P("text.json") +
                       "')); print('|'.join(''.join(r.get('text', '') for r in b.get('content', [])) for b in "
                       "d['main'][0]['content'] if b.get('blockType') == 0))\"");
  // The first paragraph was made of two runs, plain and bold. The script joins the runs without a
  // separator and the paragraphs with a bar, so a lost run or a split paragraph changes the
  // printed line.
  ASSERT_EQ(0, texts.code) << texts.out;
  EXPECT_NE(std::string::npos, texts.out.find("first words in bold|second paragraph")) << texts.out;
  // A file that is no document: an exit status, and no output.
  std::ofstream(P("broken.docx"), std::ios::binary) << "PK\x03\x04 not a package";
  // The file starts with the ZIP signature but has no archive behind it, so a look at the first
  // bytes is not enough to refuse it.
  r = RunVkdoc("convert " + P("broken.docx") + " -o " + P("broken.json"));
  EXPECT_NE(0, r.code);
  EXPECT_FALSE(Exists(P("broken.json")));
  // A picture has no document form.
  r = RunVkdoc("convert " + P("sample.png") + " -o " + P("sample.json"));
  EXPECT_NE(0, r.code);
  EXPECT_FALSE(Exists(P("sample.json")));
}

TEST_F(Vkdoc, VersionAndHelp) {
  Result r = RunVkdoc("--version");
  EXPECT_EQ(0, r.code);
  // Position 0 means the output starts with the program's name; a message printed before it would
  // fail here.
  EXPECT_EQ(0u, r.out.find("vkdoc "));
  r = RunVkdoc("--help");
  EXPECT_EQ(0, r.code);
  EXPECT_NE(std::string::npos, r.out.find("usage: vkdoc info FILE"));
}

}  // namespace

namespace {

// Names in a folder, "." and ".." left out.
std::vector<std::string> Listing(const std::string& dir) {
  // Names are sorted because readdir gives them in no fixed order, and two listings have to
  // compare equal when nothing changed. Hidden files are included and subfolders are not entered.
  // A folder that cannot be opened gives an empty list.
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Turns a listing into one string, so that a failed comparison prints the names themselves.
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

// Pages of size x size grey with a pattern LZW packs well but that still
// takes time to decode and compress again.
void MakeBigTiff(const std::string& path, int pages, uint32_t size) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(nullptr, t);
  // One row buffer serves all pages, since every sample is written anew before the row is handed
  // to libtiff.
  std::vector<uint8_t> row(size);
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, size);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Strips have 64 rows, so a page 64 pixels high has exactly one strip, which BreakSecondPage
    // depends on.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64u);
    for (uint32_t y = 0; y < size; ++y) {
      // For x = 8, y = 1, p = 0 this is (56 + 3) ^ 1 = 58. The page number shifts the pattern, so
      // no two neighbouring pages are the same.
      for (uint32_t x = 0; x < size; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 3 + p) ^ (x >> 3));
      TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

// Page 2's strip points far past the end of the file.
void BreakSecondPage(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(nullptr, t);
  // libtiff counts directories from 0, so 1 is the second page.
  ASSERT_TRUE(TIFFSetDirectory(t, 1));
  // The offset is taken while libtiff has the file open; the patch itself is made through plain
  // file access after TIFFClose.
  const uint64_t ifd = TIFFCurrentDirOffset(t);
  TIFFClose(t);
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(nullptr, f);
  std::fseek(f, static_cast<long>(ifd), SEEK_SET);
  // A classic TIFF directory starts with a 2-byte count, followed by entries of 12 bytes: tag,
  // type, number of values, and a 4-byte value field at byte 8.
  uint16_t count = 0;
  ASSERT_EQ(1u, std::fread(&count, 2, 1, f));
  bool patched = false;
  for (uint16_t i = 0; i < count && !patched; ++i) {
    uint8_t entry[12];
    std::fseek(f, static_cast<long>(ifd + 2 + 12 * i), SEEK_SET);
    ASSERT_EQ(1u, std::fread(entry, 12, 1, f));
    // Tag 273 is StripOffsets. It is put together low byte first, so the bytes 11 01 give 17 + 256
    // = 273.
    if ((entry[0] | entry[1] << 8) != 273) continue;
    // With a single strip the value field holds the strip's offset itself. With several strips it
    // would point to a table of offsets, and the patch would break the page in another way.
    const uint32_t far = 0x7FFFFF00u;
    std::fseek(f, static_cast<long>(ifd + 2 + 12 * i + 8), SEEK_SET);
    std::fwrite(&far, 4, 1, f);
    patched = true;
  }
  std::fclose(f);
  // Fails at once if the tag was not found; otherwise later tests would go on with an undamaged
  // file.
  ASSERT_TRUE(patched);
}

}  // namespace

// A picture that stores no resolution takes --dpi, else the resolution at
// which it is a paper size (150-600 dpi), else 300 dpi.
TEST_F(Vkdoc, PicturesWithoutAResolutionTakeDpiPaperSizeOr300) {
  // sample.png stores no resolution; pages.tif neither.
  for (const char* name : {"sample.png", "pages.tif"}) {
    Result r = RunVkdoc(std::string("info ") + P(name));
    ASSERT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("resolution:  300 x 300 dpi (not stored")) << r.out;
  }
  // Letter paper at 150 dpi: 8.5 * 150 = 1275 and 11 * 150 = 1650.
  MakePng(P("letter150.png"), 1275, 1650);
  MakePng(P("a4-200.png"), 2339, 1654);  // landscape
  // The sizes follow from pixels * 72 / dpi: 30 pixels at 300 dpi are 7.2 points, and 2339 pixels
  // at 200 dpi are 842.04. The letter150.png case with --dpi 300 shows that the option wins over
  // the paper size.
  struct Case {
    const char* input;
    const char* dpi;
    const char* size;
  } cases[] = {
      {"sample.png", "", "Page size:       7.2 x 4.8 pts"},        // 30 x 20 at 300
      {"sample.png", "--dpi 96", "Page size:       22.5 x 15 pts"},
      {"letter150.png", "", "Page size:       612 x 792 pts"},
      {"letter150.png", "--dpi 300", "Page size:       306 x 396 pts"},
      {"a4-200.png", "", "Page size:       842.04 x 595.44 pts"},
  };
  for (const Case& c : cases) {
    // All cases write the same sized.pdf, so this also runs convert over an existing output.
    Result r = RunVkdoc(std::string("convert ") + P(c.input) + " " + c.dpi + " -o " + P("sized.pdf"));
    ASSERT_EQ(0, r.code) << c.input << " " << c.dpi << ": " << r.out;
    const std::string info = Shell("pdfinfo '" + P("sized.pdf") + "'").out;
    EXPECT_NE(std::string::npos, info.find(c.size)) << c.input << " " << c.dpi << "\n" << info;
  }
  ASSERT_EQ(0, RunVkdoc("convert " + P("pages.tif") + " -o " + P("pages.pdf")).code);
  // pdfinfo gives one size line per page when asked for a range, which is how pages 2 and 3 are
  // checked. 16 x 8 pixels at 300 dpi are 3.84 x 1.92 points.
  const std::string sizes = Shell("pdfinfo -f 1 -l 3 '" + P("pages.pdf") + "'").out;
  for (int page = 1; page <= 3; ++page)
    EXPECT_NE(std::string::npos, sizes.find("Page    " + std::to_string(page) + " size:  3.84 x 1.92 pts")) << sizes;
  // Written pictures carry the same resolution.
  ASSERT_EQ(0, RunVkdoc("convert " + P("pages.tif") + " --dpi 150 -o " + P("page.tif")).code);
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(VK_SUCCESS, V_FileInfoA(P("page-2.tif").c_str(), &info, VK_FILEINFO_SIZE, 0, nullptr));
  // Read from the second page's file, so the resolution is known to reach pages after the first.
  EXPECT_EQ(150, info.XResolution);
}

TEST_F(Vkdoc, LosslessPicturesStayLosslessInPdf) {
  // An odd width gives rows of 241 * 3 = 723 bytes, not a multiple of four, so a slip in row
  // padding would shift the picture and be counted below.
  MakePng(P("wide.png"), 241, 97);
  ASSERT_EQ(0, RunVkdoc("convert " + P("wide.png") + " -o " + P("wide.pdf")).code);
  const std::string list = Shell("pdfimages -list '" + P("wide.pdf") + "'").out;
  EXPECT_NE(std::string::npos, list.find("  image  ")) << list;
  // The list names the encoding of each image, so a picture stored as JPEG would show here even if
  // its loss were too small to see.
  EXPECT_EQ(std::string::npos, list.find("jpeg")) << list;
  // MuPDF at the picture's resolution (none stored: 300 dpi) gives back every pixel.
  ASSERT_EQ(0, Shell("mutool draw -q -r 300 -c rgb -o '" + P("wide-drawn.png") + "' '" + P("wide.pdf") + "' 1").code);
  BITMAPHANDLE a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(P("wide.png").c_str(), &a, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr));
  ASSERT_EQ(VK_SUCCESS,
            V_LoadBitmapA(P("wide-drawn.png").c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr));
  // The sizes must agree before the loop, which walks both bitmaps within the bounds of the first.
  ASSERT_EQ(a.Width, b.Width);
  ASSERT_EQ(a.Height, b.Height);
  // Differences are counted and reported once at the end, instead of one failure for each pixel.
  int wrong = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) wrong += V_GetPixelColor(&a, y, x) != V_GetPixelColor(&b, y, x);
  V_FreeBitmap(&a);
  V_FreeBitmap(&b);
  EXPECT_EQ(0, wrong);
}

TEST_F(Vkdoc, JpegPicturesPassIntoPdfUnchanged) {
  // The kinds cover one, three and four components, and progressive files beside baseline ones,
  // since a copy without decoding has to describe each of them rightly in the PDF.
  const JpegKind kinds[] = {
      {"baseline-rgb", 3, false}, {"progressive-rgb", 3, true}, {"grey", 1, false}, {"progressive-grey", 1, true},
      {"adobe-cmyk", 4, false}};
  for (const JpegKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string jpg = P(std::string(kind.name) + ".jpg"), pdf = P(std::string(kind.name) + ".pdf");
    MakeJpeg(jpg, kind, 130, 70);
    ASSERT_EQ(0, RunVkdoc("convert '" + jpg + "' -o '" + pdf + "'").code);
    // The extracted image is the picture's file byte for byte.
    const std::string root = P(std::string(kind.name) + "-x");
    // With -all pdfimages writes a JPEG image out as it is stored, without decoding it, so the
    // bytes can be compared with the source file.
    ASSERT_EQ(0, Shell("pdfimages -all '" + pdf + "' '" + root + "'").code);
    EXPECT_EQ(ReadFile(jpg), ReadFile(root + "-000.jpg"));
    // A second extracted file would mean that the PDF holds more than the one picture.
    EXPECT_FALSE(Exists(root + "-001.jpg"));
    // Placed at its own size (no stored resolution: 300 dpi).
    EXPECT_NE(std::string::npos, Shell("pdfinfo '" + pdf + "'").out.find("Page size:       31.2 x 16.8 pts"));
    // MuPDF draws it; Adobe's inverted CMYK samples come out the right way round.
    const std::string drawn = P(std::string(kind.name) + "-drawn.png");
    ASSERT_EQ(0, Shell("mutool draw -q -r 300 -c rgb -o '" + drawn + "' '" + pdf + "' 1").code);
    BITMAPHANDLE b;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(VK_SUCCESS, V_LoadBitmapA(drawn.c_str(), &b, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr));
    EXPECT_EQ(130, b.Width);
    EXPECT_EQ(70, b.Height);
    // Column 20 lies in the paper half and column 110 in the ink half, which starts at 65. The
    // limits 200 and 80 leave room for JPEG loss and for the CMYK conversion; samples taken the
    // wrong way round would swap the two sides.
    if (kind.components == 4) {
      EXPECT_GT(V_GetPixelColor(&b, 35, 20) & 255, 200);  // paper
      EXPECT_LT(V_GetPixelColor(&b, 35, 110) & 255, 80);  // ink
    }
    V_FreeBitmap(&b);
    EXPECT_EQ(0, Shell("qpdf --check '" + pdf + "'").code);
  }
}

TEST_F(Vkdoc, ProtectedOfficeDocumentsAreNamed) {
  const std::string fixtures = VKDOC_DECRYPT_FIXTURES;
  // With their password, protected packages open in their plug-ins.
  for (const char* name : {"agile.xlsx", "standard.xlsx", "agile.pptx", "standard.pptx"}) {
    const Result r = RunVkdoc("info " + fixtures + "/" + name + " --password Secret-42");
    EXPECT_EQ(0, r.code) << name << "\n" << r.out;
    // The title is read from inside the package, so finding it shows that the password opened the
    // document and that it was not merely recognised.
    EXPECT_NE(std::string::npos, r.out.find("title:       Protected")) << name << "\n" << r.out;
  }
  const Result deck = RunVkdoc("convert " + fixtures + "/agile.pptx --password Secret-42 -o " + P("deck.pdf"));
  EXPECT_EQ(0, deck.code) << deck.out;
  EXPECT_TRUE(Exists(P("deck.pdf")));
  // No password and a wrong one must give different messages: the first suggests the option, the
  // second says that decryption failed.
  const FailureCase cases[] = {
      {"info " + fixtures + "/standard.docx", 1, "give --password to tell which", ""},
      {"info " + fixtures + "/agile.xlsx --password wrong", 1, "cannot decrypt it", ""},
      {"info " + fixtures + "/agile.pptx --password wrong", 1, "cannot decrypt it", ""},
  };
  for (const FailureCase& c : cases) ExpectFailure(c);
}

TEST_F(Vkdoc, OnlyRegularFilesAreRead) {
  ASSERT_EQ(0, mkfifo(P("fifo").c_str(), 0600));
  ASSERT_EQ(0, mkdir(P("folder").c_str(), 0700));
  // Nothing waits on the pipe (a wait for a writer would never end: the
  // entry's timeout catches it).
  const FailureCase cases[] = {
      {"info " + P("fifo"), 1, "is a pipe (FIFO), not a regular file", ""},
      {"convert " + P("fifo") + " -o " + P("fifo.pdf"), 1, "not a regular file", P("fifo.pdf")},
      {"info " + P("folder"), 1, "is a directory, not a regular file", ""},
      {"convert " + P("folder") + " -o " + P("folder.png"), 1, "is a directory", P("folder-1.png")},
  };
  // In these cases convert is given a pipe and a folder as input, and the PDF and numbered picture
  // names must both stay absent.
  for (const FailureCase& c : cases) ExpectFailure(c);
}

TEST_F(Vkdoc, AFailureOnPageTwoLeavesNoOutput) {
  // Pages of 64 x 64 pixels have one strip each, as BreakSecondPage needs. Pages 1 and 3 stay
  // readable, so the error comes after good work has been done.
  MakeBigTiff(P("broken.tif"), 3, 64);
  BreakSecondPage(P("broken.tif"));
  // Taken after the input is made and broken, so whatever is new in the later listing was left by
  // vkdoc.
  const std::vector<std::string> before = Listing(m_dir);
  const FailureCase cases[] = {
      {"convert " + P("broken.tif") + " -o " + P("broken.pdf"), 1, "page 2", P("broken.pdf")},
      {"convert " + P("broken.tif") + " -o " + P("p.png"), 1, "page 2", P("p-1.png")},
      // Read while page 1 is recognised; said once page 1 is done.
      {"ocr " + P("broken.tif") + " -o " + P("broken.txt"), 1, "page 2", P("broken.txt")},
  };
  for (const FailureCase& c : cases) ExpectFailure(c);
  // Compares the whole folder and not just the expected names, so a temporary file under any name
  // is noticed.
  EXPECT_EQ(Joined(before), Joined(Listing(m_dir))) << "no page file, no temporary file";
  // An earlier output of the same name survives a failed conversion whole.
  ASSERT_EQ(0, RunVkdoc("convert " + P("sample.png") + " -o " + P("kept.pdf")).code);
  // md5sum reads from standard input and prints no file name, so the two outputs differ only if
  // the content does.
  const std::string earlier = Shell("md5sum < '" + P("kept.pdf") + "'").out;
  EXPECT_EQ(1, RunVkdoc("convert " + P("broken.tif") + " -o " + P("kept.pdf")).code);
  EXPECT_EQ(earlier, Shell("md5sum < '" + P("kept.pdf") + "'").out);
}

TEST_F(Vkdoc, SignalsStopAConversionPromptlyWithoutOutput) {
  // Enough pages that a run drawing them on every core is still at work
  // when the signal comes.
  MakeBigTiff(P("big.tif"), 200, 1600);
  for (const int signal : {SIGTERM, SIGINT}) {
    for (const char* out : {"big.pdf", "big.png"}) {
      // Taken anew for each run, so each is measured against the folder as it found it.
      const std::vector<std::string> before = Listing(m_dir);
      // Its pages' progress, beside the folder whose listing is compared.
      const std::string progress = m_dir + "-progress.txt";
      struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
      } remove{progress};
      // Started with fork and execl rather than through the shell, so the process number is
      // vkdoc's own: the signal reaches it directly and waitpid gives its status.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The strings are named variables because execl takes bare pointers, which must stay valid
        // until the call.
        const std::string bin = Bin(), in = P("big.tif"), target = P(out);
        const int log = open(progress.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log < 0 || dup2(log, STDERR_FILENO) < 0) _exit(126);
        execl(bin.c_str(), bin.c_str(), "convert", in.c_str(), "-o", target.c_str(), "--progress",
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffers copied from the
        // parent, so the child does not go on as a second test run.
        _exit(127);
      }
      // Stop it once it is writing and has said page 1 (the PNG road says a
      // page only once it is written, after its file appears).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      // Waits for both signs, a new name in the folder and page 1 in the progress, and looks every
      // 5 milliseconds. After 60 seconds it goes on regardless and the checks below decide.
      while ((Listing(m_dir).size() == before.size() || ReadFile(progress).find("page 1 of") == std::string::npos) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(0, kill(child, signal));
      int status = 0;
      ASSERT_EQ(child, waitpid(child, &status, 0));
      // vkdoc has to catch the signal and exit by itself; a process killed by the signal would not
      // count as exited and could not have cleaned up.
      ASSERT_TRUE(WIFEXITED(status)) << out;
      // The shell's convention for signals: 143 for SIGTERM, which is 15, and 130 for SIGINT,
      // which is 2.
      EXPECT_EQ(128 + signal, WEXITSTATUS(status)) << out;
      EXPECT_EQ(Joined(before), Joined(Listing(m_dir))) << out;
      // Stopped where it was, not after its last page.
      const std::string pages = ReadFile(progress);
      EXPECT_NE(std::string::npos, pages.find("page 1 of 200")) << out;
      // If the last page were reported too, the run would have finished its drawing before heeding
      // the signal.
      EXPECT_EQ(std::string::npos, pages.find("page 200 of 200")) << out;
    }
  }
}

// --sheet-pages: a 3,000-row sheet openpyxl wrote on A4 is LibreOffice's 60
// pages printed (the default) and one page whole (make_sheet_page_fixtures.py);
// a whole sheet of one cell at XFD1048576 is described, refused when drawn
// with a status that says so and the printed mode suggested, and drawn
// printed.
TEST_F(Vkdoc, SheetPagesChooseHowSheetsBecomePages) {
  const std::string dir = std::string(VKDOC_SOURCE_DIR) + "/FileFormats/Xlx/Common/MultiPlatform/tests/fixtures/";
  const struct {
    const char* mode;
    const char* pages;
  } cases[] = {{"", "pages:       60\n"}, {" --sheet-pages whole", "pages:       1\n"},
               {" --sheet-pages area", "pages:       1\n"}, {" --sheet-pages printed", "pages:       60\n"}};
  // The case without an option and the printed one expect the same 60 pages, which fixes printed
  // as the default.
  for (const auto& c : cases) {
    Result r = RunVkdoc("info " + dir + "pages_long.xlsx" + c.mode);
    ASSERT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.pages)) << c.mode << ": " << r.out;
  }
  // An unknown mode must be refused with the list of valid ones, not quietly taken as the default.
  Result bad = RunVkdoc("info " + dir + "pages_long.xlsx --sheet-pages all");
  EXPECT_NE(0, bad.code);
  EXPECT_NE(std::string::npos, bad.out.find("--sheet-pages needs printed, area or whole")) << bad.out;
  const std::string far = dir + "far_cell_xfd1048576.xlsx";
  Result info = RunVkdoc("info " + far);
  ASSERT_EQ(0, info.code) << info.out;
  Result whole = RunVkdoc("render " + far + " --sheet-pages whole -o " + P("far.png"));
  EXPECT_EQ(1, whole.code);
  EXPECT_NE(std::string::npos, whole.out.find("the page is too large to render")) << whole.out;
  EXPECT_NE(std::string::npos, whole.out.find("--sheet-pages printed")) << whole.out;
  EXPECT_NE(0, access(P("far.png").c_str(), F_OK));
  // Uses the output name of the refused run, whose absence was checked just before, so the file
  // found next comes from this one.
  Result printed = RunVkdoc("render " + far + " -o " + P("far.png"));
  ASSERT_EQ(0, printed.code) << printed.out;
  EXPECT_EQ(0, access(P("far.png").c_str(), F_OK));
}

namespace {

// A PDF page tiled with a pattern of 0.01-point step: thousands of millions
// of tiles inside one drawing step of the page.
void WriteTinyTilePdf(const std::string& path) {
  const std::string tile = "0 0 0.005 0.005 re f";
  // Fills the whole Letter page with the pattern in one operation: 612 / 0.01 by 792 / 0.01 is
  // 61200 * 79200, about 4.8 thousand million tiles.
  const std::string content = "/Pattern cs /P1 scn 0 0 612 792 re f";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Pattern << /P1 5 0 R >> "
      ">> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.01 0.01] /XStep 0.01 /YStep 0.01 "
      "/Resources << >> /Length " + std::to_string(tile.size()) + " >>\nstream\n" + tile + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Each offset is the file length just before its object is added, and these numbers become the
    // cross-reference table. Text put in later, ahead of an object, would make them wrong.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The table has one entry more than there are objects, since entry 0 is the head of the free
  // list: 5 objects give 6 entries.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[24];
    // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter
    // n, a space and the line end. With the closing zero that fits the 24-byte buffer.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

}  // namespace

TEST_F(Vkdoc, SignalsStopAPageInTheMiddleOfItsDrawing) {
  WriteTinyTilePdf(P("tiles.pdf"));
  for (const int signal : {SIGTERM, SIGINT}) {
    const std::vector<std::string> before = Listing(m_dir);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string bin = Bin(), in = P("tiles.pdf"), target = P("tiles.png");
      execl(bin.c_str(), bin.c_str(), "render", in.c_str(), "--dpi", "96", "-o", target.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The output is staged before the page loads: stop it once it draws.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A new name in the folder shows that the run has started its output; there is no progress to
    // read for a single page.
    while (Listing(m_dir).size() == before.size() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The staged file appears before the drawing starts, so this pause lets the run get into the
    // tiles before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(0, kill(child, signal));
    // Unstopped, the page's tiles take hours: the wait ends only if the
    // signal stops the drawing.
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // As in the conversion test, the program has to end by its own exit so that it can remove the
    // staged file first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(128 + signal, WEXITSTATUS(status));
    EXPECT_EQ(Joined(before), Joined(Listing(m_dir))) << "no page file, no temporary file";
  }
}

// JPEG files made by cjpeg and exiftool, described by the JPEG plug-in: its
// format ids (Exif ones too), sizes, depth, the JFIF or Exif resolution (dots
// per centimetre as dots per inch) and the Exif orientation.
TEST_F(Vkdoc, InfoDescribesJpegFilesThroughThePlugin) {
  if (Shell("command -v cjpeg && command -v exiftool").code != 0) GTEST_SKIP() << "cjpeg or exiftool missing";
  {
    // The block closes the stream at its end, so cjpeg reads the complete picture.
    std::ofstream ppm(P("src.ppm"), std::ios::binary);
    ppm << "P6\n41 23\n255\n";
    // 41 * 23 * 3 = 2829 samples, which matches the header just written.
    for (int i = 0; i < 41 * 23 * 3; ++i) ppm.put(static_cast<char>((i * 7) & 255));
  }
  const struct {
    const char* name;
    const char* cjpeg;
    const char* exiftool;  // nullptr: the file as cjpeg wrote it
    const char* format;
    const char* bits;
    // Resolutions in dots per centimetre are expected in dots per inch: 40 * 2.54 = 101.6 is shown
    // as 102, and 300 * 2.54 as 762.
    const char* resolution;
    const char* view;  // nullptr: no view line
  } cases[] = {
      {"s444", "-sample 1x1", nullptr, "JPEG (10)", "24", "(not stored in the file; assumed)", nullptr},
      {"s420", "-sample 2x2", nullptr, "JPEG (21)", "24", "(not stored in the file; assumed)", nullptr},
      {"s422", "-sample 2x1", nullptr, "JPEG (23)", "24", "(not stored in the file; assumed)", nullptr},
      {"grey", "-grayscale", nullptr, "JPEG (10)", "8", "(not stored in the file; assumed)", nullptr},
      {"jfifcm", "-sample 2x2", "-JFIF:ResolutionUnit=2 -JFIF:XResolution=40 -JFIF:YResolution=40", "JPEG (21)", "24",
       "102 x 102 dpi", nullptr},
      {"exif6", "-sample 2x2", "-Orientation=6 -XResolution=300 -YResolution=300 -ResolutionUnit=3", "JPEG (101)",
       "24", "762 x 762 dpi", "view:        6\n"},
      {"exif422", "-sample 2x1", "-Orientation=1 -XResolution=200 -YResolution=200 -ResolutionUnit=2", "JPEG (98)",
       "24", "200 x 200 dpi", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpg = P(std::string(c.name) + ".jpg");
    ASSERT_EQ(0, Shell(std::string("cjpeg ") + c.cjpeg + " -outfile '" + jpg + "' '" + P("src.ppm") + "'").code);
    // exiftool changes the file in place, and -n makes it take values as plain numbers, so
    // -Orientation=6 is the stored code and not a description.
    if (c.exiftool)
      ASSERT_EQ(0, Shell(std::string("exiftool -q -n -overwrite_original ") + c.exiftool + " '" + jpg + "'").code);
    const Result r = RunVkdoc("info '" + jpg + "'");
    ASSERT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(std::string("format:      ") + c.format + "\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("page size:   41 x 23 pixels")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(std::string("bits/pixel:  ") + c.bits + "\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.resolution)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("compression: JPEG\n")) << r.out;
    if (c.view) {
      EXPECT_NE(std::string::npos, r.out.find(c.view)) << r.out;
    } else {
      // An orientation of 1, as in exif422, gives no view line, just like a file with no
      // orientation at all.
      EXPECT_EQ(std::string::npos, r.out.find("view:")) << r.out;
    }
  }
}

namespace {

// A missing file reads as empty, and two missing files would then compare equal, so the callers
// check that there is content before they compare.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A page saved as it is drawn (V_FileHostSavePageA) is the page loaded whole
// and then saved (V_FileHostLoadPage, V_SaveBitmapA), byte for byte: PDF
// pages reportlab wrote in two sizes, a python-docx page, a sheet page
// openpyxl wrote, a colour and a grey JPEG picture from PIL; at two
// resolutions and three depths, to BMP and PNG, with the page's own
// resolution and another stored in its place.
TEST_F(Vkdoc, PagesSavedAsDrawnAreTheWholePageSave) {
  // One script writes five of the six inputs; the sheet is a fixture from the source tree. Any
  // missing Python library ends the script with an error and stops the test here.
  ASSERT_EQ(0, Shell("/usr/bin/python3 -c \"\n"
                     "from reportlab.pdfgen import canvas\n"
                     "from reportlab.lib.pagesizes import letter, A4, landscape\n"
                     "for name, size in (('letter.pdf', letter), ('wide.pdf', landscape(A4))):\n"
                     "    c = canvas.Canvas('" + m_dir + "/' + name, pagesize=size)\n"
                     "    c.setFillColorRGB(0.2, 0.5, 0.8); c.rect(40, 40, 150, 90, fill=1)\n"
                     "    c.setFillColorRGB(0, 0, 0); c.setFont('Helvetica', 13)\n"
                     "    for i in range(12): c.drawString(50, size[1] - 60 - 18 * i, 'line %d of the page' % i)\n"
                     "    c.showPage(); c.save()\n"
                     "import docx\n"
                     "d = docx.Document()\n"
                     "for i in range(30): d.add_paragraph('Paragraph %d with words enough to wrap the line.' % i)\n"
                     "d.save('" + m_dir + "/page.docx')\n"
                     "from PIL import Image, ImageDraw\n"
                     "im = Image.new('RGB', (333, 217), 'white')\n"
                     "ImageDraw.Draw(im).ellipse((20, 20, 200, 180), fill=(200, 30, 40))\n"
                     "im.save('" + m_dir + "/colour.jpg', quality=90)\n"
                     "im.convert('L').save('" + m_dir + "/grey.jpg', quality=90)\n\"").code);
  const std::string sheet =
      std::string(VKDOC_SOURCE_DIR) + "/FileFormats/Xlx/Common/MultiPlatform/tests/fixtures/pages_long.xlsx";
  // Counts the comparisons made, so that a loop which silently skips cases is caught at the end.
  int compared = 0;
  for (const std::string& input :
       {P("letter.pdf"), P("wide.pdf"), P("page.docx"), sheet, P("colour.jpg"), P("grey.jpg")}) {
    // One open document serves all 24 combinations of its input, so pages are drawn again and
    // again from the same handle at changing sizes and depths.
    VkFileHostDocument* doc = nullptr;
    ASSERT_EQ(VK_SUCCESS, V_FileHostOpenA(input.c_str(), nullptr, nullptr, &doc)) << input;
    for (int32_t dpi : {72, 150}) {
      for (int32_t bpp : {0, 8, 1}) {
        for (int32_t format : {VK_FMT_BMP, VK_FMT_PNG}) {
          for (int32_t resolution : {0, 200}) {
            const std::string what = input + " at " + std::to_string(dpi) + " dpi, " + std::to_string(bpp) +
                                     " bits, format " + std::to_string(format) + ", stored " +
                                     std::to_string(resolution);
            FileHostLoadRequest request;
            std::memset(&request, 0, sizeof request);
            request.uStructSize = sizeof request;
            request.Page = 1;
            request.BitsPerPixel = bpp;
            request.Order = VK_ORDER_BGR;
            request.Settings.uStructSize = sizeof request.Settings;
            // Fills in the default settings; the resolution is set after it, as the call could
            // otherwise replace it.
            V_GetRasterizeDocOptions(&request.Settings);
            request.Settings.XResolution = request.Settings.YResolution = dpi;
            BITMAPHANDLE page;
            ASSERT_EQ(VK_SUCCESS, V_FileHostLoadPage(doc, &request, &page)) << what;
            // For the page loaded whole, another resolution is written into the bitmap before
            // saving. The direct save gets the same number as its last argument, and 0 leaves the
            // page's own on both roads.
            if (resolution) page.XResolution = page.YResolution = resolution;
            ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(P("whole").c_str(), &page, format, 0, 0, nullptr)) << what;
            V_FreeBitmap(&page);
            ASSERT_EQ(VK_SUCCESS, V_FileHostSavePageA(doc, &request, P("drawn").c_str(), format, resolution)) << what;
            const std::string whole = FileText(P("whole")), drawn = FileText(P("drawn"));
            // A lower bound on the size, so two empty or missing files cannot pass as equal.
            ASSERT_GT(whole.size(), 60u) << what;
            // Compares inside EXPECT_TRUE, so that a failure prints the two sizes and not the
            // binary content of both files.
            EXPECT_TRUE(whole == drawn) << what << ": " << drawn.size() << " bytes against " << whole.size();
            ++compared;
          }
        }
      }
    }
    V_FileHostClose(doc);
  }
  // Six inputs, two resolutions, three depths, two formats and two stored resolutions make 144
  // comparisons.
  EXPECT_EQ(compared, 6 * 2 * 3 * 2 * 2);
  // A failed save leaves nothing behind.
  VkFileHostDocument* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_FileHostOpenA(P("letter.pdf").c_str(), nullptr, nullptr, &doc));
  FileHostLoadRequest past;
  std::memset(&past, 0, sizeof past);
  past.uStructSize = sizeof past;
  // letter.pdf has a single page, so page 2 is just past the end.
  past.Page = 2;
  EXPECT_EQ(VK_ERR_PAGE_RANGE, V_FileHostSavePageA(doc, &past, P("past.png").c_str(), VK_FMT_PNG, 0));
  EXPECT_NE(0, access(P("past.png").c_str(), F_OK));
  // The request still asks for the missing page, so the null path has to be reported ahead of the
  // page range.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_FileHostSavePageA(doc, &past, nullptr, VK_FMT_PNG, 0));
  V_FileHostClose(doc);
}

// Every page of a 60-page sheet converted on several threads at once is the
// page drawn alone, to PNG and BMP; the ThreadSanitizer tree runs it for
// races between the pages' text drawing.
TEST_F(Vkdoc, SheetPagesDrawnSideBySideAreThePagesDrawnAlone) {
  const std::string sheet =
      std::string(VKDOC_SOURCE_DIR) + "/FileFormats/Xlx/Common/MultiPlatform/tests/fixtures/pages_long.xlsx";
  for (const char* ext : {"png", "bmp"}) {
    // Converts all 60 pages in one run; 40 dpi keeps the pages small.
    Result all = RunVkdoc("convert " + sheet + " --dpi 40 -o " + P(std::string("s.") + ext));
    ASSERT_EQ(0, all.code) << all.out;
    // Samples the first two pages, one in the middle and the last two, instead of rendering all 60
    // again one at a time.
    for (int page : {1, 2, 31, 59, 60}) {
      const std::string alone = P(std::string("alone.") + ext);
      Result one = RunVkdoc("render " + sheet + " --dpi 40 --page " + std::to_string(page) + " -o " + alone);
      ASSERT_EQ(0, one.code) << one.out;
      const std::string drawn = FileText(P("s-" + std::to_string(page) + "." + ext));
      // Fails early when the numbered file is missing, before it is compared with the page
      // rendered alone.
      ASSERT_FALSE(drawn.empty()) << ext << " page " << page;
      EXPECT_TRUE(drawn == FileText(alone)) << ext << " page " << page;
    }
  }
}
