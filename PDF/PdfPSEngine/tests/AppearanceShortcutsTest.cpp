// The quick ways appearance generation takes against the general ones they
// stand for: the content writer's fixed-point numbers against the shortest
// form of each float, and the page pass's one transform look-up against a
// look-up per annotation.
#include <gtest/gtest.h>
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <string.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"
#include "PdfAppearance.h"
#include "PdfFixtures.h"

namespace appearance_shortcuts_test {

using pdf_fixtures::ParsePdfObject;
using pdf_fixtures::ScopedContext;

// The shortest form that reads back as v, without the leading zero.
std::string ShortestFixedText(float v) {
  // Prints v in full without an exponent. 64 characters are enough for any finite float: the
  // largest has 39 digits before the point, and the smallest need about 50 characters with sign,
  // zero and point.
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  std::string s(text, r.ptr);
  // rfind with position 0 is a "starts with" test, so 0.5 becomes .5 and -0.5 becomes -.5, while
  // 10.5 and a plain 0 stay as they are.
  if (s.rfind("0.", 0) == 0)
    s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0)
    s.erase(1, 1);
  return s;
}

// The numbers of the "x y l" lines the writer printed for a path of lines.
std::vector<std::string> WrittenLineNumbers(fz_context* ctx, const std::vector<float>& values) {
  // Sends the values through the real writer and reads them back from the stored form stream, one
  // string per value in input order. A raised error gives a single "ERROR ..." entry instead,
  // which the caller notices by the wrong size.
  std::vector<std::string> out;
  pdf_document* doc = nullptr;
  pdf_obj* xobj = nullptr;
  pdf_obj* res = nullptr;
  fz_buffer* buf = nullptr;
  fz_device* dev = nullptr;
  fz_path* path = nullptr;
  // fz_try rests on setjmp, so locals that change inside it and are read in the always block need
  // fz_var; otherwise their values after a throw are indeterminate.
  fz_var(doc);
  fz_var(xobj);
  fz_var(res);
  fz_var(buf);
  fz_var(dev);
  fz_var(path);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    res = pdf_new_dict(ctx, doc, 1);
    buf = fz_new_buffer(ctx, 1);
    xobj = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, 100, 100), fz_identity, res, buf);
    path = fz_new_path(ctx);
    // Pairs (value, index): no two points alike, so the path keeps them all.
    fz_moveto(ctx, path, -1, -1);
    // The index stays far below 2^24, so float(i) is exact and each point really has its own
    // second coordinate.
    for (size_t i = 0; i < values.size(); ++i) fz_lineto(ctx, path, values[i], float(i));
    // The writer and the stroke call below both get the identity, so no transform alters the
    // values before they are printed.
    dev = new_appearance_content_writer(ctx, fz_identity);
    const float black[1] = {0};
    fz_stroke_state* stroke = fz_new_stroke_state(ctx);
    // The inner try releases the stroke state on success and on failure, then passes the error on
    // to the outer block, which owns the rest.
    fz_try(ctx) fz_stroke_path(ctx, dev, path, stroke, fz_identity, fz_device_gray(ctx), black, 1,
                               fz_default_color_params);
    fz_always(ctx) fz_drop_stroke_state(ctx, stroke);
    fz_catch(ctx) fz_rethrow(ctx);
    // A device finishes its output on closing, so this has to come before its content is stored.
    fz_close_device(ctx, dev);
    store_appearance_content(ctx, doc, xobj, dev);
    fz_drop_buffer(ctx, buf);
    // If loading the stream throws, the always block drops buf again; a pointer left over from the
    // line above would then be dropped twice.
    buf = nullptr;
    buf = pdf_load_stream(ctx, xobj);
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    std::istringstream lines(std::string(reinterpret_cast<char*>(data), len));
    std::string line;
    while (std::getline(lines, line)) {
      // Only the line operators count. The opening move, the colour, the line width and the stroke
      // operator end differently and are passed over.
      if (line.size() < 2 || line.compare(line.size() - 2, 2, " l") != 0) continue;
      std::istringstream words(line);
      std::string x;
      words >> x;
      out.push_back(x);
    }
  }
  fz_always(ctx) {
    fz_drop_path(ctx, path);
    fz_drop_device(ctx, dev);
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, xobj);
    pdf_drop_obj(ctx, res);
    pdf_drop_document(ctx, doc);
  }
  // Replaces whatever was collected so far, so a half-read result cannot look like a complete one.
  fz_catch(ctx) out.assign(1, std::string("ERROR ") + fz_caught_message(ctx));
  return out;
}

