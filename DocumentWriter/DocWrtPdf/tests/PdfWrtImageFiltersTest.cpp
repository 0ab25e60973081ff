// Image objects in every coding the options offer, judged by poppler and
// MuPDF: each file passes qpdf --check and renders back to its pixels.
#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtImages.h"
#include "PdfImageTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

// 45 is not a multiple of 8, so a one-bit row needs 6 bytes and leaves 3 spare bits in the last.
// The page boxes "0 0 45 20" and the expected /Columns 45 and /Width 45 strings repeat these
// values as text and must change with them.
constexpr int kW = 45, kH = 20;

// Red sits in the low byte, so Colour(255, 0, 0) is 0x0000FF. Components must stay within 0 to
// 255, or they spill into the next one.
uint32_t Colour(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

// Owns the bitmap handle. The constructor zeroes it because the destructor frees it even if
// V_CreateBitmap was never reached. Helpers take a pointer, since a copied Bitmap would run
// V_FreeBitmap a second time on the same handle.
struct Bitmap {
  BITMAPHANDLE h;
  Bitmap() { std::memset(&h, 0, sizeof h); }
  ~Bitmap() { V_FreeBitmap(&h); }
};

// Runs of both colours, long and short, so that fax and JBIG2 coders meet
// every kind of change.
bool Ink(int x, int y) { return x < 10 + y ? ((x / 3 + y / 2) % 2) != 0 : y % 5 == 0; }

// Fills a kW by kH bitmap from a function of (x, y); V_PutPixelColor takes the row first, hence
// the swapped arguments. With a palette, the callers' functions return just colours that the
// palette holds. A failed ASSERT leaves this helper but not the test that called it.
void MakeBitmap(Bitmap* b, int bpp, const VK_RGBQUAD* palette, const std::function<uint32_t(int, int)>& colour) {
  ASSERT_EQ(V_CreateBitmap(&b->h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kW, kH, bpp, VK_ORDER_BGR, palette,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(V_PutPixelColor(&b->h, y, x, colour(x, y)), VK_SUCCESS);
}

// The bitmap stored losslessly by the file host, as the bitmap operation stores it.
std::string StoreLossless(Bitmap* b, const std::string& name) {
  const std::string path = TempPath(name);
  // ASSERT macros cannot be used in a function that returns a value, so a failed save is recorded
  // and the path is returned all the same.
  EXPECT_EQ(V_SaveFileA(path.c_str(), &b->h, VK_FMT_LOSSLESS, 0, 0, 2), VK_SUCCESS);
  return path;
}

// The page is as many points wide and high as the image has samples, so a render at 72 dpi gives
// one pixel per sample. A non-zero pdfA asks for a PDF/A document. The caller must close the
// result, usually through Write.
PDFWRTDoc* NewDoc(int32_t pdfA = 0) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, pdfA, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pdfwrt_open(doc, nullptr), 1);
  pdfwrt_setCompression(doc, 1);
  EXPECT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 45 20", "0 0 45 20"), 0);
  return doc;
}

// Places the file over the whole page, one sample per point.
int PlaceWhole(PDFWRTDoc* doc, const std::string& path, int32_t kind, int32_t keepAlpha = 0,
               const BITMAPHANDLE* bitmap = nullptr, int32_t* added = nullptr) {
  float w = kW, h = kH, sx = 0, sy = 0;
  return pdfwrt_placeImage(doc, path.c_str(), kind, &w, &h, &sx, 0, 0, 0, &sy, 1, added, keepAlpha, bitmap);
}

// Closes the document whether or not writing succeeded, so anything a test needs from doc, such as
// a mask file's name, must be read before this call. The path is returned even when nothing was
// saved under it.
std::string Write(PDFWRTDoc* doc, const std::string& name, int* status = nullptr) {
  const int rc = pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0);
  if (status) *status = rc;
  else EXPECT_EQ(rc, 1);
  const std::string path = TempPath(name);
  if (rc == 1) {
    EXPECT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  }
  pdfwrt_close(doc);
  return path;
}

