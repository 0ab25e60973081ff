/*
 * Sets up a page context by hand over a document and its recording engine, so that a text call can
 * be run and what it drew read back. SetUp ties layout, reader, section and context together;
 * MakeStory then gives the story whose records a test changes before drawing. Recorded turns the
 * document's elements into Drawn values, and Texts, AllText and Rectangles filter that list. The
 * engine pointer is held by the fixture, the layout and the context, so replacing the engine means
 * updating all three, as ClearRecording does.
 */
#include "DocTextHarness.h"

#include "DocCoreRecorded.h"
#include "vkkrn_memory.h"

void DocTextHarness::SetUp() {
  Doubles().Reset();
  ASSERT_EQ(V_DC_CreateDocument(&document), 1);
  ASSERT_EQ(V_DC_CreateDrawEngine(document, &engine), 1);
  layout.engine = engine;
  reader = new DocReader;
  reader->layout = &layout;
  section.pageWidth = 12240;
  ctx.layout = &layout;
  ctx.reader = reader;
  ctx.engine = engine;
  ctx.unitMode = 0;
  ctx.twipsPerPixel = kDocTwipsPerPixel;
  ctx.fineDivisor = kDocTwipsPerFineUnit;
  ctx.dpi = ctx.layoutResolution = ctx.outputResolution = kDocLayoutDpi;
  ctx.lineWidth = 1000;
  ctx.section = &section;
  ctx.pageNumber = 1;
  // The line's 30 is its ascent of 22 and descent of 8, and MakeStory gives characters the same
  // height and descent.
  ctx.lineHeight = 30;
  ctx.ascent = 22;
  ctx.descent = 8;
  ctx.lineBoxHeight = 30;
  ctx.defaultWrapWidth = 1000;
}

void DocTextHarness::TearDown() {
  DocText_FreePageState(&ctx);
  DocStory_Free(&story);
  delete reader;
  // The engine goes before the document it was created on.
  V_DC_DestroyDrawEngine(engine);
  V_DC_DestroyDocument(document);
  DocField_SetClock(nullptr);
}

// Can be called again within a test, but the old story is freed first, so references got from
// Run() or Para() must be fetched anew.
void DocTextHarness::MakeStory(const std::u16string& text, double width) {
  DocStory_Free(&story);
  ASSERT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
  int32_t status = 1;
  DocParaRecord* p = DocStory_AppendParagraph(&story, &status);
  DocRunRecord* r = DocStory_AppendRun(&story, &status);
  ASSERT_TRUE(p && r);
  // 24 half-points are 12 pt, and 12 * 150 / 72 gives the 25 pixels of the font description below.
  r->size = 24;
  r->horizontalScale = 100;
  r->colour = 0xFF000000u;
  r->fontDesc.weight = 400;
  r->fontDesc.height = 25;
  r->fontDesc.logHeight = -25;
  std::strcpy(r->fontDesc.faceName, "Liberation Sans");
  for (size_t i = 0; i < text.size(); ++i) {
    DocCharRecord& c = story.chars[i];
    c.ch = text[i];
    c.width = width;
    c.height = 30;
    c.descentPart = 8;
  }
}

int32_t DocTextHarness::AddRun() {
  int32_t status = 1;
  // Copied by value, so that it holds even if the append moves the run array.
  const DocRunRecord copy = story.runs[0];
  DocRunRecord* r = DocStory_AppendRun(&story, &status);
  *r = copy;
  return story.runCount - 1;
}

int32_t DocTextHarness::AddPara() {
  int32_t status = 1;
  const DocParaRecord copy = story.paras[0];
  DocParaRecord* p = DocStory_AppendParagraph(&story, &status);
  *p = copy;
  // The copied pointer would leave two paragraphs sharing one tab list.
  p->tabs = nullptr;
  return story.paraCount - 1;
}

std::vector<Drawn> DocTextHarness::Recorded() const {
  std::vector<Drawn> out;
  doc_fixtures::ForEachRecorded(document, [&](DocCoreHandle e) {
    // A property the element lacks leaves the default here, and the has flags tell a missing place
    // from one at zero.
    Drawn d;
    V_DC_GetUINT32(e, "#4", &d.kind);
    d.text = doc_fixtures::RecordedString(e, "#24");
    d.link = doc_fixtures::RecordedString(e, "#25");
    d.face = doc_fixtures::RecordedString(e, "#48");
    V_DC_GetDOUBLE(e, "#49", &d.em);
    d.hasPoint = V_DC_GetPOINTD(e, "#9", d.point) == 1;
    d.hasRect = V_DC_GetRECTD(e, "#13", d.rect) == 1;
    d.hasMatrix = V_DC_GetMATRIX(e, "#5", &d.matrix) == 1;
    // Packed as 0xAABBGGRR: alpha FF, blue 12, green 34 and red 56 give 0xFF123456. Without a
    // brush the colour stays 0.
    DocCoreColor c{};
    if (V_DC_GetCOLOR(e, "#35", &c) == 1)
      d.colour = (uint32_t(c.alpha) << 24) | (uint32_t(c.blue) << 16) | (uint32_t(c.green) << 8) | c.red;
    out.push_back(d);
  });
  return out;
}

std::vector<Drawn> DocTextHarness::Texts() const {
  std::vector<Drawn> out;
  for (const Drawn& d : Recorded())
    if (d.kind == 12 || d.kind == 13) out.push_back(d);
  return out;
}

std::string DocTextHarness::AllText() const {
  std::string out;
  for (const Drawn& d : Texts()) out += d.text;
  return out;
}

std::vector<Drawn> DocTextHarness::Rectangles() const {
  std::vector<Drawn> out;
  for (const Drawn& d : Recorded())
    if (d.kind == 2) out.push_back(d);
  return out;
}

double DocTextHarness::Measure(const std::string& text, DocRunRecord* run) {
  DrawTextSize size{};
  DocText_MeasureRun(engine, text.c_str(), static_cast<int32_t>(text.size()), run, &size, kDocLayoutDpi);
  return size.width;
}

// Story and context settings stay, but a cell built on the old engine must not be used afterwards.
void DocTextHarness::ClearRecording() {
  V_DC_DestroyDrawEngine(engine);
  V_DC_DestroyDocument(document);
  // If a create below fails, the ASSERT returns at once and TearDown finds null instead of a
  // destroyed handle.
  document = nullptr;
  engine = nullptr;
  ASSERT_EQ(V_DC_CreateDocument(&document), 1);
  ASSERT_EQ(V_DC_CreateDrawEngine(document, &engine), 1);
  layout.engine = engine;
  ctx.engine = engine;
}
