// The library's flate decoder, replaced at link time (--wrap): the same
// decoding and tolerance of MuPDF's own, plus a bound on what one stream may
// give and a mark on the context when data are damaged, so an entry can
// tell a page drawn from damaged streams and a small file cannot keep the
// interpreter busy with gigabytes of output. The library's readers turn the
// error raised here into the end of the stream; the mark stays.
#include <mupdf/fitz.h>
#include <zlib.h>

#include <cstring>

#include "PdfAdaptations.h"

namespace bounded_inflate_detail {

constexpr uint64_t kDeflateMostRatio = 1032;  // the most one deflate pass expands

struct InflateState {
  fz_stream* chain;
  z_stream z;
  uint64_t produced;
  uint64_t limit;
  // Raw bytes beneath this stream: its own input, or what the flate stream it
  // reads took in turn. Zero when the chain is no flate stream of ours.
  const uint64_t* rawBelow;
  uint64_t rawTaken;
  const char* failure;  // damage met after some bytes came out: raised next time
  unsigned char buffer[4096];
};

void* ZAlloc(void* opaque, unsigned items, unsigned size) {
  return fz_malloc_no_throw(static_cast<fz_context*>(opaque), size_t(items) * size);
}

void ZFree(void* opaque, void* p) { fz_free(static_cast<fz_context*>(opaque), p); }

[[noreturn]] void ThrowDamaged(fz_context* ctx, const char* what) {
  v_pdf_note_damaged_stream(ctx);
  fz_throw(ctx, V_FZ_ERROR_DAMAGED_STREAM, "zlib error: %s", what ? what : "damaged data");
}

int NextInflated(fz_context* ctx, fz_stream* stm, size_t) {
  auto* st = static_cast<InflateState*>(stm->state);
  if (st->failure) ThrowDamaged(ctx, st->failure);
  z_stream* zp = &st->z;
  zp->next_out = st->buffer;
  zp->avail_out = sizeof st->buffer;
  while (zp->avail_out > 0) {
    const size_t avail = fz_available(ctx, st->chain, 1);
    zp->avail_in = static_cast<uInt>(avail);
    zp->next_in = st->chain->rp;
    const int code = inflate(zp, Z_SYNC_FLUSH);
    st->rawTaken += avail - zp->avail_in;
    st->chain->rp = st->chain->wp - zp->avail_in;
    if (code == Z_STREAM_END) break;
    if (code == Z_BUF_ERROR) {
      fz_warn(ctx, "premature end of data in flate filter");
      break;
    }
    // The tolerance of the library's own decoder: a bad tail or checksum
    // keeps what was decoded.
    if (code == Z_DATA_ERROR && zp->avail_in == 0) {
      fz_warn(ctx, "ignoring zlib error: %s", zp->msg ? zp->msg : "");
      break;
    }
    if (code == Z_DATA_ERROR && zp->msg && !strcmp(zp->msg, "incorrect data check")) {
      fz_warn(ctx, "ignoring zlib error: %s", zp->msg);
      st->chain->rp = st->chain->wp;
      break;
    }
    if (code != Z_OK) {
      // What came out before the damage is handed on first.
      st->failure = zp->msg ? zp->msg : "damaged data";
      if (zp->avail_out == sizeof st->buffer) ThrowDamaged(ctx, st->failure);
      v_pdf_note_damaged_stream(ctx);
      break;
    }
  }
  const size_t n = sizeof st->buffer - zp->avail_out;
  st->produced += n;
  if (st->produced > st->limit) ThrowDamaged(ctx, "stream larger than the inflate limit");
  if (st->rawBelow) {
    const uint64_t raw = *st->rawBelow;
    if (st->produced > kVPdfNestedInflateAllowance && st->produced / kDeflateMostRatio > raw)
      ThrowDamaged(ctx, "nested streams expand past what deflate can make");
  }
  stm->rp = st->buffer;
  stm->wp = st->buffer + n;
  stm->pos += static_cast<int64_t>(n);
  if (n == 0) return EOF;
  return *stm->rp++;
}

void DropInflated(fz_context* ctx, void* state) {
  auto* st = static_cast<InflateState*>(state);
  inflateEnd(&st->z);
  fz_drop_stream(ctx, st->chain);
  fz_free(ctx, st);
}

}  // namespace bounded_inflate_detail

namespace bid = bounded_inflate_detail;

extern "C" fz_stream* __wrap_fz_open_flated(fz_context* ctx, fz_stream* chain, int window_bits) {
  auto* st = static_cast<bid::InflateState*>(fz_malloc_struct(ctx, bid::InflateState));
  st->z.zalloc = bid::ZAlloc;
  st->z.zfree = bid::ZFree;
  st->z.opaque = ctx;
  st->limit = v_pdf_inflate_limit(ctx);
  if (chain && chain->next == bid::NextInflated) {
    auto* below = static_cast<bid::InflateState*>(chain->state);
    st->rawBelow = below->rawBelow ? below->rawBelow : &below->rawTaken;
  }
  if (inflateInit2(&st->z, window_bits) != Z_OK) {
    const char* msg = st->z.msg;
    fz_free(ctx, st);
    fz_throw(ctx, FZ_ERROR_GENERIC, "zlib init failed: %s", msg ? msg : "");
  }
  st->chain = fz_keep_stream(ctx, chain);
  return fz_new_stream(ctx, st, bid::NextInflated, bid::DropInflated);
}
