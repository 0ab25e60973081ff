// Appearances as pdfmark text: layout, named objects, streams in chunks,
// objects that hold themselves, and Ghostscript's pdfwrite as the judge.
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DocWrt/AccountedBuffer.h"
#include "EngineFixtures.h"
#include "PdfAnnotSession.h"
#include "PdfAnnotSessionState.h"
#include "PdfFixtures.h"
#include "vkbitmap.h"
#include "vkpdfpsengine_annot.h"
#include "vkstatus.h"

namespace annot_pdfmark_test {

// Counts overlapping matches, since the search goes on one character after the last hit: "aa" is
// found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Gives a test a fresh appearance session and helpers that turn PDF text into handles and handles
// into pdfmark text. ctx_ and doc_ are borrowed from the session and end with it.
class AnnotPdfmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VK_SUCCESS, pdfengine::StartAppearanceSession(&session_));
    ctx_ = session_->document.context;
    doc_ = session_->document.document;
  }
  void TearDown() override {
    // Handles refer to objects in the session's document, so they are freed before the session
    // stops.
    for (void* h : handles_) pdfengine::FreeAppearanceHandle(h);
    pdfengine::StopAppearanceSession(session_);
  }
  // A handle on an object parsed from text (an indirect one when asked).
  void* Handle(pdf_obj* obj) {
    void* h = pdfengine::NewAppearanceHandle(obj, session_);
    // Takes over the caller's reference: the object lives on through the handle, and a caller that
    // still needs it must keep a reference of its own. The handle is freed in TearDown.
    pdf_drop_obj(ctx_, obj);
    handles_.push_back(h);
    return h;
  }
  // Returns an object the caller owns, or null when the text does not parse. Handle can take it
  // directly, as it drops that reference.
  pdf_obj* Parse(const char* text) {
    pdf_obj* obj = nullptr;
    fz_stream* stm = nullptr;
    pdf_lexbuf buf;
    pdf_lexbuf_init(ctx_, &buf, PDF_LEXBUF_SMALL);
    fz_try(ctx_) {
      stm = fz_open_memory(ctx_, reinterpret_cast<const unsigned char*>(text), strlen(text));
      obj = pdf_parse_stm_obj(ctx_, doc_, stm, &buf);
    }
    fz_always(ctx_) {
      fz_drop_stream(ctx_, stm);
      pdf_lexbuf_fin(ctx_, &buf);
    }
    fz_catch(ctx_) { obj = nullptr; }
    return obj;
  }
  // Returns the text written for a handle and leaves the result code in status_, where the next
  // call replaces it. A null handle asks for the deferred pass, which writes what earlier calls
  // put aside. Empty output gives an empty string.
  std::string Write(void* handle, const char* name = "O1", pdfengine::PdfAppearanceSession* list = nullptr) {
    AccountedBuffer out;
    status_ = pdfengine::WriteExistingAnnotationStream(list ? list : session_, &out, name, handle);
    return out.length ? std::string(reinterpret_cast<char*>(out.Bytes()), out.length) : std::string();
  }
  pdfengine::PdfAppearanceSession* session_ = nullptr;
  fz_context* ctx_ = nullptr;
  pdf_document* doc_ = nullptr;
  std::vector<void*> handles_;
  int status_ = 0;
};

TEST_F(AnnotPdfmarkTest, DictionaryLayout) {
  // Strings carry the shared string writer's own space.
  EXPECT_EQ("/AP << /A  1  /B  (x)  >> ", Write(Handle(Parse("<< /A 1 /B (x) >>"))));
  EXPECT_EQ(VK_SUCCESS, status_);
  // Three entries get a line apiece, where the two entries above stay on one line. Real numbers
  // come out with six decimals, so 2.5 is written as 2.500000.
  EXPECT_EQ("/AP << \n/A  1 \n/B  [1  2.500000  /N  ] \n/C  true \n>>\n",
            Write(Handle(Parse("<< /A 1 /B [1 2.5 /N] /C true >>"))));
  // The engine's own keys are never written.
  EXPECT_EQ("/AP << /A  1  >> ", Write(Handle(Parse("<< /A 1 /VWriteAnnotFlagKey 0 >>"))));
}

