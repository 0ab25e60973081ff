// The direct content writer against the library's PDF output device fed the
// same drawing through a display list: the same operators, numbers that
// read back as the same floats, the same opacities.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAppearance.h"
#include "PdfFixtures.h"

namespace appearance_content_writer_test {

using pdf_fixtures::ScopedContext;
using DrawCalls = std::function<void(fz_context*, fz_device*)>;

// Runs a drawing twice through Write, once into the content writer and once by way of a display
// list into the library's device, and returns the content stream and opacities of each run in this
// struct. FirstDifference then compares the streams token by token, so spacing is free but the
// order of operators is not. Errors raised while drawing are caught in Write and come back as a
// stream that starts with ERROR; the comparing test rejects such a stream and the refusal test
// expects it. A drawing runs once per mode, so it must build and drop its own paths and stroke
// states.
struct WrittenContent {
  std::string stream;
  std::vector<std::string> opacities;  // "CA 0.5" per ExtGState entry, in order
};

// The storage still belongs to the buffer, so the text is copied out here and the buffer may be
// dropped afterwards.
std::string StreamText(fz_context* ctx, fz_buffer* buf) {
  unsigned char* data = nullptr;
  const size_t len = fz_buffer_storage(ctx, buf, &data);
  return std::string(reinterpret_cast<char*>(data), len);
}

// CA is the stroke opacity and ca the fill opacity. The entry's name is part of the text, so both
// devices have to agree on names and order as well as values. The dictionary lookups return
// borrowed objects, so there is nothing to drop; a missing ExtGState has length 0 and adds
// nothing.
void ReadOpacities(fz_context* ctx, pdf_obj* res, WrittenContent* out) {
  pdf_obj* states = pdf_dict_get(ctx, res, PDF_NAME(ExtGState));
  for (int i = 0; i < pdf_dict_len(ctx, states); ++i) {
    pdf_obj* gs = pdf_dict_get_val(ctx, states, i);
    std::ostringstream text;
    text << pdf_to_name(ctx, pdf_dict_get_key(ctx, states, i));
    if (pdf_obj* v = pdf_dict_get(ctx, gs, PDF_NAME(CA))) text << " CA " << pdf_to_real(ctx, v);
    if (pdf_obj* v = pdf_dict_get(ctx, gs, PDF_NAME(ca))) text << " ca " << pdf_to_real(ctx, v);
    out->opacities.push_back(text.str());
  }
}

// mode 0: the writer; 1: a display list run into the library's device.
WrittenContent Write(fz_context* ctx, const DrawCalls& draw, int mode) {
  WrittenContent out;
  pdf_document* doc = nullptr;
  pdf_obj* xobj = nullptr;
  pdf_obj* res = nullptr;
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_buffer* buf = nullptr;
  // Library errors jump out of fz_try, and without fz_var the values assigned inside it could be
  // lost by the time fz_always drops them.
  fz_var(doc);
  fz_var(xobj);
  fz_var(res);
  fz_var(list);
  fz_var(dev);
  fz_var(buf);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    res = pdf_new_dict(ctx, doc, 2);
    if (mode == 0) {
      // The form begins with an empty buffer. Its real content arrives with
      // store_appearance_content, and so the text is loaded back from the document and not taken
      // from this buffer.
      buf = fz_new_buffer(ctx, 1);
      xobj = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, 100, 100), fz_identity, res, buf);
      dev = new_appearance_content_writer(ctx, fz_identity);
      draw(ctx, dev);
      // The device is closed before its content is stored, so that everything drawn has been
      // finished.
      fz_close_device(ctx, dev);
      store_appearance_content(ctx, doc, xobj, dev);
      fz_drop_buffer(ctx, buf);
      buf = pdf_load_stream(ctx, xobj);
      // In this mode the opacities are read from the form's own Resources after storing, while the
      // other mode reads the res dictionary handed to the device.
      ReadOpacities(ctx, pdf_dict_get(ctx, xobj, PDF_NAME(Resources)), &out);
    } else {
      // The infinite rectangle, here and when the list is run, keeps drawing outside the page area
      // from being left out; the random coordinates reach 2000 either way.
      list = fz_new_display_list(ctx, fz_infinite_rect);
      dev = fz_new_list_device(ctx, list);
      draw(ctx, dev);
      fz_close_device(ctx, dev);
      fz_drop_device(ctx, dev);
      // If creating the buffer or the next device throws, fz_always drops dev, which must not
      // still point at the list device just released.
      dev = nullptr;
      buf = fz_new_buffer(ctx, 256);
      dev = new_appearance_pdf_device(ctx, doc, res, buf);
      fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
      fz_close_device(ctx, dev);
      ReadOpacities(ctx, res, &out);
    }
    out.stream = StreamText(ctx, buf);
  }
  fz_always(ctx) {
    // The drop functions accept null, so this works however far the try block got.
    fz_drop_device(ctx, dev);
    fz_drop_display_list(ctx, list);
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, xobj);
    pdf_drop_obj(ctx, res);
    pdf_drop_document(ctx, doc);
  }
  // The error ends here and becomes the stream text, which lets a test examine it like any other
  // result.
  fz_catch(ctx) out.stream = std::string("ERROR ") + fz_caught_message(ctx);
  return out;
}

