// The library's flate decoder as the engine links it: bounded output, damaged
// data marked on the context, the library's tolerance of bad tails kept.
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "vkstatus.h"

namespace bounded_inflate_test {

std::vector<unsigned char> Deflated(const std::vector<unsigned char>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<unsigned char> out(size);
  EXPECT_EQ(Z_OK, compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9));
  out.resize(size);
  return out;
}

struct Drained {
  uint64_t bytes = 0;
  int status = 1;
  int damaged = 0;
};

// Reads the bytes through one flate filter per level, counting what comes out.
Drained Drain(fz_context* ctx, const std::vector<unsigned char>& packed, int levels) {
  Drained d;
  v_pdf_clear_damaged_stream(ctx);
  fz_stream* volatile stm = nullptr;
  fz_try(ctx) {
    stm = fz_open_memory(ctx, packed.data(), packed.size());
    for (int i = 0; i < levels; ++i) {
      fz_stream* next = fz_open_flated(ctx, stm, 15);
      fz_drop_stream(ctx, stm);
      stm = next;
    }
    unsigned char buffer[65536];
    for (size_t n; (n = fz_read(ctx, stm, buffer, sizeof buffer)) > 0;) d.bytes += n;
  }
  fz_always(ctx) fz_drop_stream(ctx, stm);
  fz_catch(ctx) d.status = v_pdf_status_from_error(ctx);
  d.damaged = v_pdf_damaged_stream_seen(ctx);
  return d;
}

struct InflateContext {
  fz_context* ctx = v_pdf_new_context(64 << 20, nullptr);
  ~InflateContext() { v_pdf_drop_context(ctx); }
};

TEST(BoundedInflate, ReadsWhatFitsAndStopsPastTheLimit) {
  // The library's readers end a stream at an error: the bytes and the mark
  // tell what happened.
  InflateContext scoped;
  ASSERT_NE(nullptr, scoped.ctx);
  const std::vector<unsigned char> packed = Deflated(std::vector<unsigned char>(1 << 20, 'a'));
  struct Case {
    uint64_t limit;
    bool whole;
  };
  for (const Case& c : {Case{0, true}, Case{1 << 20, true}, Case{(1 << 20) - 1, false}, Case{4096, false}}) {
    SCOPED_TRACE(c.limit);
    v_pdf_set_inflate_limit(scoped.ctx, c.limit);
    const Drained d = Drain(scoped.ctx, packed, 1);
    EXPECT_EQ(1, d.status);
    EXPECT_EQ(c.whole ? 0 : 1, d.damaged);
    if (c.whole) EXPECT_EQ(uint64_t(1) << 20, d.bytes);
    if (!c.whole) EXPECT_LE(d.bytes, c.limit);
  }
  v_pdf_set_inflate_limit(scoped.ctx, 0);
  EXPECT_EQ(kVPdfInflateLimit, v_pdf_inflate_limit(scoped.ctx));
}

TEST(BoundedInflate, NestedStreamsMayNotOutgrowOnePass) {
  InflateContext scoped;
  ASSERT_NE(nullptr, scoped.ctx);
  // 96 MiB of zeros packed once come out whole; packed twice their raw bytes
  // are a few hundred, and the stream stops past the nested allowance.
  const std::vector<unsigned char> once = Deflated(std::vector<unsigned char>(size_t(96) << 20, 0));
  const Drained single = Drain(scoped.ctx, once, 1);
  EXPECT_EQ(0, single.damaged);
  EXPECT_EQ(uint64_t(96) << 20, single.bytes);
  const Drained nested = Drain(scoped.ctx, Deflated(once), 2);
  EXPECT_EQ(1, nested.damaged);
  EXPECT_LE(nested.bytes, kVPdfNestedInflateAllowance + 65536);
  // A small document packed twice is left alone.
  const std::vector<unsigned char> text(100000, 'q');
  const Drained small = Drain(scoped.ctx, Deflated(Deflated(text)), 2);
  EXPECT_EQ(0, small.damaged);
  EXPECT_EQ(text.size(), small.bytes);
}

TEST(BoundedInflate, DamagedDataIsMarkedAndBadTailsTolerated) {
  InflateContext scoped;
  ASSERT_NE(nullptr, scoped.ctx);
  std::vector<unsigned char> packed = Deflated(std::vector<unsigned char>(200000, 'z'));
  // A wrong checksum keeps the data, as the library's own decoder does.
  std::vector<unsigned char> badCheck = packed;
  badCheck.back() ^= 0xff;
  const Drained check = Drain(scoped.ctx, badCheck, 1);
  EXPECT_EQ(0, check.damaged);
  EXPECT_EQ(200000u, check.bytes);
  // A cut stream ends early without damage.
  const Drained cut = Drain(scoped.ctx, std::vector<unsigned char>(packed.begin(), packed.begin() + 40), 1);
  EXPECT_EQ(0, cut.damaged);
  EXPECT_GT(cut.bytes, 0u);
  // An invalid block after a good one: the good bytes come out, then the mark.
  z_stream z = {};
  ASSERT_EQ(Z_OK, deflateInit(&z, 9));
  std::string text = "good bytes first";
  std::vector<unsigned char> broken(256);
  z.next_in = reinterpret_cast<Bytef*>(&text[0]);
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = broken.data();
  z.avail_out = static_cast<uInt>(broken.size());
  deflate(&z, Z_FULL_FLUSH);
  broken.resize(broken.size() - z.avail_out);
  deflateEnd(&z);
  broken.push_back(0x07);  // block type 3 does not exist
  broken.insert(broken.end(), 64, 0xff);
  const Drained bad = Drain(scoped.ctx, broken, 1);
  EXPECT_EQ(1, bad.damaged);
  EXPECT_EQ(text.size(), bad.bytes);
}

}  // namespace bounded_inflate_test
