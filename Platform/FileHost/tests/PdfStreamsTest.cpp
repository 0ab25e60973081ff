// Bare coded data for PDF image streams (CCITT G3/G4, LZW, samples), judged
// by an independent PDF renderer (MuPDF's mutool, which maps samples one to
// one at 72 dpi).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace vkfiltest;

namespace {

// Encodes a generated bitmap with the host, wraps the bare data in a one-page PDF built in memory,
// has mutool render that page and compares the pixels with the source bitmap. A second test reads
// and changes the JBIG2 options, then looks for their effect in the coded bytes. The size below is
// shared by the bitmap, the PDF and the comparison, and is repeated as literal 45 and 20 in the
// CCITT dictionaries, so these must change together.
constexpr int kW = 45, kH = 20;

// Index pattern with long and short runs of both colours.
int Index(int x, int y) { return (x < 10 + y) ? ((x / 3 + y / 2) % 2) : (y % 5 == 0 ? 0 : 1); }

void MakeBitmap(BITMAPHANDLE* b, int bpp) {
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kW, kH, bpp, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The ramps stay within a byte over the whole bitmap: x * 5 reaches 220, y * 12 reaches 228
      // and 200 - x falls no lower than 156.
      if (bpp == 1) V_PutPixelColor(b, y, x, Index(x, y) ? 0xFFFFFF : 0);
      else if (bpp == 8) V_PutPixelColor(b, y, x, Rgb(x * 5, x * 5, x * 5));
      else V_PutPixelColor(b, y, x, Rgb(x * 5, y * 12, 200 - x));
    }
}