bool IsNumber(const std::string& t, float* v) {
  char* end = nullptr;
  *v = strtof(t.c_str(), &end);
  // The whole token has to be used up, so an operator such as "re" or a name is not taken for a
  // number.
  return !t.empty() && end == t.c_str() + t.size();
}

// Empty when equal; otherwise the first token pair that differs.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string ta, tb;
  for (int i = 0;; ++i) {
    // Both streams are read before either result is looked at, so they stay in step.
    const bool ga = bool(sa >> ta), gb = bool(sb >> tb);
    if (!ga && !gb) return "";
    if (ga != gb) return "length differs at token " + std::to_string(i);
    float va, vb;
    // Equal text passes at once. Otherwise two numbers pass when they read as the same float, so
    // "0.5" and ".5" count as equal.
    if (ta == tb || (IsNumber(ta, &va) && IsNumber(tb, &vb) && va == vb)) continue;
    return "token " + std::to_string(i) + ": " + ta + " / " + tb;
  }
}

// A move to the first pair, then curves through each following six numbers
// (curves) or lines to each following pair.
fz_path* NewPath(fz_context* ctx, const std::vector<float>& m, bool close, bool curves = false) {
  fz_path* path = fz_new_path(ctx);
  fz_moveto(ctx, path, m[0], m[1]);
  size_t i = 2;
  // Needs six more numbers for a curve. The 8 numbers of the test's curve list give one move and
  // one curve, and pairs left over become lines in the next loop.
  for (; curves && i + 5 < m.size(); i += 6)
    fz_curveto(ctx, path, m[i], m[i + 1], m[i + 2], m[i + 3], m[i + 4], m[i + 5]);
  for (; i + 1 < m.size(); i += 2) fz_lineto(ctx, path, m[i], m[i + 1]);
  if (close) fz_closepath(ctx, path);
  return path;
}

struct StrokeStyle {
  float width;
  int cap, join;
  float miter;
  int dashes;
  const float* dash;
  float phase;
};

// The length passed at creation decides how much room dash_list has, so the loop below must not go
// past it. With no dashes the dash pointer is not read.
fz_stroke_state* NewStroke(fz_context* ctx, const StrokeStyle& style) {
  fz_stroke_state* s = fz_new_stroke_state_with_dash_len(ctx, style.dashes);
  s->linewidth = style.width;
  s->start_cap = s->end_cap = s->dash_cap = fz_linecap(style.cap);
  s->linejoin = fz_linejoin(style.join);
  s->miterlimit = style.miter;
  s->dash_len = style.dashes;
  for (int i = 0; i < style.dashes; ++i) s->dash_list[i] = style.dash[i];
  s->dash_phase = style.phase;
  return s;
}

// Draws with the identity matrix, the one drawing space the writer was created for.
void Stroke(fz_context* ctx, fz_device* dev, fz_path* path, const fz_stroke_state* ss, fz_colorspace* cs,
            const float* c, float alpha) {
  fz_stroke_path(ctx, dev, path, ss, fz_identity, cs, c, alpha, fz_default_color_params);
}

