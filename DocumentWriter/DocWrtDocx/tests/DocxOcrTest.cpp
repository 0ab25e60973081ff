// Recognised pages through the OCR bridge into DOCX, read back by
// python-docx and LibreOffice.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DocxTestSupport.h"
#include "vkdocwrt.h"
#include "vkfil.h"
#include "vkkrn.h"

using namespace docxtest;

namespace {

// One recognised page: lines of words, one zone holding them.
struct OcrPage {
  // The record points at the zone, the list and the fonts, and the list points at these
  // characters. The object must therefore outlive each use of the record, and a copy would still
  // point into the original.
  std::vector<LdCharacterRecord> chars;
  LdZoneItem zone;
  LdCharacterList list;
  std::vector<uint32_t> fonts;
  LdPageRecord record;

  // Lays the words out on a fixed grid of pixels: 30 for a letter, 30 more between words, 90 from
  // line to line. "Alphap0" starts at 300 and has seven letters, so the next word starts at 300 +
  // 210 + 30 = 540. At least one word is needed, because the last character is marked afterwards.
  OcrPage(const std::vector<std::vector<std::string>>& lines) {
    std::memset(&zone, 0, sizeof zone);
    std::memset(&record, 0, sizeof record);
    const int top = 300, left = 300, advance = 30, lineHeight = 90;
    int y = top;
    for (const auto& words : lines) {
      int x = left;
      for (size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        for (size_t c = 0; c < word.size(); ++c) {
          LdCharacterRecord ch;
          std::memset(&ch, 0, sizeof ch);
          ch.uStructSize = 180;
          ch.Code = static_cast<unsigned char>(word[c]);
          ch.Bounds = {x, y, x + advance - 4, y + 50};
          ch.FontSize = 12;
          ch.FontStyles = 0x20;
          // Position bits: 4 on the last letter of a word, 1 added on the last letter of a line,
          // and 8 below on the very last one, which ends up with 13.
          if (c + 1 == word.size()) ch.Positions = 4;
          if (c + 1 == word.size() && w + 1 == words.size()) ch.Positions |= 1;
          chars.push_back(ch);
          x += advance;
        }
        x += advance;
      }
      y += lineHeight;
    }
    chars.back().Positions |= 8;
    zone.Zone.uStructSize = 400;
    zone.Zone.Bounds = {left - 10, top - 10, 2400, y + 10};
    zone.Zone.BackColor = 0xFFFFFF;
    zone.Zone.ViewPerspective = 1;
    list.Count = static_cast<uint32_t>(chars.size());
    list.Characters = chars.data();
    // Twelve names in slots of equal size, one 32-bit value to a letter. The zero fill ends each
    // name; even slots hold the serif face, odd ones the other.
    fonts.assign(12 * LD_FONTNAME_CHARS, 0);
    for (int f = 0; f < 12; ++f) {
      const char* name = f % 2 ? "Arial" : "Times New Roman";
      for (size_t k = 0; name[k]; ++k) fonts[f * LD_FONTNAME_CHARS + k] = static_cast<uint32_t>(name[k]);
    }
    // 2550 by 3300 pixels at 300 to the inch, which is 8.5 by 11 inches.
    record.Info = {28, 0, LD_ENTRY_OCRPAGE, 2550, 3300, 300, 300};
    record.bRecognized = 1;
    record.nZoneCount = 1;
    record.pZones = &zone;
    record.nCharListCount = 1;
    record.pCharLists = &list;
    record.nFontCount = 12;
    record.pFontNames = fonts.data();
    record.uZoneBlockBytes = 4 + 404;
    // Grows with the text: page 0 has 53 characters, so 8 + 184 * 53 = 9760 bytes.
    record.uCharBlockBytes = 4 + 4 + 184 * list.Count;
    record.uFontBlockBytes = 4 + 512 * 12;
    record.nMarginLeft = 100;
    record.nMarginTop = 100;
    record.nMarginRight = 100;
    record.nMarginBottom = 100;
    record.BackgroundColor = 0xFFFFFF;
  }
};

// A blank page image of the page's size; the bridge frees it.
int LoadPageImage(void*, int, int, BITMAPHANDLE* bitmap) {
  std::memset(bitmap, 0, sizeof *bitmap);
  if (V_InitBitmap(bitmap, sizeof *bitmap, 2550, 3300, 1) != VK_SUCCESS) return 0;
  // Has to agree with the resolution in the page record, so that image and text share one scale.
  bitmap->XResolution = bitmap->YResolution = 300;
  return V_AllocateBitmap(bitmap, VK_MEMORY_CONVENTIONAL);
}

// The page number is part of the first word of each line, so a page that is missing or out of
// place breaks the order check although the other words repeat.
std::vector<std::vector<std::string>> PageWords(int page) {
  std::string tag = "p" + std::to_string(page);
  return {{"Alpha" + tag, "bravo", "charlie"}, {"delta" + tag, "echo"}, {"foxtrot" + tag, "golf", "hotel", "india"}};
}

}  // namespace