// The page as poppler renders it at ten times the image's resolution,
// sampled at the centre of each image pixel (edges of scaled samples are
// smoothed, centres are not).
Raster RenderPoppler(const std::string& pdf, const std::string& password) {
  const Raster big = RenderPage(pdf, 1, 720, password);
  Raster r;
  // A render of another size gives back the unfilled raster, so no sample is read at a position
  // the picture lacks.
  if (big.width != 10 * kW || big.height != 10 * kH) return r;
  r.width = kW;
  r.height = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Image pixel x covers columns 10x to 10x + 9; adding 5 reads near the middle. The last one,
      // x = 44, reads column 445 of 450.
      const Rgb c = big.At(10 * x + 5, 10 * y + 5);
      r.pixels.push_back(uint8_t(c.r)), r.pixels.push_back(uint8_t(c.g)), r.pixels.push_back(uint8_t(c.b));
    }
  return r;
}

// Count of pixels whose colour differs from the bitmap's by more than tolerance.
int WrongPixels(const Raster& r, const std::function<uint32_t(int, int)>& want, int tolerance, std::string* first) {
  // A raster of the wrong size counts as 900 wrong pixels, so a failed render cannot pass for a
  // perfect match.
  if (r.width != kW || r.height != kH) return kW * kH;
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgb got = r.At(x, y);
      const uint32_t c = want(x, y);
      // The shift binds tighter than the mask: c >> 8 & 255 is (c >> 8) & 255, the green byte.
      const int dr = std::abs(got.r - int(c & 255)), dg = std::abs(got.g - int(c >> 8 & 255)),
                db = std::abs(got.b - int(c >> 16 & 255));
      if (dr > tolerance || dg > tolerance || db > tolerance) {
        // Keeps the first mismatch in reading order; the string is left alone when nothing
        // differs.
        if (wrong++ == 0 && first)
          *first = std::to_string(x) + "," + std::to_string(y) + " got " + std::to_string(got.r) + "," +
                   std::to_string(got.g) + "," + std::to_string(got.b);
      }
    }
  return wrong;
}

// qpdf finds the file sound, and poppler and MuPDF render the page to the
// expected pixels.
void ExpectPixels(const std::string& pdf, const std::function<uint32_t(int, int)>& page, int tolerance,
                  const std::string& label, const std::string& password = "") {
  std::string out;
  const std::string option = password.empty() ? "" : "--password='" + password + "' ";
  // EXPECT rather than ASSERT, so both renderers still run when qpdf complains and a failure shows
  // how far the damage goes.
  EXPECT_EQ(RunCommand("qpdf " + option + "--check '" + pdf + "'", &out), 0) << label << ": " << out;
  std::string first;
  EXPECT_EQ(WrongPixels(RenderPoppler(pdf, password), page, tolerance, &first), 0) << label << " (poppler) "
                                                                                   << first;
  // At 72 dpi MuPDF's raster is already one pixel per sample and is compared directly, without the
  // reduction the poppler render goes through.
  EXPECT_EQ(WrongPixels(RenderMupdf(pdf, 72, password), page, tolerance, &first), 0) << label << " (mupdf) " << first;
}

const VK_RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
// The same two colours with the indexes swapped: a sample of 1 now means black. A coder that
// ignored the palette's order would render the negative.
const VK_RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
// Entries run blue, green, red, so {0, 0, 255, 0} is red and {255, 0, 0, 0} is blue.
const VK_RGBQUAD kRedBlue[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};

// One coding mode with the traces it must leave in the file. The strings are searched for in the
// raw PDF bytes, so their spaces and line breaks have to match the writer's output exactly.
struct OneBitCase {
  const char* name;
  int32_t mode;
  const VK_RGBQUAD* palette;
  const char* filter;      // in the image dictionary
  const char* colorSpace;  // in the image dictionary
  const char* listed;      // encoding column of pdfimages -list
};

}  // namespace

