/*
 * Builds one-page PDF files in memory whose page contents pass through chosen stream filters, then
 * runs text extraction, rendering and redaction on them. StreamObject wraps encoded bytes,
 * PageFile turns one or more such streams into a file, and RunPage reports text, ink and damage
 * for it. Contents behind ordinary filters must give the same page as plain ones, while contents
 * behind image decoders must count as empty and set the damage mark. That mark is kept in the
 * context, so it has to be cleared before a run and read after it.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfContentFilter.h"
#include "PdfFixtures.h"
#include "PdfPageContents.h"
#include "vkstatus.h"

namespace page_contents_test {

// Draws one line of text at (20, 60), inside the 300 by 120 page that PageFile sets up, so a
// working run gives both text and ink.
const std::string kContent = "BT /F1 24 Tf 20 60 Td (Hello contents) Tj ET";

// The buffer is sized for the worst case. The call replaces length with the bytes really written,
// and just those are returned, since the rest of the buffer is not part of the stream.
std::string Flate(fz_context* ctx, const std::string& data) {
  std::vector<unsigned char> out(fz_deflate_bound(ctx, data.size()));
  size_t length = out.size();
  fz_deflate(ctx, out.data(), &length, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
             FZ_DEFLATE_DEFAULT);
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Writes the high half of each byte first, so 'B' (0x42) becomes "42". The closing ">" marks the
// end of the data for the decoder.
std::string AsciiHex(const std::string& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + ">";
}

// Every byte as a literal 9-bit code between Clear and EOD: valid LZW while
// the decoder's table stays below the first width change.
std::string LzwLiterals(const std::string& data) {
  // 256 is the Clear code and 257 the end code. The first free table entry is 258, so the 44 bytes
  // of kContent take the table to about 301, well below the 511 that nine bits can hold.
  std::vector<int> codes = {256};
  for (unsigned char c : data) codes.push_back(c);
  codes.push_back(257);
  std::string out;
  unsigned accumulator = 0;
  int bits = 0;
  for (int code : codes) {
    // Codes are packed from the highest bit down, and bits counts those not yet written. Clear
    // (100000000) gives the byte 0x80 and leaves one 0 bit; with 'B' (001000010) behind it the
    // next byte is 0x10 and two bits remain. Older bits shift out of the unsigned value
    // harmlessly.
    accumulator = (accumulator << 9) | static_cast<unsigned>(code);
    for (bits += 9; bits >= 8; bits -= 8) out += static_cast<char>((accumulator >> (bits - 8)) & 0xFF);
  }
  // The last few bits are moved to the top of a final byte and padded with zeros.
  if (bits > 0) out += static_cast<char>((accumulator << (8 - bits)) & 0xFF);
  return out;
}

// The length covers the encoded bytes alone, without the line breaks around them. An empty filter
// leaves the entry out altogether, which makes a plain stream.
std::string StreamObject(const std::string& filter, const std::string& bytes) {
  return "<< /Length " + std::to_string(bytes.size()) + (filter.empty() ? "" : " /Filter " + filter) +
         " >>\nstream\n" + bytes + "\nendstream";
}

// A one-page file whose contents are these stream objects (numbered from 5).
std::string PageFile(const std::vector<std::string>& streams) {
  // A single stream is referred to directly and several through an array: two give "[ 5 0 R 6 0 R
  // ]".
  std::string contents = streams.size() == 1 ? "5 0 R" : "[";
  if (streams.size() != 1) {
    for (size_t i = 0; i < streams.size(); ++i) contents += " " + std::to_string(5 + i) + " 0 R";
    contents += " ]";
  }
  // Position decides the object number: catalog 1, page tree 2, page 3, font 4. The streams follow
  // from 5, so an object added among these would break the references built above.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 120] /Resources << /Font << /F1 4 0 R >> >> /Contents " +
          contents + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  objects.insert(objects.end(), streams.begin(), streams.end());
  return pdf_fixtures::AssemblePdf(objects);
}

struct PageResult {
  int textStatus = 0;
  std::string text;
  int renderStatus = 0;
  size_t inked = 0;  // samples darker than white
  int damaged = 0;
};

// Opens the file from memory and runs it twice, first for text and then as a rendering at 72 dpi.
// The PDF string must outlive the stream, which reads from it without a copy.
PageResult RunPage(fz_context* ctx, const std::string& pdf) {
  PageResult result;
  fz_stream* stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size());
  fz_document* doc = fz_open_document_with_stream(ctx, "application/pdf", stm);
  char* text = nullptr;
  v_pdf_clear_damaged_stream(ctx);
  result.textStatus = v_pdf_page_text(ctx, doc, 0, &text);
  // Read before the rendering starts, so the field tells of the text run alone.
  result.damaged = v_pdf_damaged_stream_seen(ctx);
  if (text) result.text = text;
  fz_free(ctx, text);
  fz_pixmap* pix = nullptr;
  result.renderStatus = v_render_page(ctx, doc, 0, 72, nullptr, 0, &pix);
  // A failed rendering leaves the pixmap null, and the ink count then stays 0.
  if (pix)
    for (int y = 0; y < pix->h; ++y)
      for (int x = 0; x < pix->w * pix->n; ++x) result.inked += pix->samples[y * pix->stride + x] < 250;
  fz_drop_pixmap(ctx, pix);
  fz_drop_document(ctx, doc);
  fz_drop_stream(ctx, stm);
  return result;
}

TEST(PageContents, OrdinaryFiltersRunAsBefore) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  ASSERT_NE(ctx, nullptr);
  // The unfiltered page is the yardstick. It is checked for text and ink first, since two empty
  // results would also compare equal.
  const PageResult plain = RunPage(ctx, PageFile({StreamObject("", kContent)}));
  ASSERT_EQ(plain.textStatus, 1);
  ASSERT_NE(plain.text.find("Hello contents"), std::string::npos);
  ASSERT_GT(plain.inked, 0u);
  // Filters are named in decoding order, so "hex over flate" deflates first and writes the digits
  // last. In the array case BT is in one stream and ET in the other, which works only when both
  // are run as one sequence.
  const struct {
    const char* name;
    std::vector<std::string> streams;
  } cases[] = {
      {"flate", {StreamObject("/FlateDecode", Flate(ctx, kContent))}},
      {"hex", {StreamObject("/ASCIIHexDecode", AsciiHex(kContent))}},
      {"lzw", {StreamObject("/LZWDecode", LzwLiterals(kContent))}},
      {"hex over flate", {StreamObject("[/ASCIIHexDecode /FlateDecode]", AsciiHex(Flate(ctx, kContent)))}},
      {"array of two", {StreamObject("/FlateDecode", Flate(ctx, "BT /F1 24 Tf 20 60 Td")),
                        StreamObject("/ASCIIHexDecode", AsciiHex(" (Hello contents) Tj ET"))}},
  };
  for (const auto& c : cases) {
    const PageResult got = RunPage(ctx, PageFile(c.streams));
    EXPECT_EQ(got.textStatus, 1) << c.name;
    EXPECT_EQ(got.text, plain.text) << c.name;
    EXPECT_EQ(got.renderStatus, 1) << c.name;
    EXPECT_EQ(got.inked, plain.inked) << c.name;
    EXPECT_EQ(got.damaged, 0) << c.name;
  }
}

// A JBIG2 generic region header asking for a page far larger than the data.
const std::string kJbig2 = std::string("\x00\x00\x00\x00\x26\x00\x01\x00\x00\x00\x13\x00\x00\x7f\xff\x00\x00\x7f\xff"
                                       "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04",
                                       34);

// Contents behind an image decoder are damaged: the page opens with no text
// and nothing drawn, and the damage is marked.
TEST(PageContents, ImageFiltersLeaveThePageEmpty) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  ASSERT_NE(ctx, nullptr);
  // The constant is built with an explicit length of 34, because its zero bytes would otherwise
  // end the string early.
  const std::string& jbig2 = kJbig2;
  // Several cases put the readable operators of kContent behind an image filter. Were the filter
  // simply ignored, their text would appear and the case would fail.
  const struct {
    const char* name;
    std::vector<std::string> streams;
  } cases[] = {
      {"jbig2", {StreamObject("/JBIG2Decode", jbig2)}},
      {"dct", {StreamObject("/DCTDecode", kContent)}},
      {"dct short name", {StreamObject("/DCT", kContent)}},
      {"jpx", {StreamObject("/JPXDecode", kContent)}},
      {"ccitt", {StreamObject("/CCITTFaxDecode", kContent)}},
      {"flate then jbig2", {StreamObject("[/FlateDecode /JBIG2Decode]", Flate(ctx, jbig2))}},
      {"one of an array", {StreamObject("", "BT /F1 24 Tf 20 60 Td"), StreamObject("/JBIG2Decode", jbig2)}},
  };
  for (const auto& c : cases) {
    const PageResult got = RunPage(ctx, PageFile(c.streams));
    // The status stays 1 here: damaged contents are reported through the mark and not as a failed
    // call.
    EXPECT_EQ(got.textStatus, 1) << c.name;
    // Spaces and line breaks may remain in the text; any other character is a failure.
    EXPECT_EQ(got.text.find_first_not_of(" \n"), std::string::npos) << c.name << ": " << got.text;
    EXPECT_EQ(got.renderStatus, 1) << c.name;
    EXPECT_EQ(got.inked, 0u) << c.name;
    EXPECT_EQ(got.damaged, 1) << c.name;
  }
}

// Redaction filters such contents as empty ones: the page keeps a plain,
// empty content stream and the damage is marked.
TEST(PageContents, RedactionTreatsImageFilteredContentsAsEmpty) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  ASSERT_NE(ctx, nullptr);
  const std::string pdf = PageFile({StreamObject("/JBIG2Decode", kJbig2)});
  fz_stream* stm = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size());
  pdf_document* doc = pdf_open_document_with_stream(ctx, stm);
  pdf_obj* pageObj = pdf_lookup_page_obj(ctx, doc, 0);
  // Adds a redaction over the lower half of the page (0 to 60 of 120). It goes into the page
  // dictionary before the page is loaded, so that loading sees it.
  pdf_obj* redact = pdf_add_new_dict(ctx, doc, 2);
  pdf_dict_put(ctx, redact, PDF_NAME(Subtype), PDF_NAME(Redact));
  pdf_dict_put_rect(ctx, redact, PDF_NAME(Rect), fz_make_rect(0, 0, 300, 60));
  pdf_array_push_drop(ctx, pdf_dict_put_array(ctx, pageObj, PDF_NAME(Annots), 1), redact);
  pdf_page* page = pdf_load_page(ctx, doc, 0);
  VRedactImageTable table;
  ASSERT_EQ(redact_image_table_init(&table, 50), 1);
  VRedactOptions options;
  options.table = &table;
  v_pdf_clear_damaged_stream(ctx);
  // Starts at -1 and becomes -2 on a thrown error, so a 1 can only have come from the filter
  // itself.
  int processed = -1;
  fz_try(ctx) { processed = redact_filter_page_contents(ctx, doc, page, &options); }
  fz_catch(ctx) { processed = -2; }
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(v_pdf_damaged_stream_seen(ctx), 1);
  pdf_obj* contents = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
  EXPECT_TRUE(pdf_is_stream(ctx, contents));
  // The rewritten stream must have lost its image filter; otherwise the page's contents would
  // still not be runnable.
  EXPECT_EQ(pdf_dict_get(ctx, contents, PDF_NAME(Filter)), nullptr);
  EXPECT_EQ(v_pdf_page_contents_runnable(ctx, page), 1);
  redact_image_table_release(&table);
  // Released from the inside out: the page, then its document, then the stream the document reads
  // from.
  fz_drop_page(ctx, &page->super);
  pdf_drop_document(ctx, doc);
  fz_drop_stream(ctx, stm);
}

}  // namespace page_contents_test