TEST(DocxOcr, RecognisedPagesReadBackInOrderWithTheirPageCount) {
  std::string ld = TempPath("ocr.ld"), out = TempPath("ocr.docx");
  DocumentWriterLD* doc = nullptr;
  ASSERT_EQ(VK_SUCCESS, V_DocWriter_CreateLDObject(&doc));
  ASSERT_EQ(VK_SUCCESS, doc->Open(ld.c_str(), 0, 0));
  const int pages = 3;
  for (int p = 0; p < pages; ++p) {
    // The page lives for one turn of the loop only, so its record must not be used after the
    // write.
    OcrPage page(PageWords(p));
    ASSERT_EQ(VK_SUCCESS, doc->WritePage(&page.record));
  }
  DOCWRTOCRCALLBACKS callbacks = {nullptr, LoadPageImage};
  ASSERT_EQ(VK_SUCCESS,
            V_DocWriterFromOcr(doc, nullptr, 0, &callbacks, out.c_str(), DOCUMENTFORMAT_DOCX, nullptr, nullptr, nullptr,
                               nullptr));
  // The recognised document is needed up to the end of the conversion; its file goes once the
  // object is destroyed.
  V_DocWriter_DestroyLDObject(doc);
  std::remove(ld.c_str());
  int status = 0;
  std::string zip = Check("zip", out, &status);
  EXPECT_NE(std::string::npos, zip.find("missing-targets 0")) << zip;
  std::string schema = Check("schema", out, &status);
  EXPECT_NE(std::string::npos, schema.find("schema-problems 0")) << schema;
  std::string dump = Check("docx", out, &status);
  ASSERT_EQ(0, status) << dump;
  std::vector<std::string> words;
  for (int p = 0; p < pages; ++p)
    for (const auto& line : PageWords(p))
      for (const auto& w : line) words.push_back(w);
  EXPECT_TRUE(WordsInOrder(dump, words)) << dump;
  // Each recognised page becomes a section of its own.
  EXPECT_NE(std::string::npos, dump.find("\"sections\": 3")) << dump;

  // Placed after the package checks, so those run on machines without the outside programs too.
  if (!HaveTool("soffice") || !HaveTool("pdftotext")) GTEST_SKIP() << "LibreOffice or pdftotext missing";
  std::string text;
  int pdfPages = 0;
  ASSERT_TRUE(ConvertWithLibreOffice(out, &text, &pdfPages));
  EXPECT_TRUE(WordsInOrder(text, words)) << text;
  // Equal counts mean that no recognised page ran over onto a second one.
  EXPECT_EQ(pages, pdfPages);
  // Setting this variable keeps the document for a look by hand.
  if (!std::getenv("VK_DOCX_KEEP")) std::remove(out.c_str());
}