// The same ink pattern goes from bitmap to PNG to PDF and back to pixels in each mode. The byte
// searches show which coding was chosen; the render with tolerance 0 shows that it lost nothing.
TEST(PdfWrtImageFilters, OneBitImagesInEveryCodingRenderTheirPixels) {
  const OneBitCase cases[] = {
      {"flate", kOneBitFlate, kBlackWhite, "/Filter /FlateDecode ", "/ColorSpace [ /Indexed /DeviceRGB 1 <", "image"},
      {"g3", kOneBitG3, kBlackWhite, "/CCITTFaxDecode]\n/DecodeParms [", "/ColorSpace [ /DeviceGray ]", "ccitt"},
      {"g3-2d", kOneBitG3TwoD, kBlackWhite, "<</K 1\n/Columns 45\n>>]", "/ColorSpace [ /DeviceGray ]", "ccitt"},
      {"g4", kOneBitG4, kBlackWhite, "<</K -1\n/Columns 45\n>>]", "/ColorSpace [ /DeviceGray ]", "ccitt"},
      {"g4-white-first", kOneBitG4, kWhiteBlack, "<</K -1\n/Columns 45\n>>]", "/ColorSpace [ /DeviceGray ]",
       "ccitt"},
      {"jbig2", kOneBitJbig2, kBlackWhite, "/Filter [/JBIG2Decode]\n", "/ColorSpace [ /DeviceGray ]", "jbig2"},
      {"jbig2-white-first", kOneBitJbig2, kWhiteBlack, "/Filter [/JBIG2Decode]\n", "/ColorSpace [ /DeviceGray ]",
       "jbig2"},
      {"lzw", kOneBitLzw, kBlackWhite, "/LZWDecode]\n", "/ColorSpace [ /Indexed /DeviceRGB 1 <", nullptr},
      // A coloured palette is not grey: fax coding would lose the colours.
      {"g4-coloured", kOneBitG4, kRedBlue, "/Filter /FlateDecode ", "/ColorSpace [ /Indexed /DeviceRGB 1 <",
       "image"},
  };
  for (const OneBitCase& c : cases) {
    Bitmap b;
    const VK_RGBQUAD* pal = c.palette;
    auto colour = [pal](int x, int y) {
      // Ink selects index 1, so inked pixels are white with kBlackWhite, black with kWhiteBlack
      // and blue with kRedBlue.
      const VK_RGBQUAD& q = pal[Ink(x, y) ? 1 : 0];
      return Colour(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    MakeBitmap(&b, 1, c.palette, colour);
    const std::string file = StoreLossless(&b, std::string(c.name) + ".png");
    PDFWRTDoc* doc = NewDoc();
    doc->oneBitCompression = c.mode;
    ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile), 0) << c.name;
    const std::string pdf = Write(doc, std::string("onebit-") + c.name + ".pdf");
    const std::string bytes = ReadFileBytes(pdf);
    EXPECT_NE(bytes.find(c.filter), std::string::npos) << c.name;
    // The "1" after /DeviceRGB is the highest palette index, two entries in all. The /DeviceGray
    // cases carry no palette, so for kWhiteBlack the meaning of 0 and 1 must be settled in some
    // other way; the render below checks that it was.
    EXPECT_NE(bytes.find(c.colorSpace), std::string::npos) << c.name;
    EXPECT_NE(bytes.find("/BitsPerComponent 1\n"), std::string::npos) << c.name;
    std::string list;
    EXPECT_EQ(RunCommand("pdfimages -list '" + pdf + "'", &list), 0);
    // A null entry skips this check, as the LZW case does.
    if (c.listed) {
      EXPECT_NE(list.find(std::string(" ") + c.listed + " "), std::string::npos) << c.name << "\n" << list;
    }
    ExpectPixels(pdf, colour, 0, c.name);
  }
}

