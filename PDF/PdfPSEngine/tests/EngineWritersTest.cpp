// The engine's writers judged by independent readers: python3-fitz and
// pikepdf read fields, values, Info and XMP back; qpdf checks structure and
// linearisation; pdfinfo, pdfimages, pdftotext and mutool see the pages.
#include <gtest/gtest.h>

#include <zlib.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "EngineFixtures.h"
#include "PdfEngineSave.h"
#include "PdfEngineWriters.h"
#include "PSEngine.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine_forms.h"
#include "vkpdfpsengine_objects.h"
#include "vkstatus.h"

namespace engine_writers_test_detail {

using engine_fixtures::EngineFixtureTest;

// The fixture script runs once per process: call_once guards the static string, and later calls
// hand back the same path. An empty string means the script gave no folder, which the fixture's
// SetUp turns into a failure.
const std::string& FormsDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    // The script runs the form-value tests' script too.
    const char* sources = getenv("VK_TEST_SOURCE_DIR");
    // Without VK_TEST_SOURCE_DIR the helper script is looked for in the current directory, as
    // ./make_form_fixtures.py.
    dir = engine_fixtures::RunFixtureScript("VK_PDF_FORMS_FIXTURE_SCRIPT", "VK_PDF_FORMS_FIXTURE_DIR",
                                            {std::string(sources ? sources : ".") + "/make_form_fixtures.py"});
  });
  return dir;
}
std::string FormsPath(const std::string& name) { return FormsDir() + "/" + name; }
// Makes a new file object on each call. The tests build a fresh one for each engine call and none
// is used for a second call.
PdfEngineFileObject* FormsFile(const std::string& name) { return V_PdfFileCreateFromPath(FormsPath(name).c_str()); }

std::string Capture(const std::string& command) { return engine_fixtures::CommandOutput(command); }

// Outputs go to this process's own folder: the fixture folder is shared by
// both build trees, and two programs writing one name there read each
// other's files.
std::string OutPath(const std::string& name) {
  // The folder name is worked out once, but mkdir runs on every call with its result ignored,
  // since the folder is usually there already. One level is created and no more: ScratchDir() must
  // exist, and a name such as "missing-dir/props.pdf" stays unwritable, which the properties test
  // relies on.
  static std::string dir = pdf_fixtures::ScratchDir() + "/out";
  mkdir(dir.c_str(), 0755);
  return dir + "/" + name;
}

// A python3 snippet over one file (argv[1]); its output.
std::string Python(const std::string& code, const std::string& file) {
  // One judge.py is rewritten for each snippet, so two snippets must not run at the same time in
  // one process.
  const std::string script = OutPath("judge.py");
  FILE* f = fopen(script.c_str(), "w");
  // An unwritable script gives an empty answer, which then fails the caller's comparison with the
  // expected text.
  if (!f) return std::string();
  fputs(code.c_str(), f);
  fclose(f);
  // Errors are thrown away, so a snippet that raises shows up as short or empty output. Both paths
  // stand in single quotes and therefore must not contain one.
  return Capture("/usr/bin/python3 '" + script + "' '" + file + "' 2>/dev/null");
}


bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives an output path with any file from an earlier call removed. Without the removal, Exists()
// could report a leftover, and a reader could judge an old file after a write that failed.
// Removing a file that is not there fails quietly, as it should.
std::string Fresh(const std::string& name) {
  const std::string path = OutPath(name);
  remove(path.c_str());
  return path;
}

class EngineWritersTest : public EngineFixtureTest {
 protected:
  void SetUp() override {
    // A fatal failure here returns before the base SetUp runs, and googletest then skips the test
    // body, so no test starts without its fixtures.
    ASSERT_FALSE(FormsDir().empty()) << "forms fixtures not made";
    EngineFixtureTest::SetUp();
  }
};

// Loads a file's form records on construction and releases them on destruction. The tests edit the
// records in place and pass the same list to the filling call. It must not be copied, as both
// copies would release the same records.
struct LoadedForm {
  PdfEngineFormFieldList list{};
  int status = 0;
  // Pages count from 1, and a last page of -1 reads on to the end: with these defaults widgets.pdf
  // also yields its field on page 2.
  explicit LoadedForm(const std::string& name, int first = 1, int last = -1) {
    status = V_PdfEngineLoadFormFields(FormsFile(name), nullptr, nullptr, &list, first, last);
  }
  // Releases the strings in the records too, so a test that swaps a string frees the old one and
  // puts a strdup copy in its place, never a literal.
  ~LoadedForm() { V_PdfEngineFreeFormFields(&list); }
  // Finds the nth record of a name, counting from 0. The counter drops only when the name matches,
  // because && stops earlier otherwise: for "choice" with nth 1 the first match lowers it to 0 and
  // the second match is returned. The result is null when there are too few matches, and it points
  // into the list, so it lasts as long as the form does.
  const PdfEngineFormField* Find(const std::string& name, int nth = 0) const {
    for (int i = 0; i < list.count; ++i)
      if (list.items[i].name && name == list.items[i].name && nth-- == 0) return &list.items[i];
    return nullptr;
  }
};

// Every loaded record agrees with python3-fitz's widget in order: name,
// rectangle, flags, MaxLen, text value.
void ExpectAgreesWithFitz(const LoadedForm& form, const std::string& file) {
  // The fixture script also serves as the reader: its "widgets" mode prints one line per widget
  // with the name, rectangle, flags, length limit and value. The environment variable must be set,
  // as its value goes straight into a std::string.
  const std::string widgets = Capture("/usr/bin/python3 '" + std::string(getenv("VK_PDF_FORMS_FIXTURE_SCRIPT")) +
                                      "' widgets '" + FormsPath(file) + "' 2>/dev/null");
  std::istringstream lines(widgets);
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '{') continue;  // the reader's own chatter
    // Has to come before the record is fetched: if the reader sees more widgets than the engine
    // loaded, the index would run past the list.
    ASSERT_LT(seen, form.list.count) << line;
    const PdfEngineFormField& f = form.list.items[seen++];
    // Names are compared as text in the printed line, quotes included, so "name" does not match a
    // widget called "name2".
    EXPECT_NE(line.find("\"name\": \"" + std::string(f.name) + "\""), std::string::npos) << line;
    double r[4] = {0, 0, 0, 0};
    const size_t at = line.find("\"rect\": [");
    ASSERT_NE(at, std::string::npos) << line;
    // The offset 9 is the length of the marker "rect": [ with its quotes and blank, so parsing
    // starts at the first number.
    ASSERT_EQ(sscanf(line.c_str() + at + 9, "%lf, %lf, %lf, %lf", &r[0], &r[1], &r[2], &r[3]), 4) << line;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f.rect[k], r[k], 0.01) << line;
    char flags[40];
    // The closing comma belongs to the pattern: without it, flags of 1 would also match a line
    // that says 12. The length limit below works the same way.
    snprintf(flags, sizeof flags, "\"flags\": %d,", f.fieldFlags);
    EXPECT_NE(line.find(flags), std::string::npos) << line;
    char maxlen[40];
    snprintf(maxlen, sizeof maxlen, "\"maxlen\": %d,", f.maxLength);
    EXPECT_NE(line.find(maxlen), std::string::npos) << line;
    // Values are compared for text fields with a single value; choice fields and buttons are left
    // to the individual tests.
    if (f.kind == VK_PDF_FIELD_TEXT && f.valueCount == 1)
      EXPECT_NE(line.find("\"value\": \"" + std::string(f.values[0]) + "\""), std::string::npos) << line;
  }
  // Catches the opposite mismatch: records the engine loaded that the independent reader did not
  // list.
  EXPECT_EQ(seen, form.list.count);
}