TEST(AppearanceShortcuts, WriterNumbersAreTheShortestForms) {
  ScopedContext sc;
  std::vector<float> values = {0.5f, -0.5f, 1, -1, 2, 0.1f, -0.1f, 0.3f, 1.0f / 3, 2.0f / 3, 123.456f, 600.25f,
                               65535.99f, 65535, -65535.5f, 65536, 65537.5f, 1e7f, 1e-7f, 5e-8f, 1e-20f, 0.0000123f,
                               99.99999f, 9.999999f, 0.9999999f, 1e30f, -1e30f, 0.001f, 0.075f, 0.475f, 1.5e-6f};
  // Powers of two and their neighbours: the interval is lopsided there.
  for (int e = -40; e <= 17; ++e) {
    const float p = ldexpf(1, e);
    // Stepping towards 0 and towards 1e9, which is above the largest power 2^17, gives the floats
    // directly below and above p. For p = 1 these are about 0.99999994 and 1.0000001.
    for (float q : {nextafterf(p, 0), p, nextafterf(p, 1e9f)}) {
      values.push_back(q);
      values.push_back(-q);
    }
  }
  // Short decimals (which the quick writer ends early), page coordinates,
  // and floats of every exponent from their bits.
  std::mt19937 random(125);
  // The fixed seed makes a failing run repeatable with the same standard library; the
  // distributions themselves may give other values with another one.
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_real_distribution<float> page(-1000, 1000);
  // Gives integers from -650000000 to 649999999 with the point moved by 0 to 8 places: a draw of
  // 650012345 becomes 12345, and with i % 9 equal to 3 it is 12.345. The cast to int64_t comes
  // before the subtraction because an unsigned result would wrap instead of going negative.
  for (int i = 0; i < 4000; ++i)
    values.push_back(float(double(int64_t(bits(random) % 1300000000) - 650000000) / pow(10.0, i % 9)));
  for (int i = 0; i < 4000; ++i) values.push_back(page(random));
  for (int i = 0; i < 4000; ++i) {
    const uint32_t b = bits(random);
    float f;
    memcpy(&f, &b, sizeof f);
    // Bit patterns with all exponent bits set are infinities or NaNs, which have no decimal form
    // to compare, so fewer than 4000 values may come from this loop.
    if (isfinite(f)) values.push_back(f);
  }
  const std::vector<std::string> written = WrittenLineNumbers(sc.ctx, values);
  // The loop below indexes both vectors together, so it must not run on a short result. The
  // message shows the first entry, which holds the error text after a failure.
  ASSERT_EQ(written.size(), values.size()) << (written.empty() ? "" : written[0]);
  int wrong = 0;
  // Stops after five mismatches, so a general fault does not fill the log with thousands of lines.
  for (size_t i = 0; i < values.size() && wrong < 5; ++i) {
    const std::string want = ShortestFixedText(values[i]);
    if (written[i] != want) {
      ++wrong;
      // The hexadecimal form names the exact float, which a rounded decimal would not.
      ADD_FAILURE() << "value " << std::hexfloat << values[i] << ": wrote " << written[i] << ", shortest " << want;
    }
  }
}

std::string ObjectText(fz_context* ctx, pdf_obj* obj) {
  if (!obj) return "null";
  size_t len = 0;
  // Given no buffer, MuPDF allocates the text itself, so it is freed here once copied. A missing
  // object has been turned into "null" before this, so an absent key shows up in the comparison.
  char* text = pdf_sprint_obj(ctx, nullptr, 0, &len, obj, 1, 0);
  std::string out(text, len);
  fz_free(ctx, text);
  return out;
}

// The annotations of one page: Rect, the form's BBox and Matrix, its stream.
std::string FormsOfPage(fz_context* ctx, pdf_obj* annots) {
  std::string out;
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    pdf_obj* annot = pdf_array_get(ctx, annots, i);
    pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
    out += ObjectText(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect))) + " " +
           ObjectText(ctx, pdf_dict_get(ctx, normal, PDF_NAME(BBox))) + " " +
           ObjectText(ctx, pdf_dict_get(ctx, normal, PDF_NAME(Matrix))) + "\n";
    // A missing or non-stream form leaves the words "no stream" in the text, which the test looks
    // for to be sure that each annotation was drawn.
    if (pdf_is_stream(ctx, normal)) {
      fz_buffer* buf = pdf_load_stream(ctx, normal);
      unsigned char* data = nullptr;
      const size_t len = fz_buffer_storage(ctx, buf, &data);
      out.append(reinterpret_cast<char*>(data), len);
      fz_drop_buffer(ctx, buf);
    } else {
      out += "no stream";
    }
    out += "\n--\n";
  }
  return out;
}