TEST_F(AnnotPdfmarkTest, NamedStreamsAndLargeDataInChunks) {
  // 40 MiB is more than two chunks of 16 MiB, so the writer has to split the data and finish with
  // a shorter piece of 8.
  const std::string data(40u << 20, 'a');
  pdf_obj* stream = nullptr;
  fz_buffer* bytes = fz_new_buffer_from_copied_data(ctx_, reinterpret_cast<const unsigned char*>(data.data()),
                                                    data.size());
  // Adding the stream makes it an indirect object, which the writer defines under a name of its
  // own instead of writing it in place.
  stream = pdf_add_stream(ctx_, doc_, bytes, nullptr, 0);
  fz_drop_buffer(ctx_, bytes);
  pdf_obj* ap = pdf_new_dict(ctx_, doc_, 1);
  pdf_dict_put(ctx_, ap, PDF_NAME(N), stream);
  pdf_drop_obj(ctx_, stream);
  const std::string text = Write(Handle(ap), "O0031003200200030.1f");
  ASSERT_EQ(VK_SUCCESS, status_);
  // A result of 0 means that the text starts with this. The name is the prefix given to Write, the
  // path of keys to the object and its type. The definition opens before the /AP dictionary is
  // closed.
  EXPECT_EQ(0u, text.find("/AP << /N  {O0031003200200030.1f.N.stream}\n[ /_objdef {O0031003200200030.1f.N.stream} "
                          "/type /stream /OBJ pdfmark\n"));
  // The dictionary's /PUT and three of data: 16 MiB, 16 MiB and the rest.
  EXPECT_EQ(4u, Occurrences(text, "/PUT pdfmark"));
  EXPECT_EQ(1u, Occurrences(text, "/CLOSE pdfmark"));
  // Shows that the data itself was written and not just the commands around it.
  EXPECT_GT(text.size(), data.size());
}

TEST_F(AnnotPdfmarkTest, AnObjectHoldingItselfIsWrittenOnce) {
  // The dictionary must be an indirect object: what it stores under Self is then a reference to
  // its own number.
  pdf_obj* self = pdf_add_new_dict(ctx_, doc_, 2);
  pdf_dict_put(ctx_, self, PDF_NAME(Type), PDF_NAME(XObject));
  pdf_dict_puts(ctx_, self, "Self", self);
  pdf_obj* ap = pdf_new_dict(ctx_, doc_, 1);
  pdf_dict_put(ctx_, ap, PDF_NAME(N), self);
  pdf_drop_obj(ctx_, self);
  const std::string text = Write(Handle(ap));
  ASSERT_EQ(VK_SUCCESS, status_);
  // The /AP dictionary is direct and written in place, so the one definition is that of the object
  // itself. A writer that did not remember it would follow Self for ever.
  EXPECT_EQ(1u, Occurrences(text, "/OBJ pdfmark"));
  // The inner use refers back to the name given when the object was first met.
  EXPECT_EQ(1u, Occurrences(text, "/Self  {O1.N.dict}"));
}

