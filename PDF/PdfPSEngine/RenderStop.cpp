// The caller's stop inside the engine's work: a per-thread check asked
// between pages, and from inside drawing. The library's cookie is only read
// between display-list nodes, and one node can repeat a pattern tile
// thousands of millions of times; the tile painter (replaced at link time
// with --wrap) asks the check every so many paints and raises the stop.
#include <mupdf/fitz.h>

#include "PdfAdaptations.h"
#include "vkstatus.h"

namespace render_stop_detail {

// Paints between two checks: a tiny tile paints in tens of nanoseconds, a
// page's ordinary paints are few, so this stays cheap either way.
constexpr unsigned kPaintsPerCheck = 1024;

struct StopState {
  VPdfStopPoll poll = nullptr;
  void* user = nullptr;
  VPdfStoppableDraw* drawing = nullptr;
  unsigned paints = 0;
};

thread_local StopState t_stop;

}  // namespace render_stop_detail

namespace rsd = render_stop_detail;

void v_pdf_set_stop_poll(VPdfStopPoll poll, void* user) {
  rsd::t_stop.poll = poll;
  rsd::t_stop.user = user;
  rsd::t_stop.paints = 0;
}

int v_pdf_stop_status(void) {
  if (!rsd::t_stop.poll) return VK_SUCCESS;
  const int answer = rsd::t_stop.poll(rsd::t_stop.user);
  return answer == VK_SUCCESS ? VK_SUCCESS : (answer < 0 ? answer : VK_ERR_USER_ABORT);
}

VPdfStoppableDraw::VPdfStoppableDraw(fz_context* context, int* abort)
    : ctx(context), abortWord(abort), previous(rsd::t_stop.drawing) {
  rsd::t_stop.drawing = this;
}

VPdfStoppableDraw::~VPdfStoppableDraw() { rsd::t_stop.drawing = previous; }

extern "C" void __real_fz_paint_pixmap_with_bbox(fz_pixmap* dst, const fz_pixmap* src, int alpha, fz_irect bbox);

extern "C" void __wrap_fz_paint_pixmap_with_bbox(fz_pixmap* dst, const fz_pixmap* src, int alpha, fz_irect bbox) {
  rsd::StopState& s = rsd::t_stop;
  VPdfStoppableDraw* draw = s.drawing;
  if (draw && s.poll && ++s.paints >= rsd::kPaintsPerCheck) {
    s.paints = 0;
    const int status = v_pdf_stop_status();
    if (status != VK_SUCCESS) {
      draw->stopped = status;
      if (draw->abortWord) *draw->abortWord = 1;
      v_pdf_throw_status(draw->ctx, status, "stopped by the caller");
    }
  }
  __real_fz_paint_pixmap_with_bbox(dst, src, alpha, bbox);
}
