/*
 * Checks that page text drops a glyph drawn twice at nearly the same spot but keeps real repeats.
 * Most tests take the first page's text through v_pdf_page_text, then compare it with fixed counts
 * or with what pdftotext prints for the same page. Both sides are first reduced to words or
 * digits, so layout differences do not matter. A last test covers refused arguments.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkstatus.h"

namespace duplicate_glyph_test {

// Failures come back as marker texts holding no digit and no capital W, so they fail the
// comparisons instead of passing for page content. The text is copied before it is freed.
std::string OurText(fz_context* ctx, const std::string& path) {
  fz_document* doc = pdf_fixtures::OpenDocument(ctx, path);
  if (!doc) return "<no document>";
  char* text = nullptr;
  std::string result = "<no text>";
  if (v_pdf_page_text(ctx, doc, 0, &text) == 1) result = text;
  fz_free(ctx, text);
  fz_drop_document(ctx, doc);
  return result;
}

// Page 1 here is page 0 in OurText. Each call overwrites the same scratch file, so the bytes are
// read back at once.
std::string PdftotextOf(const std::string& path) {
  const std::string out = pdf_fixtures::ScratchDir() + "/pdftotext.txt";
  if (pdf_fixtures::RunCommand("pdftotext -f 1 -l 1 '" + path + "' '" + out + "'") != 0) return "<pdftotext failed>";
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  return std::string(bytes.begin(), bytes.end());
}

// Splitting at any whitespace ignores line breaks, column gaps and the form feed that ends a page;
// word order still counts.
std::vector<std::string> WordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The plain range test also passes over the bytes of multi-byte UTF-8 characters, whatever the
// sign of char.
std::string DigitsOf(const std::string& text) {
  std::string digits;
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char ch) { return ch >= '0' && ch <= '9'; });
  return digits;
}

}  // namespace duplicate_glyph_test

TEST(DuplicateGlyphFilter, SameCharacterWithinHalfAUnitIsExtractedOnce) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  const std::string near = duplicate_glyph_test::OurText(c.ctx, pdf_fixtures::TextFixturePath("twice-04.pdf"));
  const std::string far = duplicate_glyph_test::OurText(c.ctx, pdf_fixtures::TextFixturePath("twice-06.pdf"));
  // The two files pin the limit from both sides: a filter that removes nothing fails here, one
  // that removes too much fails on the next line.
  EXPECT_EQ(std::count(near.begin(), near.end(), 'W'), 1) << near;
  EXPECT_EQ(std::count(far.begin(), far.end(), 'W'), 2) << far;
}

// Column-aligned digits on 2,000 lines: none may be taken for a duplicate of
// the same digit on another line.
TEST(DuplicateGlyphFilter, LongTableKeepsEveryDigit) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  const std::string path = pdf_fixtures::TextFixturePath("digit-table.pdf");
  const std::string ours = duplicate_glyph_test::DigitsOf(duplicate_glyph_test::OurText(c.ctx, path));
  const std::string theirs = duplicate_glyph_test::DigitsOf(duplicate_glyph_test::PdftotextOf(path));
  // 2,000 lines of 15 digits make 30,000. This fixed count would notice a digit that both
  // extractors lose.
  EXPECT_EQ(ours.size(), 2000u * 15);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
  EXPECT_TRUE(ours == theirs) << "digits differ from pdftotext";
}

TEST(DuplicateGlyphFilter, WordsMatchPdftotext) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  const std::string path = pdf_fixtures::TextFixturePath("base.pdf");
  EXPECT_EQ(duplicate_glyph_test::WordsOf(duplicate_glyph_test::OurText(c.ctx, path)),
            duplicate_glyph_test::WordsOf(duplicate_glyph_test::PdftotextOf(path)));
}

TEST(DuplicateGlyphFilter, PageTextRefusesBadArguments) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, pdf_fixtures::TextFixturePath("base.pdf"));
  ASSERT_NE(doc, nullptr);
  // A non-null start value lets the final check prove that a refused call cleared the pointer. It
  // must never be read or freed.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(v_pdf_page_text(c.ctx, doc, 0, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(v_pdf_page_text(nullptr, doc, 0, &text), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(v_pdf_page_text(c.ctx, doc, -1, &text), VK_ERR_INVALID_PARAMETER);
  // Page numbers start at 0, so 1 asks for a second page; any negative status will do here, unlike
  // for -1.
  EXPECT_LT(v_pdf_page_text(c.ctx, doc, 1, &text), 0);
  EXPECT_EQ(text, nullptr);
  fz_drop_document(c.ctx, doc);
}