TEST_F(AnnotPdfmarkTest, SharedFontsAreDefinedOnceAndNamesReused) {
  // Both appearances point to this one indirect object, and that is how the writer can tell the
  // font is shared.
  pdf_obj* font = pdf_add_object_drop(ctx_, doc_, Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  auto apWithFont = [&] {
    pdf_obj* ap = Parse("<< /Resources << /Font << >> >> >>");
    pdf_dict_putp(ctx_, ap, "Resources/Font/F1", font);
    return ap;
  };
  void* first = Handle(apWithFont());
  void* second = Handle(apWithFont());
  const std::string a = Write(first, "A");
  const std::string b = Write(second, "B");
  // Both texts together hold one definition. The second uses the name made from the first one's
  // prefix, A, although it was written with prefix B.
  EXPECT_EQ(1u, Occurrences(a + b, "/type /dict /OBJ pdfmark"));
  EXPECT_EQ(1u, Occurrences(b, "{A.Resources.Font.F1.dict}"));
  // Another session names it as the first did.
  pdfengine::PdfAppearanceSession* other = nullptr;
  ASSERT_EQ(VK_SUCCESS, pdfengine::StartAppearanceSession(&other));
  const std::string c = Write(second, "C", other);
  // What has been defined is tracked per session, so the new session writes the definition again.
  // The name stays with the object, which is why it starts with A and not with C.
  EXPECT_EQ(1u, Occurrences(c, "/_objdef {A.Resources.Font.F1.dict}"));
  pdfengine::StopAppearanceSession(other);
  pdf_drop_obj(ctx_, font);
}

TEST_F(AnnotPdfmarkTest, FlatTextsAndArguments) {
  // A handle may also be plain text that starts with this tag. The tag line is removed and the
  // rest is written unchanged. Text without the tag is refused, as the next case shows.
  char flat[] = "V_APFLT\n[ /Rect [0 0 1 1] ";
  EXPECT_EQ("[ /Rect [0 0 1 1] ", Write(flat));
  EXPECT_EQ(VK_SUCCESS, status_);
  char plain[] = "no tag at all";
  Write(plain);
  EXPECT_EQ(VK_ERR_NULL_POINTER, status_);
  AccountedBuffer out;
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineWriteExistingAnnotationStream(nullptr, &out, "O", plain));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineWriteExistingAnnotationStream(session_, nullptr, "O", flat));
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineWriteExistingAnnotationStream(nullptr, &out, "O", nullptr));
  // The deferred pass of a session with nothing deferred writes nothing.
  EXPECT_EQ(VK_SUCCESS, V_PdfEngineWriteExistingAnnotationStream(session_, &out, nullptr, nullptr));
  // The same buffer was passed to the refused calls above, so this also shows that they wrote
  // nothing.
  EXPECT_EQ(0u, out.length);
}

TEST_F(AnnotPdfmarkTest, GhostscriptAcceptsGeneratedAppearances) {
  const char* kinds[] = {
      "<< /Type /Annot /Subtype /Square /Rect [100 100 300 200] /C [0 0 1] /IC [1 1 0] /BS << /W 4 >> >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 300 400 360] /Contents (pdfmark words) "
      "/DA (/Helv 18 Tf 1 0 0 rg) >>",
      "<< /Type /Annot /Subtype /Line /Rect [80 400 420 500] /L [100 420 400 480] /C [0 0.5 0] "
      "/LE [/OpenArrow /ClosedArrow] /BS << /W 3 >> >>"};
  std::string ps = "%!PS\n<< /PageSize [500 600] >> setpagedevice\n";
  int index = 0;
  for (const char* dict : kinds) {
    PdfEngineAnnotation item = {};
    ASSERT_EQ(VK_SUCCESS, pdfengine::GenerateAppearance(session_, &item, dict, strlen(dict)));
    void* handle = item.appearanceHandle;
    handles_.push_back(handle);
    // The annotations share one PostScript file, so each needs its own prefix or their object
    // names would clash.
    const std::string name = "O" + std::to_string(index++);
    const std::string text = Write(handle, name.c_str());
    ASSERT_EQ(VK_SUCCESS, status_);
    pdf_obj* parsed = Parse(dict);
    const fz_rect r = pdf_dict_get_rect(ctx_, parsed, PDF_NAME(Rect));
    const char* subtype = pdf_to_name(ctx_, pdf_dict_get(ctx_, parsed, PDF_NAME(Subtype)));
    pdf_drop_obj(ctx_, parsed);
    char head[160];
    snprintf(head, sizeof head, "[ /Rect [%g %g %g %g] /Subtype /%s /F 4 ", r.x0, r.y0, r.x1, r.y1, subtype);
    // The appearance text brings complete pdfmark commands into the middle of this one. That works
    // because pdfmark takes operands back to the nearest mark, which leaves the outer bracket open
    // for /ANN.
    ps += std::string(head) + text + " /ANN pdfmark\n";
  }
  // The deferred pass comes after the last annotation, so that fonts put aside have seen the
  // glyphs of them all, and before showpage ends the page.
  ps += Write(nullptr) + "showpage\n";
  const std::string dir = pdf_fixtures::ScratchDir();
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before Ghostscript reads it.
  std::ofstream(dir + "/marks.ps") << ps;
  ASSERT_EQ(0, pdf_fixtures::RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + dir +
                                        "/marks.pdf' '" + dir + "/marks.ps' >'" + dir + "/gs.log' 2>&1"));
  ASSERT_EQ(0, pdf_fixtures::RunCommand("pdftoppm -r 72 -gray -singlefile '" + dir + "/marks.pdf' '" + dir +
                                        "/marks'"));
  pdf_fixtures::NetpbmImage image;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(dir + "/marks.pgm", &image));
  ASSERT_EQ(500, image.w);
  // Each annotation's appearance shows inside its rectangle.
  const int boxes[3][4] = {{100, 100, 300, 200}, {100, 300, 400, 360}, {80, 400, 420, 500}};
  for (const auto& b : boxes) {
    size_t inked = 0;
    // PDF measures y upwards and image rows run downwards on a page 600 high. The first box, y 100
    // to 200, covers rows 400 to 499.
    for (int y = 600 - b[3]; y < 600 - b[1]; ++y)
      for (int x = b[0]; x < b[2]; ++x) inked += image.samples[size_t(y) * image.w + x] < 200;
    // A minimum of dark pixels shows that something was drawn there, without fixing how it looks.
    EXPECT_GT(inked, 100u) << b[0] << "," << b[1];
  }
}