// Runs 4, 8, 24 and 32 bit images through Flate and LZW, and checks how the colours are described
// as well as how they render.
TEST(PdfWrtImageFilters, DeeperImagesFlateOrLzwWithTheirPalettes) {
  struct Case {
    const char* name;
    int bpp;
    int32_t colorCompression;
    const char* filter;
    const char* colorSpace;
  };
  // In these cases an even colorCompression gives Flate and an odd one LZW. The number after
  // /DeviceRGB is the highest index, 2^bpp - 1: 15 for 4 bits and 255 for 8. The 8-bit grey image
  // is expected as plain /DeviceGray under Flate but with a 256-entry palette under LZW.
  const Case cases[] = {
      {"palette4", 4, 0, "/Filter /FlateDecode ", "/ColorSpace [ /Indexed /DeviceRGB 15 <"},
      {"palette4-lzw", 4, 1, "/LZWDecode]\n", "/ColorSpace [ /Indexed /DeviceRGB 15 <"},
      {"gray8", 8, 2, "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns 45 >>\n",
       "/ColorSpace /DeviceGray\n"},
      {"gray8-lzw", 8, 3, "/LZWDecode]\n", "/ColorSpace [ /Indexed /DeviceRGB 255 <"},
      // The stored PNG's deflated rows go into the stream with their predictors.
      {"rgb24", 24, 0, "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 45 >>\n",
       "/ColorSpace /DeviceRGB\n"},
      {"rgb24-lzw", 24, 1, "/LZWDecode]\n", "/ColorSpace /DeviceRGB\n"},
      {"rgb32", 32, 2, "/Filter /FlateDecode ", "/ColorSpace /DeviceRGB\n"},
  };
  // Ten colours for the palette image; a ramp for grey; a gradient for RGB.
  const uint32_t ten[10] = {Colour(255, 0, 0),   Colour(0, 128, 0),   Colour(0, 0, 255), Colour(255, 255, 0),
                            Colour(0, 255, 255), Colour(255, 0, 255), Colour(0, 0, 0),   Colour(255, 255, 255),
                            Colour(128, 64, 0),  Colour(64, 64, 64)};
  for (const Case& c : cases) {
    std::function<uint32_t(int, int)> colour;
    std::vector<VK_RGBQUAD> palette;
    if (c.bpp == 4) {
      // Colour keeps red in the low byte while a palette entry starts with blue, so the bytes are
      // taken from the top: Colour(128, 64, 0) becomes {0, 64, 128, 0}.
      for (uint32_t v : ten) palette.push_back({uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 0});
      // Four bits address 16 entries, so the ten colours are padded with six black ones that the
      // pattern does not index.
      palette.resize(16, VK_RGBQUAD{0, 0, 0, 0});
      // Bands five pixels wide that shift by one colour per row: x = 7, y = 3 gives 7 / 5 + 3 = 4,
      // the fifth colour.
      colour = [&ten](int x, int y) { return ten[(x / 5 + y) % 10]; };
    } else if (c.bpp == 8) {
      // The ramp peaks at 44 * 5 + 19 = 239, so it fits a byte without wrapping.
      colour = [](int x, int y) { return Colour(x * 5 + y, x * 5 + y, x * 5 + y); };
    } else {
      // Red reaches 220, green 228, and blue falls from 200 to 156, so no component overflows its
      // byte in Colour.
      colour = [](int x, int y) { return Colour(x * 5, y * 12, 200 - x); };
    }
    Bitmap b;
    MakeBitmap(&b, c.bpp, palette.empty() ? nullptr : palette.data(), colour);
    const std::string file = StoreLossless(&b, std::string(c.name) + ".png");
    PDFWRTDoc* doc = NewDoc();
    doc->colorCompression = c.colorCompression;
    ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile), 0) << c.name;
    const std::string pdf = Write(doc, std::string("deep-") + c.name + ".pdf");
    const std::string bytes = ReadFileBytes(pdf);
    EXPECT_NE(bytes.find(c.filter), std::string::npos) << c.name;
    EXPECT_NE(bytes.find(c.colorSpace), std::string::npos) << c.name;
    // A tolerance of 1 leaves room for rounding in the renderers.
    ExpectPixels(pdf, colour, 1, c.name);
  }
}

