// Appearances as pdfmark text: layout, named objects, streams in chunks,
// objects that hold themselves, and Ghostscript's pdfwrite as the judge.
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <fstream>
#include <string>

#include "DocWrt/AccountedBuffer.h"
#include "EngineFixtures.h"
#include "PdfAnnotSession.h"
#include "PdfAnnotSessionState.h"
#include "PdfFixtures.h"
#include "vkpdfpsengine_annot.h"
#include "vkstatus.h"

namespace annot_pdfmark_test {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class AnnotPdfmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VK_SUCCESS, pdfengine::StartAppearanceSession(&session_));
    ctx_ = session_->document.context;
    doc_ = session_->document.document;
  }
  void TearDown() override {
    for (void* h : handles_) pdfengine::FreeAppearanceHandle(h);
    pdfengine::StopAppearanceSession(session_);
  }
  // A handle on an object parsed from text (an indirect one when asked).
  void* Handle(pdf_obj* obj) {
    void* h = pdfengine::NewAppearanceHandle(obj, session_);
    pdf_drop_obj(ctx_, obj);
    handles_.push_back(h);
    return h;
  }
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
  EXPECT_EQ("/AP << \n/A  1 \n/B  [1  2.500000  /N  ] \n/C  true \n>>\n",
            Write(Handle(Parse("<< /A 1 /B [1 2.5 /N] /C true >>"))));
  // The engine's own keys are never written.
  EXPECT_EQ("/AP << /A  1  >> ", Write(Handle(Parse("<< /A 1 /VWriteAnnotFlagKey 0 >>"))));
}

TEST_F(AnnotPdfmarkTest, NamedStreamsAndLargeDataInChunks) {
  const std::string data(40u << 20, 'a');
  pdf_obj* stream = nullptr;
  fz_buffer* bytes = fz_new_buffer_from_copied_data(ctx_, reinterpret_cast<const unsigned char*>(data.data()),
                                                    data.size());
  stream = pdf_add_stream(ctx_, doc_, bytes, nullptr, 0);
  fz_drop_buffer(ctx_, bytes);
  pdf_obj* ap = pdf_new_dict(ctx_, doc_, 1);
  pdf_dict_put(ctx_, ap, PDF_NAME(N), stream);
  pdf_drop_obj(ctx_, stream);
  const std::string text = Write(Handle(ap), "O0031003200200030.1f");
  ASSERT_EQ(VK_SUCCESS, status_);
  EXPECT_EQ(0u, text.find("/AP << /N  {O0031003200200030.1f.N.stream}\n[ /_objdef {O0031003200200030.1f.N.stream} "
                          "/type /stream /OBJ pdfmark\n"));
  // The dictionary's /PUT and three of data: 16 MiB, 16 MiB and the rest.
  EXPECT_EQ(4u, Occurrences(text, "/PUT pdfmark"));
  EXPECT_EQ(1u, Occurrences(text, "/CLOSE pdfmark"));
  EXPECT_GT(text.size(), data.size());
}

TEST_F(AnnotPdfmarkTest, AnObjectHoldingItselfIsWrittenOnce) {
  pdf_obj* self = pdf_add_new_dict(ctx_, doc_, 2);
  pdf_dict_put(ctx_, self, PDF_NAME(Type), PDF_NAME(XObject));
  pdf_dict_puts(ctx_, self, "Self", self);
  pdf_obj* ap = pdf_new_dict(ctx_, doc_, 1);
  pdf_dict_put(ctx_, ap, PDF_NAME(N), self);
  pdf_drop_obj(ctx_, self);
  const std::string text = Write(Handle(ap));
  ASSERT_EQ(VK_SUCCESS, status_);
  EXPECT_EQ(1u, Occurrences(text, "/OBJ pdfmark"));
  EXPECT_EQ(1u, Occurrences(text, "/Self  {O1.N.dict}"));
}

TEST_F(AnnotPdfmarkTest, SharedFontsAreDefinedOnceAndNamesReused) {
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
  EXPECT_EQ(1u, Occurrences(a + b, "/type /dict /OBJ pdfmark"));
  EXPECT_EQ(1u, Occurrences(b, "{A.Resources.Font.F1.dict}"));
  // Another session names it as the first did.
  pdfengine::PdfAppearanceSession* other = nullptr;
  ASSERT_EQ(VK_SUCCESS, pdfengine::StartAppearanceSession(&other));
  const std::string c = Write(second, "C", other);
  EXPECT_EQ(1u, Occurrences(c, "/_objdef {A.Resources.Font.F1.dict}"));
  pdfengine::StopAppearanceSession(other);
  pdf_drop_obj(ctx_, font);
}

TEST_F(AnnotPdfmarkTest, FlatTextsAndArguments) {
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
    const std::string name = "O" + std::to_string(index++);
    const std::string text = Write(handle, name.c_str());
    ASSERT_EQ(VK_SUCCESS, status_);
    pdf_obj* parsed = Parse(dict);
    const fz_rect r = pdf_dict_get_rect(ctx_, parsed, PDF_NAME(Rect));
    const char* subtype = pdf_to_name(ctx_, pdf_dict_get(ctx_, parsed, PDF_NAME(Subtype)));
    pdf_drop_obj(ctx_, parsed);
    char head[160];
    snprintf(head, sizeof head, "[ /Rect [%g %g %g %g] /Subtype /%s /F 4 ", r.x0, r.y0, r.x1, r.y1, subtype);
    ps += std::string(head) + text + " /ANN pdfmark\n";
  }
  ps += Write(nullptr) + "showpage\n";
  const std::string dir = pdf_fixtures::ScratchDir();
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
    for (int y = 600 - b[3]; y < 600 - b[1]; ++y)
      for (int x = b[0]; x < b[2]; ++x) inked += image.samples[size_t(y) * image.w + x] < 200;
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
    const std::string stem = dir + "/kind" + std::to_string(index);
    const std::string text = Write(handle, ("K" + std::to_string(index++)).c_str());
    ASSERT_EQ(VK_SUCCESS, status_);
    fz_try(ctx_) { pdf_save_document(ctx_, doc_, (stem + "-ours.pdf").c_str(), nullptr); }
    fz_catch(ctx_) { FAIL() << "session document not saved"; }
    pdf_obj* parsed = Parse(dict);
    const fz_rect r = pdf_dict_get_rect(ctx_, parsed, PDF_NAME(Rect));
    const char* subtype = pdf_to_name(ctx_, pdf_dict_get(ctx_, parsed, PDF_NAME(Subtype)));
    char head[200];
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
    for (uint8_t v : rebuilt.rgb) inked += v < 200;
    EXPECT_GT(inked, 300u);  // not two empty pages
    EXPECT_GT(engine_fixtures::BlurredSsim(ours, rebuilt), 0.95);
  }
}

}  // namespace annot_pdfmark_test