// Each kind alone: the session's own document (saved, with the generated
// appearance) and Ghostscript's rebuild from the pdfmark text, both drawn
// by pdftoppm, look alike.
TEST_F(AnnotPdfmarkTest, GhostscriptRebuildLooksLikeTheSessionAppearance) {
  const char* kinds[] = {
      "<< /Type /Annot /Subtype /Square /Rect [100 100 300 200] /C [0 0 1] /IC [1 1 0] /BS << /W 4 >> >>",
      "<< /Type /Annot /Subtype /Circle /Rect [150 300 450 500] /C [1 0 0] /IC [0 1 1] /BS << /W 6 >> >>",
      "<< /Type /Annot /Subtype /Ink /Rect [50 500 550 750] /InkList [[60 510 300 740 540 510]] /C [0 0.5 0] "
      "/BS << /W 8 >> >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 600 500 680] /Contents (pdfmark words) "
      "/DA (/Helv 24 Tf 1 0 0 rg) >>"};
  const std::string dir = pdf_fixtures::ScratchDir();
  int index = 0;
  for (const char* dict : kinds) {
    SCOPED_TRACE(dict);
    PdfEngineAnnotation item = {};
    ASSERT_EQ(VK_SUCCESS, pdfengine::GenerateAppearance(session_, &item, dict, strlen(dict)));
    void* handle = item.appearanceHandle;
    handles_.push_back(handle);
    // The file stem and the object prefix use the same number. The index moves on where the prefix
    // is built, so this line has to come first.
    const std::string stem = dir + "/kind" + std::to_string(index);
    const std::string text = Write(handle, ("K" + std::to_string(index++)).c_str());
    ASSERT_EQ(VK_SUCCESS, status_);
    // Saved before the deferred pass further down, so this file shows the session's document as it
    // stands before that pass runs.
    fz_try(ctx_) { pdf_save_document(ctx_, doc_, (stem + "-ours.pdf").c_str(), nullptr); }
    // FAIL returns from the test. mupdf allows a return from its catch block, but not from inside
    // fz_try.
    fz_catch(ctx_) { FAIL() << "session document not saved"; }
    pdf_obj* parsed = Parse(dict);
    const fz_rect r = pdf_dict_get_rect(ctx_, parsed, PDF_NAME(Rect));
    const char* subtype = pdf_to_name(ctx_, pdf_dict_get(ctx_, parsed, PDF_NAME(Subtype)));
    char head[200];
    // The doubled percent sign prints as one. The page size must equal that of the session's page,
    // or the two images could not be compared.
    snprintf(head, sizeof head, "%%!PS\n<< /PageSize [612 792] >> setpagedevice\n[ /Rect [%g %g %g %g] /Subtype /%s /F 4 ",
             r.x0, r.y0, r.x1, r.y1, subtype);
    pdf_drop_obj(ctx_, parsed);
    std::ofstream(stem + ".ps") << head << text << " /ANN pdfmark\n" << Write(nullptr) << "showpage\n";
    ASSERT_EQ(0, pdf_fixtures::RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + stem +
                                          "-gs.pdf' '" + stem + ".ps' >'" + stem + ".log' 2>&1"));
    engine_fixtures::RgbImage ours, rebuilt;
    // The session's scratch page is its last page.
    ASSERT_EQ(0, pdf_fixtures::RunCommand("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + stem + "-ours.pdf' '" + stem +
                                          "-ours' && pdftoppm -r 72 -singlefile '" + stem + "-gs.pdf' '" + stem +
                                          "-gs'"));
    pdf_fixtures::NetpbmImage a, b;
    ASSERT_TRUE(pdf_fixtures::ReadNetpbm(stem + "-ours.ppm", &a));
    ASSERT_TRUE(pdf_fixtures::ReadNetpbm(stem + "-gs.ppm", &b));
    ours = {a.w, a.h, a.samples};
    rebuilt = {b.w, b.h, b.samples};
    ASSERT_EQ(ours.w, rebuilt.w);
    ASSERT_EQ(ours.h, rebuilt.h);
    size_t inked = 0;
    // Counts colour samples and not pixels, so one dark pixel can add up to three.
    for (uint8_t v : rebuilt.rgb) inked += v < 200;
    EXPECT_GT(inked, 300u);  // not two empty pages
    // Two different PDFs are drawn here, so small differences at edges are expected. A similarity
    // of blurred images allows for them where an exact match would not.
    EXPECT_GT(engine_fixtures::BlurredSsim(ours, rebuilt), 0.95);
  }
}

