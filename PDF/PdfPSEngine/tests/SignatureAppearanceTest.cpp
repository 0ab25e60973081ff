// The layered signature appearance, read back by pikepdf and pdftotext.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <algorithm>
#include <array>
#include <regex>
#include <vector>
#include <string>

#include "PdfContentFilter.h"
#include "PdfFixtures.h"

namespace signature_appearance_test {

using pdf_fixtures::ScopedContext;


// A one-page document with a signature widget (no AcroForm), signed
// appearance built and saved; the path.
std::string SignedFile(fz_context* ctx, const char* name, const char* rect, const char* da, const char* dn,
                       const char* date) {
  const std::string out = pdf_fixtures::ScratchDir() + "/sig-" + name + ".pdf";
  // The document starts out empty, so the page, the widget and the links between them are built by
  // hand below, and the appearance is made last, once the widget can be found through its page.
  pdf_document* doc = pdf_create_document(ctx);
  pdf_page* page = nullptr;
  fz_try(ctx) {
    pdf_obj* po = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 400, 300), 0, nullptr, nullptr);
    pdf_insert_page(ctx, doc, -1, po);
    // The page tree holds its own reference after the insertion, and this lookup lends one from
    // the tree. So po can be dropped next while pageObj stays usable and needs no drop.
    pdf_obj* pageObj = pdf_lookup_page_obj(ctx, doc, 0);
    pdf_drop_obj(ctx, po);
    char text[512];
    // rect and da go into PDF syntax as they are: rect must be four numbers, and parentheses in da
    // must balance or the literal string ends early. The whole text has to fit in 512 bytes, as
    // snprintf cuts the rest.
    snprintf(text, sizeof text, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Sig1) /Rect [%s] /DA (%s) >>", rect,
             da);
    // Adding the dictionary to the document gives an indirect reference, so widget and page can
    // point at each other through P and Annots. The push below hands w over to the array; w must
    // not be used after it.
    pdf_obj* w = pdf_add_object_drop(ctx, doc, pdf_fixtures::ParsePdfObject(ctx, doc, text));
    pdf_dict_put(ctx, w, PDF_NAME(P), pageObj);
    pdf_array_push_drop(ctx, pdf_dict_put_array(ctx, pageObj, PDF_NAME(Annots), 1), w);
    // Loading is when MuPDF collects the widgets from Annots, so the page is loaded after the
    // array is filled; before that pdf_first_widget would find nothing.
    page = pdf_load_page(ctx, doc, 0);
    build_signature_appearance(ctx, doc, pdf_first_widget(ctx, page), "Jane Signer", dn, date);
    pdf_write_options opts = pdf_default_write_options;
    pdf_save_document(ctx, doc, out.c_str(), &opts);
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
  }
  // An error at any step above ends as an empty path, which the tests check before reading the
  // file.
  fz_catch(ctx) return "";
  return out;
}

// pikepdf's view: main content, FRM content, n0 content, n2 content, DR.
std::string Layers(const std::string& file) {
  // Takes the first /Sig annotation of page one and walks from its N appearance to FRM, then to n0
  // and n2. Each stream is printed right after its label, so a search for "MAIN /FRM Do" also
  // proves that the stream starts there. Errors share the output, so a missing layer shows up as a
  // Python traceback in the failure message.
  return pdf_fixtures::CommandText("/usr/bin/python3 -c \"\nimport pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                    "w=[a for a in p.pages[0].Annots if a.get('/FT')=='/Sig'][0]\nn=w.AP.N\n"
                    "f=n.Resources.XObject.FRM\nx=f.Resources.XObject\n"
                    "print('MAIN', n.read_bytes().decode())\nprint('FRM', f.read_bytes().decode())\n"
                    "print('N0', x.n0.read_bytes().decode())\nprint('N2', x.n2.read_bytes().decode(errors='replace'))\n"
                    "print('DR', sorted(p.Root.AcroForm.DR.keys()))\n\" '" + file + "' 2>&1");
}

