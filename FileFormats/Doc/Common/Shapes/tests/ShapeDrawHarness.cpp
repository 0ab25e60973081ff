/*
 * Gives shape drawing tests a real draw engine that records into a document, then reads the
 * records back as plain values. SetUp wires one anchored shape, its page and a text box story
 * together; a test adjusts them, draws, and inspects the result through Recorded or OfKind.
 * Paragraph drawing goes to the shared Paragraphs() record, so that is reset along with the
 * document. The engine pointer is held by the fixture, the layout and the page, and all three must
 * change together.
 */
#include "ShapeDrawHarness.h"

#include <algorithm>

#include "DocCoreRecorded.h"
#include "vkbitmap.h"

namespace {

// Asks for the size first, then reads whole doubles; a missing, empty or unreadable value gives an
// empty vector.
std::vector<double> Blob(DocCoreHandle e, const char* key) {
  int32_t size = 0;
  if (V_DC_GetBLOBSize(e, key, &size) != 1 || size <= 0) return {};
  std::vector<double> out(static_cast<size_t>(size) / sizeof(double));
  int32_t got = 0;
  if (V_DC_GetBLOB(e, key, out.data(), static_cast<uint32_t>(out.size() * sizeof(double)), &got) != 1) return {};
  return out;
}

uint32_t Colour(DocCoreHandle e, const char* key, bool* present) {
  DocCoreColor c{};
  *present = V_DC_GetCOLOR(e, key, &c) == 1;
  // Packed with red in the lowest byte, the order ResetStyle's colours use: pure red is 0x0000FF
  // and pure green 0x00FF00. Check `present` before trusting the value.
  return (uint32_t(c.alpha) << 24) | (uint32_t(c.blue) << 16) | (uint32_t(c.green) << 8) | c.red;
}

// Points lie as x, y, x, y, so offset 0 walks the x values and 1 the y values: {3, 7, 5, 2} has a
// largest x of 5 and a smallest y of 2. With no points the starting value of 1e300 or -1e300 comes
// back.
double Extreme(const std::vector<double>& p, size_t offset, bool max) {
  double v = max ? -1e300 : 1e300;
  for (size_t i = offset; i < p.size(); i += 2) v = max ? std::max(v, p[i]) : std::min(v, p[i]);
  return v;
}

}  // namespace

double Drawn::MinX() const { return Extreme(points, 0, false); }
double Drawn::MaxX() const { return Extreme(points, 0, true); }
double Drawn::MinY() const { return Extreme(points, 1, false); }
double Drawn::MaxY() const { return Extreme(points, 1, true); }

void ResetStyle(DocShapeStyle* s) {
  *s = DocShapeStyle{};
  s->fillOpacity = 1.0;
  s->textLeft = s->textTop = s->textRight = s->textBottom = -1.0;
  for (int32_t& v : s->adjust) v = -1;
  s->startArrowWidth = s->startArrowLength = s->endArrowWidth = s->endArrowLength = 1;
  s->textFirst = s->textLast = -1;
  s->lineOn = 1;
  s->lineWidth = 2;
  s->lineColor = 0x0000FF;
  s->fillKind = 1;
  s->fillColor = 0x00FF00;
}

void ShapeDrawTest::SetUp() {
  Paragraphs().Reset();
  ASSERT_EQ(V_DC_CreateDocument(&document), 1);
  DocCoreDrawEngine* e = nullptr;
  ASSERT_EQ(V_DC_CreateDrawEngine(document, &e), 1);
  engine = e;
  layout.engine = engine;
  page.layout = &layout;
  page.engine = engine;
  page.unitMode = 0;
  page.twipsPerPixel = kDocTwipsPerPixel;
  page.fineDivisor = kDocTwipsPerFineUnit;
  page.dpi = page.layoutResolution = page.outputResolution = kDocLayoutDpi;
  page.section = &section;
  section.currentColumn = 1;
  story.chars = chars;
  story.charCount = 2;
  objectExtra.object = &object;
  chars[0].extra = &objectExtra;
  // Absolute to the page: x = xaLeft / 9.6, y = yaTop / 9.6.
  object.posH = 1;
  object.posRelH = 2;
  object.posV = 1;
  object.posRelV = 2;
  Place(960, 480, 1920, 960);  // (100, 50) 200 x 100 pixels
  ResetStyle(&anchor.style);
  anchor.shapeType = 1;
  layout.mainAnchors = &anchor;
  layout.mainAnchorCount = 1;
  boxStory.chars = boxChars;
  boxStory.charCount = 12;
  page.textBoxStory = &boxStory;
  target.kind = kDocTargetEngine;
  page.continuationFirst = page.continuationLast = -1;
}