// First compares the whole list with the other reader, then pins down what that comparison leaves
// out: border, colours, font, button groups and choice lists.
TEST_F(EngineWritersTest, LoadedFieldsAgreeWithAnIndependentReader) {
  LoadedForm form("widgets.pdf");
  ASSERT_EQ(form.status, VK_SUCCESS);
  ExpectAgreesWithFitz(form, "widgets.pdf");

  const PdfEngineFormField* name = form.Find("name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->kind, VK_PDF_FIELD_TEXT);
  EXPECT_STREQ(name->alternateName, "Alt");
  EXPECT_EQ(name->maxLength, 20);
  EXPECT_EQ(name->borderStyle, 0);  // S /S beside the dashes
  EXPECT_EQ(name->borderWidth, 2);
  EXPECT_EQ(name->hasBackground, 1);
  EXPECT_EQ(name->backgroundColor, 0x00FFFFu);
  EXPECT_EQ(name->borderColor, 0xFF0000u);
  EXPECT_STREQ(name->fontName, "Helv");
  EXPECT_EQ(name->fontSize, 12);
  // Buttons: one group per name, numbered on across pages.
  const PdfEngineFormField* agree = form.Find("agree");
  ASSERT_NE(agree, nullptr);
  EXPECT_EQ(agree->isOn, 0);  // AS Off, whatever V says
  EXPECT_EQ(agree->group, 1);
  ASSERT_EQ(agree->valueCount, 1);
  EXPECT_STREQ(agree->exportValues[0], "Yes");
  // Checked with a fatal assertion first, because the lines after it dereference both "choice"
  // buttons.
  ASSERT_NE(form.Find("choice", 1), nullptr);
  // Buttons that share a name share a group number. "agree" is group 1, the two "choice" buttons
  // are both 2, and "other" on page 2 gets 3 rather than starting again at 1.
  EXPECT_EQ(form.Find("choice", 0)->group, 2);
  EXPECT_EQ(form.Find("choice", 1)->group, 2);
  EXPECT_EQ(form.Find("choice", 0)->isOn, 0);
  EXPECT_EQ(form.Find("other")->group, 3);
  EXPECT_EQ(form.Find("other")->page, 2);
  const PdfEngineFormField* fruit = form.Find("fruit");
  ASSERT_NE(fruit, nullptr);
  EXPECT_EQ(fruit->kind, VK_PDF_FIELD_LISTBOX);
  ASSERT_EQ(fruit->valueCount, 3);
  EXPECT_STREQ(fruit->values[2], "Cherry");
  // EXPECT_EQ binds its arguments by const reference, and a pointer inside a packed record may be
  // misaligned. Copying it into a local gives the macro a proper object to bind to.
  char** fruitExports = fruit->exportValues;  // packed record: no references into it
  // No option of this list has an export value of its own, so the whole array is null. Code that
  // reads export values must test the array before indexing it.
  EXPECT_EQ(fruitExports, nullptr);
  ASSERT_EQ(fruit->selectedCount, 1);
  EXPECT_STREQ(fruit->selectedValues[0], "Banana");
  EXPECT_EQ(form.Find("city")->kind, VK_PDF_FIELD_COMBOBOX);
}

// Covers a form written by another program from loading through filling to merging, with each
// result judged outside the engine.
TEST_F(EngineWritersTest, LibreOfficeFormsReadAsFitzReadsThem) {
  LoadedForm form("lo-form.pdf");
  ASSERT_EQ(form.status, VK_SUCCESS);
  ExpectAgreesWithFitz(form, "lo-form.pdf");
  // One group per radio field, numbered after the check boxes.
  const PdfEngineFormField* red = form.Find("colour");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->kind, VK_PDF_FIELD_RADIO);
  // The third "colour" button still belongs to the first one's group, and "size" takes the next
  // number.
  EXPECT_EQ(form.Find("colour", 2)->group, red->group);
  EXPECT_EQ(form.Find("size")->group, red->group + 1);
  EXPECT_EQ(red->isOn, 1);
  const PdfEngineFormField* fruit = form.Find("fruit");
  ASSERT_NE(fruit, nullptr);
  EXPECT_EQ(fruit->kind, VK_PDF_FIELD_LISTBOX);
  EXPECT_EQ(fruit->valueCount, 3);
  EXPECT_EQ(form.Find("city")->kind, VK_PDF_FIELD_COMBOBOX);

  // Buttons filled: box1 on, box2 off, the green radio button chosen.
  for (int i = 0; i < form.list.count; ++i) {
    // A reference into the loaded list, so the changes below are what the filling call receives.
    PdfEngineFormField& f = form.list.items[i];
    const std::string n = f.name;
    // For a button the first export value names its "on" state. A record without one gets an empty
    // string, which never equals "green", so such a "colour" button would be switched off below.
    const char* state = f.exportValues && f.valueCount > 0 ? f.exportValues[0] : "";
    // Turning a radio button on does not turn its neighbours off in the records. The pair of lines
    // therefore sets the whole group: the "green" button on and every other "colour" button off.
    if (n == "box1" || (n == "colour" && strcmp(state, "green") == 0)) f.isOn = 1;
    if (n == "box2" || (n == "colour" && strcmp(state, "green") != 0)) f.isOn = 0;
  }
  const std::string filled = Fresh("lo-filled.pdf");
  ASSERT_EQ(V_PdfEngineFillFormFields(FormsFile("lo-form.pdf"), filled.c_str(), nullptr, nullptr, nullptr, 0,
                                      &form.list),
            VK_SUCCESS);
  // Reads the field's value and the appearance state of each of its widgets. A field without Kids
  // is its own widget, hence the fallback [f]. The chosen radio button has to show in both places:
  // V is /green, and among the three kids only the middle one has AS /green.
  EXPECT_EQ(Python("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                   "for f in p.Root.AcroForm.Fields:\n"
                   "  t=str(f.get('/T'))\n"
                   "  if t in ('box1','box2','colour'):\n"
                   "    ks=f.get('/Kids',[f])\n"
                   "    print(t, str(f.V), ' '.join(str(k.get('/AS')) for k in ks))\n",
                   filled),
            "box1 /Yes /Yes\nbox2 /Off /Off\ncolour /green /Off /green /Off\n");

  // Three copies merged: the second and third copies' fields are renamed.
  PdfEngineMergeItem items[3];
  // Each item starts with its own structure size and takes pages 1 to -1, the whole file. Each
  // also gets a file object of its own, though all three name the same path.
  for (PdfEngineMergeItem& item : items) item = PdfEngineMergeItem{sizeof item, FormsFile("lo-form.pdf"), nullptr, nullptr, 1, -1};
  PdfEngineMergeList list{sizeof list, items, 3};
  const std::string out = Fresh("lo-merged.pdf");
  PdfEngineMergeOutput output{0, out.c_str()};
  ASSERT_EQ(V_PdfEngineMergeDocuments(&list, &output, nullptr), VK_SUCCESS);
  // python3-fitz stumbles over the merged radio kids: pikepdf reads the names.
  const std::string names = Python(
      "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
      "print(sorted(str(f.T) for f in p.Root.AcroForm.Fields if str(f.get('/T','')).startswith('colour')))\n",
      out);
  // The first copy keeps its name and later ones get a number counted from 0. The three buttons of
  // one copy stay together as one field, so three names come out, not nine.
  EXPECT_EQ(names, "['colour', 'colour0', 'colour1']\n");
  // The phrase is what qpdf prints when it finds nothing wrong. Its error output is joined in, so
  // a complaint can be read there as well.
  EXPECT_NE(Capture("qpdf --check '" + out + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
}

// Follows text from the file into the records: partial names joined along the Parent chain, UTF-16
// turned into UTF-8, line ends made equal, and options with or without an export value.
TEST_F(EngineWritersTest, NamesOptionsAndLineEndsFollowTheJoiningRules) {
  LoadedForm form("names.pdf");
  ASSERT_EQ(form.status, VK_SUCCESS);
  // The full name is the parent's "p" and the child's "c" joined by a dot.
  ASSERT_NE(form.Find("p.c"), nullptr);
  ASSERT_EQ(form.Find("p.c")->valueCount, 1);
  // Whatever line ends the file uses, the value comes back with a plain \n between its lines.
  EXPECT_STREQ(form.Find("p.c")->values[0], "one\ntwo\nthree");
  ASSERT_NE(form.Find("b"), nullptr);
  EXPECT_EQ(form.Find("b")->borderStyle, 1);
  EXPECT_EQ(form.Find("b")->borderWidth, 3);
  EXPECT_EQ(form.Find("b")->rotation, 90);
  // Surrogates paired; a lone one becomes U+FFFD.
  const PdfEngineFormField* utf16 = form.Find("g\xC3\xA9o\xF0\x9F\x98\x80");
  ASSERT_NE(utf16, nullptr);
  EXPECT_STREQ(utf16->mappingName, "m1");
  EXPECT_STREQ(utf16->alternateName, "tip");
  // The bytes EF BF BD are U+FFFD in UTF-8, put in place of a surrogate that has no partner. The
  // name remains usable instead of being cut off at that point.
  EXPECT_NE(form.Find("x\xEF\xBF\xBDy"), nullptr);
  const PdfEngineFormField* mixed = form.Find("mixed");
  ASSERT_NE(mixed, nullptr);
  ASSERT_EQ(mixed->valueCount, 3);
  EXPECT_STREQ(mixed->values[0], "Display one");
  EXPECT_STREQ(mixed->values[1], "plain");
  EXPECT_STREQ(mixed->values[2], "Three");
  char** mixedExports = mixed->exportValues;
  // Some options here have export values, so the array exists. The entry for "plain", which has
  // none, is null, so a reader has to test both the array and its entries.
  ASSERT_NE(mixedExports, nullptr);
  EXPECT_STREQ(mixed->exportValues[0], "e1");
  EXPECT_EQ(mixed->exportValues[1], nullptr);
  EXPECT_STREQ(mixed->exportValues[2], "e3");
  // Selections come back as display texts, "Three" and not "e3", and not in the order of the
  // options: "Three" is the third option yet comes first here.
  ASSERT_EQ(mixed->selectedCount, 2);
  EXPECT_STREQ(mixed->selectedValues[0], "Three");
  EXPECT_STREQ(mixed->selectedValues[1], "plain");
  // Pages of push buttons only add nothing.
  for (int i = 0; i < form.list.count; ++i) EXPECT_EQ(form.list.items[i].page, 1);
  LoadedForm third("names.pdf", 3, 3);
  // A page range without any reported field is a success with a count of 0, not an error.
  EXPECT_EQ(third.status, VK_SUCCESS);
  EXPECT_EQ(third.list.count, 0);
}

// Malformed or very large forms must load and save in bounded work, without dropping the fields
// that can be read.
TEST_F(EngineWritersTest, HostileFieldTreesAreBounded) {
  LoadedForm form("hostile.pdf");
  ASSERT_EQ(form.status, VK_SUCCESS);
  const PdfEngineFormField* many = form.Find("many");
  ASSERT_NE(many, nullptr);
  // The count tells how many selections the file has, but only the first 20 texts are kept: index
  // 19 is "v19" and index 20 is null. A loop up to selectedCount must therefore check each entry
  // for null.
  EXPECT_EQ(many->selectedCount, 500);
  EXPECT_STREQ(many->selectedValues[19], "v19");
  EXPECT_EQ(many->selectedValues[20], nullptr);
  EXPECT_EQ(form.Find("huge")->valueCount, 100000);
  // A name of 1 << 20 = 1,048,576 characters has to come back whole, not shortened.
  EXPECT_NE(form.Find(std::string(1 << 20, 'n')), nullptr);
  // The widget whose Parent chain loops is left out; the others are read.
  EXPECT_EQ(form.list.count, 3);
  LoadedForm bad("hostile-bad.pdf");
  EXPECT_EQ(bad.status, VK_SUCCESS);
  // Filling the hostile file with its own values still saves a sound file.
  const std::string out = Fresh("hostile-filled.pdf");
  // The list passed in still has the 500 selections with their null texts after the twentieth, so
  // filling has to cope with such a record.
  EXPECT_EQ(V_PdfEngineFillFormFields(FormsFile("hostile.pdf"), out.c_str(), nullptr, nullptr, nullptr, 0, &form.list),
            VK_SUCCESS);
  EXPECT_NE(Capture("qpdf --check '" + out + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
}

// Failed calls report a status and leave the caller's data and the disk as they were.
TEST_F(EngineWritersTest, OpenFailuresAreReportedAndLeaveTheListAlone) {
  PdfEngineFormFieldList list{};
  // A marker value: if a failed load cleared or set the list, the 7 would be gone.
  list.count = 7;
  const int status = V_PdfEngineLoadFormFields(V_PdfFileCreateFromPath("/nonexistent/none.pdf"), nullptr, nullptr,
                                               &list, 1, -1);
  EXPECT_LT(status, 0);
  EXPECT_EQ(list.count, 7);
  // Copied into a local for the same reason as the export values above: the macro needs a properly
  // aligned object.
  PdfEngineFormField* items = list.items;
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(V_PdfEngineLoadFormFields(nullptr, nullptr, nullptr, &list, 1, -1), VK_ERR_NULL_POINTER);
  const std::string out = Fresh("none.pdf");
  PdfEngineFormFieldList empty{};
  // A list without records is refused, and the check below shows that no output file was started.
  EXPECT_EQ(V_PdfEngineFillFormFields(FormsFile("widgets.pdf"), out.c_str(), nullptr, nullptr, nullptr, 0, &empty),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_FALSE(Exists(out));
}

// Fills three fields and reads the result back in several ways: the stored values through a PDF
// library, the version, and the text that is really drawn on the page.
TEST_F(EngineWritersTest, FilledValuesReadBackAndShow) {
  LoadedForm form("widgets.pdf");
  ASSERT_EQ(form.status, VK_SUCCESS);
  // Find returns a pointer to const, but the records live in the form's own list, which is not
  // const, so the cast is allowed and the edit reaches the filling call.
  PdfEngineFormField* name = const_cast<PdfEngineFormField*>(form.Find("name"));
  // The string must be replaced by one from the same allocator, because the form's destructor
  // releases whatever is stored here.
  free(name->values[0]);
  name->values[0] = strdup("Grace Hopper");
  PdfEngineFormField* agree = const_cast<PdfEngineFormField*>(form.Find("agree"));
  agree->isOn = 0;
  PdfEngineFormField* fruit = const_cast<PdfEngineFormField*>(form.Find("fruit"));
  free(fruit->selectedValues[0]);
  fruit->selectedValues[0] = strdup("Cherry");
  // Pairs a version number passed to the engine with the version the saved file must report: 4
  // gives 1.4 and 9 gives 1.5.
  struct Case {
    int version;
    const char* expected;
  } cases[] = {{4, "1.4"}, {9, "1.5"}};
  for (const Case& c : cases) {
    const std::string out = Fresh("filled-" + std::to_string(c.version) + ".pdf");
    ASSERT_EQ(V_PdfEngineFillFormFields(FormsFile("widgets.pdf"), out.c_str(), nullptr, nullptr, nullptr, c.version,
                                        &form.list),
              VK_SUCCESS);
    const std::string info = Capture("pdfinfo '" + out + "'");
    const size_t at = info.find("PDF version:");
    ASSERT_NE(at, std::string::npos);
    // The offset 12 is the length of "PDF version:". After it the blanks are skipped and three
    // characters are taken, for example "1.4".
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', at + 12), 3), c.expected);
    EXPECT_NE(Capture("qpdf --check '" + out + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    const std::string values = Python(
        "import fitz,sys\nd=fitz.open(sys.argv[1])\n"
        "for p in d:\n  ws=list(p.widgets())\n  for w in ws: print(w.field_name, '=', w.field_value)\n",
        out);
    EXPECT_NE(values.find("name = Grace Hopper"), std::string::npos) << values;
    EXPECT_NE(values.find("agree = Off"), std::string::npos) << values;
    EXPECT_NE(values.find("fruit = Cherry"), std::string::npos) << values;
    // mutool takes the text from what is drawn. A stored value alone would satisfy the check
    // above; this one also needs an appearance that shows the new text.
    EXPECT_NE(Capture("mutool draw -q -F text -o - '" + out + "' 1 2>/dev/null").find("Grace Hopper"),
              std::string::npos);
  }
}

// The engine's picture of a whole page at dpi through the rectangle entry.
bool EngineRgb(const std::string& path, int dpi, int w, int h, engine_fixtures::RgbImage* out) {
  // The rectangle is in pixels at the given dpi, starting at the page's corner. The caller passes
  // the size of the picture it compares with, so both have the same number of rows and columns.
  const int32_t rect[4] = {0, 0, w, h};
  void* pixels = nullptr;
  const int rc = V_PdfEngineLoadBitmapRect(V_PdfFileCreateFromPath(path.c_str()), nullptr, 1, nullptr, nullptr, rect,
                                           dpi, dpi, &pixels, 0);
  // This entry answers 1 when the picture was made; any other answer, or a null handle, counts as
  // a failure.
  if (rc != 1 || !pixels) return false;
  out->w = w;
  out->h = h;
  // The pixels are taken out before the handle is released on the next line. The order matters, as
  // the handle must not be read after that.
  out->rgb = engine_fixtures::PixelBytes(pixels, w, h);
  V_PdfEngineFreeImageHandle(pixels);
  return true;
}

// Page 1's widget rectangles in pixels at dpi, as python3-fitz reads them.
std::vector<std::array<int, 4>> WidgetBoxes(const std::string& path, int dpi) {
  std::istringstream lines(Capture("/usr/bin/python3 '" + std::string(getenv("VK_PDF_FORMS_FIXTURE_SCRIPT")) +
                                   "' widgets '" + path + "' 2>/dev/null"));
  std::vector<std::array<int, 4>> boxes;
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("\"rect\": [");
    double r[4];
    // Skips the reader's other output, widgets on later pages, and lines without four readable
    // numbers.
    if (line.find("\"page\": 1,") == std::string::npos || at == std::string::npos ||
        sscanf(line.c_str() + at + 9, "%lf, %lf, %lf, %lf", &r[0], &r[1], &r[2], &r[3]) != 4)
      continue;
    // PDF units are 1/72 inch, so at 96 dpi one point is 1.333 pixels.
    const double k = dpi / 72.0;
    // The left and top edges round down and the right and bottom edges round up, so the box keeps
    // pixels that are partly covered. At 96 dpi an edge at 70 points is 93.33: as a left edge it
    // becomes 93, as a right edge 94.
    boxes.push_back({int(r[0] * k), int(r[1] * k), int(r[2] * k + 0.999), int(r[3] * k + 0.999)});
  }
  return boxes;
}

// Cuts a box out of an RGB picture. The box is first limited to the picture, so one that sticks
// out over an edge gives a smaller result; the callers' size checks notice when too little is
// left.
engine_fixtures::RgbImage Crop(const engine_fixtures::RgbImage& image, const std::array<int, 4>& box) {
  engine_fixtures::RgbImage out;
  const int x0 = std::max(0, box[0]), y0 = std::max(0, box[1]);
  const int x1 = std::min(image.w, box[2]), y1 = std::min(image.h, box[3]);
  out.w = std::max(0, x1 - x0);
  out.h = std::max(0, y1 - y0);
  // Copies row by row, three bytes a pixel: pixel x of row y starts at (y * width + x) * 3.
  for (int y = y0; y < y1; ++y)
    out.rgb.insert(out.rgb.end(), image.rgb.begin() + (size_t(y) * image.w + x0) * 3,
                   image.rgb.begin() + (size_t(y) * image.w + x1) * 3);
  return out;
}

// Form widgets are drawn like annotations, from their stored appearances or
// the ones the engine's filling made, as mutool draws them.
TEST_F(EngineWritersTest, FormWidgetsAreDrawnAsMutoolDrawsThem) {
  // The untouched forms come first. The loop below adds a filled copy of each, so four files are
  // compared: two with stored appearances and two with appearances the filling made.
  std::vector<std::string> files = {FormsPath("lo-form.pdf"), FormsPath("rl-form.pdf")};
  for (const char* source : {"lo-form.pdf", "rl-form.pdf"}) {
    LoadedForm form(source);
    ASSERT_EQ(form.status, VK_SUCCESS);
    for (int i = 0; i < form.list.count; ++i) {
      PdfEngineFormField& f = form.list.items[i];
      // Sets something visible in each kind of field, so that filling has to build new
      // appearances: the combo box, the text fields and the check boxes, whose state is flipped.
      if (std::string(f.name) == "city" && f.selectedCount > 0) {
        free(f.selectedValues[0]);
        f.selectedValues[0] = strdup("Metz");
      } else if (f.kind == VK_PDF_FIELD_TEXT && f.valueCount > 0) {
        free(f.values[0]);
        f.values[0] = strdup("Grace Hopper");
      } else if (f.kind == VK_PDF_FIELD_CHECKBOX) {
        f.isOn = !f.isOn;
      }
    }
    files.push_back(Fresh(std::string("drawn-") + source));
    // Also checks the record after editing: the name just added to the list is both the output
    // here and the input of the picture comparison below.
    ASSERT_EQ(V_PdfEngineFillFormFields(FormsFile(source), files.back().c_str(), nullptr, nullptr, nullptr, 0,
                                        &form.list),
              VK_SUCCESS);
    // The chosen city reads as itself in both independent readers.
    EXPECT_NE(Capture("pdftotext -q '" + files.back() + "' -").find("Metz"), std::string::npos) << source;
    EXPECT_NE(Capture("mutool draw -q -F txt -o - '" + files.back() + "' 1 2>/dev/null").find("Metz"),
              std::string::npos)
        << source;
    // The glyphs drawn are those letters by the font's own glyph names, not
    // only by the text map beside them (neither page has another M or z).
    const std::string trace = Capture("mutool draw -q -F trace -o - '" + files.back() + "' 1 2>/dev/null");
    // Both attributes must stand side by side in one trace entry. A right text map over a wrong
    // glyph would pass the two text checks above but not this one.
    for (const char* glyph : {"M", "e", "t", "z"})
      EXPECT_NE(trace.find(std::string("unicode=\"") + glyph + "\" glyph=\"" + glyph + "\""), std::string::npos)
          << source << " " << glyph;
  }
  const int dpi = 96;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    engine_fixtures::RgbImage theirs, ours;
    // mutool's picture sets the size and the engine is asked for the same one; otherwise the crops
    // would not line up pixel by pixel.
    ASSERT_TRUE(engine_fixtures::MutoolRgb(file, 1, dpi, &theirs));
    ASSERT_TRUE(EngineRgb(file, dpi, theirs.w, theirs.h, &ours));
    const std::vector<std::array<int, 4>> boxes = WidgetBoxes(file, dpi);
    // Without this check an empty answer from the widget reader would make the loop below compare
    // nothing and pass.
    ASSERT_GE(boxes.size(), 7u);
    // Most widgets show something (LibreOffice leaves its unfilled list
    // and combo boxes nearly blank).
    size_t shown = 0;
    for (const std::array<int, 4>& box : boxes) {
      // The same box is cut from both pictures, so a widget drawn in the wrong place lowers the
      // score just as a wrongly drawn one does.
      const engine_fixtures::RgbImage a = Crop(theirs, box), b = Crop(ours, box);
      ASSERT_GE(a.w, 8);
      ASSERT_GE(a.h, 8);
      // Counts colour bytes below 160, which means anything clearly darker than white paper. A
      // widget with at least one of them counts as showing something.
      size_t inked = 0;
      for (uint8_t v : a.rgb) inked += v < 160;
      shown += inked > 0;
      // Comparing widget by widget keeps a poor one from being hidden by the large white area of
      // the page.
      EXPECT_GE(engine_fixtures::BlurredSsim(a, b), 0.98) << "widget at " << box[0] << "," << box[1];
    }
    // Two nearly blank boxes are allowed for each file. More would mean that the comparison mostly
    // matched white with white.
    EXPECT_GE(shown, boxes.size() - 2);
  }
}

// A Squiggly annotation without an appearance gets one and is drawn much as
// mutool draws its own.
TEST_F(EngineWritersTest, SquigglyAnnotationsAreDrawn) {
  // At 144 dpi one point is exactly two pixels, which is the factor 2 in the box below.
  const int dpi = 144;
  engine_fixtures::RgbImage theirs, ours;
  ASSERT_TRUE(engine_fixtures::MutoolRgb(FormsPath("squiggly.pdf"), 1, dpi, &theirs));
  ASSERT_TRUE(EngineRgb(FormsPath("squiggly.pdf"), dpi, theirs.w, theirs.h, &ours));
  // Rect [70 594 212 620] on a 792-point page, in pixels, top-down.
  const std::array<int, 4> box = {70 * 2, (792 - 620) * 2, 212 * 2, (792 - 594) * 2};
  // Both crops are 284 x 52 pixels: 142 by 26 points, doubled.
  const engine_fixtures::RgbImage a = Crop(theirs, box), b = Crop(ours, box);
  size_t red = 0;
  // Counts pixels with strong red and little green and blue in the engine's own picture.
  // Similarity alone could come from two mostly white crops, so the line itself has to be present.
  for (size_t i = 0; i + 2 < b.rgb.size(); i += 3) red += b.rgb[i] > 200 && b.rgb[i + 1] < 100 && b.rgb[i + 2] < 100;
  EXPECT_GT(red, 200u);
  // The limit is lower than the 0.98 used for widgets, because here each program makes up its own
  // wavy line and the two need not match exactly.
  EXPECT_GE(engine_fixtures::BlurredSsim(a, b), 0.9);
}

// Puts a picture into a text field and checks both that it is stored at its own resolution and
// where it lands.
TEST_F(EngineWritersTest, ImageContentIsPlacedInsideTheWidget) {
  LoadedForm form("widgets.pdf");
  ASSERT_EQ(form.status, VK_SUCCESS);
  PdfEngineFormField* name = const_cast<PdfEngineFormField*>(form.Find("name"));
  free(name->values[0]);
  // With the content type set to image, the field's value is the path of a picture file and not
  // text to show.
  name->values[0] = strdup(FormsPath("stamp.png").c_str());
  name->contentType = VK_PDF_FIELD_CONTENT_IMAGE;
  const std::string out = Fresh("image-field.pdf");
  ASSERT_EQ(V_PdfEngineFillFormFields(FormsFile("widgets.pdf"), out.c_str(), nullptr, nullptr, nullptr, 0, &form.list),
            VK_SUCCESS);
  const std::string list = Capture("pdfimages -list -f 1 -l 1 '" + out + "'");
  // The listing gives the stored size in pixels, so the 40 x 20 picture was not resampled. On the
  // page the widget's height of 28 points sets the scale: 28 / 20 = 1.4, and 40 * 1.4 = 56 points
  // wide.
  EXPECT_NE(list.find("   40    20  rgb"), std::string::npos) << list;
  // Inside the widget (72..300 x 72..100), anchored at its lower left, the
  // aspect kept: 56 x 28 points.
  EXPECT_EQ(Python("import fitz,sys\nd=fitz.open(sys.argv[1])\n"
                   "print([[round(v) for v in i['bbox']] for i in d[0].get_image_info()])\n",
                   out),
            "[[72, 72, 128, 100]]\n");
}

// Properties record with texts; empty ones are left out.
PdfEngineDocumentProperties Props(char* title, char* author, int64_t created, int64_t modified) {
  // Everything not named here stays null or zero, so a test adds just the fields it needs. The
  // record holds the caller's pointers and copies no text, so the buffers must outlive the engine
  // call.
  PdfEngineDocumentProperties p{};
  p.structSize = sizeof p;
  p.title = title;
  p.author = author;
  p.creationTime = created;
  p.modTime = modified;
  return p;
}

// Writes a mix of new, empty and untouched properties and then reads both places that hold them,
// the Info dictionary and the XMP packet.
TEST_F(EngineWritersTest, PropertiesGoToInfoAndXmp) {
  char empty[] = "";
  char author[] = "X & Y";
  // The empty title must leave "Old title" in place, the author and creation time are written, and
  // -1 leaves the modification date alone.
  const PdfEngineDocumentProperties props = Props(empty, author, 1600000000, -1);
  const std::string out = Fresh("props.pdf");
  ASSERT_EQ(V_PdfEngineSetDocumentProperties(FormsFile("info.pdf"), out.c_str(), nullptr, nullptr, &props, 0),
            VK_SUCCESS);
  const std::string info = Python(
      "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
      "for k in ('/Title','/Author','/CreationDate','/ModDate'): print(k, str(p.docinfo[k]))\n"
      "print(p.Root.Metadata.read_bytes().decode())\n",
      out);
  EXPECT_NE(info.find("/Title Old title"), std::string::npos) << info;
  EXPECT_NE(info.find("/Author X & Y"), std::string::npos) << info;
  // 1600000000 seconds after 1970 is 2020-09-13 12:26:40 UTC. Info spells it as a PDF date ending
  // in Z, while the packet uses the ISO form with +00:00.
  EXPECT_NE(info.find("/CreationDate D:20200913122640Z"), std::string::npos) << info;
  EXPECT_NE(info.find("/ModDate D:20200102030405Z"), std::string::npos) << info;
  // The packet is XML, so the ampersand has to be escaped there, while Info holds it as it is.
  EXPECT_NE(info.find("<rdf:li>X &amp; Y</rdf:li>"), std::string::npos) << info;
  EXPECT_NE(info.find("<xmp:CreateDate>2020-09-13T12:26:40+00:00</xmp:CreateDate>"), std::string::npos) << info;
  // With a modification time of -1 the two places are not brought into line: Info says 2020-01-02
  // and the packet says 2000-01-01.
  EXPECT_NE(info.find("<xmp:ModifyDate>2000-01-01T00:00:00Z</xmp:ModifyDate>"), std::string::npos) << info;
  // A third reader, which lists the packet's entries under its own labels. It pads them to a fixed
  // width, so the blanks in the patterns matter.
  const std::string exif = Capture("exiftool -a -G1 -XMP:all '" + out + "'");
  EXPECT_NE(exif.find("Creator                         : X & Y"), std::string::npos) << exif;
  EXPECT_NE(exif.find("Create Date                     : 2020:09:13 12:26:40+00:00"), std::string::npos) << exif;
  EXPECT_NE(exif.find("Title                           : Old title"), std::string::npos) << exif;
  // A path that cannot be written: a failure and no file.
  const std::string bad = OutPath("missing-dir/props.pdf");
  // OutPath creates the "out" folder but not "missing-dir", so opening the output must fail.
  EXPECT_LT(V_PdfEngineSetDocumentProperties(FormsFile("info.pdf"), bad.c_str(), nullptr, nullptr, &props, 0), 0);
  EXPECT_FALSE(Exists(bad));
  // A null output path is answered with the out-of-memory code, not with a null-pointer or
  // parameter error.
  EXPECT_EQ(V_PdfEngineSetDocumentProperties(FormsFile("info.pdf"), nullptr, nullptr, nullptr, &props, 0),
            VK_ERR_NO_MEMORY);
}

// A record cleared to zero changes no date; negative times keep them too;
// a positive time is written.
TEST_F(EngineWritersTest, ZeroAndNegativeTimesKeepTheDates) {
  // Each row gives the two times passed in and the Info dates expected afterwards.
  struct Case {
    int64_t created, modified;
    const char* creationDate;
    const char* modDate;
  } cases[] = {{0, 0, "D:20200102030405-05'00", "D:20200102030405Z"},
               {-1, -5, "D:20200102030405-05'00", "D:20200102030405Z"},
               {1, 1600000000, "D:19700101000001Z", "D:20200913122640Z"}};
  // In the first two rows the dates stay exactly as stored, including the -05'00 offset of the
  // creation date. In the third, 1 is the smallest time that is written: one second after 1970
  // began.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.created) + " " + std::to_string(c.modified));
    PdfEngineDocumentProperties props{};
    props.structSize = sizeof props;
    props.creationTime = c.created;
    props.modTime = c.modified;
    const std::string out = Fresh("dates.pdf");
    ASSERT_EQ(V_PdfEngineSetDocumentProperties(FormsFile("info.pdf"), out.c_str(), nullptr, nullptr, &props, 0),
              VK_SUCCESS);
    EXPECT_EQ(Python("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                     "print(str(p.docinfo['/CreationDate']), str(p.docinfo['/ModDate']))\n",
                     out),
              std::string(c.creationDate) + " " + c.modDate + "\n");
  }
}

// After every write the XMP stays well-formed and says what Info says, in
// packets of several layouts: our own, Adobe's attribute form with padding,
// pikepdf's writer and LibreOffice's PDF/A export.
TEST_F(EngineWritersTest, XmpStaysWellFormedAndInStepWithInfo) {
  // The judge is a separate script named by the environment. Asserting here gives a clear failure,
  // and the value is turned into a std::string further down, which needs a real pointer.
  const char* judge = getenv("VK_PDF_XMP_JUDGE");
  ASSERT_NE(judge, nullptr);
  // The texts hold what XML and PDF strings must escape or encode: a non-ASCII letter, an
  // ampersand, angle brackets and both kinds of quote.
  char title[] = "T\xC3\xADtulo & <new>", author[] = "Ada \"A\" Lovelace", subject[] = "About 'this'";
  char keywords[] = "alpha, beta", creator[] = "Creator tool", producer[] = "Producer 2";
  PdfEngineDocumentProperties all = Props(title, author, 1600000000, 1700000000);
  all.subject = subject;
  all.keywords = keywords;
  all.creator = creator;
  all.producer = producer;
  char second[] = "Second title";
  // The second round sets just a title and a modification time. The null author and the creation
  // time of 0 must leave the first round's values standing.
  const PdfEngineDocumentProperties again = Props(second, nullptr, 0, 1700000600);
  const std::string sources[] = {FormsPath("info.pdf"), FormsPath("xmp-attr.pdf"), FormsPath("xmp-pikepdf.pdf"),
                                 engine_fixtures::EnginePath("report_pdfa.pdf")};
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const std::string once = Fresh("xmp-once.pdf"), twice = Fresh("xmp-twice.pdf");
    ASSERT_EQ(V_PdfEngineSetDocumentProperties(V_PdfFileCreateFromPath(source.c_str()), once.c_str(), nullptr,
                                               nullptr, &all, 0),
              VK_SUCCESS);
    // The judge's errors are joined to its output, so a failure shows its message in the
    // comparison instead of a bare mismatch.
    EXPECT_EQ(Capture("/usr/bin/python3 '" + std::string(judge) + "' '" + once + "' 2>&1"), "checked 8\n");
    // Starts from the file written a moment ago, so the engine has to edit a packet that it has
    // already edited once.
    ASSERT_EQ(V_PdfEngineSetDocumentProperties(V_PdfFileCreateFromPath(once.c_str()), twice.c_str(), nullptr, nullptr,
                                               &again, 0),
              VK_SUCCESS);
    EXPECT_EQ(Capture("/usr/bin/python3 '" + std::string(judge) + "' '" + twice + "' 2>&1"), "checked 8\n");
  }
  // Other languages of the title stay.
  const std::string attr = Fresh("xmp-attr-out.pdf");
  ASSERT_EQ(V_PdfEngineSetDocumentProperties(FormsFile("xmp-attr.pdf"), attr.c_str(), nullptr, nullptr, &all, 0),
            VK_SUCCESS);
  // The title in XMP is a list of languages. Setting the title replaces the default entry, and the
  // German one beside it must come through unchanged.
  EXPECT_NE(Python("import pikepdf,sys\nprint(pikepdf.open(sys.argv[1]).Root.Metadata.read_bytes().decode())\n", attr)
                .find("<rdf:li xml:lang=\"de\">Alter Titel</rdf:li>"),
            std::string::npos);
}

// The answer joins two parts: the document's own metadata stream first, then a packet the engine
// builds from Info, marked by a processing instruction of its own.
TEST_F(EngineWritersTest, XmpReadsTheStreamThenTheEnginePacket) {
  char* buffer = nullptr;
  uint64_t length = 0;
  ASSERT_EQ(V_PdfEngineGetXmp(FormsFile("info.pdf"), &buffer, &length), VK_SUCCESS);
  // The text comes with a length, so the copy does not rely on a terminating zero. It is made
  // before the buffer goes back to the engine's allocator on the next line.
  const std::string xmp(buffer, size_t(length));
  V_LocalFree(buffer, VK_SRC);
  // The stream comes first: the first 14 characters are the start of its own xpacket header.
  ASSERT_EQ(xmp.compare(0, 14, "<?xpacket begi"), 0);
  const size_t packet = xmp.find("<?vork_xmp_extra?>");
  ASSERT_NE(packet, std::string::npos);
  // Cut off at the marker because the stream in front is a document of its own; XML allows one
  // root element, so the two parts together would not parse.
  const std::string engine = xmp.substr(packet);
  EXPECT_NE(engine.find("<dc:creator>A &amp; B</dc:creator>"), std::string::npos) << engine;
  EXPECT_NE(engine.find("<dc:description>Keep &lt;me&gt;</dc:description>"), std::string::npos);
  // The Info date D:20200102030405-05'00 keeps its offset here as -05:00, while the modification
  // date, which ends in Z, is written with +00:00.
  EXPECT_NE(engine.find("<xmp:CreateDate>2020-01-02T03:04:05-05:00</xmp:CreateDate>"), std::string::npos);
  EXPECT_NE(engine.find("<xmp:ModifyDate>2020-01-02T03:04:05+00:00</xmp:ModifyDate>"), std::string::npos);
  EXPECT_NE(engine.find("<pdf:PDFVersion>"), std::string::npos);
  const std::string packetFile = OutPath("packet.xml");
  FILE* f = fopen(packetFile.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(engine.data(), 1, engine.size(), f);
  fclose(f);
  // xmllint answers 0 only for well-formed XML, so this also covers the escaping of the texts
  // above.
  EXPECT_EQ(system(("xmllint --noout '" + packetFile + "'").c_str()), 0);
  // Without a metadata stream: only the engine's packet.
  buffer = nullptr;
  // Pointer and length are cleared first, so that the values checked next come from this call and
  // not from the one before.
  length = 0;
  ASSERT_EQ(V_PdfEngineGetXmp(FormsFile("names.pdf"), &buffer, &length), VK_SUCCESS);
  // The marker is 18 characters long and stands at the very start, so nothing comes before the
  // engine's packet.
  EXPECT_EQ(std::string(buffer, 18), "<?vork_xmp_extra?>");
  V_LocalFree(buffer, VK_SRC);
  EXPECT_EQ(V_PdfEngineGetXmp(nullptr, &buffer, &length), VK_ERR_NULL_POINTER);
}

// The caller's bytes go into the metadata stream as they are, with nothing added or reformatted.
TEST_F(EngineWritersTest, SetXmpReplacesTheStream) {
  const std::string out = Fresh("setxmp.pdf");
  const char bytes[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>caller</x:xmpmeta>";
  // The output is passed as a file object here, not as a path. The length leaves out the array's
  // terminating zero, which would otherwise end up in the stream.
  ASSERT_EQ(V_PdfEngineSetXmp(FormsFile("info.pdf"), V_PdfFileCreateFromPath(out.c_str()), bytes, sizeof bytes - 1),
            VK_SUCCESS);
  // The extra line end comes from Python's print, not from the stored stream.
  EXPECT_EQ(Python("import pikepdf,sys\nprint(pikepdf.open(sys.argv[1]).Root.Metadata.read_bytes().decode())\n", out),
            std::string(bytes) + "\n");
  EXPECT_EQ(V_PdfEngineSetXmp(FormsFile("info.pdf"), nullptr, bytes, 3), VK_ERR_NULL_POINTER);
}

TEST_F(EngineWritersTest, InfoEntriesAreEnumeratedUntilTheCallbackStops) {
  // Carries the callback's state through the user pointer: the keys so far and the number at which
  // to stop.
  struct Seen {
    std::vector<std::string> keys;
    size_t stopAfter;
  };
  // The lambda captures nothing, which is what lets it be passed as a plain function pointer.
  auto callback = [](const char* key, int32_t keyLength, const char*, int32_t, void* user) -> int32_t {
    auto* seen = static_cast<Seen*>(user);
    // The key comes with its length, so the copy does not depend on a terminating zero.
    seen->keys.emplace_back(key, size_t(keyLength));
    return seen->keys.size() >= seen->stopAfter ? 0 : 1;
  };
  // A limit of 100 is more than the file's five entries, so this run goes to the end.
  Seen all{{}, 100};
  PSEngine engine;
  ASSERT_EQ(engine.EnumDocumentInfo(FormsFile("info.pdf"), callback, &all), VK_SUCCESS);
  // Compared as a set, because the order of the entries is not part of what is tested.
  const std::set<std::string> keys(all.keys.begin(), all.keys.end());
  EXPECT_EQ(keys, (std::set<std::string>{"Title", "Author", "Subject", "CreationDate", "ModDate"}));
  Seen two{{}, 2};
  // Once the callback answers 0 the enumeration itself returns 0, and the count below shows that
  // it was not called a third time.
  EXPECT_EQ(engine.EnumDocumentInfo(FormsFile("info.pdf"), callback, &two), 0);
  EXPECT_EQ(two.keys.size(), 2u);
}

// Text of one page, counted from 1: the first and last page options get the same number.
std::string PageText(const std::string& file, int page) {
  return Capture("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + file + "' -");
}

// Merges overlapping page ranges of one file and checks the page count, the order of the pages and
// the field names.
TEST_F(EngineWritersTest, MergedDocumentsKeepPagesAndRenameFields) {
  PdfEngineMergeItem items[3];
  for (PdfEngineMergeItem& item : items) {
    item = PdfEngineMergeItem{sizeof item, FormsFile("annots.pdf"), nullptr, nullptr, 1, 1};
  }
  // The third item takes pages 2 to 3, so the result has 1 + 1 + 2 = 4 pages.
  items[2].firstPage = 2, items[2].lastPage = 3;
  PdfEngineMergeList list{sizeof list, items, 3};
  const std::string out = Fresh("merged.pdf");
  PdfEngineMergeOutput output{0, out.c_str()};
  ASSERT_EQ(V_PdfEngineMergeDocuments(&list, &output, nullptr), VK_SUCCESS);
  EXPECT_EQ(Capture("qpdf --show-npages '" + out + "'"), "4\n");
  EXPECT_NE(Capture("qpdf --check '" + out + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
  // Gives the source page for each output page: output page 3, for example, must read like page 2
  // of the source.
  const int sources[4] = {1, 1, 2, 3};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(PageText(out, p + 1), PageText(FormsPath("annots.pdf"), sources[p]));
  const std::string names = Python(
      "import fitz,sys\nd=fitz.open(sys.argv[1])\nfor p in d:\n  ws=list(p.widgets())\n"
      "  for w in ws: print(w.field_name)\n",
      out);
  // Each of the four pages has one widget. The first name stays "f" and the others are numbered
  // from 0, so no two fields share a name.
  EXPECT_EQ(names, "f\nf0\nf1\nf2\n");
  PdfEngineMergeList empty{sizeof empty, nullptr, 0};
  // A list with no items is a success, whereas a null list is a parameter error.
  EXPECT_EQ(V_PdfEngineMergeDocuments(&empty, &output, nullptr), VK_SUCCESS);
  EXPECT_EQ(V_PdfEngineMergeDocuments(nullptr, &output, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST_F(EngineWritersTest, RotationAddsToThePageRotation) {
  const std::string out = Fresh("rotated.pdf");
  // One angle for each page of the range 1 to 2. The result is kept within 0 to 270: -90 becomes
  // 270 and 450 becomes 90. Page 3 lies outside the range and stays at 0.
  const int32_t rotations[2] = {-90, 450};
  ASSERT_EQ(V_PdfEngineRotatePdfDocument(FormsFile("annots.pdf"), nullptr, nullptr, out.c_str(), 1, 2, rotations),
            VK_SUCCESS);
  EXPECT_EQ(Python("import pikepdf,sys\nd=pikepdf.open(sys.argv[1])\nfor p in d.pages: print(int(p.obj.get('/Rotate',0)))\n",
                   out),
            "270\n90\n0\n");
  EXPECT_EQ(V_PdfEngineRotatePdfDocument(FormsFile("annots.pdf"), nullptr, nullptr, out.c_str(), 1, 2, nullptr),
            VK_ERR_INVALID_PARAMETER);
  // Only quarter turns: any other angle is refused and writes nothing.
  for (int32_t angle : {45, 1, -30, 91}) {
    SCOPED_TRACE(angle);
    const std::string refused = Fresh("rotated-refused.pdf");
    // The good angle comes first, so the refusal has to cover the whole call and not just the page
    // with the odd angle.
    const int32_t odd[2] = {90, angle};
    EXPECT_EQ(V_PdfEngineRotatePdfDocument(FormsFile("annots.pdf"), nullptr, nullptr, refused.c_str(), 1, 2, odd),
              VK_ERR_INVALID_PARAMETER);
    EXPECT_FALSE(Exists(refused));
  }
}

// Written PDFs and SVGs get 0666 less the process's umask, as other tools'
// files do.
TEST_F(EngineWritersTest, NewFilesFollowTheUmask) {
  // A rotation by 0 degrees turns the call into a plain load and save.
  const int32_t none[1] = {0};
  for (mode_t mask : {mode_t(022), mode_t(027), mode_t(002)}) {
    SCOPED_TRACE(mask);
    // The umask belongs to the whole process. It is put back right after the two writes and before
    // any fatal assertion, so a failure cannot leave later tests with a changed mask.
    const mode_t saved = umask(mask);
    // The old files have to go first: permissions are given when a file is created, and rewriting
    // an existing one could keep its former mode.
    const std::string pdf = Fresh("umask.pdf"), svg = Fresh("umask.svg");
    const int rotated = V_PdfEngineRotatePdfDocument(FormsFile("annots.pdf"), nullptr, nullptr, pdf.c_str(), 1, 1, none);
    const int drawn = V_PdfEngineSvgConvert(FormsFile("annots.pdf"), 1, nullptr, nullptr, svg.c_str(), 0, 72, 72, 0,
                                            nullptr);
    umask(saved);
    ASSERT_EQ(rotated, VK_SUCCESS);
    ASSERT_EQ(drawn, VK_SUCCESS);
    for (const std::string& file : {pdf, svg}) {
      struct stat st;
      ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
      // Worked for the mask 027: 0666 & ~027 is 0640, so the owner reads and writes, the group
      // reads and others get nothing.
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << file;
    }
  }
}

// In PDF, form widgets sit in the same page array as comments and links, so the removal has to
// tell them apart. The three numbers per page are comments, links and widgets.
TEST_F(EngineWritersTest, RemovingAnnotationsLeavesOnlyWidgets) {
  const std::string out = Fresh("no-annots.pdf");
  ASSERT_EQ(V_PdfEngineRemoveAnnotations(FormsFile("annots.pdf"), nullptr, nullptr, out.c_str(), 1, -1), VK_SUCCESS);
  EXPECT_EQ(Python("import fitz,sys\nd=fitz.open(sys.argv[1])\n"
                   "for p in d: print(len(list(p.annots())), len(p.get_links()), len(list(p.widgets())))\n",
                   out),
            "0 0 1\n0 0 1\n0 0 1\n");
}

// Linearised saves judged by qpdf: hint tables, first-page section and
// cross-reference data, on documents with forms, outlines, shared fonts,
// inherited attributes and pictures; the text and pages stay as they were.
TEST_F(EngineWritersTest, LinearisedSavesPassQpdfChecks) {
  // Later pages sharing a picture the first page lacks; outlines shown on
  // opening, so that they join the first page's part.
  const std::string shared = OutPath("linear-shared.pdf");
  // The snippet prints "ok" as its last step. As its errors are thrown away, that word is the
  // proof that the file was really written.
  ASSERT_EQ(Python("import sys\nfrom reportlab.pdfgen import canvas\nfrom reportlab.lib.utils import ImageReader\n"
                   "from PIL import Image\nc = canvas.Canvas(sys.argv[1], pageCompression=1)\n"
                   "c.setPageMode('UseOutlines') if hasattr(c, 'setPageMode') else None\n"
                   "c._doc.Catalog.PageMode = '/UseOutlines'\n"
                   "img = ImageReader(Image.new('RGB', (32, 32), (200, 30, 30)))\n"
                   "for p in range(5):\n    c.bookmarkPage('p%d' % p)\n    c.addOutlineEntry('Page %d' % (p + 1), 'p%d' % p)\n"
                   "    c.drawString(72, 720, 'Page %d of five' % (p + 1))\n"
                   "    if p > 0: c.drawImage(img, 72, 500, 64, 64)\n    c.showPage()\nc.save()\nprint('ok')\n",
                   shared),
            "ok\n");
  // One page object listed twice: two pages in the linearised file.
  const std::string twice = OutPath("linear-twice.pdf");
  // Builds the file byte by byte, noting each object's offset as it is appended so that the
  // cross-reference table is right. Each table row must be exactly 20 bytes, which explains the
  // blank before its line end. The Kids array names object 3 twice and Count is 2.
  ASSERT_EQ(Python("import sys\nobjs = [b'<< /Type /Catalog /Pages 2 0 R >>', "
                   "b'<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>', "
                   "b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>', "
                   "b'<< /Length 23 >>\\nstream\\n0 0 1 rg 0 0 50 50 re f\\nendstream']\n"
                   "out = bytearray(b'%PDF-1.4\\n'); offs = []\n"
                   "for i, o in enumerate(objs, 1):\n    offs.append(len(out)); out += b'%d 0 obj\\n' % i + o + b'\\nendobj\\n'\n"
                   "x = len(out); out += b'xref\\n0 %d\\n0000000000 65535 f \\n' % (len(objs) + 1)\n"
                   "for o in offs: out += b'%010d 00000 n \\n' % o\n"
                   "out += b'trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (len(objs) + 1, x)\n"
                   "open(sys.argv[1], 'wb').write(out)\nprint('ok')\n",
                   twice),
            "ok\n");
  // A null header means that the version in the output is not checked for that input.
  struct Case {
    std::string input;
    int32_t version;
    const char* header;
  };
  const Case cases[] = {
      {FormsPath("annots.pdf"), 3, "%PDF-1.4"},
      {FormsPath("lo-form.pdf"), 0, nullptr},
      {FormsPath("picture.pdf"), 5, "%PDF-1.5"},
      {engine_fixtures::EnginePath("report.pdf"), 1, "%PDF-1.2"},
      {engine_fixtures::EnginePath("inherited.pdf"), 9, "%PDF-1.5"},
      {shared, 0, nullptr},
      {twice, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string out = Fresh("linear.pdf");
    ASSERT_EQ(V_PdfEngineLinearizeDocument(V_PdfFileCreateFromPath(c.input.c_str()), out.c_str(), nullptr, nullptr,
                                           nullptr, c.version),
              VK_SUCCESS);
    const std::string lin = Capture("qpdf --check-linearization '" + out + "' 2>&1");
    EXPECT_NE(lin.find("no linearization errors"), std::string::npos) << lin;
    // qpdf can finish its linearisation check with warnings alone, so these are looked for
    // separately.
    EXPECT_EQ(lin.find("WARNING"), std::string::npos) << lin;
    // The exit code is added to the text because qpdf also reports warnings through it, with a
    // code other than 0.
    const std::string check = Capture("qpdf --check '" + out + "' 2>&1; echo rc=$?");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_NE(check.find("rc=0"), std::string::npos) << check;
    // Page count and laid-out text are compared with the input's own, so moving objects around
    // must not lose, repeat or reorder content.
    const std::string pages = Capture("qpdf --show-npages '" + c.input + "'");
    EXPECT_EQ(Capture("qpdf --show-npages '" + out + "'"), pages);
    EXPECT_EQ(Capture("pdftotext -layout '" + out + "' - 2>&1"), Capture("pdftotext -layout '" + c.input + "' - 2>&1"));
    FILE* f = fopen(out.c_str(), "rb");
    ASSERT_TRUE(f);
    // The ninth byte stays zero, so the 8 bytes read, such as "%PDF-1.4", form a proper string for
    // the comparison.
    char head[9] = {};
    EXPECT_EQ(fread(head, 1, 8, f), 8u);
    fclose(f);
    if (c.header) EXPECT_STREQ(head, c.header);
  }
  // The properties record reaches Info (and the XMP packet) of the linearised file.
  PdfEngineDocumentProperties props{};
  props.structSize = sizeof props;
  char title[] = "Linear title";
  props.title = title;
  const std::string titled = Fresh("linear-titled.pdf");
  ASSERT_EQ(V_PdfEngineLinearizeDocument(FormsFile("annots.pdf"), titled.c_str(), nullptr, nullptr, &props, 0),
            VK_SUCCESS);
  EXPECT_NE(Capture("pdfinfo '" + titled + "'").find("Linear title"), std::string::npos);
  EXPECT_NE(Capture("qpdf --check-linearization '" + titled + "' 2>&1").find("no linearization errors"),
            std::string::npos);
  // Encryption would not survive the plain save the layout starts from.
  const std::string out = Fresh("linear-encrypted.pdf");
  engine_fixtures::PasswordScript user{{{"user", 1}}};
  // The right password is supplied, so the refusal is about the encryption itself and not about
  // opening the file.
  const int status = V_PdfEngineLinearizeDocument(engine_fixtures::FileFor("report_rc4_128.pdf"), out.c_str(),
                                                  engine_fixtures::ScriptedPassword, &user, nullptr, 0);
  EXPECT_EQ(status, VK_ERR_NOT_AVAILABLE);
  EXPECT_FALSE(Exists(out));
}

// Places a 2:1 picture in a square on page 2 and checks the stored picture, its place on the page
// and what happens when one item is bad.
TEST_F(EngineWritersTest, AddedImagesKeepTheirAspectAtTheAnchor) {
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 40, 20, 24, VK_ORDER_BGR, nullptr, 1,
                           nullptr, 0),
            VK_SUCCESS);
  V_FillBitmap(&bitmap, 0x0000FF);  // red as 0x00BBGGRR
  // A square of 200 x 200 points on page 2. The 40 x 20 bitmap is enlarged five times to 200 x 100
  // and sits at the bottom of the square, not in its middle.
  PdfEngineImagePlacement at{sizeof at, 100, 100, 300, 300, 2};
  // The item points at the placement and the bitmap, so both must stay alive until the engine call
  // has returned.
  PdfEngineImageItem item{sizeof item, 1, &at, &bitmap};
  PdfEngineImageList images{sizeof images, 1, &item};
  const std::string out = Fresh("images.pdf");
  ASSERT_EQ(V_PdfEngineAddImages(FormsFile("annots.pdf"), out.c_str(), nullptr, nullptr, &images, nullptr, 0),
            VK_SUCCESS);
  // An item without a bitmap after a good one: nothing saved.
  PdfEngineImageItem items[2] = {item, {sizeof item, 1, &at, nullptr}};
  PdfEngineImageList failing{sizeof failing, 2, items};
  const std::string unsaved = Fresh("images-failed.pdf");
  // The first item alone would work. The call must still fail as a whole, so that no file with
  // half of its pictures appears.
  EXPECT_EQ(V_PdfEngineAddImages(FormsFile("annots.pdf"), unsaved.c_str(), nullptr, nullptr, &failing, nullptr, 0),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_FALSE(Exists(unsaved));
  // Freed only now because the failing list above still refers to the same bitmap.
  V_FreeBitmap(&bitmap);
  const std::string list = Capture("pdfimages -list -f 2 -l 2 '" + out + "'");
  EXPECT_NE(list.find("   40    20  rgb"), std::string::npos) << list;
  engine_fixtures::RgbImage page;
  ASSERT_TRUE(engine_fixtures::PdftoppmRgb(out, 2, 72, &page));
  // Tells whether a pixel is red, with some room for rounding. At 72 dpi a pixel is one point, so
  // the coordinates are those of the placement, counted from the top.
  auto red = [&](int x, int y) {
    const uint8_t* px = &page.rgb[(size_t(y) * page.w + x) * 3];
    return px[0] > 200 && px[1] < 60 && px[2] < 60;
  };
  // 200 x 100 points at (100, 300) top-down: the rows 200 to 300.
  EXPECT_TRUE(red(200, 250));
  EXPECT_TRUE(red(105, 295));
  // This point is inside the square but above the picture, so it would be red if the picture had
  // been stretched or centred. The next one lies just below the square.
  EXPECT_FALSE(red(200, 150));
  EXPECT_FALSE(red(200, 305));
}

TEST_F(EngineWritersTest, PlacementsOfZeroSizeAndPredictedContentStayReadable) {
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 40, 20, 24, VK_ORDER_BGR, nullptr, 1,
                           nullptr, 0),
            VK_SUCCESS);
  // A rectangle of zero size: the natural size (pixels as points) at the corner.
  PdfEngineImagePlacement at{sizeof at, 100, 300, 100, 300, 1};
  PdfEngineImageItem item{sizeof item, 1, &at, &bitmap};
  PdfEngineImageList images{sizeof images, 1, &item};
  const std::string out = Fresh("predictor-image.pdf");
  ASSERT_EQ(V_PdfEngineAddImages(FormsFile("predictor.pdf"), out.c_str(), nullptr, nullptr, &images, nullptr, 0),
            VK_SUCCESS);
  V_FreeBitmap(&bitmap);
  // Traced from the corner (100, 300): the picture is 40 points wide and reaches 20 points up, so
  // the box runs from 100 to 140 across and from 280 to 300 down.
  EXPECT_EQ(Python("import fitz,sys\nd=fitz.open(sys.argv[1])\n"
                   "print([[round(v) for v in i['bbox']] for i in d[0].get_image_info()])\n",
                   out),
            "[[100, 280, 140, 300]]\n");
  // The predictor went with the old filter: the text still decodes.
  EXPECT_NE(PageText(out, 1).find("predicted text"), std::string::npos);
}

// Saves files whose cross-reference data is split into a great many pieces and checks that no
// object is lost when the pieces are joined.
TEST_F(EngineWritersTest, CompactedCrossReferencesKeepEveryObject) {
  const std::string out = Fresh("xref-copy.pdf");
  // A rotation of 0 leaves the page alone; the call is used for its load and save.
  const int32_t none[1] = {0};
  ASSERT_EQ(V_PdfEngineRotatePdfDocument(FormsFile("xref.pdf"), nullptr, nullptr, out.c_str(), 1, 1, none),
            VK_SUCCESS);
  EXPECT_NE(Capture("qpdf --check '" + out + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
  const std::string code =
      "import pikepdf,sys\np=pikepdf.open(sys.argv[1])\nprint(int(p.Root.Counter.N), len(p.objects))\n";
  const std::string before = Python(code, FormsPath("xref.pdf"));
  // Checked before the comparison: if the reader failed on both files, two empty answers would be
  // equal and the next line would pass without proving anything.
  EXPECT_EQ(before.compare(0, 5, "2000 "), 0) << before;
  EXPECT_EQ(Python(code, out), before);
  // One table of 2,000 one-object subsections.
  const std::string joined = Fresh("subsections-copy.pdf");
  ASSERT_EQ(V_PdfEngineRotatePdfDocument(FormsFile("subsections.pdf"), nullptr, nullptr, joined.c_str(), 1, 1, none),
            VK_SUCCESS);
  EXPECT_NE(Capture("qpdf --check '" + joined + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string count = "import pikepdf,sys\nprint(len(pikepdf.open(sys.argv[1]).objects))\n";
  // Compares the number of objects before and after, as this file has no counter to read.
  EXPECT_EQ(Python(count, joined), Python(count, FormsPath("subsections.pdf")));
}

// Counts the linked subsections over all cross-reference sections of an open document.
int SubsectionCount(pdf_document* doc) {
  int count = 0;
  for (int s = 0; s < doc->num_xref_sections; ++s)
    for (pdf_xref_subsec* sub = doc->xref_sections[s].subsec; sub; sub = sub->next) ++count;
  return count;
}

// Runs the joining pass directly on an opened document that does not need it and checks that a
// late object is still found.
TEST_F(EngineWritersTest, OneTableDocumentsStayWhole) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  pdf_document* doc = nullptr;
  fz_try(ctx) doc = pdf_open_document(ctx, FormsPath("subsections.pdf").c_str());
  // MuPDF reports errors by jumping out of fz_try. The return hidden in FAIL() is allowed here in
  // fz_catch, but leaving from inside fz_try would upset the library's stack of handlers.
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  // The linked loader already keeps one table per section; the pass must
  // leave such a document whole.
  fz_try(ctx) pdfengine::merge_xref_subsections_all(ctx, doc, 10000);
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  EXPECT_LE(SubsectionCount(doc), 2);
  pdf_obj* last = nullptr;
  // The number works out as 5 + 2 * 1996 = 3997, and that object must hold N = 1996. An object
  // near the end of the table would be the first to suffer if entries were shifted or cut off.
  fz_try(ctx) last = pdf_load_object(ctx, doc, 5 + 2 * 1996);
  // A failed load leaves a null object, which reads as 0, so the check that follows fails instead
  // of the test crashing.
  fz_catch(ctx) last = nullptr;
  EXPECT_EQ(pdf_dict_get_int(ctx, last, PDF_NAME(N)), 1996);
  pdf_drop_obj(ctx, last);
  fz_drop_document(ctx, &doc->super);
}

// Needs no fixture files, because the document is made in memory and its table is split by hand
// into the worst case for the joining pass.
TEST(EngineWritersXref, SmallSubsectionsJoinIntoOne) {
  pdf_fixtures::ScopedContext scoped;
  fz_context* ctx = scoped.ctx;
  pdf_document* doc = nullptr;
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    // Adding a dictionary returns a reference of its own. It is dropped at once, since the
    // document's table keeps the object alive.
    for (int i = 0; i < 6; ++i) pdf_drop_obj(ctx, pdf_add_new_dict(ctx, doc, 1));
  }
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  // Split the one table into one subsection per object.
  pdf_xref* section = &doc->xref_sections[0];
  pdf_xref_subsec* whole = section->subsec;
  const int n = whole->len;
  pdf_xref_subsec* chain = nullptr;
  // Runs backwards because each new piece is put at the front of the chain; the finished chain is
  // then in rising object order.
  for (int i = n - 1; i >= 0; --i) {
    pdf_xref_subsec* s = fz_malloc_struct(ctx, pdf_xref_subsec);
    s->table = fz_malloc_struct_array(ctx, 1, pdf_xref_entry);
    // The entry is copied as a plain structure, so its object reference moves to the new table
    // without its count being raised.
    s->table[0] = whole->table[i];
    s->start = whole->start + i;
    s->len = 1;
    s->next = chain;
    chain = s;
  }
  // Frees only the arrays. The objects must not be dropped here, as the new subsections now hold
  // their references.
  fz_free(ctx, whole->table);
  fz_free(ctx, whole);
  section->subsec = chain;
  fz_try(ctx) pdfengine::merge_xref_subsections_all(ctx, doc, 10000);
  fz_catch(ctx) FAIL() << fz_caught_message(ctx);
  int count = 0;
  for (pdf_xref_subsec* s = section->subsec; s; s = s->next) ++count;
  // The last subsection never starts a run; the rest join.
  EXPECT_LE(count, 2);
  // Starts at 1 because object 0 is the head of the free list and never a real object. Each
  // remaining object must still load as the dictionary it was.
  for (int i = 1; i < n; ++i) {
    pdf_obj* obj = nullptr;
    fz_try(ctx) obj = pdf_load_object(ctx, doc, i);
    fz_catch(ctx) obj = nullptr;
    EXPECT_TRUE(pdf_is_dict(ctx, obj)) << i;
    pdf_drop_obj(ctx, obj);
  }
  fz_drop_document(ctx, &doc->super);
}

// Covers two areas on different pages: the text and links in them go, the areas turn black, and
// what lies outside stays.
TEST_F(EngineWritersTest, RedactionRemovesTextLinksAndPaintsTheAreas) {
  // The "secret alpha" line of pages 1 and 3 (fitz baseline 100, size 14).
  PdfEngineRedactionRect rects[2] = {};
  const int pages[2] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    rects[i].structSize = sizeof rects[i];
    rects[i].page = pages[i];
    // The area is in points counted from the top of the page, which is why the same numbers serve
    // for pdftotext below: from 60, 80 it is 240 wide and 30 high.
    rects[i].x0 = 60, rects[i].y0 = 80, rects[i].x1 = 300, rects[i].y1 = 110;
  }
  PdfEngineRedactionList list{sizeof list, 2, rects};
  const std::string out = Fresh("redacted.pdf");
  ASSERT_EQ(V_PdfEngineRedactDocument(FormsFile("annots.pdf"), out.c_str(), nullptr, nullptr, &list, nullptr, nullptr,
                                      nullptr),
            VK_SUCCESS);
  for (int p : {1, 3}) {
    const std::string area = Capture("pdftotext -q -f " + std::to_string(p) + " -l " + std::to_string(p) +
                                     " -x 60 -y 80 -W 240 -H 30 '" + out + "' -");
    // pdftotext still prints line ends and a form feed for an empty area, so those and blanks are
    // ignored.
    EXPECT_EQ(area.find_first_not_of("\n\f "), std::string::npos) << area;
    EXPECT_NE(PageText(out, p).find("public bravo page" + std::to_string(p)), std::string::npos);
  }
  EXPECT_NE(PageText(out, 2).find("secret alpha page2"), std::string::npos);
  // The pages with an area have one link left, while page 2, which has none, still shows two.
  EXPECT_EQ(Python("import fitz,sys\nd=fitz.open(sys.argv[1])\nfor p in d: print(len(p.get_links()))\n", out),
            "1\n2\n1\n");
  engine_fixtures::RgbImage page;
  ASSERT_TRUE(engine_fixtures::PdftoppmRgb(out, 1, 72, &page));
  // Row 95, column 280 lies inside the area. The three colour values must add up to less than 60,
  // which is close to black.
  const uint8_t* px = &page.rgb[(size_t(95) * page.w + 280) * 3];
  EXPECT_LT(px[0] + px[1] + px[2], 60);

  // A page the document does not have: refused, nothing written.
  rects[1].page = 9;
  const std::string refused = Fresh("refused.pdf");
  // The list points at the array just changed. The first area is still good, but one page number
  // out of range makes the whole call fail.
  EXPECT_EQ(V_PdfEngineRedactDocument(FormsFile("annots.pdf"), refused.c_str(), nullptr, nullptr, &list, nullptr,
                                      nullptr, nullptr),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_FALSE(Exists(refused));
  PdfEngineRedactionList empty{sizeof empty, 0, nullptr};
  // With no areas there is nothing to do: the call succeeds, and no copy of the input is written
  // either.
  EXPECT_EQ(V_PdfEngineRedactDocument(FormsFile("annots.pdf"), refused.c_str(), nullptr, nullptr, &empty, nullptr,
                                      nullptr, nullptr),
            VK_SUCCESS);
  EXPECT_FALSE(Exists(refused));
}

// Shared between a test and its image callback through the user pointer: the test sets the answer,
// the callback fills in the rest. The stored requests are shallow copies, so after the call the
// tests read just their plain numbers; the rectangle is copied out separately.
struct RedactionCalls {
  std::vector<PdfEngineRedactionImageRequest> requests;
  std::vector<double> firstRect;
  bool blankedFirst = false;
  // What the callback returns: 1 carries on with the image, and the 0 used by one test stops the
  // redaction.
  int answer = 1;
};

// Repaints the whole image red (flate-compressed RGB samples).
int32_t RepaintRed(PdfEngineRedactionImageRequest* r, void* user) {
  auto* calls = static_cast<RedactionCalls*>(user);
  calls->requests.push_back(*r);
  calls->firstRect.assign(r->rects, r->rects + 4);
  // The area is black before the caller sees the pixels.
  const int x = int(r->rects[0]) + 2, y = int(r->rects[1]) + 2;
  // Three bytes a pixel, rows without padding. The point lies two pixels inside the area's corner,
  // away from rounding at the edge.
  const uint8_t* px = r->samples + (size_t(y) * r->width + x) * 3;
  calls->blankedFirst = px[0] == 0 && px[1] == 0 && px[2] == 0;
  // Must come before any output is allocated, as a refused image gets no buffer.
  if (calls->answer != 1) return calls->answer;
  std::vector<uint8_t> red(size_t(r->width) * r->height * 3);
  // The vector starts as zeros, so setting the first of each three bytes to 255 makes every pixel
  // red.
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  // compressBound gives the largest size the result can have; compress then lowers the variable to
  // the bytes really used, which is what gets reported.
  uLongf size = compressBound(uLong(red.size()));
  auto* out = static_cast<uint8_t*>(malloc(size));
  compress(out, &size, red.data(), uLong(red.size()));
  // The buffer comes from malloc and is not freed here: it passes to the engine along with its
  // size.
  r->outputBuffer = out;
  r->outputSize = int64_t(size);
  return 1;
}

TEST_F(EngineWritersTest, TouchedImagesAreBlankedAndRepaintedByTheCallback) {
  PdfEngineRedactionRect rect{};
  rect.structSize = sizeof rect;
  rect.page = 1;
  rect.x0 = 100, rect.y0 = 100, rect.x1 = 150, rect.y1 = 150;
  PdfEngineRedactionList list{sizeof list, 1, &rect};
  RedactionCalls calls;
  const std::string out = Fresh("redacted-picture.pdf");
  ASSERT_EQ(V_PdfEngineRedactDocument(FormsFile("picture.pdf"), out.c_str(), nullptr, nullptr, &list, nullptr,
                                      RepaintRed, &calls),
            VK_SUCCESS);
  // One call for one picture, as this one has no mask to go with it.
  ASSERT_EQ(calls.requests.size(), 1u);
  const PdfEngineRedactionImageRequest& r = calls.requests[0];
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 100);
  EXPECT_EQ(r.bitsPerComponent, 8);
  EXPECT_EQ(r.formatCode, 381);
  EXPECT_EQ(r.rectCount, 1);
  // 200 points for 100 pixels: the area is pixels 14 to 39.
  EXPECT_NEAR(calls.firstRect[0], 14, 0.5);
  // The area is 50 points wide, and at two points to a pixel that makes 25 pixels: 14 + 25 = 39.
  EXPECT_NEAR(calls.firstRect[3], 39, 0.5);
  EXPECT_TRUE(calls.blankedFirst);
  const std::string dump = OutPath("redacted-picture-img");
  ASSERT_EQ(system(("pdfimages -png '" + out + "' '" + dump + "'").c_str()), 0);
  // The pixel (80, 80) is far outside the redacted pixels 14 to 39. Finding it red shows that the
  // whole image was replaced by the callback's buffer and not just the blanked part.
  const std::string pixel = Python("from PIL import Image\nimport sys\nprint(Image.open(sys.argv[1]).convert('RGB').getpixel((80, 80)))\n",
                                   dump + "-000.png");
  EXPECT_EQ(pixel, "(255, 0, 0)\n");
  // Text elsewhere on the page is kept, although the picture was rewritten.
  EXPECT_NE(PageText(out, 1).find("hidden words here"), std::string::npos);
  // A callback answering 0: nothing saved, the call answers 0.
  RedactionCalls refusing;
  refusing.answer = 0;
  const std::string none = Fresh("redacted-refused.pdf");
  EXPECT_EQ(V_PdfEngineRedactDocument(FormsFile("picture.pdf"), none.c_str(), nullptr, nullptr, &list, nullptr,
                                      RepaintRed, &refusing),
            0);
  EXPECT_FALSE(Exists(none));
}

// Records the requests and gives nothing back: the blanked samples stay.
int32_t KeepBlanked(PdfEngineRedactionImageRequest* r, void* user) {
  static_cast<RedactionCalls*>(user)->requests.push_back(*r);
  // Answering 1 with the output buffer left as it came means "go on with the samples as they are
  // now".
  return 1;
}

// A picture with a soft mask (page 1) and with a stencil mask (page 2) over
// a green box: the mask is redacted with the picture, so the picture's
// transparent half still shows the box and the area is cleared.
TEST_F(EngineWritersTest, RedactedPicturesKeepTheirMasks) {
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    PdfEngineRedactionRect rect{};
    rect.structSize = sizeof rect;
    rect.page = page;
    rect.x0 = 100, rect.y0 = 540, rect.x1 = 150, rect.y1 = 590;
    PdfEngineRedactionList list{sizeof list, 1, &rect};
    RedactionCalls calls;
    const std::string out = Fresh("redacted-masked.pdf");
    ASSERT_EQ(V_PdfEngineRedactDocument(FormsFile("picture-masked.pdf"), out.c_str(), nullptr, nullptr, &list,
                                        nullptr, KeepBlanked, &calls),
              VK_SUCCESS);
    // The callback is called twice: first for the picture, as part 0 with a second part announced,
    // then for its mask, as gray part 1.
    ASSERT_EQ(calls.requests.size(), 2u);
    EXPECT_EQ(calls.requests[0].part, 0);
    EXPECT_EQ(calls.requests[0].secondPart, 1);
    EXPECT_EQ(calls.requests[1].part, 1);
    EXPECT_EQ(calls.requests[1].gray, 1);
    EXPECT_EQ(calls.requests[1].width, 100);
    engine_fixtures::RgbImage shown;
    ASSERT_TRUE(engine_fixtures::PdftoppmRgb(out, page, 72, &shown));
    // Reads one pixel of the rendered page as three numbers, so a mismatch is printed with its
    // colours.
    auto at = [&](int x, int y) {
      const uint8_t* p = &shown.rgb[(size_t(y) * shown.w + x) * 3];
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(230, 620), (std::array<int, 3>{0, 204, 0}));  // transparent half: the box
    EXPECT_EQ(at(80, 700), (std::array<int, 3>{0, 0, 255}));   // opaque half untouched
    EXPECT_EQ(at(125, 565), (std::array<int, 3>{0, 0, 0}));    // the area
    // The mask itself: cleared under the area (pixels 14-39 across, 15-40
    // down), as it was elsewhere.
    const std::string mask = Python(
        "import sys, pikepdf\nfrom pikepdf import PdfImage\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "x = pdf.pages[" + std::to_string(page - 1) + "].Resources.XObject\nimg = x[list(x.keys())[0]]\n"
        "m = PdfImage(img.SMask).as_pil_image().convert('L')\n"
        "print(m.getpixel((25, 25)), m.getpixel((5, 5)), m.getpixel((45, 90)), m.getpixel((75, 25)), "
        "'Mask' in img)\n",
        out);
    // In order: cleared inside the area, opaque at two points of the solid half, transparent in
    // the other half as before. The last word shows that the picture has no Mask entry left: the
    // stencil mask of page 2 is now read as a soft mask too.
    EXPECT_EQ(mask, "0 255 255 0 False\n");
    EXPECT_NE(Capture("qpdf --check '" + out + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
  }
}

TEST_F(EngineWritersTest, HostileEditsAnswerCleanly) {
  // 100,000 small areas on one page.
  std::vector<PdfEngineRedactionRect> rects(100000);
  // Lays the areas out in 500 columns and 200 rows, one point wide and three points apart in
  // height. The last one, i = 99999, starts at 499 across and 199 * 3 = 597 down.
  for (size_t i = 0; i < rects.size(); ++i) {
    rects[i].structSize = sizeof rects[i];
    rects[i].page = 1;
    rects[i].x0 = double(i % 500), rects[i].y0 = double(i / 500) * 3;
    rects[i].x1 = rects[i].x0 + 1, rects[i].y1 = rects[i].y0 + 1;
  }
  PdfEngineRedactionList list{sizeof list, int32_t(rects.size()), rects.data()};
  const std::string out = Fresh("many-areas.pdf");
  EXPECT_EQ(V_PdfEngineRedactDocument(FormsFile("annots.pdf"), out.c_str(), nullptr, nullptr, &list, nullptr, nullptr,
                                      nullptr),
            VK_SUCCESS);
  EXPECT_NE(Capture("qpdf --check '" + out + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
  // A content stream that is an array of nothing, an AcroForm that is no
  // dictionary: the image goes onto a stream of its own.
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 8, 8, 24, VK_ORDER_BGR, nullptr, 1, nullptr,
                           0),
            VK_SUCCESS);
  // Page 2 of the damaged file is the target; the bitmap's colours do not matter here, only that
  // an 8 x 8 picture arrives on that page.
  PdfEngineImagePlacement at{sizeof at, 10, 10, 50, 50, 2};
  PdfEngineImageItem item{sizeof item, 1, &at, &bitmap};
  PdfEngineImageList images{sizeof images, 1, &item};
  const std::string stamped = Fresh("hostile-image.pdf");
  EXPECT_EQ(V_PdfEngineAddImages(FormsFile("hostile-bad.pdf"), stamped.c_str(), nullptr, nullptr, &images, nullptr, 0),
            VK_SUCCESS);
  V_FreeBitmap(&bitmap);
  EXPECT_NE(Capture("pdfimages -list -f 2 -l 2 '" + stamped + "'").find("    8     8  rgb"), std::string::npos);
  // Kids that loop and a Parent loop in the merged fields end.
  PdfEngineMergeItem loops{sizeof loops, FormsFile("hostile.pdf"), nullptr, nullptr, 1, -1};
  PdfEngineMergeList loopList{sizeof loopList, &loops, 1};
  const std::string loopOut = Fresh("merge-loops.pdf");
  PdfEngineMergeOutput loopOutput{0, loopOut.c_str()};
  EXPECT_EQ(V_PdfEngineMergeDocuments(&loopList, &loopOutput, nullptr), VK_SUCCESS);
  // Both pages come through, so the loops in the field tree cost neither the merge nor a page.
  EXPECT_EQ(Capture("qpdf --show-npages '" + loopOut + "'"), "2\n");
  // Nothing to merge from a file that does not open: its status, no file.
  PdfEngineMergeItem bad{sizeof bad, V_PdfFileCreateFromPath("/nonexistent/x.pdf"), nullptr, nullptr, 1, -1};
  PdfEngineMergeList one{sizeof one, &bad, 1};
  const std::string merged = Fresh("merge-failed.pdf");
  PdfEngineMergeOutput output{0, merged.c_str()};
  // The failure to open the item becomes the result of the whole merge.
  EXPECT_LT(V_PdfEngineMergeDocuments(&one, &output, nullptr), 0);
  EXPECT_FALSE(Exists(merged));
}

TEST(EngineWritersText, Utf16UnitsPairSurrogates) {
  // Covers each way a surrogate can occur: a proper pair, a low half alone in the middle, and a
  // high half as the last unit, where no unit follows to be looked at.
  const uint16_t units[] = {'a', 0xD83D, 0xDE00, 0xDC00, 'b', 0xD800};
  size_t length = 0;
  char* text = pdfengine::utf16_units_to_utf8(units, 6, &length);
  ASSERT_NE(text, nullptr);
  // The pair D83D DE00 becomes the four bytes of U+1F600, and each lone half becomes EF BF BD. The
  // literal is split before "b" because b is a hex digit and would be read as part of the escape
  // \xBD.
  EXPECT_STREQ(text, "a\xF0\x9F\x98\x80\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // The reported length leaves out the terminating zero: 1 + 4 + 3 + 1 + 3 = 12 bytes.
  EXPECT_EQ(length, strlen(text));
  free(text);
  // No units give an allocated empty string, not null, so it still has to be freed. The length
  // pointer may be null.
  char* none = pdfengine::utf16_units_to_utf8(units, 0, nullptr);
  EXPECT_STREQ(none, "");
  free(none);
}

}  // namespace engine_writers_test_detail

namespace engine_writers_test_detail {

// A combo box whose font's codes are not ASCII (code c draws the character
// two after c): the chosen text is written in the font's own codes, so the
// independent readers see it and the glyphs drawn are its letters.
TEST_F(EngineWritersTest, ChosenTextIsWrittenInTheFontsOwnCodes) {
  // By the rule above, "M" has to be written as the code of "K". Text stored in plain ASCII would
  // show as other letters.
  for (const char* chosen : {"Metz", "three"}) {
    SCOPED_TRACE(chosen);
    LoadedForm form("shifted-combo.pdf");
    ASSERT_EQ(form.status, VK_SUCCESS);
    PdfEngineFormField* city = const_cast<PdfEngineFormField*>(form.Find("city"));
    ASSERT_TRUE(city);
    ASSERT_GT(city->selectedCount, 0);
    free(city->selectedValues[0]);
    city->selectedValues[0] = strdup(chosen);
    const std::string out = Fresh("shifted-combo-filled.pdf");
    ASSERT_EQ(V_PdfEngineFillFormFields(FormsFile("shifted-combo.pdf"), out.c_str(), nullptr, nullptr, nullptr, 0,
                                        &form.list),
              VK_SUCCESS);
    // Blanks, line ends and form feeds are removed, so the equality also says that the page shows
    // nothing besides the chosen word.
    EXPECT_EQ(Capture("pdftotext -q '" + out + "' - | tr -d ' \n\f'"), chosen);
    EXPECT_EQ(Capture("mutool draw -q -F txt -o - '" + out + "' 1 2>/dev/null | tr -d ' \n\f'"), chosen);
    const std::string trace = Capture("mutool draw -q -F trace -o - '" + out + "' 1 2>/dev/null");
    // Looks for each letter with its text and its glyph name in the same trace entry, so the drawn
    // shape has to agree with the text read back.
    for (const char* p = chosen; *p; ++p)
      EXPECT_NE(trace.find(std::string("unicode=\"") + *p + "\" glyph=\"" + *p + "\""), std::string::npos) << *p;
  }
}

}  // namespace engine_writers_test_detail

namespace engine_writers_test_detail {

// Combo boxes in fonts with Type 1 programs: the chosen text is drawn in
// the fonts' own glyphs (Greek letters, dingbats, italic letters), embedded
// in a form every reader takes, so pdftoppm draws what mutool draws and
// both read back the text of the glyphs drawn.
TEST_F(EngineWritersTest, SymbolicFontsAreEmbeddedAsEveryReaderDrawsThem) {
  // Pairs the chosen word with what the Greek field must read back as, in UTF-8. The Symbol font
  // draws Greek letters for Latin codes, so "Metz" comes back as mu, epsilon, tau, zeta.
  const struct {
    const char* chosen;
    const char* greek;  // what the Symbol field reads back as
  } cases[] = {{"Metz", "\xce\x9c\xce\xb5\xcf\x84\xce\xb6"}, {"three", "\xcf\x84\xce\xb7\xcf\x81\xce\xb5\xce\xb5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    LoadedForm form("symbol-combos.pdf");
    ASSERT_EQ(form.status, VK_SUCCESS);
    for (const char* name : {"greek", "dingbats", "embedded"}) {
      PdfEngineFormField* field = const_cast<PdfEngineFormField*>(form.Find(name));
      if (!field && std::string(name) == "embedded") continue;  // no URW Type 1 fonts installed
      ASSERT_TRUE(field && field->selectedCount > 0) << name;
      free(field->selectedValues[0]);
      field->selectedValues[0] = strdup(c.chosen);
    }
    const std::string out = Fresh(std::string("symbol-combos-") + c.chosen + ".pdf");
    ASSERT_EQ(V_PdfEngineFillFormFields(FormsFile("symbol-combos.pdf"), out.c_str(), nullptr, nullptr, nullptr, 0,
                                        &form.list),
              VK_SUCCESS);
    // No reader complains of the embedded programs.
    EXPECT_EQ(Capture("pdftotext '" + out + "' /dev/null 2>&1"), "");
    // The text of all the fields runs together once blanks and line ends are gone, so the checks
    // below look at its start and its end.
    const std::string theirs = Capture("pdftotext -q '" + out + "' - | tr -d ' \\n\\f'");
    EXPECT_EQ(Capture("mutool draw -q -F txt -o - '" + out + "' 1 2>/dev/null | tr -d ' \\n\\f'"), theirs);
    // Searching backwards from position 0 can match only at the start, so this means "begins with
    // the Greek text".
    EXPECT_EQ(theirs.rfind(c.greek, 0), 0u) << theirs;
    if (form.Find("embedded"))
      EXPECT_EQ(theirs.substr(theirs.size() - strlen(c.chosen)), c.chosen) << theirs;  // the italic letters
    const int dpi = 100;
    engine_fixtures::RgbImage mutool, poppler;
    // Two independent programs draw the same file here. The engine's own drawing is not used,
    // because the question is whether others can use the fonts it embedded.
    ASSERT_TRUE(engine_fixtures::MutoolRgb(out, 1, dpi, &mutool));
    ASSERT_TRUE(engine_fixtures::PdftoppmRgb(out, 1, dpi, &poppler));
    for (const std::array<int, 4>& box : WidgetBoxes(out, dpi)) {
      const engine_fixtures::RgbImage a = Crop(mutool, box), b = Crop(poppler, box);
      size_t inked = 0;
      for (uint8_t v : a.rgb) inked += v < 160;
      // Two blank widgets would be perfectly alike, so a minimum of dark colour bytes is required
      // before the similarity counts for anything.
      EXPECT_GT(inked, 30u) << "widget at " << box[0] << "," << box[1];
      EXPECT_GE(engine_fixtures::BlurredSsim(a, b), 0.95) << "widget at " << box[0] << "," << box[1];
    }
  }
}

}  // namespace engine_writers_test_detail