// Forms made on a page of a turned, shifted box, through the page pass
// (pass = true) or with each annotation looking the transform up itself.
std::string MakeForms(fz_context* ctx, bool pass) {
  static const char* const kAnnots[] = {
      "<< /Type /Annot /Subtype /Square /Rect [120 140 220 200] /C [1 0 0] /BS << /W 2 >> >>",
      "<< /Type /Annot /Subtype /Line /L [110 150 300 260] /C [0 0 1] /LE [/ClosedArrow /Circle] >>",
      "<< /Type /Annot /Subtype /Polygon /Vertices [130 130 130 190 230 190 230 130] /C [0 0 0] "
      "/BE << /S /C /I 1 >> >>",
      "<< /Type /Annot /Subtype /Ink /InkList [[120 120 150 160 180 120]] /C [0 0.5 0] >>",
      "<< /Type /Annot /Subtype /Text /Rect [300 300 320 320] /Name /Comment /C [1 1 0] >>",
      "<< /Type /Annot /Subtype /Stamp /Rect [140 220 260 260] /Name /Approved >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [150 270 290 300] /Contents (Turned page) "
      "/DA (/Helv 10 Tf 0 g) >>",
  };
  std::string out;
  pdf_document* doc = nullptr;
  fz_page* page = nullptr;
  pdf_obj* pageObj = nullptr;
  fz_var(doc);
  fz_var(page);
  fz_var(pageObj);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    // The box is 312 by 352 with its corner at (100, 100), turned by 90. A difference in either
    // the shift or the turn therefore changes the coordinates that are compared.
    pageObj = pdf_add_page(ctx, doc, fz_make_rect(100, 100, 412, 452), 90, nullptr, nullptr);
    pdf_insert_page(ctx, doc, -1, pageObj);
    pdf_obj* annots = pdf_dict_put_array(ctx, pageObj, PDF_NAME(Annots), 8);
    for (const char* text : kAnnots) {
      // A fixture that fails to parse raises an error rather than being skipped, since both ways
      // would skip it and still agree.
      pdf_obj* dict = ParsePdfObject(ctx, doc, text);
      if (!dict) fz_throw(ctx, FZ_ERROR_GENERIC, "fixture annotation does not parse");
      pdf_dict_put(ctx, dict, PDF_NAME(P), pageObj);
      // The document takes over dict and the array takes over the new reference, so nothing from
      // this loop is left to release.
      pdf_array_push_drop(ctx, annots, pdf_add_object_drop(ctx, doc, dict));
    }
    if (pass) {
      page = load_page_with_annot_appearances(ctx, doc, 0);
    } else {
      // The general way: prepare the page, load it, then update the annotations one after another,
      // without the shared look-up of the page pass.
      prepare_page_annot_appearances(ctx, doc, 0);
      page = fz_load_page(ctx, &doc->super, 0);
      for (pdf_annot* a = pdf_first_annot(ctx, reinterpret_cast<pdf_page*>(page)); a; a = pdf_next_annot(ctx, a))
        pdf_update_appearance(ctx, doc, a);
    }
    out = FormsOfPage(ctx, annots);
  }
  fz_always(ctx) {
    fz_drop_page(ctx, page);
    pdf_drop_obj(ctx, pageObj);
    // The marks are forgotten while the document pointer is still valid, so this stands before the
    // document is dropped.
    if (doc) v_pdf_forget_regeneration_marks(doc);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) out = std::string("ERROR ") + fz_caught_message(ctx);
  return out;
}

// Each way works on a new document of its own, so neither sees forms the other made. The error
// check comes first because two equal error texts would satisfy the final comparison.
TEST(AppearanceShortcuts, PagePassFormsEqualFormsMadeOneByOne) {
  ScopedContext sc;
  const std::string viaPass = MakeForms(sc.ctx, true);
  const std::string oneByOne = MakeForms(sc.ctx, false);
  ASSERT_EQ(viaPass.rfind("ERROR", 0), std::string::npos) << viaPass;
  // Every annotation got a drawn form on the turned page.
  EXPECT_EQ(std::string::npos, viaPass.find("no stream")) << viaPass;
  EXPECT_EQ(viaPass, oneByOne);
}

}  // namespace appearance_shortcuts_test