// Placing an image records its details, but its samples are needed again when the file is
// assembled. Deleting the image in between must make the whole write fail and leave no partial PDF
// behind.
TEST(PdfWrtImageFilters, AnImageFileThatVanishesFailsTheFileWhole) {
  Bitmap b;
  MakeBitmap(&b, 1, kBlackWhite, [](int x, int y) { return Ink(x, y) ? Colour(255, 255, 255) : 0u; });
  const std::string file = StoreLossless(&b, "vanishing.png");
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  const std::string pdf = TempPath("vanishing-partial.pdf");
  // Set before pdfwrt_open, so that this document is written straight to the named file and there
  // is a partial file to remove.
  pdfwrt_setOutputPath(doc, pdf.c_str());
  ASSERT_EQ(pdfwrt_open(doc, nullptr), 1);
  ASSERT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 45 20", "0 0 45 20"), 0);
  doc->oneBitCompression = kOneBitJbig2;
  ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile), 0);
  RunCommand("rm -f '" + file + "'");
  EXPECT_LT(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 0);
  // The file is looked for only after closing, so the test holds whether the failed write or the
  // close removes it.
  pdfwrt_close(doc);
  EXPECT_FALSE(FileExists(pdf));
}

TEST(PdfWrtImageFilters, SoftMaskFromTheBitmapsAlpha) {
  // Left half opaque red, right half transparent, one row of half-covered grey.
  Bitmap b;
  ASSERT_EQ(V_CreateBitmap(&b.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kW, kH, 32, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Pixels are written directly because the test needs its own alpha values. Rows are
      // BytesPerLine apart, which may exceed 4 * kW, and the four bytes are blue, green, red and
      // alpha.
      uint8_t* p = b.h.Data + static_cast<size_t>(y) * b.h.BytesPerLine + 4 * x;
      if (y == 0) {
        p[0] = p[1] = p[2] = 100, p[3] = 128;
      } else {
        // kW / 2 is 22 in integer division: columns 0 to 21 are opaque and 22 to 44 transparent.
        // The want function below must split at the same column.
        p[0] = 0, p[1] = 0, p[2] = 255, p[3] = x < kW / 2 ? 255 : 0;
      }
    }
  const std::string file = StoreLossless(&b, "alpha.png");
  auto want = [](int x, int y) {
    // 100 * 128 / 255 + 255 * 127 / 255 is 50.2 + 127, or about 177.
    if (y == 0) return Colour(177, 177, 177);  // 100 over white at one half
    return x < kW / 2 ? Colour(255, 0, 0) : Colour(255, 255, 255);
  };
  PDFWRTDoc* doc = NewDoc();
  int32_t added = 0;
  ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile, 1, &b.h, &added), 0);
  EXPECT_EQ(added, 1);
  ASSERT_EQ(doc->imageInfos.Count(), 1u);
  EXPECT_EQ(doc->imageInfos[0].hasSoftMask, 1);
  // One mask byte per pixel: 45 * 20 = 900.
  EXPECT_EQ(doc->imageInfos[0].maskLength, kW * kH);
  // Copied into a string of its own, because Write closes the document before the name is used
  // again.
  const std::string maskFile = doc->imageInfos[0].maskFile;
  EXPECT_TRUE(FileExists(maskFile));
  const std::string pdf = Write(doc, "softmask.pdf");
  EXPECT_FALSE(FileExists(maskFile)) << "the mask file goes with the document";
  const std::string bytes = ReadFileBytes(pdf);
  EXPECT_NE(bytes.find("/SMask "), std::string::npos);
  EXPECT_NE(bytes.find("<</BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode /Width 45 /Height 20"),
            std::string::npos);
  std::string list;
  RunCommand("pdfimages -list '" + pdf + "'", &list);
  EXPECT_NE(list.find("smask"), std::string::npos) << list;
  // Blending with the mask may round differently in the two renderers, hence a tolerance of 3.
  ExpectPixels(pdf, want, 3, "soft mask");

  // PDF/A has no transparency: neither the key nor the mask object.
  PDFWRTDoc* a = NewDoc(1);
  ASSERT_EQ(PlaceWhole(a, file, kPdfImageFile, 1, &b.h), 0);
  const std::string pdfA = Write(a, "softmask-pdfa.pdf");
  const std::string bytesA = ReadFileBytes(pdfA);
  // Searched without the trailing space used above, so the key would be found whatever followed
  // it.
  EXPECT_EQ(bytesA.find("/SMask"), std::string::npos);
  EXPECT_EQ(bytesA.find("/Matte"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdfA + "'", &out), 0) << out;
}