// A stamp item's bitmap reaches the custom stamp's appearance as a JPEG
// image whose alpha is its soft mask: pdftoppm shows red on the left, blue
// on the right, and the page through the transparent bottom rows.
TEST_F(AnnotPdfmarkTest, StampBitmapIsDrawnAsAJpegImageWithItsAlpha) {
  const int w = 64, h = 32;
  std::vector<uint8_t> bgra(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Bytes are in the order blue, green, red, alpha. The pixel at x 10, y 5 gets 0, 0, 255,
      // 255, opaque red, and the one at x 40, y 20 gets 255, 0, 0, 0, blue but fully transparent.
      uint8_t* p = &bgra[(size_t(y) * w + x) * 4];
      p[0] = x < w / 2 ? 0 : 255;
      p[1] = 0;
      p[2] = x < w / 2 ? 255 : 0;
      p[3] = y < h / 2 ? 255 : 0;
    }
  BITMAPHANDLE bitmap = {};
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 32, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, bgra.data(), int64_t(bgra.size())));
  PdfEngineStampAnnotInfo stamp = {};
  stamp.verticalAlignment = 4;
  // The stamp points to the bitmap on the stack, so the bitmap must stay valid until the
  // appearance has been generated. It is freed further down.
  stamp.bitmap = &bitmap;
  PdfEngineAnnotation item = {};
  item.kind = PDF_ENGINE_ANNOT_STAMP;
  item.kindInfo = &stamp;
  const char* dict = "<< /Type /Annot /Subtype /Stamp /Rect [100 100 300 200] /Name /OurPicture /BS << /W 0 >> >>";
  ASSERT_EQ(VK_SUCCESS, pdfengine::GenerateAppearance(session_, &item, dict, strlen(dict)));
  handles_.push_back(item.appearanceHandle);
  pdf_obj* ap = pdfengine::AppearanceHandleObject(item.appearanceHandle, nullptr);
  pdf_obj* xobjects = pdf_dict_getp(ctx_, pdf_dict_get(ctx_, ap, PDF_NAME(N)), "Resources/XObject");
  pdf_obj* image = nullptr;
  // Takes the first image among the form's XObjects. Without a resource dictionary the length is
  // 0, image stays null and the assertion below stops the test.
  for (int i = 0; i < pdf_dict_len(ctx_, xobjects) && !image; ++i) {
    pdf_obj* x = pdf_dict_get_val(ctx_, xobjects, i);
    if (pdf_name_eq(ctx_, pdf_dict_get(ctx_, x, PDF_NAME(Subtype)), PDF_NAME(Image))) image = x;
  }
  ASSERT_NE(nullptr, image);
  // JPEG carries no alpha channel, so the transparency has to travel in the separate grey image
  // checked below.
  EXPECT_TRUE(pdf_name_eq(ctx_, pdf_dict_get(ctx_, image, PDF_NAME(Filter)), PDF_NAME(DCTDecode)));
  EXPECT_EQ(w, pdf_dict_get_int(ctx_, image, PDF_NAME(Width)));
  EXPECT_TRUE(pdf_name_eq(ctx_, pdf_dict_get(ctx_, image, PDF_NAME(ColorSpace)), PDF_NAME(DeviceRGB)));
  pdf_obj* mask = pdf_dict_get(ctx_, image, PDF_NAME(SMask));
  EXPECT_TRUE(pdf_name_eq(ctx_, pdf_dict_get(ctx_, mask, PDF_NAME(ColorSpace)), PDF_NAME(DeviceGray)));
  V_FreeBitmap(&bitmap);
  const std::string stem = pdf_fixtures::ScratchDir() + "/bitmap-stamp";
  fz_try(ctx_) { pdf_save_document(ctx_, doc_, (stem + ".pdf").c_str(), nullptr); }
  fz_catch(ctx_) { FAIL() << "session document not saved"; }
  ASSERT_EQ(0, pdf_fixtures::RunCommand("pdftoppm -r 72 -singlefile '" + stem + ".pdf' '" + stem + "'"));
  pdf_fixtures::NetpbmImage page;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(stem + ".ppm", &page));
  ASSERT_EQ(612, page.w);
  // Turns a point in PDF units into the address of its RGB sample on a page 792 high: y 180 is row
  // 612.
  auto at = [&](int x, int y) { return &page.samples[(size_t(792 - y) * page.w + x) * 3]; };
  // The picture is 64 by 32 and the rectangle 200 by 100, the same shape, so its middle lies at x
  // 200, y 150. The first two points are above that line on either side, and the third is below
  // it, where the page should show through.
  const uint8_t* left = at(140, 180);
  const uint8_t* right = at(260, 180);
  const uint8_t* clear = at(200, 120);
  // The limits leave room for JPEG loss, which keeps the colours from being exactly 255 and 0.
  EXPECT_GT(left[0], 200);
  EXPECT_LT(left[2], 60);
  EXPECT_LT(right[0], 60);
  EXPECT_GT(right[2], 200);
  EXPECT_GT(clear[0], 230);
  EXPECT_GT(clear[1], 230);
  // Bitmaps the image writer refuses leave no object behind.
  BITMAPHANDLE mono = {};
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&mono, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 8, 8, 1, VK_ORDER_BGR,
                                       nullptr, VK_VIEW_TOPLEFT, nullptr, 0));
  pdf_obj* out = nullptr;
  // The number of objects is noted first, so that a refused bitmap can be shown to have added
  // none.
  const int objects = pdf_xref_len(ctx_, doc_);
  EXPECT_EQ(VK_ERR_UNSUPPORTED_DEPTH, pdfengine::add_bitmap_image(ctx_, doc_, &mono, 0, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(objects, pdf_xref_len(ctx_, doc_));
  EXPECT_EQ(VK_ERR_NULL_POINTER, pdfengine::add_bitmap_image(ctx_, doc_, &mono, 1, nullptr));
  // The copy shares its pixels with mono and differs in its size field alone, so just one of the
  // two is freed.
  BITMAPHANDLE bad = mono;
  bad.uStructSize = 100;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, pdfengine::add_bitmap_image(ctx_, doc_, &bad, 1, &out));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, pdfengine::add_bitmap_image(ctx_, doc_, nullptr, 1, &out));
  V_FreeBitmap(&mono);
}