TEST(SignatureAppearance, LayersHoldTheLogoNameAndDetails) {
  ScopedContext sc;
  struct DateCase {
    const char* date;
    std::string expect;
  } cases[] = {{"D:20260102030405Z", "D:20260102030405Z"}, {nullptr, ""}};
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.date ? c.date : "now");
    const std::string file = SignedFile(sc.ctx, c.date ? "dated" : "now", "20 20 380 140", "/Helv 0 Tf 0 0 1 rg",
                                        "cn=Jane Signer, o=Example, c=DE", c.date);
    ASSERT_FALSE(file.empty());
    const std::string layers = Layers(file);
    EXPECT_NE(layers.find("MAIN /FRM Do"), std::string::npos) << layers;
    EXPECT_NE(layers.find("FRM q 1 0 0 1 0 0 cm /n0 Do Q q 1 0 0 1 0 0 cm /n2 Do Q"), std::string::npos);
    EXPECT_NE(layers.find("N0 % DSBlank"), std::string::npos);
    // Compared as text, not as numbers: the same colour written with leading zeros would fail.
    EXPECT_NE(layers.find(".14509805 .44705884 .6745098 rg"), std::string::npos);  // the logo
    // A new DR, holding only the font the DA asked for.
    EXPECT_NE(layers.find("DR ['/Font']"), std::string::npos) << layers;
    // Lines break where the fitting put them: compare with single spaces.
    const std::string text =
        std::regex_replace(pdf_fixtures::CommandText("pdftotext -q -raw '" + file + "' -"), std::regex("\\s+"), " ");
    EXPECT_NE(text.find("Jane Signer"), std::string::npos) << text;
    EXPECT_NE(text.find("Digitally signed by Jane Signer"), std::string::npos) << text;
    EXPECT_NE(text.find("DN: cn=Jane Signer, o=Example, c=DE"), std::string::npos) << text;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Date: (D:[0-9]{14}Z)"))) << text;
    // With a null date the value can't be known beforehand, so that case checks the shape alone:
    // D:, fourteen digits and Z.
    if (!c.expect.empty()) EXPECT_EQ(m[1].str(), c.expect);
  }
}

// Word boxes of pdftotext -bbox as (x0, y0, x1, y1) in its page space.
std::vector<std::array<double, 4>> WordBoxes(const std::string& file) {
  const std::string html = pdf_fixtures::CommandText("pdftotext -q -bbox '" + file + "' -");
  std::vector<std::array<double, 4>> boxes;
  std::regex word("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return boxes;
}

TEST(SignatureAppearance, LongNamesAreSetSmallerInsideTheRightHalf) {
  ScopedContext sc;
  const std::string shortDn = SignedFile(sc.ctx, "short", "20 20 380 140", "/Helv 0 Tf 0 g", "cn=A", "D:1");
  std::string dn = "cn=Jane Signer";
  // Each round adds five words, so the twelve of them put 60 words into the DN, well above the 30
  // asked for below.
  for (int i = 0; i < 12; ++i) dn += ", ou=Department of Long Names " + std::to_string(i);
  const std::string longDn = SignedFile(sc.ctx, "long", "20 20 380 140", "/Helv 0 Tf 0 g", dn.c_str(), "D:1");
  ASSERT_FALSE(shortDn.empty());
  ASSERT_FALSE(longDn.empty());
  auto height = [](const std::vector<std::array<double, 4>>& b, double minX) {
    double smallest = 1e9;
    for (auto& w : b)
      if (w[0] >= minX) smallest = std::min(smallest, w[3] - w[1]);
    return smallest;
  };
  const auto longBoxes = WordBoxes(longDn);
  ASSERT_GT(longBoxes.size(), 30u);
  // Page y runs down from 300: the field is 160..280, its right half x >= 200.
  int right = 0;
  for (auto& w : longBoxes) {
    // The Rect spans 20 to 380, so its middle is x = 200; 199 leaves a point of slack. In y, 300 -
    // 140 = 160 and 300 - 20 = 280, and the limits below allow half a point beyond the field.
    if (w[0] < 199) continue;
    ++right;
    EXPECT_LE(w[2], 380.5);
    EXPECT_GE(w[1], 159.5);
    EXPECT_LE(w[3], 280.5) << pdf_fixtures::CommandText("pdftotext -q -bbox '" + longDn + "' - | head -30");
  }
  EXPECT_GT(right, 30);
  EXPECT_LT(height(longBoxes, 199), 0.6 * height(WordBoxes(shortDn), 199));
}

TEST(SignatureAppearance, CmykTextKeepsAnRgbLogoAndEmptyFieldsGetNoText) {
  ScopedContext sc;
  const std::string cmyk = SignedFile(sc.ctx, "cmyk", "20 20 380 140", "/Helv 10 Tf 0 1 1 0 k", "cn=C", "D:1");
  const std::string layers = Layers(cmyk);
  EXPECT_NE(layers.find("0 1 1 0 k"), std::string::npos) << layers;
  EXPECT_NE(layers.find(".14509805 .44705884 .6745098 rg"), std::string::npos);
  // A Rect of zero height: the forms exist, no text is set.
  const std::string flat = SignedFile(sc.ctx, "flat", "20 20 380 20", "/Helv 0 Tf 0 g", "cn=C", "D:1");
  ASSERT_FALSE(flat.empty());
  const std::string flatLayers = Layers(flat);
  EXPECT_NE(flatLayers.find("MAIN /FRM Do"), std::string::npos) << flatLayers;
  // BT opens a text object in PDF content, so its absence from the printed layers shows that no
  // text was set.
  EXPECT_EQ(flatLayers.find("BT"), std::string::npos) << flatLayers;
}

}  // namespace signature_appearance_test