TEST(AppearanceContentWriter, WritesWhatTheLibraryDeviceWrites) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const float black[4] = {0, 0, 0, 0}, red[3] = {1, 0, 0}, half[3] = {0, .5f, .25f}, cmyk[4] = {.1f, .2f, .3f, .4f},
              white[3] = {1, 1, 1}, grey[1] = {.75f};
  struct Case {
    const char* name;
    DrawCalls draw;
  };
  // The seed is fixed and the numbers are drawn here, outside the drawing: each case runs once per
  // device, and both runs must see the same values.
  std::mt19937 random(125);
  std::uniform_real_distribution<float> coordinate(-2000, 2000), fraction(0, 1);
  std::vector<float> many;
  // 2 + 6 * 400 = 2402 numbers make one move and 400 curves. Every third number lies below 1/64
  // and the rest reach up to 2000 either way, so very small and large values are both written.
  for (int i = 0; i < 2 + 6 * 400; ++i) many.push_back(i % 3 ? coordinate(random) : fraction(random) / 64);
  const float manyWidth = fraction(random) * 10;
  const std::vector<float> tri = {10, 10, 30, 40, 50, 10}, curve = {0, 0, 1.5f, 20.25f, 33.3f, 7.77f, -4.125f, .001f};
  const Case cases[] = {
      {"stroke then fill then stroke",
       [&](fz_context* c, fz_device* d) {
         fz_path* p = NewPath(c, tri, true);
         fz_stroke_state* s = fz_new_stroke_state(c);
         s->linewidth = 2;
         // The same stroke comes back after a fill, so both devices must agree on which colour and
         // line settings still hold by then.
         Stroke(c, d, p, s, fz_device_rgb(c), red, 1);
         fz_fill_path(c, d, p, 0, fz_identity, fz_device_rgb(c), half, 1, fz_default_color_params);
         Stroke(c, d, p, s, fz_device_rgb(c), red, 1);
         fz_drop_stroke_state(c, s);
         fz_drop_path(c, p);
       }},
      {"colour spaces, even-odd, white first",
       [&](fz_context* c, fz_device* d) {
         fz_path* p = NewPath(c, curve, false, true);
         fz_stroke_state* s = fz_new_stroke_state(c);
         Stroke(c, d, p, s, fz_device_rgb(c), white, 1);
         fz_fill_path(c, d, p, 1, fz_identity, fz_device_gray(c), grey, 1, fz_default_color_params);
         fz_fill_path(c, d, p, 0, fz_identity, fz_device_cmyk(c), cmyk, 1, fz_default_color_params);
         // Gray reads one component only, so the first zero of the four-element array is black.
         Stroke(c, d, p, s, fz_device_gray(c), black, 1);
         Stroke(c, d, p, s, fz_device_cmyk(c), cmyk, 1);
         fz_drop_stroke_state(c, s);
         fz_drop_path(c, p);
       }},
      {"opacities named and reused",
       [&](fz_context* c, fz_device* d) {
         fz_path* p = NewPath(c, tri, true);
         fz_stroke_state* s = fz_new_stroke_state(c);
         fz_fill_path(c, d, p, 0, fz_identity, fz_device_rgb(c), red, .25f, fz_default_color_params);
         Stroke(c, d, p, s, fz_device_rgb(c), red, .5f);
         // Goes back to full opacity after .5 and then uses both earlier values again, so a state
         // has to be set anew without adding an entry for a value seen before.
         Stroke(c, d, p, s, fz_device_rgb(c), red, 1);
         fz_fill_path(c, d, p, 0, fz_identity, fz_device_rgb(c), red, .25f, fz_default_color_params);
         Stroke(c, d, p, s, fz_device_rgb(c), red, .5f);
         fz_drop_stroke_state(c, s);
         fz_drop_path(c, p);
       }},
      {"widths, caps, joins, miter and dashes change",
       [&](fz_context* c, fz_device* d) {
         fz_path* p = NewPath(c, curve, true, true);
         // The list keeps the stroke state it is given: a new one each time.
         const float none[1] = {0}, dash[2] = {3, 1.5f};
         const StrokeStyle styles[] = {{.7f, 0, 0, 10, 0, none, 0},   {1.4f, 1, 1, 10, 0, none, 0},
                                     {1.4f, 1, 1, 4, 2, dash, .5f}, {1.4f, 1, 1, 4, 2, dash, .5f},
                                     {1.4f, 2, 2, 4, 0, none, .5f}, {1.4f, 2, 2, 4, 2, dash, 0}};
         // The third and fourth styles are the same, and the fifth drops the dashes but keeps the
         // phase. Both devices must agree on which of these changes are written.
         for (const StrokeStyle& style : styles) {
           fz_stroke_state* s = NewStroke(c, style);
           Stroke(c, d, p, s, fz_device_rgb(c), red, 1);
           fz_drop_stroke_state(c, s);
         }
         fz_drop_path(c, p);
       }},
      {"a first stroke with a dash",
       [&](fz_context* c, fz_device* d) {
         fz_path* p = NewPath(c, tri, false);
         fz_stroke_state* s = fz_new_stroke_state_with_dash_len(c, 1);
         s->dash_len = 1;
         s->dash_list[0] = 3;
         Stroke(c, d, p, s, fz_device_rgb(c), red, 1);
         fz_drop_stroke_state(c, s);
         fz_drop_path(c, p);
       }},
      {"rectangles, lines and several subpaths",
       [&](fz_context* c, fz_device* d) {
         fz_path* p = fz_new_path(c);
         fz_rectto(c, p, 1, 2, 30.5f, 40.25f);
         fz_moveto(c, p, 5, 5);
         fz_lineto(c, p, 5, 9);
         fz_lineto(c, p, 8, 9);
         fz_moveto(c, p, -1, -1);
         // A line to the point it starts from: a subpath of zero length.
         fz_lineto(c, p, -1, -1);
         fz_stroke_state* s = fz_new_stroke_state(c);
         Stroke(c, d, p, s, fz_device_rgb(c), half, 1);
         fz_fill_path(c, d, p, 0, fz_identity, fz_device_rgb(c), half, 1, fz_default_color_params);
         fz_drop_stroke_state(c, s);
         fz_drop_path(c, p);
       }},
      {"many random numbers",
       [&](fz_context* c, fz_device* d) {
         fz_path* p = NewPath(c, many, false, true);
         fz_stroke_state* s = fz_new_stroke_state(c);
         s->linewidth = manyWidth;
         Stroke(c, d, p, s, fz_device_rgb(c), half, 1);
         fz_drop_stroke_state(c, s);
         fz_drop_path(c, p);
       }},
  };
  for (const Case& k : cases) {
    const WrittenContent ours = Write(ctx, k.draw, 0);
    const WrittenContent theirs = Write(ctx, k.draw, 1);
    // A search limited to position 0 tests for a prefix. This comes before the comparison because
    // two runs failing with the same message would otherwise count as equal.
    ASSERT_EQ(ours.stream.rfind("ERROR", 0), std::string::npos) << k.name << ": " << ours.stream;
    ASSERT_EQ(theirs.stream.rfind("ERROR", 0), std::string::npos) << k.name << ": " << theirs.stream;
    EXPECT_EQ(FirstDifference(ours.stream, theirs.stream), "") << k.name << "\n" << ours.stream << "\n---\n"
                                                                << theirs.stream.substr(0, 2000);
    EXPECT_EQ(ours.opacities, theirs.opacities) << k.name;
  }
}

