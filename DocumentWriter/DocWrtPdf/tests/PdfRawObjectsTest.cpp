/*
 * Builds PDF object trees by hand and checks how they are compared, prepared, numbered and
 * written. The small builders return an object with one reference, which the test has to release
 * or pass to Set. Set drops that reference once the dictionary has the value, so nested calls such
 * as Set(a, "/A", Integer(1)) leave nothing to release. The annotation test takes a document
 * through create, open, page, annotation, write, save and close, then has other PDF tools read the
 * file. The placeholder test fills the document's font tables directly instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DocWrtPdf/PdfRawObjects.h"
#include "DocWrtPdf/PdfWrtAnnots.h"
#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "PdfTestSupport.h"
#include "vkkrn.h"

namespace {

PdfRawObject* Name(const char* text) {
  PdfRawObject* o = nullptr;
  EXPECT_EQ(PdfRawObject_NewName(&o, text), 1);
  return o;
}

PdfRawObject* Integer(int64_t v) {
  PdfRawObject* o = nullptr;
  EXPECT_EQ(PdfRawObject_NewInteger(&o, v), 1);
  return o;
}

PdfRawObject* Object(uint32_t kind) {
  auto* o = static_cast<PdfRawObject*>(V_LocalAllocInit(1, sizeof(PdfRawObject), __LINE__, __FILE__));
  o->size = sizeof(PdfRawObject);
  o->kind = kind;
  o->refCount = 1;
  return o;
}

PdfRawObject* String(const char* text) {
  PdfRawObject* o = Object(PDFRAW_STRING);
  const size_t n = std::strlen(text);
  // The extra byte keeps the allocation from being empty for an empty text; length does not count
  // it.
  o->u.string.bytes = static_cast<uint8_t*>(V_LocalAlloc(n + 1, 1, __LINE__, __FILE__));
  std::memcpy(o->u.string.bytes, text, n);
  o->u.string.length = n;
  return o;
}

// Sets key to value and drops the caller's references.
void Set(PdfRawObject* dict, const char* key, PdfRawObject* value) {
  PdfRawObject* k = Name(key);
  EXPECT_EQ(PdfRawObject_DictSet(dict, k, value), 1);
  PdfRawObject_Release(k);
  PdfRawObject_Release(value);
}

// A stream uses the same union member as a dictionary, with the data beside the entries, which is
// why Set also works on it.
PdfRawObject* Stream(const std::string& data) {
  PdfRawObject* s = Object(PDFRAW_STREAM);
  s->u.dict.data = static_cast<uint8_t*>(V_LocalAlloc(data.size() + 1, 1, __LINE__, __FILE__));
  std::memcpy(s->u.dict.data, data.data(), data.size());
  s->u.dict.dataLength = data.size();
  return s;
}

}  // namespace

TEST(PdfRawObjects, EqualityAndDictionaries) {
  PdfRawObject* a = Object(PDFRAW_DICTIONARY);
  PdfRawObject* b = Object(PDFRAW_DICTIONARY);
  Set(a, "/A", Integer(1));
  Set(a, "/B", Name("/X"));
  Set(b, "/B", Name("/X"));
  Set(b, "/A", Integer(1));
  EXPECT_EQ(PdfObjectEqual(a, b), 1) << "order does not matter";
  Set(b, "/A", Integer(2));
  EXPECT_EQ(b->u.dict.count, 2u) << "an existing key is replaced";
  EXPECT_EQ(PdfObjectEqual(a, b), 0);
  PdfRawObject* r1 = Object(PDFRAW_REAL);
  PdfRawObject* r2 = Object(PDFRAW_REAL);
  r1->u.real = 1.0;
  r2->u.real = 1.000001;
  // Reals are compared with a tolerance, so a difference of 0.000001 still counts as equal.
  EXPECT_EQ(PdfObjectEqual(r1, r2), 1);
  PdfRawObject* null = Object(PDFRAW_NULL);
  // A null object and a missing one count as the same.
  EXPECT_EQ(PdfObjectEqual(null, nullptr), 1);
  EXPECT_EQ(PdfObjectEqual(r1, nullptr), 0);
  PdfRawObject* name = Name("/X");
  EXPECT_EQ(PdfRawObject_DictSet(name, name, name), -1) << "only dictionaries take entries";
  for (PdfRawObject* o : {a, b, r1, r2, null, name}) PdfRawObject_Release(o);
}

TEST(PdfRawObjects, StreamsArePrepared) {
  PdfRawObject* small = Stream(std::string(50, 'a'));
  // The pointer goes in as the source and may come back as a new object. A result of 1 means it
  // was replaced, and both objects then need a release; 0 means the source itself is to be used.
  PdfRawObject* prepared = small;
  EXPECT_EQ(PdfRawObject_PrepareStream(1, 0, &prepared), 1);
  ASSERT_NE(prepared, small);
  EXPECT_EQ(prepared->u.dict.dataLength, 50u) << "short streams are never compressed";
  PdfRawObject* length = Name("/Length");
  PdfRawObject* expected = Integer(50);
  bool found = false;
  // Looks for the /Length entry that preparing must have added, since the stream was built without
  // one.
  for (uint32_t i = 0; i < prepared->u.dict.count; ++i)
    if (PdfObjectEqual(prepared->u.dict.entries[i].key, length))
      found = PdfObjectEqual(prepared->u.dict.entries[i].value, expected);
  EXPECT_TRUE(found);
  PdfRawObject_Release(prepared);
  // Already right, compression off: used unchanged.
  PdfRawObject* same = small;
  Set(small, "/Length", Integer(50));
  // No new object was made here, so small is released once and same is not.
  EXPECT_EQ(PdfRawObject_PrepareStream(0, 0, &same), 0);
  EXPECT_EQ(same, small);
  PdfRawObject_Release(small);

  std::string text;
  for (int i = 0; i < 500; ++i) text += "repeated text ";
  PdfRawObject* big = Stream(text);
  PdfRawObject* packed = big;
  EXPECT_EQ(PdfRawObject_PrepareStream(1, 0, &packed), 1);
  // The text is 14 * 500 = 7000 bytes, so the packed data has to be shorter than 6970.
  EXPECT_LT(packed->u.dict.dataLength + 30, text.size());
  PdfRawObject_Release(packed);
  PdfRawObject_Release(big);
  PdfRawObject_Release(length);
  PdfRawObject_Release(expected);
}

TEST(PdfRawObjects, ConvertedAnnotationWritesItsObjectsOnce) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(pdfwrt_open(doc, nullptr), 1);
  pdfwrt_setCompression(doc, 1);
  // Success is 0 for this call, while the calls around it report 1.
  ASSERT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100"), 0);
  // A free-text annotation whose appearance stream is shared by /N and /D.
  PdfRawObject* appearance = Stream("0 0 1 rg 0 0 40 20 re f\n");
  Set(appearance, "/Type", Name("/XObject"));
  Set(appearance, "/Subtype", Name("/Form"));
  PdfRawObject* bbox = Object(PDFRAW_ARRAY);
  bbox->u.array.items = static_cast<PdfRawObject**>(V_LocalAlloc(4, sizeof(PdfRawObject*), __LINE__, __FILE__));
  for (int i = 0; i < 4; ++i) bbox->u.array.items[i] = Integer(i < 2 ? 0 : (i == 2 ? 40 : 20));
  bbox->u.array.count = 4;
  Set(appearance, "/BBox", bbox);
  PdfRawObject* ap = Object(PDFRAW_DICTIONARY);
  // Both Set calls below drop a reference to the same stream, so it needs a second one first.
  appearance->refCount++;
  Set(ap, "/N", appearance);
  Set(ap, "/D", appearance);
  PdfRawObject* annot = Object(PDFRAW_DICTIONARY);
  Set(annot, "/Type", Name("/Annot"));
  Set(annot, "/Subtype", Name("/Square"));
  PdfRawObject* rect = Object(PDFRAW_ARRAY);
  rect->u.array.items = static_cast<PdfRawObject**>(V_LocalAlloc(4, sizeof(PdfRawObject*), __LINE__, __FILE__));
  // The rectangle is 10 10 50 30, the same 40 by 20 size as the appearance's /BBox, so the drawing
  // is moved but not scaled.
  for (int i = 0; i < 4; ++i) rect->u.array.items[i] = Integer(i < 2 ? 10 : (i == 2 ? 50 : 30));
  rect->u.array.count = 4;
  Set(annot, "/Rect", rect);
  Set(annot, "/AP", ap);
  Set(annot, "/Contents", String("xyz"));
  ASSERT_EQ(pdfwrt_addRawAnnot(doc, 1, annot), 1);
  ASSERT_EQ(pdfwrt_writeFile(doc, nullptr, nullptr, 0, 0), 1);
  const std::string path = TempPath("raw_annot.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(doc, path.c_str()), 1);
  EXPECT_EQ(doc->rawObjects.Count(), 1u) << "the shared stream is numbered once";
  pdfwrt_close(doc);
  const std::string bytes = ReadFileBytes(path);
  // The string is written as octal escapes: 'x' is 120, which is 170 in octal.
  EXPECT_NE(bytes.find("/Contents (\\170\\171\\172)"), std::string::npos);
  size_t streams = 0;
  // Counts the form streams in the file: sharing must hold in the written bytes as well as in the
  // object list.
  for (size_t at = bytes.find("/Subtype /Form"); at != std::string::npos; at = bytes.find("/Subtype /Form", at + 1))
    ++streams;
  EXPECT_EQ(streams, 1u);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_EQ(RunCommand("mutool show '" + path + "' 'pages/1/Annots/1/Contents'", &out), 0) << out;
  EXPECT_NE(out.find("xyz"), std::string::npos) << out;
  Raster r = RenderPage(path, 1, 72);
  ASSERT_EQ(r.width, 200);
  // At 72 dpi a pixel is one point and rows run down from the top, so row 80 of 100 lies at height
  // 20. The point (30, 20) is inside the annotation's rectangle, where the appearance paints blue.
  const Rgb c = r.At(30, 80);
  EXPECT_TRUE(c.b > 200 && c.r < 60) << c.r << "," << c.g << "," << c.b << " (appearance drawn)";
}

namespace {

char* Tag(const char* text) {
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(V_LocalAlloc(n, 1, __LINE__, __FILE__));
  std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

// A placeholder tag, with or without braces, holds a digit for the table, an index and a font
// name. As the cases show, 1 selects fontInfos and 0 selects type0Fonts, and the name is not
// matched against the table. A tag that leads to no numbered font turns the object into a null
// object.
TEST(PdfRawObjects, PlaceholderTagsStandForTheWritersFonts) {
  PDFWRTDoc* doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->fonts.fontInfos.Resize(2), 1);
  doc->fonts.fontInfos[0].objectNumber = 7;  // the second is not numbered yet
  doc->fonts.fontInfoCount = 2;
  // This font lives on the stack, so the document may point to it only until the cleanup at the
  // end.
  PDFWRTType0Font composite{};
  composite.objectNumber = 11;
  doc->fonts.type0Fonts = &composite;
  doc->fonts.type0Count = 1;

  struct Case {
    const char* tag;
    uint32_t kind;
    int32_t number;
  } cases[] = {
      {"DocWrtPdf1.0.Helvetica", PDFRAW_REFERENCE, 7},
      {"{DocWrtPdf0.0.Arial}", PDFRAW_REFERENCE, 11},
      {"DocWrtPdf1.1.Courier", PDFRAW_NULL, 0},  // no object number yet
      {"DocWrtPdf1.2.Courier", PDFRAW_NULL, 0},  // beyond the table
      {"DocWrtPdf0.1.Courier", PDFRAW_NULL, 0},
      {"DocWrtPdf1.x.Courier", PDFRAW_NULL, 0},
      {"DocWrtPdf1.0", PDFRAW_NULL, 0},  // too short
  };
  for (const Case& c : cases) {
    PdfRawObject* o = Object(PDFRAW_NULL);
    o->tag = Tag(c.tag);
    // The second argument is the next free object number and the result is the next free one
    // afterwards. Placeholders use up none, so 20 comes back.
    EXPECT_EQ(PdfRawObject_Number(doc, 20, o), 20) << c.tag;
    EXPECT_EQ(o->kind, c.kind) << c.tag;
    if (c.kind == PDFRAW_REFERENCE) {
      EXPECT_EQ(o->u.ref.number, c.number) << c.tag;
    }
    o->kind = PDFRAW_NULL;
    PdfRawObject_Release(o);
  }

  // A tagged dictionary: a font placeholder takes the font's number, any
  // other tag the next free one.
  PdfRawObject* font = Object(PDFRAW_DICTIONARY);
  font->tag = Tag("{DocWrtPdf1.0.Helvetica}");
  PdfRawObject* other = Object(PDFRAW_DICTIONARY);
  other->tag = Tag("Appearance");
  // The font takes number 7 from fontInfos and leaves 20 free; the other dictionary then takes 20,
  // and 21 is next.
  EXPECT_EQ(PdfRawObject_Number(doc, 20, font), 20);
  EXPECT_EQ(PdfRawObject_Number(doc, 20, other), 21);
  ASSERT_EQ(doc->rawObjects.Count(), 2u);
  EXPECT_EQ(doc->rawObjects[0].number, 7);
  EXPECT_EQ(doc->rawObjects[1].number, 20);
  PdfRawObject_Release(font);
  PdfRawObject_Release(other);

  // The entries put in by hand are taken out before pdfwrt_close, so that closing does not touch
  // the font on the stack.
  doc->fonts.type0Fonts = nullptr;
  doc->fonts.type0Count = 0;
  doc->fonts.fontInfoCount = 0;
  doc->fonts.fontInfos.Clear();
  doc->rawObjects.Clear();
  pdfwrt_close(doc);
}
