/*
 * Exercises the PDF context under the renderer: where its allocator puts memory, how its errors
 * become statuses, what a memory limit does to rendering and writing, and how cloned contexts work
 * on threads. Large requests live in huge blocks that are found by address and kept for reuse
 * after a free. Several tests note global memory counters first and expect the same values at the
 * end. The memory limit is set without naming a context, so a test that sets it must also lift it.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <thread>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace pdf_context_test {

using ContextHolder = pdf_fixtures::ScopedContext;

// Lifts the limit when the test ends, also when a failed assertion returns early, so that later
// tests do not run under it.
struct LimitReset {
  ~LimitReset() { V_SetMemoryLimit(0); }
};

// Throws either a status wrapped in a library error, when carried is not 0, or a bare library
// error with the given code. The value returned is what the mapping makes of it inside the catch
// block.
int CaughtStatus(fz_context* ctx, int code, int carried) {
  int status = 0;
  fz_try(ctx) {
    if (carried)
      v_pdf_throw_status(ctx, carried, "kernel status");
    else
      fz_throw(ctx, code, "library error");
  }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  return status;
}

}  // namespace pdf_context_test

using pdf_context_test::ContextHolder;

TEST(PdfContext, LargeRequestsLiveInHugeBlocksFoundByAddress) {
  ContextHolder c;
  ASSERT_NE(c.ctx, nullptr);
  const int64_t liveBefore = V_PdfHugeMemoryLiveBlocks();
  // The threshold itself already counts as large. One byte less, in the next line, stays an
  // ordinary kernel block without an entry to find.
  void* large = fz_malloc(c.ctx, kVPdfHugeThreshold);
  void* small = fz_malloc(c.ctx, kVPdfHugeThreshold - 1);
  auto* block = static_cast<PdfHugeMemoryBlock*>(v_pdf_huge_block_of(c.ctx, large));
  ASSERT_NE(block, nullptr);
  uint8_t* const bytes = block->bytes;
  EXPECT_EQ(bytes, large);
  EXPECT_EQ(v_pdf_huge_block_of(c.ctx, small), nullptr);
  EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), liveBefore + 1);
  // Growing a kernel block into huge memory, and back, keeps its bytes.
  memset(small, 0x5A, 1000);
  // Byte 999 is the last one filled above, and it must survive both moves. The later shrink to
  // 2000 still covers it.
  small = fz_realloc(c.ctx, small, 3 * kVPdfHugeThreshold);
  ASSERT_NE(v_pdf_huge_block_of(c.ctx, small), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(small)[999], 0x5A);
  small = fz_realloc(c.ctx, small, 2000);
  EXPECT_EQ(v_pdf_huge_block_of(c.ctx, small), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(small)[999], 0x5A);
  fz_free(c.ctx, small);
  fz_free(c.ctx, large);
  EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
  // A freed block waits for the next request of its size.
  void* again = fz_malloc(c.ctx, kVPdfHugeThreshold);
  EXPECT_EQ(again, large);
  fz_free(c.ctx, again);
  // A freed block kept for reuse no longer counts as live for the context, but the global count is
  // expected back at its start only after the kept blocks are released.
  v_pdf_release_cached_blocks(c.ctx);
  EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), liveBefore);
}

// A huge block grown a few bytes at a time moves once with room to spare and
// then keeps its place; shrunk below half its room it moves to a fitting one.
TEST(PdfContext, HugeBlockGrownInStepsKeepsItsPlaceWhileItHasRoom) {
  ContextHolder c;
  ASSERT_NE(c.ctx, nullptr);
  // Starting at twice the threshold keeps every size used in this test within huge memory.
  const size_t start = 2 * kVPdfHugeThreshold;
  auto* p = static_cast<uint8_t*>(fz_malloc(c.ctx, start));
  memset(p, 0x3C, start);
  p = static_cast<uint8_t*>(fz_realloc(c.ctx, p, start + 864));
  uint8_t* const moved = p;
  // Sizes rise by 83,808 bytes a step up to one and a half times the start, and each must fit the
  // room reserved by the first growth, so the address may not change.
  for (size_t size = start + 2 * 864; size < start + start / 2; size += 864 * 97) {
    p = static_cast<uint8_t*>(fz_realloc(c.ctx, p, size));
    EXPECT_EQ(p, moved) << size;
  }
  EXPECT_EQ(p[start - 1], 0x3C);
  // The room holds nearly three thresholds by now, so a little over one is below half of it and
  // forces a move. The size is still large enough for a huge block.
  p = static_cast<uint8_t*>(fz_realloc(c.ctx, p, kVPdfHugeThreshold + 10));
  EXPECT_NE(p, moved);
  // This index lies in the last ten bytes of the shrunken block, so the copy must have gone right
  // to its end.
  EXPECT_EQ(p[kVPdfHugeThreshold], 0x3C);
  fz_free(c.ctx, p);
  EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
  v_pdf_release_cached_blocks(c.ctx);
}

TEST(PdfContext, DetachedPixmapBlockOutlivesThePixmap) {
  ContextHolder c;
  fz_pixmap* pix = fz_new_pixmap(c.ctx, fz_device_rgb(c.ctx), 1000, 700, nullptr, 0);
  fz_clear_pixmap_with_value(c.ctx, pix, 77);
  // Takes the block away from the context. Its address is then unknown there, a second detach
  // gives null, and dropping the pixmap must leave the block alone.
  void* block = v_pdf_detach_huge_block(c.ctx, pix->samples);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(v_pdf_huge_block_of(c.ctx, pix->samples), nullptr);
  EXPECT_EQ(v_pdf_detach_huge_block(c.ctx, pix->samples), nullptr);
  fz_drop_pixmap(c.ctx, pix);
  EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
  void* window = nullptr;
  uint64_t available = 0;
  // 1000 x 700 pixels of 3 bytes are 2,100,000 bytes, so offset 2,099,999 is the last one. Reading
  // 77 there shows that the contents outlived the pixmap.
  ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, 2099999, 1, &available), VK_SUCCESS);
  EXPECT_EQ(static_cast<uint8_t*>(window)[0], 77);
  // After the detach the block belongs to the test, which has to free it.
  V_PdfHugeMemoryFree(block);
}

TEST(PdfContext, ErrorsMapOntoStatuses) {
  ContextHolder c;
  // A carried status must come back unchanged, whereas with carried at 0 the library's code
  // decides the result.
  struct Case {
    int code, carried, status;
  } cases[] = {
      {0, VK_ERR_FILE_OPEN, VK_ERR_FILE_OPEN},
      {0, VK_ERR_MEMORY_LIMIT, VK_ERR_MEMORY_LIMIT},
      {FZ_ERROR_MEMORY, 0, VK_ERR_NO_MEMORY},
      {FZ_ERROR_GENERIC, 0, VK_ERR_PDF_NO_PAGES},
      {FZ_ERROR_SYNTAX, 0, VK_ERR_PDF_NO_PAGES},
      // 7 is the library's own "repaired" code, never the memory limit.
      {FZ_ERROR_REPAIRED, 0, VK_ERR_PDF_NO_PAGES},
      {V_FZ_ERROR_MEMORY_LIMIT, 0, VK_ERR_MEMORY_LIMIT},
  };
  for (const Case& k : cases)
    EXPECT_EQ(pdf_context_test::CaughtStatus(c.ctx, k.code, k.carried), k.status) << k.code << " " << k.carried;
}

TEST(PdfContext, RenderUnderTheMemoryLimitFailsWithTheLimitAndLeavesNothing) {
  pdf_context_test::LimitReset reset;
  const std::string file = pdf_fixtures::FixturePath("mixed.pdf");
  ASSERT_FALSE(pdf_fixtures::FixtureDir().empty());
  // Both counters are read before the context exists and compared after the inner block has
  // destroyed it, so its own memory does not disturb the comparison.
  const int64_t inUse = V_GetMemoryInUse();
  const int64_t liveBlocks = V_PdfHugeMemoryLiveBlocks();
  {
    ContextHolder c;
    fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, file);
    ASSERT_NE(doc, nullptr);
    // A 150 dpi RGB page needs about 5.5 MB of samples; allow far less.
    V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + (2 << 20));
    fz_pixmap* pix = nullptr;
    EXPECT_EQ(v_render_page(c.ctx, doc, 0, 150, nullptr, 0, &pix), VK_ERR_MEMORY_LIMIT);
    EXPECT_EQ(pix, nullptr);
    V_SetMemoryLimit(0);
    EXPECT_EQ(v_pdf_live_huge_blocks(c.ctx), 0);
    fz_drop_document(c.ctx, doc);
  }
  EXPECT_EQ(V_GetMemoryInUse(), inUse);
  EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), liveBlocks);
}

// Writing a document whose one large object prints to about 450 KB, under
// limits that refuse the printer's growing text buffer at each size on the
// way: every failed write leaves nothing behind, and a write with room
// enough succeeds.
TEST(PdfContext, WritesRefusedByTheMemoryLimitLeaveNothing) {
  pdf_context_test::LimitReset reset;
  const int64_t inUse = V_GetMemoryInUse();
  int refused = 0, written = 0;
  // Goes from no extra room to 4 MiB in steps of 48 KiB, 86 passes in all, so the refusal falls at
  // different points of the write.
  for (int64_t room = 0; room <= (4 << 20); room += 48 << 10) {
    {
      ContextHolder c;
      ASSERT_NE(c.ctx, nullptr);
      pdf_document* doc = nullptr;
      fz_buffer* buf = nullptr;
      fz_output* out = nullptr;
      // These variables are assigned inside fz_try and read after a possible long jump. Without
      // fz_var their values could be lost and the cleanup would miss objects.
      fz_var(doc);
      fz_var(buf);
      fz_var(out);
      bool failed = false;
      fz_try(c.ctx) {
        doc = pdf_create_document(c.ctx);
        pdf_obj* numbers = pdf_add_new_array(c.ctx, doc, 64000);
        for (int i = 0; i < 64000; ++i) pdf_array_push_int(c.ctx, numbers, 100000 + i);
        pdf_dict_puts_drop(c.ctx, pdf_dict_get(c.ctx, pdf_trailer(c.ctx, doc), PDF_NAME(Root)), "Numbers", numbers);
        // The output buffer gets its 1 MiB before the limit is set. The 64,000 numbers print to
        // about 7 bytes each, some 448,000 in all, so it need not grow and the refusals fall on
        // the writer's own requests.
        buf = fz_new_buffer(c.ctx, 1 << 20);
        out = fz_new_output_with_buffer(c.ctx, buf);
        // Set only now, so that building the document is not affected by the limit.
        V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + room);
        pdf_write_document(c.ctx, doc, out, nullptr);
        fz_close_output(c.ctx, out);
      }
      fz_always(c.ctx) {
        V_SetMemoryLimit(0);
        fz_drop_output(c.ctx, out);
        fz_drop_buffer(c.ctx, buf);
        pdf_drop_document(c.ctx, doc);
      }
      fz_catch(c.ctx) { failed = true; }
      (failed ? refused : written)++;
    }
    // The context is gone at this point, so anything still in use was left behind by the write.
    EXPECT_EQ(V_GetMemoryInUse(), inUse) << "room " << room;
  }
  // Both outcomes must occur, otherwise the range of limits would have tested one side only.
  EXPECT_GT(refused, 0);
  EXPECT_GT(written, 0);
}

// A missing context, a missing document and a resolution of 0 are invalid parameters, while a page
// index beyond the end gives VK_ERR_PDF_NO_PAGES. The pixmap must stay null throughout.
TEST(PdfContext, RenderRefusesBadArguments) {
  ContextHolder c;
  fz_pixmap* pix = nullptr;
  EXPECT_EQ(v_render_page(nullptr, nullptr, 0, 72, nullptr, 0, &pix), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(v_render_page(c.ctx, nullptr, 0, 72, nullptr, 0, &pix), VK_ERR_INVALID_PARAMETER);
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, pdf_fixtures::FixturePath("shadings.pdf"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(v_render_page(c.ctx, doc, 0, 0, nullptr, 0, &pix), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(v_render_page(c.ctx, doc, 5, 72, nullptr, 0, &pix), VK_ERR_PDF_NO_PAGES);
  EXPECT_EQ(pix, nullptr);
  fz_drop_document(c.ctx, doc);
}

// Clones of one context render on their own threads through the shared
// allocator and locks, each getting the single-thread result.
TEST(PdfContext, ClonedContextsRenderOnThreads) {
  ContextHolder c;
  const std::string file = pdf_fixtures::FixturePath("mixed.pdf");
  fz_document* doc = pdf_fixtures::OpenDocument(c.ctx, file);
  ASSERT_NE(doc, nullptr);
  fz_pixmap* reference = nullptr;
  ASSERT_EQ(v_render_page(c.ctx, doc, 0, 72, nullptr, 0, &reference), 1);
  fz_drop_document(c.ctx, doc);
  const size_t bytes = static_cast<size_t>(reference->h) * reference->stride;
  // One entry for each thread, so no two threads write to the same element and no lock is needed.
  int same[3] = {0, 0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    // Clones are made on the main thread, one for each worker, because a context must not be used
    // by two threads at once.
    fz_context* clone = fz_clone_context(c.ctx);
    ASSERT_NE(clone, nullptr);
    // The clone and the index are captured by value because they change from pass to pass. The
    // file name and the results are captured by reference and stay alive until the threads are
    // joined.
    threads.emplace_back([clone, &file, &same, t, reference, bytes] {
      // Each thread opens the file itself, so the threads share no document.
      fz_document* own = pdf_fixtures::OpenDocument(clone, file);
      fz_pixmap* pix = nullptr;
      if (own && v_render_page(clone, own, 0, 72, nullptr, 0, &pix) == 1)
        same[t] = memcmp(pix->samples, reference->samples, bytes) == 0;
      fz_drop_pixmap(clone, pix);
      fz_drop_document(clone, own);
      fz_drop_context(clone);
    });
  }
  // Joining comes before the results are read and before the reference pixmap, which the workers
  // compare against, is dropped.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(same[0] + same[1] + same[2], 3);
  fz_drop_pixmap(c.ctx, reference);
}
