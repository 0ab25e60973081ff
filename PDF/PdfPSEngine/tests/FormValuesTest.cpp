/*
 * Form fields are changed in place with the engine's toggle, text and choice calls, and the result
 * is judged mostly from outside: the document is saved, a Python script reads V and AS back as
 * text, and mutool renders the page so pixels can be compared with those states. FormDoc owns the
 * context and the open document, and Field finds the objects that the calls change. Calls that can
 * throw run inside fz_try and leave a status to check after the block. Inputs and outputs have
 * fixed names in the scratch folder, so the tests that need a form make it again first.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"

namespace form_values_test {

// An unset variable gives an empty path and not null, because a std::string cannot be built from a
// null pointer.
std::string FormScript() {
  const char* s = getenv("VK_PDF_FORM_FIXTURE_SCRIPT");
  return s ? s : "";
}

// A fresh copy of the pikepdf-made form in the scratch folder.
std::string MakeForm() {
  const std::string out = pdf_fixtures::ScratchDir() + "/form.pdf";
  // The quotes keep a path with spaces in one shell word, so the paths themselves must hold no
  // single quote. An empty result means the script failed, and the tests assert on it before they
  // open anything.
  if (pdf_fixtures::RunCommand("/usr/bin/python3 '" + FormScript() + "' make '" + out + "'") != 0) return "";
  return out;
}

// pikepdf's reading of V, AS and I of every field and widget.
std::string ReadBack(const std::string& path) {
  const std::string out = pdf_fixtures::ScratchDir() + "/form-read.txt";
  // The script prints its reading, so the shell sends it to a file that is read back here. A
  // failure returns a marker text, which then shows up in the caller's string comparison.
  if (pdf_fixtures::RunCommand("/usr/bin/python3 '" + FormScript() + "' read '" + path + "' >'" + out + "'") != 0)
    return "<read failed>";
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  return std::string(bytes.begin(), bytes.end());
}

// Saves the document and gives pikepdf's reading of it.
std::string SaveAndReadBack(fz_context* ctx, pdf_document* doc, const std::string& saved) {
  // Written only in the catch block, after the jump, so it needs no fz_var.
  int failed = 0;
  fz_try(ctx) { pdf_save_document(ctx, doc, saved.c_str(), nullptr); }
  fz_catch(ctx) { failed = v_pdf_status_from_error(ctx); }
  return failed == 0 ? ReadBack(saved) : "<save failed>";
}

// The field named name (top level), or its kid by index.
pdf_obj* Field(fz_context* ctx, pdf_document* doc, const char* name, int kid = -1) {
  // Every call walks from the trailer again, so it sees edits made since the last one. The
  // pointers returned are borrowed from the document and must not be dropped by the caller.
  pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
  for (int i = 0; i < pdf_array_len(ctx, fields); ++i) {
    pdf_obj* f = pdf_array_get(ctx, fields, i);
    if (std::string(pdf_to_text_string(ctx, pdf_dict_get(ctx, f, PDF_NAME(T)))) == name)
      return kid < 0 ? f : pdf_array_get(ctx, pdf_dict_get(ctx, f, PDF_NAME(Kids)), kid);
  }
  // A missing name gives null. The tests expect the toggle and choice calls to accept null, so a
  // misspelt name there shows up in the read-back and not as an error at the call.
  return nullptr;
}

// The context is declared before doc, so it exists when the constructor opens the file and is
// still alive while the destructor body drops the document. A failed open leaves doc null, which
// the tests assert on.
struct FormDoc {
  pdf_fixtures::ScopedContext c;
  pdf_document* doc = nullptr;
  explicit FormDoc(const std::string& path) {
    fz_try(c.ctx) { doc = pdf_open_document(c.ctx, path.c_str()); }
    fz_catch(c.ctx) { doc = nullptr; }
  }
  ~FormDoc() {
    // Marks are looked up by the document's address, so they are forgotten while that address
    // still belongs to this document. This also runs with a null document after a failed open.
    v_pdf_forget_regeneration_marks(doc);
    pdf_drop_document(c.ctx, doc);
  }
};

}  // namespace form_values_test

using form_values_test::Field;

TEST(FormValues, TogglesValuesAndChoicesReadBackWithPikepdf) {
  const std::string path = form_values_test::MakeForm();
  ASSERT_FALSE(path.empty());
  form_values_test::FormDoc f(path);
  ASSERT_NE(f.doc, nullptr);
  fz_context* ctx = f.c.ctx;
  pdf_document* doc = f.doc;
  int failed = 0;
  // Only EXPECT macros belong inside the block: an ASSERT returns from the function and would
  // leave MuPDF's exception stack unpopped. The first error skips the remaining edits and is
  // reported by the ASSERT on failed.
  fz_try(ctx) {
    pdf_obj* cb = Field(ctx, doc, "cb");
    v_pdf_toggle_widget(ctx, doc, cb);  // on
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, cb, PDF_NAME(AS)), PDF_NAME(Yes)));
    v_pdf_toggle_widget(ctx, doc, cb);  // off: state and value Off
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, cb, PDF_NAME(AS)), PDF_NAME(Off)));
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, cb, PDF_NAME(V)), PDF_NAME(Off)));
    // Ends on, so the saved file must show /Yes for both V and AS.
    v_pdf_toggle_widget(ctx, doc, cb);  // on again
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "cbg", 0));
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "rg", 1));
    // A second choice in the same group: button 1 was just turned on and has to go off again,
    // which the read-back shows as rg.1 /Off with V /c.
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "rg", 2));
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "rgn", 0));  // on, NoToggleToOff: stays on
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, so \x9Fe would be one escape. The last character is four UTF-8 bytes long and would
    // need a surrogate pair in UTF-16. The value is set through the widget, yet it is read back on
    // the field.
    v_pdf_set_field_value(ctx, doc, Field(ctx, doc, "name", 0), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9D\x84\x9E");
    const char* two[] = {"beta", "gamma"};
    v_pdf_choice_widget_set_value(ctx, doc, Field(ctx, doc, "lb"), 2, two);
    const char* one[] = {"gamma"};
    v_pdf_choice_widget_set_value(ctx, doc, Field(ctx, doc, "co"), 1, one);
    // Null widgets must be passed over without an error; a throw here would make failed nonzero.
    v_pdf_toggle_widget(ctx, doc, nullptr);
    v_pdf_choice_widget_set_value(ctx, doc, nullptr, 1, one);
  }
  fz_catch(ctx) { failed = v_pdf_status_from_error(ctx); }
  ASSERT_EQ(failed, 0);

  // Values set mark the field and its widgets; toggles mark nothing.
  EXPECT_TRUE(v_pdf_needs_regeneration(ctx, doc, Field(ctx, doc, "name")));
  EXPECT_TRUE(v_pdf_needs_regeneration(ctx, doc, Field(ctx, doc, "name", 0)));
  EXPECT_TRUE(v_pdf_needs_regeneration(ctx, doc, Field(ctx, doc, "lb")));
  EXPECT_FALSE(v_pdf_needs_regeneration(ctx, doc, Field(ctx, doc, "cb")));
  // Clearing removes the mark but not the value: the read-back below still finds beta and gamma.
  v_pdf_clear_regeneration(ctx, doc, Field(ctx, doc, "lb"));
  EXPECT_FALSE(v_pdf_needs_regeneration(ctx, doc, Field(ctx, doc, "lb")));

  // A name of its own keeps the save from overwriting the file that the open document was read
  // from.
  const std::string saved = pdf_fixtures::ScratchDir() + "/form-saved.pdf";
  // The reading has a V line for each field and an AS line for each widget, with kids numbered
  // after a dot. Comparing the whole text also catches a change to a field that no call touched.
  EXPECT_EQ(form_values_test::SaveAndReadBack(ctx, doc, saved),
            "cb V /Yes\ncb AS /Yes\n"
            "cbg V /Yes\ncbg.0 AS /Yes\ncbg.1 AS /Off\n"
            "rg V /c\nrg.0 AS /Off\nrg.1 AS /Off\nrg.2 AS /c\n"
            "rgn V /a\nrgn.0 AS /a\nrgn.1 AS /Off\nrgn.2 AS /Off\n"
            "name V (Gr\xC3\xBC\xC3\x9F" "e \xF0\x9D\x84\x9E)\nname.0 AS /N\n"
            "lb V [(beta) (gamma)]\nlb AS /N\n"
            "co V (gamma)\nco AS /N\n");

  // mutool shows a mark exactly where AS is on.
  const std::string image = pdf_fixtures::ScratchDir() + "/form.pnm";
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(saved, 1, "-r 72 -c gray", image));
  pdf_fixtures::NetpbmImage pix;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(image, &pix));
  // At 72 dpi a point is one pixel, so a width of 300 confirms that the positions below can be
  // used without scaling.
  ASSERT_EQ(pix.w, 300);
  struct Spot {
    int x, y;
    bool on;
  };
  // Positions are the widgets' lower left corners in points, measured from the bottom of the page.
  // The flags repeat the AS values read back above.
  const Spot spots[] = {{20, 250, true},  {60, 250, true},  {100, 250, false}, {20, 200, false}, {60, 200, false},
                        {100, 200, true}, {20, 150, true},  {60, 150, false},  {100, 150, false}};
  for (const Spot& s : spots) {
    // Ten points inward from the corner lands inside the mark. PDF heights count upwards and image
    // rows downwards, so y is flipped on a page taken to be 300 high: {20, 250} becomes px 30, py
    // 40.
    const int px = s.x + 10, py = 300 - (s.y + 10);
    // One gray byte per pixel, so px 30, py 40 is sample 40 * 300 + 30 = 12030. Values below 128
    // count as dark.
    EXPECT_EQ(pix.samples[size_t(py) * pix.w + px] < 128, s.on) << "widget at " << s.x << "," << s.y;
  }
}

// The type stored in V depends on the field: a name for a button, a string for text and choice
// fields.
TEST(FormValues, ValueTypesFollowTheField) {
  const std::string path = form_values_test::MakeForm();
  ASSERT_FALSE(path.empty());
  form_values_test::FormDoc f(path);
  ASSERT_NE(f.doc, nullptr);
  fz_context* ctx = f.c.ctx;
  int failed = 0;
  fz_try(ctx) {
    // A check box widget's value goes to its named parent, as a name.
    v_pdf_set_field_value(ctx, f.doc, Field(ctx, f.doc, "cbg", 1), "Other");
    // A null value is stored as a string of length 0; V is not removed, as the checks below
    // require.
    v_pdf_set_field_value(ctx, f.doc, Field(ctx, f.doc, "name", 0), nullptr);
    v_pdf_set_field_value(ctx, f.doc, Field(ctx, f.doc, "co"), "plain");
  }
  fz_catch(ctx) { failed = v_pdf_status_from_error(ctx); }
  ASSERT_EQ(failed, 0);
  pdf_obj* cbg = Field(ctx, f.doc, "cbg");
  EXPECT_TRUE(pdf_is_name(ctx, pdf_dict_get(ctx, cbg, PDF_NAME(V))));
  EXPECT_STREQ(pdf_to_name(ctx, pdf_dict_get(ctx, cbg, PDF_NAME(V))), "Other");
  // The widget itself must stay without V, since the value belongs to the parent that carries the
  // name.
  EXPECT_EQ(pdf_dict_get(ctx, Field(ctx, f.doc, "cbg", 1), PDF_NAME(V)), nullptr);
  pdf_obj* empty = pdf_dict_get(ctx, Field(ctx, f.doc, "name"), PDF_NAME(V));
  EXPECT_TRUE(pdf_is_string(ctx, empty));
  EXPECT_EQ(pdf_to_str_len(ctx, empty), 0u);
  pdf_obj* plain = pdf_dict_get(ctx, Field(ctx, f.doc, "co"), PDF_NAME(V));
  // Built with the stored length, so a two-byte encoding of the text would differ here in both
  // length and bytes.
  EXPECT_EQ(std::string(pdf_to_str_buf(ctx, plain), pdf_to_str_len(ctx, plain)), "plain");  // ASCII stays bytes
  // An option list that is not there is refused.
  fz_try(ctx) { v_pdf_choice_widget_set_value(ctx, f.doc, Field(ctx, f.doc, "lb"), 2, nullptr); }
  // The earlier ASSERT left failed at 0, so a negative value can only come from this second block.
  fz_catch(ctx) { failed = v_pdf_status_from_error(ctx); }
  EXPECT_LT(failed, 0);
}

namespace form_values_lo_test {

// The rectangle is in PDF points with y growing upwards, so y1 is the top edge.
struct LoWidget {
  std::string label;  // "field" or "field.index", as the read-back names it
  double x0, y0, x1, y1;
};

// pikepdf's list of button widgets with their rectangles.
std::vector<LoWidget> ButtonWidgets(const std::string& path) {
  const std::string out = pdf_fixtures::ScratchDir() + "/lo-form-widgets.txt";
  std::vector<LoWidget> list;
  // A failed script gives an empty list, which the caller's check on the number of widgets turns
  // into a failure.
  if (pdf_fixtures::RunCommand("/usr/bin/python3 '" + form_values_test::FormScript() + "' widgets '" + path +
                               "' >'" + out + "'") != 0)
    return list;
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string name, state;
  int index = 0;
  LoWidget w;
  // Reading stops at the first row that does not parse in full, so damaged output shortens the
  // list. The state is read only to step over it.
  while (in >> name >> index >> state >> w.x0 >> w.y0 >> w.x1 >> w.y1) {
    // Only these two fields have several widgets. The others drop their index, so that labels
    // match the names in the read-back, such as "box1" beside "colour.1".
    const bool group = name == "colour" || name == "size";
    w.label = group ? name + "." + std::to_string(index) : name;
    list.push_back(w);
  }
  return list;
}

}  // namespace form_values_lo_test

// LibreOffice's own form export: the same rules hold for its fields, and
// mutool draws a mark exactly inside the widgets left on.
TEST(FormValues, LibreOfficeFormExportFollowsTheRules) {
  const std::string path = pdf_fixtures::ScratchDir() + "/lo-form.pdf";
  ASSERT_EQ(0, pdf_fixtures::RunCommand("/usr/bin/python3 '" + form_values_test::FormScript() + "' lo '" + path +
                                        "' >/dev/null 2>&1"));
  // Pins the starting state, because a toggle's result depends on it: box1 is off, box2 on, red
  // chosen and size unset. If the export changed, this would fail before the edits are blamed.
  ASSERT_EQ(form_values_test::ReadBack(path),
            "box1 V /Off\nbox1 AS /Off\nbox2 V /Yes\nbox2 AS /Yes\n"
            "colour V /red\ncolour.0 AS /red\ncolour.1 AS /Off\ncolour.2 AS /Off\n"
            "size V /Off\nsize.0 AS /Off\nsize.1 AS /Off\n"
            "fruit V [(apple)]\ncity V (Oslo)\n");
  form_values_test::FormDoc f(path);
  ASSERT_NE(f.doc, nullptr);
  fz_context* ctx = f.c.ctx;
  pdf_document* doc = f.doc;
  int failed = 0;
  fz_try(ctx) {
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "box1"));            // on
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "box2"));            // off
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "colour", 1));       // green on, red off
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "colour", 1));       // NoToggleToOff: stays on
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "size", 0));         // small on
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "size", 0));         // no NoToggleToOff: off
    v_pdf_toggle_widget(ctx, doc, Field(ctx, doc, "size", 1));         // large on
    const char* two[] = {"pear", "plum"};
    v_pdf_choice_widget_set_value(ctx, doc, Field(ctx, doc, "fruit"), 2, two);
    const char* one[] = {"Rome"};
    v_pdf_choice_widget_set_value(ctx, doc, Field(ctx, doc, "city"), 1, one);
  }
  fz_catch(ctx) { failed = v_pdf_status_from_error(ctx); }
  ASSERT_EQ(failed, 0);
  const std::string saved = pdf_fixtures::ScratchDir() + "/lo-form-saved.pdf";
  EXPECT_EQ(form_values_test::SaveAndReadBack(ctx, doc, saved),
            "box1 V /Yes\nbox1 AS /Yes\nbox2 V /Off\nbox2 AS /Off\n"
            "colour V /green\ncolour.0 AS /Off\ncolour.1 AS /green\ncolour.2 AS /Off\n"
            "size V /large\nsize.0 AS /Off\nsize.1 AS /large\n"
            "fruit V [(pear) (plum)]\ncity V (Rome)\n");

  // Dark pixels in the middle half of each widget: a mark exactly on those on.
  const std::vector<form_values_lo_test::LoWidget> widgets = form_values_lo_test::ButtonWidgets(saved);
  // Two boxes, three colour buttons and two size buttons.
  ASSERT_EQ(widgets.size(), 7u);
  const std::string image = pdf_fixtures::ScratchDir() + "/lo-form.pnm";
  const double scale = 4;  // 288 dpi
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(saved, 1, "-r 288 -c gray", image));
  pdf_fixtures::NetpbmImage pix;
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(image, &pix));
  // The height comes from the rendered image, so the flip below follows whatever page size the
  // export used.
  const double pageHeight = pix.h / scale;
  const std::set<std::string> on = {"box1", "colour.1", "size.1"};
  for (const auto& w : widgets) {
    // Trimming a quarter from each side leaves the middle half and keeps a widget's border from
    // counting as its mark. A widget 12 points wide is trimmed by 3 on each side, leaving 6 points
    // or 24 pixels.
    const double dx = (w.x1 - w.x0) / 4, dy = (w.y1 - w.y0) / 4;
    int dark = 0;
    // The top edge y1 gives the first row because image rows run downwards. On a page 800 points
    // high, a widget from 700 to 712 with dy 3 covers rows 364 up to, but not including, 388.
    for (int py = int((pageHeight - w.y1 + dy) * scale); py < int((pageHeight - w.y0 - dy) * scale); ++py)
      for (int px = int((w.x0 + dx) * scale); px < int((w.x1 - dx) * scale); ++px)
        dark += pix.samples[size_t(py) * pix.w + px] < 128;
    EXPECT_EQ(dark > 0, on.count(w.label) == 1) << w.label << " dark pixels " << dark;
  }
}

// Marks are kept by document address: dropping a document with marks left
// (a generator that failed) must forget them, or the next document made at
// that address would regenerate appearances nobody changed.
TEST(FormValues, DroppedDocumentsLeaveNoMarks) {
  // FormDoc is not used here because its destructor forgets the marks itself; this test needs
  // pdf_drop_document alone to do it.
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = nullptr;
  pdf_obj* ref = nullptr;
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    // No object 7 has to exist: the reference holds only a number and a generation, which is
    // enough to carry a mark.
    ref = pdf_new_indirect(ctx, doc, 7, 0);
    v_pdf_mark_for_regeneration(ctx, doc, ref);
  }
  // FAIL returns from the test, which is allowed here because the exception frame is already
  // popped in the catch block.
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  EXPECT_TRUE(v_pdf_needs_regeneration(ctx, doc, ref));
  pdf_document* gone = doc;
  pdf_drop_document(ctx, doc);
  // Only the address is looked up; the reference's number is its own.
  EXPECT_FALSE(v_pdf_needs_regeneration(ctx, gone, ref));
  // The reference is counted on its own, so it can outlive the document and is dropped after the
  // last lookup that uses it.
  pdf_drop_obj(ctx, ref);
}
