/*
 * Checks the functions that fill, copy and free option records, for which the record's own leading
 * size field decides what is accepted and how many bytes may be touched. The tests build records
 * as raw byte vectors of a chosen size, prefilled with a marker, and view them through the option
 * structs. A byte that still holds the marker was not written. One test covers the internal
 * defaults, which differ from the public ones, and the copy tests check that strings and bookmarks
 * are duplicated and later released by the free call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WriterOptions.h"
#include "vkdocwrt.h"
#include "vkkrn.h"

namespace {

// Gives a record with its size in the first four bytes and the marker everywhere else. The size
// must be at least 4 for that copy to fit.
std::vector<uint8_t> Record(uint32_t size, uint8_t fill = 0xCD) {
  std::vector<uint8_t> bytes(size, fill);
  std::memcpy(bytes.data(), &size, 4);
  return bytes;
}

// Only a view into the vector, so it holds until the vector is resized or destroyed.
DOCWRTOPTIONS* As(std::vector<uint8_t>& bytes) { return reinterpret_cast<DOCWRTOPTIONS*>(bytes.data()); }

// Sizes are matched exactly, not as a minimum: for format 13, 200 and 208 pass while 204 between
// them fails. PDF refuses 292 here, although that is the size the internal defaults use.
TEST(WriterOptionsTest, AcceptedSizesPerFormat) {
  struct Case {
    int format;
    uint32_t size;
    int expected;
  } cases[] = {
      {0, 44, 1},    {0, 48, -13},  {1, 244, 1},   {1, 260, 1},   {1, 292, -13}, {2, 44, 1},    {3, 44, 1},
      {4, 56, 1},    {4, 76, 1},    {4, 60, -13},  {5, 56, 1},    {5, 44, -13},  {6, 44, 1},    {7, 48, 1},
      {8, 44, 1},    {9, 48, 1},    {10, 44, 1},   {11, 44, 1},   {12, 44, 1},   {13, 200, 1},  {13, 208, 1},
      {13, 204, -13}, {4096, 76, 1}, {4096, 44, -13}, {14, 44, -13}, {-1, 44, -13},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Record(c.size);
    EXPECT_EQ(c.expected, V_DocWriterGetDefaultOptions(c.format, As(bytes))) << c.format << "/" << c.size;
    if (c.expected != 1) {
      // Byte 10 lies behind the size field, so the marker there shows that a refused record was
      // left alone.
      EXPECT_EQ(0xCD, bytes[10]) << "nothing written for " << c.format;
      continue;
    }
    DOCWRTOPTIONS* common = As(bytes);
    // The caller's size is kept and not raised to the longest form, so later calls still know how
    // much memory the record has.
    EXPECT_EQ(c.size, common->uStructSize);
    EXPECT_EQ(8.5, common->dEmptyPageWidth);
    EXPECT_EQ(11.0, common->dEmptyPageHeight);
    EXPECT_EQ(0, common->PageRestriction);
    EXPECT_EQ(0, common->nDocumentResolution);
  }
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_DocWriterGetDefaultOptions(1, nullptr));
}

// Uses the shortest PDF record, so it also shows where filling must stop.
TEST(WriterOptionsTest, PdfDefaults) {
  std::vector<uint8_t> bytes = Record(244);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(1, As(bytes)));
  DOCWRTPDFOPTIONS pdf;
  // The full struct gets a second marker, different from 0xCD, so members behind the 244 copied
  // bytes can be told from members the call left unwritten.
  std::memset(&pdf, 0xEE, sizeof pdf);
  std::memcpy(&pdf, bytes.data(), 244);
  EXPECT_EQ(1, pdf.FontEmbed);
  EXPECT_EQ(8u, pdf.uFlags);
  EXPECT_EQ(1, pdf.EncryptionMode);
  EXPECT_EQ(1, pdf.bPrintEnabled);
  EXPECT_EQ(1, pdf.bAnnotationsEnabled);
  EXPECT_EQ(0, pdf.bAssemblyEnabled);
  EXPECT_EQ(5, pdf.OneBitCompression);
  EXPECT_EQ(80, pdf.nQualityFactor);
  // The bookmark part is a record within the record and carries a size of its own.
  EXPECT_EQ(32u, pdf.PdfBookmark.uStructSize);
  EXPECT_EQ(-1, pdf.PdfBookmark.nLevelsCount);
  EXPECT_EQ(1, pdf.nInitialPage);
  // Unary plus makes a temporary of the member's value, so the macro's reference parameter binds
  // to that and not to the member inside the record.
  EXPECT_EQ(-1.0, +pdf.dXCoordinate);
  EXPECT_EQ(nullptr, +(pdf.pwszTitle));
  EXPECT_EQ(reinterpret_cast<char*>(0xEEEEEEEEEEEEEEEEull), +pdf.pwszCreator);  // 244 bytes only
}

TEST(WriterOptionsTest, OtherFormatDefaults) {
  std::vector<uint8_t> html = Record(76);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(4, As(html)));
  auto* h = reinterpret_cast<DOCWRTHTMOPTIONS*>(html.data());
  EXPECT_EQ(0xFFFFFFu, h->rgbBackground);
  EXPECT_EQ(75, h->nImageFormat);
  EXPECT_EQ(1, h->bEmbedCSS);
  EXPECT_EQ(0u, h->uFontFlags);

  std::vector<uint8_t> alto = Record(208);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(13, As(alto)));
  auto* a = reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(alto.data());
  EXPECT_EQ(1, a->FirstPhysicalPageNumber);
  EXPECT_STREQ("  ", a->Indentation);
  EXPECT_EQ(4, a->nDesiredVersion);
  EXPECT_EQ(nullptr, +(a->SoftwareName));

  std::vector<uint8_t> json = Record(76);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(4096, As(json)));
  DOCWRTJSONOPTIONS expected;
  // Zeroed first, so any byte not set explicitly below is expected to be 0 in the filled record
  // too.
  std::memset(&expected, 0, sizeof expected);
  expected.Options = {76, 0, 8.5, 11.0, 0, 0, 0};
  // The default page of 8.5 by 11 inches at 300 dpi: 8.5 x 300 = 2550 and 11 x 300 = 3300.
  expected.nPageWidth = 2550;
  expected.nPageHeight = 3300;
  expected.nResolution = 300;
  // Points per pixel at that resolution: 72 / 300 = 0.24.
  expected.dXScale = 0.24;
  expected.dYScale = 0.24;
  expected.bBottomLeftOrigin = 1;
  EXPECT_EQ(0, std::memcmp(&expected, json.data(), 76));  // every byte written
}

// The internal functions choose the size themselves and always take the longest form, such as 292
// for PDF and 208 for format 13. Unknown formats give -13 in place of a size, so the result must
// be tested before it is used as a length.
TEST(WriterOptionsTest, InternalDefaults) {
  EXPECT_EQ(292, DocWriter_DefaultOptionsSize(1));
  EXPECT_EQ(76, DocWriter_DefaultOptionsSize(4));
  EXPECT_EQ(76, DocWriter_DefaultOptionsSize(4096));
  EXPECT_EQ(56, DocWriter_DefaultOptionsSize(5));
  EXPECT_EQ(48, DocWriter_DefaultOptionsSize(7));
  EXPECT_EQ(208, DocWriter_DefaultOptionsSize(13));
  EXPECT_EQ(44, DocWriter_DefaultOptionsSize(2));
  EXPECT_EQ(-13, DocWriter_DefaultOptionsSize(14));
  EXPECT_EQ(-13, DocWriter_DefaultOptionsSize(-1));
  VKDOCWRTPDFOPTIONS pdf;
  std::memset(&pdf, 0xCD, sizeof pdf);
  ASSERT_EQ(1, DocWriter_FillInternalDefaults(1, &pdf.PdfOptions.Options));
  // The size field held only marker bytes before, so this call writes it, whereas the public one
  // requires it from the caller.
  EXPECT_EQ(292u, pdf.PdfOptions.Options.uStructSize);
  EXPECT_EQ(1, pdf.PdfOptions.FontEmbed);
  // Differs from the public defaults, which enable printing and set the quality to 80. The two
  // fill functions are therefore not interchangeable.
  EXPECT_EQ(0, pdf.PdfOptions.bPrintEnabled);
  EXPECT_EQ(0, pdf.PdfOptions.nQualityFactor);
  EXPECT_EQ(nullptr, +(pdf.pImgTmpFileList));
  DOCWRTHTMOPTIONS html;
  ASSERT_EQ(1, DocWriter_FillInternalDefaults(4, &html.Options));
  // The public defaults give white here, while the image format below is 75 in both.
  EXPECT_EQ(0u, html.rgbBackground);
  EXPECT_EQ(75, html.nImageFormat);
  // A null record counts as success here, while the public function answers it with an invalid
  // parameter.
  EXPECT_EQ(1, DocWriter_FillInternalDefaults(4, nullptr));
}

// Copies a 244-byte record into a 260-byte one and checks that the result owns its strings and
// bookmarks. The destination keeps its own size, and growing in this direction is allowed while
// shrinking is refused.
TEST(WriterOptionsTest, PdfCopyIsDeep) {
  std::vector<uint8_t> source = Record(244);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(1, As(source)));
  auto* from = reinterpret_cast<DOCWRTPDFOPTIONS*>(source.data());
  from->Options.dEmptyPageWidth = 5.5;
  from->Options.nDocumentResolution = 600;
  char title[] = "A title";
  char password[] = "secret";
  from->pwszTitle = title;
  from->pszOwnerPassword = password;
  DOCWRTPDFCUSTOMBOOKMARK marks[2];
  std::memset(marks, 0, sizeof marks);
  // The name goes into the second bookmark, so finding it in the copy shows that more than the
  // first element was copied.
  std::strcpy(marks[1].szBookmarkName, "Second");
  from->PdfBookmark.pCustomBookmark = marks;
  from->PdfBookmark.nCustomBookmarksCount = 2;
  from->dZoomPercent = 150.0;

  // The destination needs a valid size before the copy; its other bytes are still markers, which
  // the copy has to replace.
  std::vector<uint8_t> destination = Record(260);
  ASSERT_EQ(1, V_DocWriterCopyOptions(1, As(source), As(destination)));
  auto* to = reinterpret_cast<DOCWRTPDFOPTIONS*>(destination.data());
  EXPECT_EQ(260u, to->Options.uStructSize);
  EXPECT_EQ(5.5, to->Options.dEmptyPageWidth);
  EXPECT_EQ(600, to->Options.nDocumentResolution);
  ASSERT_NE(nullptr, +(to->pwszTitle));
  // A different address with equal text is what makes the copy independent of the local arrays.
  EXPECT_NE(title, +to->pwszTitle);
  EXPECT_STREQ("A title", to->pwszTitle);
  EXPECT_STREQ("secret", to->pszOwnerPassword);
  EXPECT_EQ(nullptr, +(to->pszUserPassword));
  // This member lies behind the source's 244 bytes, so it has no source value. It must become
  // null, since a leftover marker would later be freed as a pointer.
  EXPECT_EQ(nullptr, +(to->pwszCreator));
  ASSERT_NE(nullptr, +(to->PdfBookmark.pCustomBookmark));
  EXPECT_STREQ("Second", to->PdfBookmark.pCustomBookmark[1].szBookmarkName);
  EXPECT_EQ(150.0, +to->dZoomPercent);
  EXPECT_EQ(80, to->nQualityFactor);
  // Releases the copies and nulls the pointers, as the next lines check. The source must not be
  // freed this way, because its pointers lead to arrays on the stack.
  EXPECT_EQ(1, V_DocWriterFreeOptions(1, As(destination)));
  EXPECT_EQ(nullptr, +(to->pwszTitle));
  EXPECT_EQ(nullptr, +(to->PdfBookmark.pCustomBookmark));

  std::vector<uint8_t> shorter = Record(244);
  std::vector<uint8_t> longer = Record(260);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(1, As(longer)));
  // Going from 260 to 244 bytes would lose members, so the copy is refused.
  EXPECT_EQ(-13, V_DocWriterCopyOptions(1, As(longer), As(shorter)));
  EXPECT_EQ(-13, V_DocWriterCopyOptions(1, nullptr, As(shorter)));
}

// Like PDF, this format may be copied from the shorter form, 200 bytes, into the longer one of
// 208.
TEST(WriterOptionsTest, AltoCopyAndVersion) {
  std::vector<uint8_t> source = Record(200);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(13, As(source)));
  char name[] = "Engine";
  reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(source.data())->SoftwareName = name;
  std::vector<uint8_t> destination = Record(208);
  ASSERT_EQ(1, V_DocWriterCopyOptions(13, As(source), As(destination)));
  auto* to = reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(destination.data());
  EXPECT_EQ(208u, to->Options.uStructSize);
  EXPECT_EQ(4, to->nDesiredVersion);
  // The destination was filled with 0xCD, so the 0 was written by the copy.
  EXPECT_EQ(0u, to->uFlags);
  ASSERT_NE(nullptr, +(to->SoftwareName));
  EXPECT_NE(name, +to->SoftwareName);
  EXPECT_STREQ("Engine", to->SoftwareName);
  EXPECT_EQ(1, V_DocWriterFreeOptions(13, As(destination)));
  EXPECT_EQ(nullptr, +(to->SoftwareName));

  std::vector<uint8_t> v3 = Record(208);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(13, As(v3)));
  // The defaults set version 4. Changing only this value makes the copy fail, and with a code of
  // its own, not the general -13.
  reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(v3.data())->nDesiredVersion = 3;
  std::vector<uint8_t> target = Record(208);
  EXPECT_EQ(VK_ERR_ALTO_VERSION, V_DocWriterCopyOptions(13, As(v3), As(target)));
  EXPECT_EQ(VK_ERR_NULL_POINTER, DocWriter_CopyAltoOptions(nullptr, nullptr));
}

TEST(WriterOptionsTest, PlainCopiesAndFreesCheckSizes) {
  // The two records start with different fillers, so their equality below can only come from the
  // copy.
  std::vector<uint8_t> a = Record(56), b = Record(56, 0);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(4, As(a)));
  EXPECT_EQ(1, V_DocWriterCopyOptions(4, As(a), As(b)));
  EXPECT_EQ(a, b);
  std::vector<uint8_t> c = Record(76);
  // HTML needs equal sizes, so even copying 56 bytes into an accepted size of 76 is refused,
  // unlike PDF and format 13.
  EXPECT_EQ(-13, V_DocWriterCopyOptions(4, As(a), As(c)));
  EXPECT_EQ(1, V_DocWriterFreeOptions(4, As(a)));
  std::vector<uint8_t> odd = Record(60);
  // Freeing checks the size as well, because it has to know the layout before it can look for
  // pointers.
  EXPECT_EQ(-13, V_DocWriterFreeOptions(4, As(odd)));
  EXPECT_EQ(-13, V_DocWriterFreeOptions(5, nullptr));
  std::vector<uint8_t> json = Record(76), json2 = Record(76, 0);
  ASSERT_EQ(1, V_DocWriterGetDefaultOptions(4096, As(json)));
  EXPECT_EQ(1, V_DocWriterCopyOptions(4096, As(json), As(json2)));
  EXPECT_EQ(json, json2);
  EXPECT_EQ(-13, V_DocWriterCopyOptions(14, As(json), As(json2)));
}

}  // namespace