// Four placements of one file, plain, masked, masked, plain, must end up as two entries: the mask
// is part of what makes an entry the same, and the search must look past the most recent one.
TEST(PdfWrtImageFilters, PlacementsShareAnEntryOnlyWithTheSameMask) {
  Bitmap b;
  ASSERT_EQ(V_CreateBitmap(&b.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kW, kH, 32, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  // Only the alpha byte, at offset 3 of a pixel, is set here. It rises from 0 to 44 * 5 = 220, so
  // no column is fully opaque and the mask cannot be dropped as having no effect.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) b.h.Data[static_cast<size_t>(y) * b.h.BytesPerLine + 4 * x + 3] = uint8_t(x * 5);
  const std::string file = StoreLossless(&b, "shared.png");
  PDFWRTDoc* doc = NewDoc();
  int32_t added = 0;
  ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile, 0, nullptr, &added), 0);
  EXPECT_EQ(added, 1);
  ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile, 1, &b.h, &added), 0);
  EXPECT_EQ(added, 1) << "unmasked first, masked second: two entries";
  ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile, 1, &b.h, &added), 0);
  EXPECT_EQ(added, 0) << "the same mask again shares the entry";
  ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile, 0, nullptr, &added), 0);
  EXPECT_EQ(added, 0) << "unmasked again finds the unmasked entry";
  ASSERT_EQ(doc->imageInfos.Count(), 2u);
  EXPECT_EQ(doc->imageInfos[0].hasSoftMask, 0);
  EXPECT_EQ(doc->imageInfos[1].hasSoftMask, 1);
  EXPECT_STREQ(doc->imageInfos[1].name, "IMpdfwrt1");
  const std::string pdf = Write(doc, "shared.pdf");
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", &out), 0) << out;
  EXPECT_EQ(RunCommand("pdfimages -list '" + pdf + "'", &out), 0);
  // Two image objects, one of them with a soft mask.
  auto count = [&](const std::string& bytes, const std::string& what) {
    // The search restarts one byte after each hit, so overlapping matches would be counted too.
    size_t n = 0;
    for (size_t at = 0; (at = bytes.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const std::string bytes = ReadFileBytes(pdf);
  // The two kinds of object are told apart by layout: an image's /Subtype entry ends its line,
  // while the mask's is followed by /Type on the same line. The first two counts therefore do not
  // overlap.
  EXPECT_EQ(count(bytes, "/Subtype /Image\n"), 2u);
  EXPECT_EQ(count(bytes, "/Subtype /Image /Type /XObject>>"), 1u);
  EXPECT_EQ(count(bytes, "/SMask "), 1u);
}

TEST(PdfWrtImageFilters, EncryptedPaletteAndSamplesOpenWithThePassword) {
  Bitmap b;
  auto colour = [](int x, int y) { return Ink(x, y) ? Colour(0, 0, 255) : Colour(255, 0, 0); };
  MakeBitmap(&b, 1, kRedBlue, colour);
  const std::string file = StoreLossless(&b, "encrypted.png");
  PDFWRTDoc* doc = NewDoc();
  ASSERT_EQ(PlaceWhole(doc, file, kPdfImageFile), 0);
  // Called directly because Write passes no passwords.
  ASSERT_EQ(pdfwrt_writeFile(doc, "user", "owner", 1, -4), 1);
  const std::string pdf = TempPath("encrypted-palette.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(doc, pdf.c_str()), 1);
  pdfwrt_close(doc);
  const std::string bytes = ReadFileBytes(pdf);
  // An unencrypted palette would show red and blue as these hex digits.
  EXPECT_EQ(bytes.find("ff0000 0000ff"), std::string::npos) << "the palette is not in clear";
  ExpectPixels(pdf, colour, 0, "encrypted", "user");
  std::string out;
  // A wrong password has to be refused; otherwise the successful check with "user" would prove
  // little.
  EXPECT_NE(RunCommand("qpdf --password=wrong --check '" + pdf + "'", &out), 0);
}

TEST(PdfWrtImageFilters, HostImageKindsAndBadFiles) {
  PDFWRTDoc* doc = NewDoc();
  // Plain text under an image's name: the extension alone must not get it accepted.
  const std::string text = TempPath("not-an-image.png");
  RunCommand("printf 'hello world' > '" + text + "'");
  EXPECT_LT(PlaceWhole(doc, text, kPdfImageFile), 0);
  EXPECT_LT(PlaceWhole(doc, TempPath("missing.png"), kPdfImageFile), 0);
  // Kinds 5 and 9 are refused with fixed codes of their own, which callers can tell from a failure
  // to read the file.
  EXPECT_EQ(PlaceWhole(doc, text, 5), VK_ERR_NO_MEMORY);
  EXPECT_EQ(PlaceWhole(doc, text, 9), VK_ERR_FILE_SEEK);
  // A PNG header claiming 2^31 - 1 pixels each way and nothing after it.
  const std::string huge = TempPath("huge-header.png");
  {
    // Only 26 of the 33 bytes are listed; the language sets the rest to zero.
    static const unsigned char kHeader[33] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                              0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 8, 2};
    FILE* f = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kHeader, 1, sizeof kHeader, f);
    std::fclose(f);
  }
  EXPECT_LT(PlaceWhole(doc, huge, kPdfImageFile), 0);
  // None of the five failed placements may leave an entry behind, and the document must still be
  // writable afterwards.
  EXPECT_EQ(doc->imageInfos.Count(), 0u);
  const std::string pdf = Write(doc, "no-images.pdf");
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf + "'", &out), 0) << out;
}

