/*
 * Checks that MuPDF can read and write PDFs through redirected handles, whether a handle stands
 * for a file or for a memory buffer registered under a name. The reading tests render page 1 from
 * a plain path first and compare those bytes with the same page opened over a handle. The failure
 * tests break the handle, by stopping its redirection or by opening it read-only, and expect the
 * matching status instead of a document or a written file. Ownership runs through all of it: a
 * stream or output created with flag 1 closes its handle when dropped, one created with 0 leaves
 * that to the caller.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkkrn_io.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace redirected_streams_test {

// Every fixture PDF but the one whose page is too big to render in a test.
std::vector<std::string> FixturePdfs() {
  std::vector<std::string> names;
  DIR* dir = opendir(pdf_fixtures::FixtureDir().c_str());
  // A directory that cannot be opened gives an empty list, so callers must check the size or their
  // loop passes without testing anything.
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The length test comes first so that compare never starts before the beginning of a short
    // name; a file called just ".pdf" is skipped too.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0 && name != "huge.pdf") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Page 1 at 18 dpi as bytes; a status text when it fails.
std::string RenderFirstPage(fz_context* ctx, fz_document* doc) {
  fz_pixmap* pix = nullptr;
  const int status = v_render_page(ctx, doc, 0, 18, nullptr, 0, &pix);
  if (status != 1) return "status " + std::to_string(status);
  std::string bytes;
  // Copied row by row because stride may be larger than w * n, and padding bytes must not enter
  // the comparison.
  for (int y = 0; y < pix->h; ++y)
    bytes.append(reinterpret_cast<const char*>(pix->samples + size_t(y) * pix->stride), size_t(pix->w) * pix->n);
  // The size is part of the result, so a 2x3 and a 3x2 page with equal samples still differ.
  bytes += "/" + std::to_string(pix->w) + "x" + std::to_string(pix->h);
  fz_drop_pixmap(ctx, pix);
  return bytes;
}

// Opens a document over a redirected handle the stream owns.
fz_document* OpenOverHandle(fz_context* ctx, intptr_t handle, int* status) {
  fz_stream* stm = nullptr;
  fz_try(ctx) { stm = v_pdf_open_redirected_stream(ctx, handle, 1); }
  fz_catch(ctx) {
    *status = v_pdf_status_from_error(ctx);
    // Returning from fz_catch is allowed; a return inside fz_try would leave MuPDF's exception
    // stack unbalanced.
    return nullptr;
  }
  pdf_document* doc = v_pdf_open_tolerant(ctx, stm, status);
  // Dropped on success and on failure alike: an opened document holds its own reference, and
  // without one this drop closes the handle.
  fz_drop_stream(ctx, stm);
  return doc ? &doc->super : nullptr;
}

}  // namespace redirected_streams_test

TEST(RedirectedStreams, FixturesRenderAsWhenOpenedByPath) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  const std::vector<std::string> names = redirected_streams_test::FixturePdfs();
  // Guards against a missing or nearly empty fixture directory, which would let the loop below
  // succeed on nothing.
  ASSERT_GE(names.size(), 3u);
  pdf_fixtures::ScopedContext c;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = pdf_fixtures::FixturePath(name);
    fz_document* byPath = pdf_fixtures::OpenDocument(c.ctx, path);
    ASSERT_NE(byPath, nullptr);
    const std::string expected = redirected_streams_test::RenderFirstPage(c.ctx, byPath);
    fz_drop_document(c.ctx, byPath);

    int status = 0;
    fz_document* doc =
        redirected_streams_test::OpenOverHandle(c.ctx, V_PdfFileRedirectedOpen(path.c_str(), O_RDONLY, 0), &status);
    ASSERT_NE(doc, nullptr) << status;
    EXPECT_TRUE(redirected_streams_test::RenderFirstPage(c.ctx, doc) == expected) << "through a file handle";
    fz_drop_document(c.ctx, doc);

    const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(path);
    VKRHANDLE redirect = 0;
    // The redirection has to exist before the open below, which finds the buffer by this name
    // instead of a file on disk.
    ASSERT_EQ(V_StartRedirectToBuffer(&redirect, "VkPdfRedirectedFixture", VK_RTB_INITIAL_DATA, bytes.data(),
                                      int64_t(bytes.size()), int64_t(bytes.size())), 1);
    doc = redirected_streams_test::OpenOverHandle(c.ctx, V_PdfFileRedirectedOpen("VkPdfRedirectedFixture", O_RDONLY, 0),
                                                  &status);
    ASSERT_NE(doc, nullptr) << status;
    EXPECT_TRUE(redirected_streams_test::RenderFirstPage(c.ctx, doc) == expected) << "through a memory redirection";
    fz_drop_document(c.ctx, doc);
    // Stopped after the document is dropped, because the document still reads through it; a handle
    // whose redirection has ended fails, as the next test relies on.
    EXPECT_EQ(V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr), 1);
  }
}

// A read that fails under the library reaches the caller as its status.
TEST(RedirectedStreams, ReadFailureGivesTheRedirectedStatus) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(pdf_fixtures::FixturePath("mixed.pdf"));
  VKRHANDLE redirect = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&redirect, "VkPdfRedirectedGone", VK_RTB_INITIAL_DATA, bytes.data(),
                                    int64_t(bytes.size()), int64_t(bytes.size())), 1);
  const intptr_t handle = V_PdfFileRedirectedOpen("VkPdfRedirectedGone", O_RDONLY, 0);
  ASSERT_NE(handle, VK_INVALID_RHANDLE);
  ASSERT_EQ(V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr), 1);  // the handle fails from now on
  pdf_fixtures::ScopedContext c;
  int status = 0;
  fz_document* doc = redirected_streams_test::OpenOverHandle(c.ctx, handle, &status);
  EXPECT_EQ(doc, nullptr);
  // The library positions before it reads: whichever call fails first.
  EXPECT_TRUE(status == VK_ERR_FILE_SEEK || status == VK_ERR_FILE_READ) << status;
}

TEST(RedirectedStreams, OutputWritesAFileThatReadsBack) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  fz_document* source = pdf_fixtures::OpenDocument(c.ctx, pdf_fixtures::FixturePath("mixed.pdf"));
  ASSERT_NE(source, nullptr);
  pdf_document* pdf = pdf_specifics(c.ctx, source);
  ASSERT_NE(pdf, nullptr);
  const std::string path = pdf_fixtures::ScratchDir() + "/redirected-out.pdf";
  // Opened for reading as well as writing, since the stream made from the output reads the result
  // back through this same handle.
  const intptr_t handle = V_PdfFileRedirectedOpen(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_NE(handle, VK_INVALID_RHANDLE);
  fz_output* out = nullptr;
  fz_stream* back = nullptr;
  int status = 1;
  int64_t told = -1;
  fz_try(c.ctx) {
    out = v_pdf_new_redirected_output(c.ctx, handle, 0);
    pdf_write_document(c.ctx, pdf, out, nullptr);
    // Taken before anything is read back, so it is the number of bytes written and can be compared
    // with the length of the data read.
    told = fz_tell_output(c.ctx, out);
    back = fz_stream_from_output(c.ctx, out);
  }
  fz_catch(c.ctx) { status = v_pdf_status_from_error(c.ctx); }
  ASSERT_EQ(status, 1);
  fz_buffer* data = nullptr;
  fz_try(c.ctx) { data = fz_read_all(c.ctx, back, 0); }
  fz_catch(c.ctx) { status = v_pdf_status_from_error(c.ctx); }
  ASSERT_EQ(status, 1);
  EXPECT_EQ(int64_t(data->len), told);
  EXPECT_EQ(memcmp(data->data, "%PDF-", 5), 0);
  fz_drop_buffer(c.ctx, data);
  fz_drop_stream(c.ctx, back);
  fz_close_output(c.ctx, out);
  fz_drop_output(c.ctx, out);
  EXPECT_EQ(V_PdfFileRedirectedClose(handle), 1);  // the output did not own it
  fz_drop_document(c.ctx, source);
  // Runs after the handle is closed, on the file as it is on disk; qpdf exits with 0 when it has
  // neither errors nor warnings.
  EXPECT_EQ(pdf_fixtures::RunCommand("qpdf --check '" + path + "' >/dev/null 2>&1"), 0);
}

TEST(RedirectedStreams, WriteFailureIsAnError) {
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  pdf_fixtures::ScopedContext c;
  const std::string path = pdf_fixtures::FixturePath("mixed.pdf");
  fz_document* source = pdf_fixtures::OpenDocument(c.ctx, path);
  ASSERT_NE(source, nullptr);
  const intptr_t handle = V_PdfFileRedirectedOpen(path.c_str(), O_RDONLY, 0);  // not writable
  ASSERT_NE(handle, VK_INVALID_RHANDLE);
  fz_output* out = nullptr;
  int status = 1;
  // out is assigned inside fz_try and used after a throw, so it must be kept from living in a
  // register that the long jump restores.
  fz_var(out);
  fz_try(c.ctx) {
    out = v_pdf_new_redirected_output(c.ctx, handle, 1);
    pdf_write_document(c.ctx, pdf_specifics(c.ctx, source), out, nullptr);
    // Closing belongs inside the try: output is buffered, so a small write may fail no earlier
    // than the flush done here.
    fz_close_output(c.ctx, out);
  }
  fz_catch(c.ctx) { status = v_pdf_status_from_error(c.ctx); }
  EXPECT_EQ(status, VK_ERR_FILE_WRITE);
  fz_drop_output(c.ctx, out);  // closes the owned handle
  // A failing one-byte read shows that the handle is closed; status merely serves as the buffer,
  // its value having been checked above.
  EXPECT_LT(V_PdfFileRedirectedReadBig(handle, &status, 1), 0);
  fz_drop_document(c.ctx, source);
}