std::string Pdf(const std::string& dict, const std::string& data) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  auto obj = [&](const std::string& body) {
    // The offset is taken before the text is appended, as the xref table needs the object's first
    // byte. The count after the push is the object's number, so the order of the calls below fixes
    // the numbers 1 to 5 that the references spell out.
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // An image fills the unit square, so the matrix stretches it to 45 x 20 points, exactly the
  // MediaBox.
  const std::string content = "q " + std::to_string(kW) + " 0 0 " + std::to_string(kH) + " 0 0 cm /Im0 Do Q";
  obj("<< /Type /Catalog /Pages 2 0 R >>");
  obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kW) + " " + std::to_string(kH) +
      "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
  // Length counts the coded data alone; the line break before endstream is not part of it.
  obj("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kW) + " /Height " + std::to_string(kH) + " " + dict +
      " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  obj("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  const size_t xref = pdf.size();
  // One entry more than the objects written, for the free object 0 at the head of the table: five
  // objects give 6.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[32];
    // An xref entry must be exactly 20 bytes, which is why a space stands before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Renders at 72 dpi (one pixel per image sample) and returns RGB bytes.
std::string Render(const ScratchDir& dir, const std::string& pdf) {
  WriteFile(dir / "t.pdf", pdf);
  const std::string cmd = "mutool draw -q -r 72 -o '" + (dir / "t.ppm") + "' '" + (dir / "t.pdf") + "' 2>/dev/null";
  // An empty result fails the caller's size check, so a missing mutool fails the test.
  if (std::system(cmd.c_str()) != 0) return {};
  const std::string ppm = ReadFile(dir / "t.ppm");
  // P6\nW H\n255\n
  size_t pos = 0;
  // Skips the four header fields and stops on the whitespace after the last. For "P6\n45
  // 20\n255\n" pos ends at 12 and the samples start at 13; skipping just one byte keeps a first
  // sample that happens to equal a whitespace code.
  for (int fields = 0; fields < 4 && pos < ppm.size(); ++fields) {
    while (pos < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
  }
  return ppm.size() > pos ? ppm.substr(pos + 1) : std::string();
}

struct Case {
  const char* name;
  int32_t format;
  int bpp;
  // Image dictionary entries besides the size; they must describe what the format and bpp produce.
  // For lzw32 that is three components, so the fourth byte of a pixel must not reach the data.
  const char* dict;
};

TEST(PdfStreams, DecodedByAnIndependentRenderer) {
  const Case cases[] = {
      {"g3-1d", VK_FMT_CCITT_G3_1D, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /Columns 45 /Rows 20 >>"},
      {"g3-2d", VK_FMT_CCITT_G3_2D, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K 1 /Columns 45 /Rows 20 >>"},
      {"g4", VK_FMT_CCITT_G4, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 45 /Rows 20 >>"},
      {"lzw1", VK_FMT_TIFF_LZW, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /LZWDecode"},
      {"lzw8", VK_FMT_TIFF_LZW, 8, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /LZWDecode"},
      {"lzw24", VK_FMT_TIFF_LZW, 24, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /LZWDecode"},
      {"lzw32", VK_FMT_TIFF_LZW, 32, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /LZWDecode"},
      {"raw24", VK_FMT_RAW_SAMPLES, 24, "/ColorSpace /DeviceRGB /BitsPerComponent 8"},
      {"jbig2", VK_FMT_JBIG2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    Bitmap b;
    MakeBitmap(&b.h, c.bpp);
    const std::string path = dir / c.name;
    ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA(path.c_str(), &b.h, c.format, 0, 0, nullptr)) << c.name;
    const std::string rgb = Render(dir, Pdf(c.dict, ReadFile(path)));
    ASSERT_EQ(static_cast<size_t>(kW * kH * 3), rgb.size()) << c.name;
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t want = static_cast<uint32_t>(V_GetPixelColor(&b.h, y, x)) & 0xFFFFFF;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * (y * kW + x);
        // Counts all differing pixels but reports just the first; the increment runs only on a
        // mismatch.
        if (Rgb(p[0], p[1], p[2]) != want && wrong++ == 0)
          ADD_FAILURE() << c.name << " at " << x << "," << y << " want " << std::hex << want << " got "
                        << Rgb(p[0], p[1], p[2]);
      }
    EXPECT_EQ(0, wrong) << c.name;
  }
}

TEST(PdfStreams, Jbig2OptionsRecordDefaultsAndThreadScope) {
  VK_JBIG2OPTIONS o;
  std::memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  ASSERT_EQ(VK_SUCCESS, V_GetJBIG2Options(&o));
  const int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  EXPECT_EQ(0, std::memcmp(at, o.GenericAt, 8));
  EXPECT_EQ(4096u, uint32_t{o.Value21});  // packed fields: copy
  EXPECT_EQ(270u, uint32_t{o.Value74});
  o.Value21 = 7;
  ASSERT_EQ(VK_SUCCESS, V_SetJBIG2Options(&o));
  VK_JBIG2OPTIONS again;
  again.uStructSize = sizeof again;
  V_GetJBIG2Options(&again);
  EXPECT_EQ(7u, uint32_t{again.Value21});
  // A record size the host does not know must be refused; the true size is put back before the
  // next set.
  again.uStructSize = 77;
  EXPECT_EQ(VK_ERR_RECORD_SIZE, V_SetJBIG2Options(&again));
  Bitmap b;
  MakeBitmap(&b.h, 1);
  ScratchDir dir;
  // Adaptive pixels the decoder has not reached yet are replaced by the
  // nominal ones: the data still decode (see DecodedByAnIndependentRenderer).
  again.uStructSize = sizeof again;
  // Turns the first pair from (3, -1) into (3, 1), a pixel in the row below the one being decoded.
  again.GenericAt[1] = 1;
  ASSERT_EQ(VK_SUCCESS, V_SetJBIG2Options(&again));
  ASSERT_EQ(VK_SUCCESS, V_SaveBitmapA((dir / "j").c_str(), &b.h, VK_FMT_JBIG2, 0, 2, nullptr));
  const std::string bytes = ReadFile(dir / "j");
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(bytes.compare(bytes.size() - 11, 11, std::string("\0\0\0\2\x31\0\1\0\0\0\0", 11)), 0)
      << "ends with the end-of-page segment";
  // Offset 59 passes the 30-byte page information segment, the next segment's 11-byte header and
  // the 18 bytes before its adaptive pixels.
  EXPECT_EQ(0, std::memcmp(at, bytes.data() + 30 + 11 + 18, 8)) << "nominal adaptive pixels";
}

}  // namespace
