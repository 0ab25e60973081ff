/*
 * Opens damaged PDFs through v_pdf_open_tolerant and checks what becomes of them: the Length of
 * the page's content stream, the pixels, the extracted text and a saved copy. qpdf and mutool act
 * as judges, qpdf repairing the damaged file and mutool drawing the result for a byte-by-byte
 * comparison with v_render_page. The parameterized suite measures the intact file first and
 * expects a fixed difference from it. Further tests cover objects past the end of the file,
 * encryption, how much input is read, and refused arguments.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <string>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkstatus.h"

namespace tolerant_loading_test {

// The page's content stream object (borrowed).
pdf_obj* ContentStream(fz_context* ctx, pdf_document* doc) {
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, 0);
  return pdf_dict_get(ctx, page, PDF_NAME(Contents));
}

// Reads the number from the object as loaded, after any mending, since pdf_dict_get resolves the
// indirect Contents. A missing or non-numeric Length comes back as 0 without an error.
int64_t ContentLength(fz_context* ctx, pdf_document* doc) {
  return pdf_to_int64(ctx, pdf_dict_get(ctx, ContentStream(ctx, doc), PDF_NAME(Length)));
}

// Returns null on failure with the reason in status; otherwise the caller owns the document and
// must drop it before the context goes.
pdf_document* OpenTolerant(fz_context* ctx, const std::string& path, int* status) {
  fz_stream* stm = nullptr;
  fz_try(ctx) { stm = fz_open_file(ctx, path.c_str()); }
  fz_catch(ctx) {
    *status = v_pdf_status_from_error(ctx);
    return nullptr;
  }
  pdf_document* doc = v_pdf_open_tolerant(ctx, stm, status);
  fz_drop_stream(ctx, stm);  // the document keeps its own reference
  return doc;
}

// Our render of page 1 against mutool's of the copy qpdf repaired.
void ExpectRenderMatchesRepairedCopy(fz_context* ctx, pdf_document* doc, const std::string& damaged) {
  const std::string repaired = pdf_fixtures::ScratchDir() + "/repaired.pdf";
  const int rc = pdf_fixtures::RunCommand("qpdf '" + damaged + "' '" + repaired + "' >/dev/null 2>&1");
  // qpdf exits with 3 when it succeeded with warnings, the usual outcome for a damaged file. A
  // failed ASSERT in this helper leaves the helper alone, so the calling test still runs on.
  ASSERT_TRUE(rc == 0 || rc == 3) << "qpdf could not repair " << damaged;
  const std::string ref = pdf_fixtures::ScratchDir() + "/repaired.pnm";
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(repaired, 1, "-r 72 -c rgb", ref));
  pdf_fixtures::NetpbmImage image;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(ref, &image));
  fz_pixmap* pix = nullptr;
  ASSERT_EQ(v_render_page(ctx, &doc->super, 0, 72, nullptr, 0, &pix), 1);
  ASSERT_EQ(pix->w, image.w);
  ASSERT_EQ(pix->h, image.h);
  size_t differing = 0;
  // The pixmap steps by its stride, which may exceed w * 3, while the Netpbm rows are packed. The
  // count is of bytes, so one pixel wrong in all three channels adds 3.
  const size_t row = size_t(pix->w) * 3;
  for (int y = 0; y < pix->h; ++y)
    for (size_t x = 0; x < row; ++x) differing += pix->samples[y * pix->stride + x] != image.samples[y * row + x];
  EXPECT_EQ(differing, 0u) << damaged;
  fz_drop_pixmap(ctx, pix);
}

// A saved copy passes qpdf's check.
void ExpectSavedCopyChecks(fz_context* ctx, pdf_document* doc) {
  const std::string saved = pdf_fixtures::ScratchDir() + "/saved.pdf";
  int status = 1;
  fz_try(ctx) { pdf_save_document(ctx, doc, saved.c_str(), nullptr); }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  ASSERT_EQ(status, 1);
  // Stricter than the repair step: exit code 3, success with warnings, fails here.
  EXPECT_EQ(pdf_fixtures::RunCommand("qpdf --check '" + saved + "' >/dev/null 2>&1"), 0);
}

struct LengthCase {
  const char* file;
  int extra;              // expected Length beyond the intact file's
  const char* reference;  // judged against the qpdf-repaired copy of this file
};

// Counts the bytes a stream over memory hands out, a few at a time.
struct CountingSource {
  // Borrowed, as is this struct once it becomes the stream's state: both must outlive the stream
  // and the document reading from it.
  const unsigned char* data;
  int64_t size;
  int64_t delivered;
  unsigned char chunk[64];
};

// MuPDF calls this when the buffer runs dry. stm->pos is the offset just past the buffered bytes,
// so a 100-byte source yields 64 bytes, then 36, then EOF. The first byte is returned and consumed
// at once, as the fz_stream contract asks.
int NextCounted(fz_context*, fz_stream* stm, size_t) {
  auto* s = static_cast<CountingSource*>(stm->state);
  if (stm->pos >= s->size) return EOF;
  const int64_t n = std::min<int64_t>(sizeof s->chunk, s->size - stm->pos);
  memcpy(s->chunk, s->data + stm->pos, size_t(n));
  s->delivered += n;
  stm->rp = s->chunk;
  stm->wp = s->chunk + n;
  stm->pos += n;
  return *stm->rp++;
}

void SeekCounted(fz_context*, fz_stream* stm, int64_t offset, int whence) {
  auto* s = static_cast<CountingSource*>(stm->state);
  int64_t at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? stm->pos + offset : s->size + offset;
  stm->pos = std::max<int64_t>(0, std::min(at, s->size));
  // An empty buffer forces the next read through NextCounted at the new position, so bytes read
  // again after a seek are counted again.
  stm->rp = stm->wp = s->chunk;
}

}  // namespace tolerant_loading_test

using tolerant_loading_test::LengthCase;

class StreamLengthRepair : public ::testing::TestWithParam<LengthCase> {};

TEST_P(StreamLengthRepair, LengthEndsAtEndstreamAndPageMatchesRepairedCopy) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  int status = 0;
  // Measured rather than written down: were base.pdf's Length 200, a case with extra 1 would have
  // to load as 201.
  pdf_document* intact = tolerant_loading_test::OpenTolerant(c.ctx, pdf_fixtures::TextFixturePath("base.pdf"), &status);
  ASSERT_NE(intact, nullptr) << status;
  const int64_t intactLength = tolerant_loading_test::ContentLength(c.ctx, intact);
  pdf_drop_document(c.ctx, intact);

  const std::string path = pdf_fixtures::TextFixturePath(GetParam().file);
  pdf_document* doc = tolerant_loading_test::OpenTolerant(c.ctx, path, &status);
  ASSERT_NE(doc, nullptr) << status;
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(tolerant_loading_test::ContentLength(c.ctx, doc), intactLength + GetParam().extra);
  tolerant_loading_test::ExpectRenderMatchesRepairedCopy(c.ctx, doc,
                                                         pdf_fixtures::TextFixturePath(GetParam().reference));
  char* text = nullptr;
  ASSERT_EQ(v_pdf_page_text(c.ctx, &doc->super, 0, &text), 1);
  EXPECT_NE(strstr(text, "Tolerant loading keeps words"), nullptr) << text;
  fz_free(c.ctx, text);
  tolerant_loading_test::ExpectSavedCopyChecks(c.ctx, doc);
  pdf_drop_document(c.ctx, doc);
}

// Lengths short, long and 2^62 end before "endstream" (the line feed in);
// a CR LF before "endstream" and the intact file keep theirs. qpdf drops a
// stream of Length 2^62, so that one is judged against the intact file.
INSTANTIATE_TEST_SUITE_P(Damaged, StreamLengthRepair,
                         ::testing::Values(LengthCase{"base.pdf", 0, "base.pdf"}, LengthCase{"crlf.pdf", 0, "crlf.pdf"},
                                           LengthCase{"length-short.pdf", 1, "length-short.pdf"},
                                           LengthCase{"length-long.pdf", 1, "length-long.pdf"},
                                           LengthCase{"length-huge.pdf", 1, "base.pdf"}));

TEST(TolerantLoading, ObjectsAtOrPastTheEndLoadAsNull) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  int status = 0;
  const std::string path = pdf_fixtures::TextFixturePath("offset-at-end.pdf");
  pdf_document* doc = tolerant_loading_test::OpenTolerant(c.ctx, path, &status);
  ASSERT_NE(doc, nullptr) << status;
  // References to them, as the document's objects would hold them.
  for (int num : {6, 7}) {
    pdf_obj* ref = nullptr;
    pdf_obj* target = nullptr;
    // Stays 1 unless something throws, so the checks demand a null object and no exception.
    int loaded = 1;
    fz_try(c.ctx) {
      ref = pdf_new_indirect(c.ctx, doc, num, 0);
      target = pdf_resolve_indirect(c.ctx, ref);
    }
    fz_catch(c.ctx) { loaded = v_pdf_status_from_error(c.ctx); }
    EXPECT_EQ(loaded, 1) << num;
    EXPECT_TRUE(pdf_is_null(c.ctx, target)) << num;
    pdf_drop_obj(c.ctx, ref);
  }
  tolerant_loading_test::ExpectRenderMatchesRepairedCopy(c.ctx, doc, path);
  pdf_drop_document(c.ctx, doc);
}

TEST(TolerantLoading, EncryptedFilesKeepTheirLengths) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  int status = 0;
  pdf_document* plain =
      tolerant_loading_test::OpenTolerant(c.ctx, pdf_fixtures::TextFixturePath("encrypted.pdf"), &status);
  ASSERT_NE(plain, nullptr) << status;
  const int64_t written = tolerant_loading_test::ContentLength(c.ctx, plain);
  pdf_drop_document(c.ctx, plain);
  pdf_document* doc =
      tolerant_loading_test::OpenTolerant(c.ctx, pdf_fixtures::TextFixturePath("encrypted-damaged.pdf"), &status);
  ASSERT_NE(doc, nullptr) << status;
  // pdf_needs_password is false when the empty user password opens the file; crypt still shows
  // that it is encrypted.
  EXPECT_TRUE(pdf_needs_password(c.ctx, doc) || doc->crypt);
  // Half the intact file's number is the wrong Length itself, left unmended.
  EXPECT_EQ(tolerant_loading_test::ContentLength(c.ctx, doc), written / 2);
  pdf_drop_document(c.ctx, doc);
}

// 100,000 streams with wrong Lengths: all mended, and the file is read a
// small number of times over, not once per stream.
TEST(TolerantLoading, ManyWrongLengthsScanTheFileOnce) {
  ASSERT_FALSE(pdf_fixtures::TextFixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  const std::vector<uint8_t> bytes =
      pdf_fixtures::ReadFileBytes(pdf_fixtures::TextFixturePath("many-streams.pdf"));
  ASSERT_GT(bytes.size(), 1000000u);
  tolerant_loading_test::CountingSource source{bytes.data(), int64_t(bytes.size()), 0, {}};
  // No drop callback, because the source lives on this stack frame. The seek callback must be set
  // by hand before opening, since a PDF is found from its end.
  fz_stream* stm = fz_new_stream(c.ctx, &source, tolerant_loading_test::NextCounted, nullptr);
  stm->seek = tolerant_loading_test::SeekCounted;
  int status = 0;
  pdf_document* doc = v_pdf_open_tolerant(c.ctx, stm, &status);
  fz_drop_stream(c.ctx, stm);
  ASSERT_NE(doc, nullptr) << status;
  const int count = pdf_xref_len(c.ctx, doc);
  ASSERT_EQ(count, 100005);
  // Numbers 5 to 100004 make 100,000 objects; the first, one in the middle and the last are
  // sampled.
  for (int num : {5, 50000, count - 1}) {
    pdf_obj* obj = pdf_load_object(c.ctx, doc, num);
    EXPECT_EQ(pdf_to_int(c.ctx, pdf_dict_get(c.ctx, obj, PDF_NAME(Length))), 21) << num;
    pdf_drop_obj(c.ctx, obj);
  }
  // A 2,000,000-byte file may deliver 24,000,000 bytes, rereads included; a scan of the file per
  // stream would need thousands of times that.
  EXPECT_LT(source.delivered, int64_t(bytes.size()) * 12);
  pdf_drop_document(c.ctx, doc);
}

TEST(TolerantLoading, RefusesNullArguments) {
  pdf_fixtures::ScopedContext c;
  int status = 0;
  EXPECT_EQ(v_pdf_open_tolerant(c.ctx, nullptr, &status), nullptr);
  EXPECT_EQ(status, VK_ERR_INVALID_PARAMETER);
  v_pdf_tolerate_xref(c.ctx, nullptr);
  static const char kJunk[] = "not a PDF at all";
  fz_stream* stm = fz_open_memory(c.ctx, reinterpret_cast<const unsigned char*>(kJunk), sizeof kJunk - 1);
  EXPECT_EQ(v_pdf_open_tolerant(c.ctx, stm, &status), nullptr);
  EXPECT_LT(status, 0);
  fz_drop_stream(c.ctx, stm);
}
