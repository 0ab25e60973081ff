/*
 * Places JPEG and inline images in documents and checks the returned codes, the raw bytes of the
 * PDF and the pixels of the rendered pages. NewDoc opens a document with blank pages, a test draws
 * on it, and Finish writes, saves and closes it, after which the pointer must not be used. The
 * JPEG input is made on the spot by rendering a page that the writer itself produced, so the tests
 * using it also depend on plain drawing and on pdftoppm. Other checks cover the header reader, the
 * removal of a partial file and the page numbers inside JBIG2 segments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtImages.h"
#include "PdfTestSupport.h"
#include "vkstatus.h"

namespace unit_PdfWrtImagesTest {

namespace {

// Pages are numbered from 1. With more than one page, the test picks its target with
// pdfwrt_selectPage before placing anything.
PDFWRTDoc* NewDoc(int pages) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pdfwrt_open(doc, nullptr), 1);
  pdfwrt_setCompression(doc, 1);
  for (int i = 1; i <= pages; ++i) EXPECT_EQ(pdfwrt_initPage(doc, i, 0, "0 0 200 100", "0 0 200 100"), 0);
  return doc;
}

std::string Finish(PDFWRTDoc* doc, const std::string& name) {
  EXPECT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
  const std::string path = TempPath(name);
  EXPECT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  pdfwrt_close(doc);
  return path;
}

// A 40 x 20 JPEG, left half red and right half blue, made by poppler from a
// page of our own.
std::string MakeJpeg(bool progressive = false) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pdfwrt_open(doc, nullptr), 1);
  // At the 72 dpi used below, a page of 40 by 20 points becomes a JPEG of 40 by 20 pixels.
  EXPECT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 40 20", "0 0 40 20"), 0);
  pdfwrt_content_puts(doc, "1 0 0 rg 0 0 20 20 re f 0 0 1 rg 20 0 20 20 re f\n");
  const std::string pdf = Finish(doc, "jpeg_source.pdf");
  // No extension here: with -singlefile pdftoppm adds ".jpg" itself and no page number, which is
  // why the return value appends it. The two names keep the progressive and baseline files from
  // overwriting each other.
  const std::string jpeg = TempPath(progressive ? "progressive" : "source");
  const std::string options = progressive ? "quality=95,progressive=y" : "quality=95";
  EXPECT_EQ(RunCommand("pdftoppm -r 72 -jpeg -jpegopt " + options + " -singlefile '" + pdf + "' '" + jpeg + "'"), 0);
  return jpeg + ".jpg";
}

}  // namespace

TEST(PdfWrtImages, JpegHeaderAndBadFiles) {
  const std::string jpeg = MakeJpeg();
  PDFWRTImageInfo entry{};
  // Success returns the marker the reader stopped at, 0xDA, the start of scan; by then the frame
  // header has filled in the entry. Failures are negative: -1 for a file that cannot be opened and
  // -2 for one that is not a JPEG.
  EXPECT_EQ(pdfwrt_readJpegHeader(jpeg.c_str(), &entry), 0xDA);
  EXPECT_EQ(entry.width, 40);
  EXPECT_EQ(entry.height, 20);
  EXPECT_EQ(entry.components, 3);
  EXPECT_EQ(entry.bitsPerComponent, 8);
  EXPECT_EQ(entry.frameMarker, 0xC0);
  EXPECT_EQ(pdfwrt_readJpegHeader("/nonexistent.jpg", &entry), -1);
  const std::string notJpeg = TempPath("not.jpg");
  RunCommand("printf 'hello' > '" + notJpeg + "'");
  EXPECT_EQ(pdfwrt_readJpegHeader(notJpeg.c_str(), &entry), -2);
  PDFWRTDoc* doc = NewDoc(1);
  float w = 0, h = 0, sx = 0, sy = 0;
  // The header reader's -2 comes through unchanged, and no image entry is left behind.
  EXPECT_EQ(pdfwrt_placeImage(doc, notJpeg.c_str(), kPdfImageJpeg, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr), -2);
  EXPECT_EQ(doc->imageInfos.Count(), 0u);
  EXPECT_EQ(pdfwrt_placeImage(doc, nullptr, kPdfImageJpeg, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr),
            VK_ERR_NULL_POINTER);
  pdfwrt_close(doc);
}

TEST(PdfWrtImages, JpegSharedAcrossPagesRendersItsPixels) {
  const std::string jpeg = MakeJpeg();
  PDFWRTDoc* doc = NewDoc(2);
  for (int page = 1; page <= 2; ++page) {
    pdfwrt_selectPage(doc, page);
    // A height of 0 asks for it to be worked out: 80 / 40 gives a scale of 2, and 20 * 2 gives 40.
    // The variables are reset for each page because the call writes its results into them.
    float w = 80, h = 0, sx = 0, sy = 0;
    int32_t added = -1;
    ASSERT_EQ(pdfwrt_placeImage(doc, jpeg.c_str(), kPdfImageJpeg, &w, &h, &sx, 10, 10, 0, &sy, 1, &added), 0);
    EXPECT_EQ(added, page == 1 ? 1 : 0);
    EXPECT_FLOAT_EQ(h, 40) << "height follows the width's scale";
    EXPECT_FLOAT_EQ(sx, 2);
  }
  EXPECT_EQ(doc->imageInfos.Count(), 1u);
  const std::string path = Finish(doc, "jpeg.pdf");
  const std::string bytes = ReadFileBytes(path);
  EXPECT_NE(bytes.find("/ImageC"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_EQ(RunCommand("pdfimages -list '" + path + "'", &out), 0) << out;
  // The spacing is that of pdfimages' columns: width, height, colour, components, bits and
  // encoding. The "jpeg" at the end shows that the data were not recoded.
  EXPECT_NE(out.find("   40    20  rgb     3   8  jpeg"), std::string::npos) << out;
  for (int page = 1; page <= 2; ++page) {
    Raster r = RenderPage(path, page, 72);
    ASSERT_EQ(r.width, 200);
    // Image from (10,10) to (90,50) in PDF space: raster rows 50..90.
    const Rgb left = r.At(30, 70), right = r.At(70, 70), outside = r.At(150, 70);
    // The limits are loose because JPEG is lossy; the samples lie well away from the edge between
    // the colours.
    EXPECT_TRUE(left.r > 200 && left.b < 60) << left.r << "," << left.g << "," << left.b;
    EXPECT_TRUE(right.b > 200 && right.r < 60) << right.r << "," << right.g << "," << right.b;
    EXPECT_TRUE(outside.r > 240 && outside.g > 240 && outside.b > 240);
  }
}

TEST(PdfWrtImages, InlineImageSamples) {
  PDFWRTDoc* doc = NewDoc(1);
  // 2 x 2 RGB: red, green / blue, white (top row first).
  const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // The image covers x 100 to 200 over the whole page height, so a sample is 50 by 50 points. The
  // first row lands on top: red is found at raster (125, 25) and blue at (125, 75).
  ASSERT_EQ(pdfwrt_inlineImage(doc, rgb.data(), rgb.size(), 2, 2, 8, 100, 0, 0, 100, 100, 2, 1), 0);
  const std::vector<uint8_t> gray = {0x00, 0xFF};
  // Two grey samples side by side over x 0 to 100: black up to 50, white after it.
  ASSERT_EQ(pdfwrt_inlineImage(doc, gray.data(), gray.size(), 2, 1, 8, 0, 0, 0, 100, 100, 1, 1), 0);
  const std::string path = Finish(doc, "inline.pdf");
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  // The grey image brings in /ImageB and the colour one /ImageC, so both must be listed.
  EXPECT_NE(ReadFileBytes(path).find("[/PDF /Text /ImageB /ImageC ]"), std::string::npos);
  Raster r = RenderPage(path, 1, 72);
  ASSERT_EQ(r.width, 200);
  const Rgb red = r.At(125, 25), green = r.At(175, 25), blue = r.At(125, 75), black = r.At(25, 50),
            white = r.At(75, 50);
  EXPECT_TRUE(red.r > 200 && red.g < 60);
  EXPECT_TRUE(green.g > 200 && green.r < 60);
  EXPECT_TRUE(blue.b > 200 && blue.r < 60);
  EXPECT_TRUE(black.r < 30 && black.g < 30);
  EXPECT_TRUE(white.r > 230 && white.g > 230);
}

TEST(PdfWrtImages, FailedAssemblyLeavesNoFile) {
  // A JPEG that disappears before assembly makes the file fail; in file
  // output mode the partial file is removed.
  const std::string jpeg = TempPath("vanishing.jpg");
  // A copy is used so that the file deleted below is the test's own.
  RunCommand("cp '" + MakeJpeg() + "' '" + jpeg + "'");
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  const std::string path = TempPath("partial.pdf");
  pdfwrt_setOutputPath(doc, path.c_str());
  ASSERT_EQ(pdfwrt_open(doc, nullptr), 1);
  ASSERT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100"), 0);
  float w = 0, h = 0, sx = 0, sy = 0;
  ASSERT_EQ(pdfwrt_placeImage(doc, jpeg.c_str(), kPdfImageJpeg, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr), 0);
  RunCommand("rm -f '" + jpeg + "'");
  // Placing succeeded from the header alone; assembly has to open the file again for its data and
  // reports that failure.
  EXPECT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), VK_ERR_FILE_OPEN);
  pdfwrt_close(doc);
  EXPECT_FALSE(FileExists(path));
}

TEST(PdfWrtImages, Jbig2SegmentsMoveToPageOne) {
  // Two short-form segments (number, flags, referred byte, page, length, data)
  // and a truncated third header that is left alone.
  std::vector<uint8_t> data = {0, 0, 0, 1, 0x30, 0x00, 0, 0, 0, 0, 2, 0xAA, 0xBB,
                               0, 0, 0, 2, 0x31, 0x00, 1, 0, 0, 0, 0,
                               0, 0, 0, 3, 0x00, 0x00};
  // A short-form header takes 11 bytes with the page number at offset 6. The first segment has 2
  // data bytes, so the second starts at 11 + 2 = 13 and its page byte is 19. The third starts at
  // 24 with just 6 bytes left, so its page byte would be at 30, one past the end.
  pdfwrt_fixJbig2PageAssociation(data.data(), data.size());
  EXPECT_EQ(data[6], 1) << "page 0 becomes 1";
  EXPECT_EQ(data[19], 1) << "page 1 stays 1";
  EXPECT_EQ(data[11], 0xAA) << "segment data untouched";
  EXPECT_EQ(data[29], 0x00);
  // Shorter than a header, so the walk must stop before reading any field.
  std::vector<uint8_t> tiny = {0, 0, 0};
  pdfwrt_fixJbig2PageAssociation(tiny.data(), tiny.size());
  EXPECT_EQ(tiny[2], 0);
}

TEST(PdfWrtImages, KindsWithoutDimensionsAreRefused) {
  const std::string jpeg = MakeJpeg();
  PDFWRTDoc* doc = NewDoc(1);
  float w = 0, h = 0, sx = 0, sy = 0;
  // JPEG 2000 data are not parsed: without the bitmap there is no size.
  EXPECT_EQ(pdfwrt_placeImage(doc, jpeg.c_str(), kPdfImageJpeg2000, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr),
            VK_ERR_NOT_AVAILABLE);
  // Kinds 5 and 6 fail with fixed codes although the file itself is a readable JPEG.
  EXPECT_EQ(pdfwrt_placeImage(doc, jpeg.c_str(), 5, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr), VK_ERR_NO_MEMORY);
  EXPECT_EQ(pdfwrt_placeImage(doc, jpeg.c_str(), 6, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr), VK_ERR_FILE_SEEK);
  EXPECT_EQ(doc->imageInfos.Count(), 0u);
  // Any file the file host reads has its size in the file information.
  EXPECT_EQ(pdfwrt_placeImage(doc, jpeg.c_str(), kPdfImageFile, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr), 0);
  ASSERT_EQ(doc->imageInfos.Count(), 1u);
  EXPECT_EQ(doc->imageInfos[0].width, 40);
  EXPECT_EQ(doc->imageInfos[0].components, 3);
  pdfwrt_close(doc);
}

TEST(PdfWrtImages, ProgressiveJpegRaisesTheVersionAndDeflatesWhenThatPays) {
  for (bool progressive : {false, true}) {
    const std::string jpeg = MakeJpeg(progressive);
    PDFWRTImageInfo entry{};
    EXPECT_EQ(pdfwrt_readJpegHeader(jpeg.c_str(), &entry), 0xDA);
    EXPECT_EQ(entry.frameMarker, progressive ? 0xC2 : 0xC0);
    PDFWRTDoc* doc = NewDoc(1);
    float w = 40, h = 20, sx = 0, sy = 0;
    ASSERT_EQ(pdfwrt_placeImage(doc, jpeg.c_str(), kPdfImageJpeg, &w, &h, &sx, 0, 0, 0, &sy, 1, nullptr), 0);
    const std::string path = Finish(doc, progressive ? "progressive.pdf" : "baseline.pdf");
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.compare(0, 7, "%PDF-1."), 0);
    // Character 7 is the minor version digit after "%PDF-1.". Progressive JPEG raises it to 3,
    // while a baseline image must leave it lower.
    if (progressive) EXPECT_EQ(bytes[7], '3') << bytes.substr(0, 8);
    else EXPECT_LT(bytes[7], '3') << bytes.substr(0, 8);
    // The deflate layer is kept only when it saves at least 3 %.
    const std::string data = ReadFileBytes(jpeg);
    // The test deflates the JPEG itself to predict the writer's choice, since the result depends
    // on the data pdftoppm produced.
    uLongf packed = compressBound(data.size());
    std::vector<uint8_t> out(packed);
    ASSERT_EQ(compress2(out.data(), &packed, reinterpret_cast<const Bytef*>(data.data()), data.size(),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    // The division comes first and truncates: for 1234 bytes the limit is 12 * 97 = 1164, a little
    // under 97 %.
    const bool pays = packed <= data.size() / 100 * 97;
    // Exactly one of the two filter forms must appear, so both searches are compared with the
    // prediction.
    EXPECT_EQ(bytes.find("/Filter [/FlateDecode /DCTDecode]\n") != std::string::npos, pays);
    EXPECT_EQ(bytes.find("/Filter /DCTDecode\n") != std::string::npos, !pays);
    std::string out2;
    EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out2), 0) << out2;
    const Raster r = RenderPage(path, 1, 72);
    ASSERT_EQ(r.width, 200);
    // The image fills the bottom 20 points of a 100-point page, raster rows 80 to 99, so row 90
    // crosses its middle.
    const Rgb left = r.At(10, 90), right = r.At(30, 90);
    EXPECT_TRUE(left.r > 200 && left.b < 60) << left.r << "," << left.g << "," << left.b;
    EXPECT_TRUE(right.b > 200 && right.r < 60) << right.r << "," << right.g << "," << right.b;
  }
}

}  // namespace unit_PdfWrtImagesTest