// A drawing space other than its own, or more opacities than it names, is
// refused rather than written wrongly.
TEST(AppearanceContentWriter, RefusesWhatItDoesNotWrite) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const float red[3] = {1, 0, 0};
  const WrittenContent scaled = Write(
      ctx,
      [&](fz_context* c, fz_device* d) {
        fz_path* p = NewPath(c, {0, 0, 10, 10}, false);
        // The path is dropped here and the error passed on, so that Write's own fz_catch turns it
        // into the ERROR text.
        fz_try(c) fz_fill_path(c, d, p, 0, fz_scale(2, 2), fz_device_rgb(c), red, 1, fz_default_color_params);
        fz_always(c) fz_drop_path(c, p);
        fz_catch(c) fz_rethrow(c);
      },
      0);
  // The drawing is scaled by 2 while the writer was created with the identity.
  EXPECT_EQ(scaled.stream.rfind("ERROR", 0), 0u) << scaled.stream;
  const WrittenContent many = Write(
      ctx,
      [&](fz_context* c, fz_device* d) {
        fz_path* p = NewPath(c, {0, 0, 10, 10}, false);
        // Gives 40 different opacities from 1/41 to 40/41. None reaches 1, so each one needs a
        // state of its own.
        fz_try(c) for (int i = 1; i <= 40; ++i)
            fz_fill_path(c, d, p, 0, fz_identity, fz_device_rgb(c), red, i / 41.0f, fz_default_color_params);
        fz_always(c) fz_drop_path(c, p);
        fz_catch(c) fz_rethrow(c);
      },
      0);
  EXPECT_EQ(many.stream.rfind("ERROR", 0), 0u) << many.stream;
}

}  // namespace appearance_content_writer_test
