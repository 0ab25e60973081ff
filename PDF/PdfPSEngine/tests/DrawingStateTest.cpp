// The drawing-state shapes and the path walker's rectangle entry, seen
// through a device that records its fill and stroke calls.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <string>

#include "PdfAnnotAppearance.h"
#include "PdfAnnotShapes.h"
#include "PdfFixtures.h"
#include "PdfWidgetAppearance.h"

namespace drawing_state_test {

// The device must stay the first member: MuPDF hands the callbacks a pointer to it, and they cast
// that back to the recorder. The string is borrowed, so it has to outlive the device.
struct CallRecorder {
  fz_device super;
  std::string* calls;
};

void RecordFill(fz_context*, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace*, const float*, float,
                fz_color_params) {
  *reinterpret_cast<CallRecorder*>(dev)->calls += "f";
}
void RecordStroke(fz_context*, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix, fz_colorspace*,
                  const float*, float, fz_color_params) {
  *reinterpret_cast<CallRecorder*>(dev)->calls += "s";
}

// MuPDF zeroes the allocation, so every callback not set here stays null and is skipped. The
// caller owns the returned device and drops it.
fz_device* NewRecorder(fz_context* ctx, std::string* calls) {
  auto* dev = reinterpret_cast<CallRecorder*>(fz_new_device_of_size(ctx, sizeof(CallRecorder)));
  dev->super.fill_path = RecordFill;
  dev->super.stroke_path = RecordStroke;
  dev->calls = calls;
  return &dev->super;
}

}  // namespace drawing_state_test

TEST(DrawingState, PolylinesAndRectanglesFillAndStrokeAsAsked) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const pdfannot::LinePoint square[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  const struct {
    int shape;  // 0 polyline, 1 rectangle
    int closed, fill, fillOnly;
    // The letters keep call order, so "fs" also demands that the fill comes before the stroke.
    const char* calls;
  } cases[] = {
      {0, 0, 0, 0, "s"},  {0, 0, 1, 0, "s"},  // an open line is only stroked
      {0, 1, 0, 0, "s"},  {0, 1, 1, 0, "fs"}, {0, 1, 1, 1, "f"},
      {1, 1, 0, 0, "s"},  {1, 1, 1, 0, "fs"},
  };
  for (const auto& c : cases) {
    std::string calls;
    fz_device* dev = drawing_state_test::NewRecorder(ctx, &calls);
    fz_stroke_state* stroke = fz_new_stroke_state(ctx);
    VDrawingState st;
    st.ctx = ctx;
    st.dev = dev;
    st.stroke = stroke;
    st.fill_cs = st.stroke_cs = fz_device_gray(ctx);
    fz_try(ctx) {
      if (c.shape == 0)
        draw_state_polyline(&st, square, 4, c.closed, c.fill, c.fillOnly);
      else
        draw_state_rectangle(&st, square[0], c.fill, 10, 10);
    }
    // A MuPDF error becomes a test failure here, and the loop still reaches the drops of stroke
    // and device.
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
    // On failure the four settings print run together: 0110 is a closed, filled polyline that is
    // also stroked.
    EXPECT_EQ(c.calls, calls) << c.shape << c.closed << c.fill << c.fillOnly;
    // No points draw nothing (and read none).
    calls.clear();
    // The count alone must decide: it is zero once with a null array and once with four valid
    // points.
    draw_state_polyline(&st, nullptr, 0, 1, 1, 0);
    draw_state_polyline(&st, square, 0, 1, 1, 0);
    EXPECT_EQ("", calls);
    fz_drop_stroke_state(ctx, stroke);
    fz_drop_device(ctx, dev);
  }
}

TEST(DrawingState, PathWalkerRectangle) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  fz_path* path = fz_new_path(ctx);
  // The table entry is compared first, so the direct calls below exercise the same function that a
  // path walk would run.
  EXPECT_EQ(&path_rect_callback, default_path_walker()->rect_to);
  path_rect_callback(ctx, path, 2, 3, 12, 8);
  // With no stroke state the bounds are those of the bare geometry, and the identity matrix leaves
  // coordinates alone. The four numbers are two corners: read as width and height, 12 and 8 would
  // give a box ending at 14, 11.
  const fz_rect box = fz_bound_path(ctx, path, nullptr, fz_identity);
  EXPECT_FLOAT_EQ(2, box.x0);
  EXPECT_FLOAT_EQ(3, box.y0);
  EXPECT_FLOAT_EQ(12, box.x1);
  EXPECT_FLOAT_EQ(8, box.y1);
  path_rect_callback(ctx, nullptr, 0, 0, 1, 1);  // no path: nothing happens
  fz_drop_path(ctx, path);
}
