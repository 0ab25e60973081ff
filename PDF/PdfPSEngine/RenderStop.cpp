// The caller's stop inside the engine's work: a per-thread check asked
// between pages, and from inside interpretation and drawing. The check is
// the engine's stop callback and the thread's kernel status callback, the
// road by which a program hands its stop signal (SIGTERM, SIGINT) to the
// libraries it calls. The library's cookie is only read between content
// operators and display-list nodes: the device calls (replaced at link
// time with --wrap) ask the check every so many calls and set the cookie's
// abort word; and one node can repeat a pattern tile thousands of millions
// of times, so the tile painter asks it every so many paints and raises
// the stop.
#include <mupdf/fitz.h>

#include "PdfAdaptations.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace render_stop_detail {

// Paints between two checks: a tiny tile paints in tens of nanoseconds, a
// page's ordinary paints are few, so this stays cheap either way.
constexpr unsigned kPaintsPerCheck = 1024;
// Device calls between two checks: an operator costs a microsecond or more.
constexpr unsigned kDeviceCallsPerCheck = 256;

struct StopState {
  VPdfStopPoll poll = nullptr;
  void* user = nullptr;
  VPdfStoppableDraw* drawing = nullptr;
  unsigned paints = 0;
  unsigned deviceCalls = 0;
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
  int answer = rsd::t_stop.poll ? rsd::t_stop.poll(rsd::t_stop.user) : VK_SUCCESS;
  if (answer == VK_SUCCESS) answer = V_StatusCallBackCall(0);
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

namespace render_stop_detail {

// Inside a stoppable run, every so many device calls: a stop sets the
// cookie's abort word, which ends the interpreter's or the list's loop at
// its next operator or node.
void CountDeviceCall() {
  StopState& s = t_stop;
  VPdfStoppableDraw* draw = s.drawing;
  if (!draw || draw->stopped != VK_SUCCESS || ++s.deviceCalls < kDeviceCallsPerCheck) return;
  s.deviceCalls = 0;
  const int status = v_pdf_stop_status();
  if (status == VK_SUCCESS) return;
  draw->stopped = status;
  if (draw->abortWord) *draw->abortWord = 1;
}

}  // namespace render_stop_detail

extern "C" {
void __real_fz_fill_path(fz_context*, fz_device*, const fz_path*, int, fz_matrix, fz_colorspace*, const float*, float,
                         fz_color_params);
void __real_fz_stroke_path(fz_context*, fz_device*, const fz_path*, const fz_stroke_state*, fz_matrix,
                           fz_colorspace*, const float*, float, fz_color_params);
void __real_fz_fill_text(fz_context*, fz_device*, const fz_text*, fz_matrix, fz_colorspace*, const float*, float,
                         fz_color_params);
void __real_fz_fill_image(fz_context*, fz_device*, fz_image*, fz_matrix, float, fz_color_params);
void __real_fz_clip_path(fz_context*, fz_device*, const fz_path*, int, fz_matrix, fz_rect);

void __wrap_fz_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                         fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  rsd::CountDeviceCall();
  __real_fz_fill_path(ctx, dev, path, evenOdd, ctm, cs, color, alpha, params);
}

void __wrap_fz_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                           fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  rsd::CountDeviceCall();
  __real_fz_stroke_path(ctx, dev, path, stroke, ctm, cs, color, alpha, params);
}

void __wrap_fz_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                         const float* color, float alpha, fz_color_params params) {
  rsd::CountDeviceCall();
  __real_fz_fill_text(ctx, dev, text, ctm, cs, color, alpha, params);
}

void __wrap_fz_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                          fz_color_params params) {
  rsd::CountDeviceCall();
  __real_fz_fill_image(ctx, dev, image, ctm, alpha, params);
}

void __wrap_fz_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                         fz_rect scissor) {
  rsd::CountDeviceCall();
  __real_fz_clip_path(ctx, dev, path, evenOdd, ctm, scissor);
}
}