void ShapeDrawTest::TearDown() {
  // This extra is the fixture's own member, so it is detached before the story frees its
  // characters' extras.
  chars[0].extra = nullptr;
  DocStory_FreeCharExtras(&story);
  DocStory_FreeCharExtras(&boxStory);
  V_DC_DestroyDrawEngine(engine);
  V_DC_DestroyDocument(document);
}

// Starts an empty recording but keeps the shape, the page and the paragraph double's `fits` and
// `answer`, so a test can draw again under the same setup.
void ShapeDrawTest::ClearRecordingAndCalls() {
  Paragraphs().calls.clear();
  V_DC_DestroyDrawEngine(engine);
  V_DC_DestroyDocument(document);
  ASSERT_EQ(V_DC_CreateDocument(&document), 1);
  DocCoreDrawEngine* e = nullptr;
  ASSERT_EQ(V_DC_CreateDrawEngine(document, &e), 1);
  engine = layout.engine = page.engine = e;
}

void ShapeDrawTest::Place(int32_t x, int32_t y, int32_t width, int32_t height) {
  object.xaLeft = x;
  object.yaTop = y;
  object.xaRight = x + width;
  object.yaBottom = y + height;
  object.width = width;
  object.height = height;
}

std::vector<Drawn> ShapeDrawTest::Recorded() const {
  std::vector<Drawn> out;
  doc_fixtures::ForEachRecorded(document, [&](DocCoreHandle e) {
    Drawn d;
    V_DC_GetUINT32(e, "#4", &d.kind);
    V_DC_GetRECTD(e, "#13", d.rect);
    V_DC_GetRECTD(e, "#15", d.dest);
    V_DC_GetPOINTD(e, "#9", d.p1);
    V_DC_GetPOINTD(e, "#10", d.p2);
    d.hasMatrix = V_DC_GetMATRIX(e, "#5", &d.matrix) == 1;
    d.penColour = Colour(e, "#28", &d.hasPen);
    d.brushColour = Colour(e, "#35", &d.hasBrush);
    V_DC_GetDOUBLE(e, "#29", &d.penWidth);
    V_DC_GetDOUBLE(e, "#16", &d.corner);
    V_DC_GetUINT32(e, "#30", &d.dash);
    uint32_t clip = 0;
    d.clipped = V_DC_GetUINT32(e, "#55", &clip) == 1 && clip == 1;
    d.points = Blob(e, "#22");
    BITMAPHANDLE* bitmap = nullptr;
    if (V_DC_GetBITMAP(e, "#26", &bitmap) == 1 && bitmap) {
      d.bitmapBits = bitmap->BitsPerPixel;
      d.bitmapWidth = bitmap->Width;
      // The bitmap is released here, so only its depth and width outlive the walk.
      V_DC_FreeBITMAP(bitmap);
    }
    d.dashes = Blob(e, "#33");
    d.text = doc_fixtures::RecordedString(e, "#24");
    out.push_back(d);
  });
  return out;
}

std::vector<Drawn> ShapeDrawTest::OfKind(uint32_t kind) const {
  std::vector<Drawn> out;
  for (const Drawn& d : Recorded())
    if (d.kind == kind) out.push_back(d);
  return out;
}