// Fonts written for free text are put aside and subset by the deferred
// pass: fontTools finds outlines only for the glyphs the text uses.
TEST_F(AnnotPdfmarkTest, PutAsideFontsKeepOnlyTheGlyphsUsed) {
  const char* dict = "<< /Type /Annot /Subtype /FreeText /Rect [100 300 400 360] /Contents (abc cab) "
                     "/DA (/Helv 18 Tf 0 0 0 rg) >>";
  PdfEngineAnnotation item = {};
  ASSERT_EQ(VK_SUCCESS, pdfengine::GenerateAppearance(session_, &item, dict, strlen(dict)));
  handles_.push_back(item.appearanceHandle);
  const std::string text = Write(item.appearanceHandle, "F1");
  ASSERT_EQ(VK_SUCCESS, status_);
  const std::string deferred = Write(nullptr);
  ASSERT_EQ(VK_SUCCESS, status_);
  // Each object is defined once (by the handle's text); the deferred pass
  // fills the fonts put aside.
  const std::string all = text + deferred;
  size_t defined = 0;
  for (size_t at = all.find("/_objdef {"); at != std::string::npos; at = all.find("/_objdef {", at + 1)) {
    // Cuts out the name with both braces: the opening one is 9 characters after the match, and for
    // "/_objdef {A}" the length is 11 - 0 - 8, which gives "{A}". With the closing brace included,
    // a name does not match a longer one that starts the same way.
    const std::string name = all.substr(at + 9, all.find('}', at) - at - 8);
    EXPECT_EQ(1u, Occurrences(all, "/_objdef " + name)) << name;
    ++defined;
  }
  EXPECT_GT(defined, 1u);
  EXPECT_NE(std::string::npos, deferred.find("/PUT pdfmark"));
  const std::string stem = pdf_fixtures::ScratchDir() + "/subset-fonts";
  // Saved after the deferred pass, so that the file holds the cut fonts.
  fz_try(ctx_) { pdf_save_document(ctx_, doc_, (stem + ".pdf").c_str(), nullptr); }
  fz_catch(ctx_) { FAIL() << "session document not saved"; }
  // Prints two numbers for a font program found in the file: glyphs with outlines and glyphs in
  // total. A font without a glyf table has its glyph count printed twice, as there the unused
  // glyphs are expected to be gone altogether.
  const std::string script =
      "import sys, io, fitz\n"
      "from fontTools.ttLib import TTFont\n"
      "doc = fitz.open(sys.argv[1])\n"
      "for xref in range(1, doc.xref_length()):\n"
      "    for key in ('FontFile2', 'FontFile3'):\n"
      "        t, v = doc.xref_get_key(xref, key)\n"
      "        if t != 'xref': continue\n"
      "        f = TTFont(io.BytesIO(doc.xref_stream(int(v.split()[0]))))\n"
      "        if 'glyf' in f:\n"
      "            g = f['glyf']\n"
      "            print(sum(1 for n in f.getGlyphOrder() if g[n].numberOfContours != 0), len(f.getGlyphOrder()))\n"
      "        else:\n"
      "            print(len(f.getGlyphOrder()), len(f.getGlyphOrder()))\n";
  std::ofstream(stem + ".py") << script;
  ASSERT_EQ(0, pdf_fixtures::RunCommand("/usr/bin/python3 '" + stem + ".py' '" + stem + ".pdf' > '" + stem +
                                        ".txt' 2>&1"));
  std::ifstream counts(stem + ".txt");
  int fonts = 0;
  // Reads pairs until the input ends or is not a number, and counts the fonts as it goes.
  for (int outlined, total; counts >> outlined >> total; ++fonts) {
    std::printf("font %d: %d glyphs with outlines of %d\n", fonts, outlined, total);
    EXPECT_LE(outlined, 4) << "a, b, c and .notdef at most";
    EXPECT_GE(outlined, 3) << "a, b and c kept";
  }
  // Without this the loop would also pass when no embedded font was found.
  EXPECT_GE(fonts, 1);
  // pdffonts sees it embedded as a subset (the tag before its name).
  EXPECT_EQ(0, pdf_fixtures::RunCommand("pdffonts '" + stem + ".pdf' | grep -Eq '^[A-Z]{6}\\+.* yes +yes'"));
  // The subset still shows the text, and its new ToUnicode map reads back.
  ASSERT_EQ(0, pdf_fixtures::RunCommand("pdftotext '" + stem + ".pdf' '" + stem + "-words.txt'"));
  std::ifstream words(stem + "-words.txt");
  std::string first, second;
  // Reading word by word ignores the spacing and line breaks that pdftotext chooses.
  words >> first >> second;
  EXPECT_EQ("abc", first);
  EXPECT_EQ("cab", second);
}

}  // namespace annot_pdfmark_test