// A linearized file keeps the first page's objects apart from the rest. Page 1 gets a masked image
// and page 2 a JBIG2 one, so image objects are written in both sections, once in clear and once
// encrypted.
TEST(PdfWrtImageFilters, MaskedImagesInBothSectionsOfALinearizedFile) {
  Bitmap masked;
  ASSERT_EQ(V_CreateBitmap(&masked.h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kW, kH, 32, VK_ORDER_BGR,
                           nullptr, VK_VIEW_TOPLEFT, nullptr, 0),
            VK_SUCCESS);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = masked.h.Data + static_cast<size_t>(y) * masked.h.BytesPerLine + 4 * x;
      p[0] = 255, p[1] = 0, p[2] = 0, p[3] = x < kW / 2 ? 255 : 0;  // blue, right half transparent
    }
  const std::string file = StoreLossless(&masked, "linear-masked.png");
  Bitmap plain;
  auto ink = [](int x, int y) { return Ink(x, y) ? Colour(255, 255, 255) : 0u; };
  MakeBitmap(&plain, 1, kBlackWhite, ink);
  const std::string plainFile = StoreLossless(&plain, "linear-plain.png");
  for (const char* password : {"", "user"}) {
    // The third argument asks for linearized output; the last is 1 only on the pass that uses a
    // password.
    PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 1, 0, 0, 0, 0, 0, 0, *password != 0);
    ASSERT_EQ(pdfwrt_open(doc, nullptr), 1);
    pdfwrt_setCompression(doc, 1);
    doc->oneBitCompression = kOneBitJbig2;
    for (int page = 1; page <= 2; ++page) {
      ASSERT_EQ(pdfwrt_initPage(doc, page, 0, "0 0 45 20", "0 0 45 20"), 0);
      // The comparison page == 1 doubles as keepAlpha, so the bitmap passed along for page 2 is
      // not meant to add a mask to the plain image.
      ASSERT_EQ(PlaceWhole(doc, page == 1 ? file : plainFile, kPdfImageFile, page == 1, &masked.h), 0);
    }
    // A flag rather than a page number: the image used on page 2 has 0.
    EXPECT_EQ(doc->imageInfos[0].firstPage, 1);
    EXPECT_EQ(doc->imageInfos[1].firstPage, 0);
    // The empty string stands for no encryption and is turned into null pointers here.
    ASSERT_EQ(pdfwrt_writeFile(doc, *password ? password : nullptr, *password ? "owner" : nullptr, 1, -4), 1);
    const std::string pdf = TempPath(std::string("linear-images") + password + ".pdf");
    ASSERT_EQ(pdfwrt_saveOutputAs(doc, pdf.c_str()), 1);
    pdfwrt_close(doc);
    std::string out;
    const std::string option = *password ? "--password=user " : "";
    // qpdf exits with 3 when it has warnings but no errors, so 3 is accepted and the text is
    // searched for ERROR as well.
    const int status = RunCommand("qpdf " + option + "--check '" + pdf + "'", &out);
    EXPECT_TRUE(status == 0 || status == 3) << out;  // hint tables are placeholders
    EXPECT_NE(out.find("File is linearized"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    std::string first;
    auto half = [](int x, int) { return x < kW / 2 ? Colour(0, 0, 255) : Colour(255, 255, 255); };
    EXPECT_EQ(WrongPixels(RenderMupdf(pdf, 72, password), half, 3, &first), 0) << password << " " << first;
    // RenderMupdf takes no page number, so page 2 is first extracted into a file of its own,
    // decrypted, which is why its render needs no password.
    const std::string pdf2 = pdf + ".p2.pdf";
    RunCommand("qpdf " + option + "--decrypt --pages . 2 -- '" + pdf + "' '" + pdf2 + "'");
    EXPECT_EQ(WrongPixels(RenderMupdf(pdf2, 72), ink, 0, &first), 0) << password << " page 2 " << first;
  }
}

// A stencil image has no colours: its samples only say where the current fill colour goes. Both
// codings are run with and without inversion, since a coder that flips bits could hide or double
// the swap.
TEST(PdfWrtImageFilters, StencilMasksPaintTheFillColourAndInvertSwapsThem) {
  Bitmap b;
  auto ink = [](int x, int y) { return Ink(x, y) ? Colour(255, 255, 255) : 0u; };
  MakeBitmap(&b, 1, kBlackWhite, ink);
  const std::string file = StoreLossless(&b, "stencil.png");
  for (int32_t mode : {kOneBitFlate, kOneBitG4}) {
    for (bool invert : {false, true}) {
      PDFWRTDoc* doc = NewDoc();
      doc->oneBitCompression = mode;
      // Must come before the placement, because the image is painted with the fill colour in force
      // at that point.
      pdfwrt_content_puts(doc, "1 0 0 rg\n");
      float w = kW, h = kH, sx = 0, sy = 0;
      const int32_t flags = kPlaceWrap | kPlaceStencil | (invert ? kPlaceInvert : 0);
      // Called directly because PlaceWhole has no parameter for the placement flags.
      ASSERT_EQ(pdfwrt_placeImage(doc, file.c_str(), kPdfImageFile, &w, &h, &sx, 0, 0, 0, &sy, flags, nullptr), 0);
      const std::string name = std::string("stencil-") + std::to_string(mode) + (invert ? "-inverted" : "");
      const std::string pdf = Write(doc, name + ".pdf");
      const std::string bytes = ReadFileBytes(pdf);
      EXPECT_NE(bytes.find("/ImageMask true\n"), std::string::npos) << name;
      // Comparing with invert also checks that the key is absent when no inversion was asked for.
      EXPECT_EQ(bytes.find("/Decode [1 0]\n") != std::string::npos, invert) << name;
      // Samples of 0 (black) are painted unless inverted.
      auto want = [&](int x, int y) {
        // != acts as exclusive or: a black sample is painted when invert is false, a white one
        // when it is true.
        const bool painted = (ink(x, y) == 0) != invert;
        return painted ? Colour(255, 0, 0) : Colour(255, 255, 255);
      };
      ExpectPixels(pdf, want, 0, name);
    }
  }
}
