// Placeholder matching, inherited frames and body properties, over a small
// model of a slide with one layout and one master.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Pptx.h"
#include "PptxPlaceholder.h"
#include "PptxShape.h"
#include "PptxView.h"
#include "vkkrn.h"

namespace ppx_placeholder_tests {
namespace {

const char* kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// One placeholder shape: type and idx may be empty, xfrm in EMU (none when w is 0).
std::string Sp(const char* name, const char* type, const char* idx, int x = 0, int y = 0, int w = 0, int h = 0,
               const char* bodyPr = "") {
  std::string ph = "<p:ph";
  if (*type) ph += std::string(" type=\"") + type + "\"";
  if (*idx) ph += std::string(" idx=\"") + idx + "\"";
  ph += "/>";
  std::string xfrm;
  if (w) {
    xfrm = "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
           std::to_string(w) + "\" cy=\"" + std::to_string(h) + "\"/></a:xfrm>";
  }
  return std::string("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"") + name + "\"/><p:cNvSpPr/><p:nvPr>" + ph +
         "</p:nvPr></p:nvSpPr><p:spPr>" + xfrm + "</p:spPr><p:txBody>" + (*bodyPr ? bodyPr : "<a:bodyPr/>") +
         "<a:lstStyle><a:lvl1pPr algn=\"" + name + "\"/></a:lstStyle><a:p/></p:txBody></p:sp>";
}

struct Model {
  pugi::xml_document layout, master, slide, theme;
  PptxPartRecord layoutRecord{}, masterRecord{}, slideRecord{};
  PptxPresentation presentation{};
  PptxPlaceholderTables layoutTable{}, masterTable{};
  PptxView view{};
  Model(const std::string& layoutShapes, const std::string& masterShapes) {
    Load(&layout, &layoutRecord, "sldLayout", layoutShapes);
    Load(&master, &masterRecord, "sldMaster", masterShapes);
    presentation.layouts = &layoutRecord;
    presentation.layoutCount = 1;
    presentation.masters = &masterRecord;
    presentation.masterCount = 1;
    slideRecord.layoutIndex = 0;
    slideRecord.masterIndex = 0;
    slideRecord.placeholders = &layoutTable;
    masterRecord.placeholders = &masterTable;
    view.presentation = &presentation;
    view.currentSlide = &slideRecord;
    view.xResolution = view.yResolution = 96;
    view.slideWidth = 1000;
    view.slideHeight = 500;
    view.placeholderFlag = 1;
  }
  ~Model() {
    V_LocalFree(layoutTable.list, VK_SRC);
    V_LocalFree(masterTable.list, VK_SRC);
  }
  static void Load(pugi::xml_document* d, PptxPartRecord* r, const char* root, const std::string& shapes) {
    const std::string xml = std::string("<p:") + root + " " + kNs + "><p:cSld><p:spTree><p:nvGrpSpPr/>" + shapes +
                            "</p:spTree></p:cSld></p:" + root + ">";
    EXPECT_TRUE(d->load_string(xml.c_str())) << xml;
    r->root = d->first_child();
    r->cSld = r->root.child("p:cSld");
    r->spTree = r->cSld.child("p:spTree");
  }
  pugi::xml_node Slide(const std::string& sp) {
    slide.reset();
    EXPECT_TRUE(slide.load_string(("<p:sld " + std::string(kNs) + ">" + sp + "</p:sld>").c_str()));
    return slide.first_child().first_child();
  }
  // The n-th candidate of a part, 0-based.
  static pugi::xml_node Shape(const PptxPartRecord& r, int n) {
    pugi::xml_node s = r.spTree.child("p:sp");
    while (n-- > 0) s = s.next_sibling("p:sp");
    return s;
  }
  void AddList(PptxPlaceholderTables* t, pugi::xml_node sp, int hasFrame, double x) {
    ASSERT_EQ(PptxPlaceholderTables_Append(t, PlaceholderSlot{hasFrame, x, 1, 2, 3, sp, PptxView_GetPlaceholderNode(sp)}), 1);
  }
};

std::string NameOf(pugi::xml_node sp) {
  return sp ? sp.child("p:nvSpPr").child("p:cNvPr").attribute("name").value() : "(none)";
}

PptxShape Record(pugi::xml_node sp) {
  PptxShape s;
  std::memset(&s, 0, sizeof s);
  PptxView_ReadPlaceholderId(sp.child("p:nvSpPr"), &s.placeholder);
  return s;
}

TEST(PptxPlaceholder, MatchesByIdxAsNumbersAndByTypeWithTheMastersTitleForCtrTitle) {
  Model m(Sp("L1", "body", "01") + Sp("L2", "title", ""), Sp("Mbody", "body", "1") + Sp("Mtitle", "title", ""));
  const pugi::xml_node shape = m.Slide(Sp("S", "body", "1"));
  // "01" and "1" are one idx for the matching by PlaceholderId.
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByIdx(&m.view, shape.child("p:nvSpPr"), 0)), "L1");
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByIdx(&m.view, shape.child("p:nvSpPr"), 1)), "Mbody");
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByIdx(&m.view, pugi::xml_node(), 1)), "(none)");
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByType(&m.view, shape, 0)), "L1");
  EXPECT_EQ(std::string(PptxView_FindPlaceholderListStyle(&m.view, shape, 0).child("a:lvl1pPr").attribute("algn").value()),
            "L1");
  // The layout needs the same idx; the master serves a ctrTitle by its title.
  const pugi::xml_node ctr = m.Slide(Sp("S", "ctrTitle", "5"));
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByType(&m.view, ctr, 0)), "(none)");
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByType(&m.view, ctr, 1)), "Mtitle");
  // Without a type there is no lookup by type.
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByType(&m.view, m.Slide(Sp("S", "", "1")), 1)), "(none)");
  // Without a current slide nothing matches.
  const pugi::xml_node again = m.Slide(Sp("S", "body", "1"));
  m.view.currentSlide = nullptr;
  EXPECT_EQ(NameOf(PptxView_FindPlaceholderByIdx(&m.view, again.child("p:nvSpPr"), 0)), "(none)");
}

TEST(PptxPlaceholder, InheritedPlaceholderFromSlotsAndList) {
  Model m(Sp("Ltitle", "title", "") + Sp("Lbody", "body", "1") + Sp("Lpic", "", "7") + Sp("Lpic2", "", "7") +
              Sp("Lchart", "chart", "3"),
          Sp("Mtitle", "title", ""));
  m.layoutTable.title = PlaceholderSlot{1, 0, 0, 0, 0, Model::Shape(m.layoutRecord, 0), {}};
  m.layoutTable.body = PlaceholderSlot{1, 0, 0, 0, 0, Model::Shape(m.layoutRecord, 1), {}};
  m.AddList(&m.layoutTable, Model::Shape(m.layoutRecord, 2), 1, 10);
  m.AddList(&m.layoutTable, Model::Shape(m.layoutRecord, 3), 1, 20);
  struct Case {
    std::string slideShape;
    const char* want;
  } const cases[] = {
      {Sp("S", "title", ""), "Ltitle"},
      {Sp("S", "ftr", ""), "(none)"},     // an empty named slot
      {Sp("S", "body", "1"), "Lbody"},    // by idx
      {Sp("S", "body", "9"), "Lbody"},    // no idx match: the body slot
      {Sp("S", "", "7"), "Lpic2"},        // list, the later entry wins
      {Sp("S", "", "07"), "Lpic"},        // list texts differ; by idx the first untyped candidate
      {Sp("S", "", "3"), "(none)"},       // an idx candidate typed other than body
      {Sp("S", "", ""), "(none)"},        // neither type nor idx
      {Sp("S", "pic", "7"), "(none)"},    // other types give nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameOf(PptxView_FindInheritedPlaceholder(&m.view, m.Slide(c.slideShape), 0)), c.want) << c.slideShape;
  // An empty body slot: the list by idx, and that is final.
  m.layoutTable.body = PlaceholderSlot{};
  EXPECT_EQ(NameOf(PptxView_FindInheritedPlaceholder(&m.view, m.Slide(Sp("S", "body", "7")), 0)), "Lpic2");
  EXPECT_EQ(NameOf(PptxView_FindInheritedPlaceholder(&m.view, m.Slide(Sp("S", "body", "1")), 0)), "(none)");
  // Only while a placeholder is drawn, and never in a diagram.
  m.view.placeholderFlag = 0;
  EXPECT_EQ(NameOf(PptxView_FindInheritedPlaceholder(&m.view, m.Slide(Sp("S", "title", "")), 0)), "(none)");
  m.view.placeholderFlag = 1;
  m.view.diagramFlag = 1;
  EXPECT_EQ(NameOf(PptxView_FindInheritedPlaceholder(&m.view, m.Slide(Sp("S", "title", "")), 0)), "(none)");
}

TEST(PptxPlaceholder, FramesByTypeForTheSlideSize) {
  const double W = 1000, H = 500;
  struct Case {
    std::string slideShape;
    double x, y, cx, cy;
  } const cases[] = {
      {Sp("S", "dt", ""), 0.05 * W, 0.926 * H, 87, 40},
      {"<p:sp><p:nvSpPr><p:cNvPr name=\"S\"/><p:nvPr><p:ph type=\"sldNum\" sz=\"Quarter\"/></p:nvPr></p:nvSpPr></p:sp>",
       0.48 * W, 0.926 * H, 0.32 * W, 0.05 * H},
      {Sp("S", "sldNum", ""), 0.916 * W, 0.926 * H, 35, 40},
      {Sp("S", "ftr", ""), 0.442 * W, 0.926 * H, 110, 40},
      {Sp("S", "ctrTitle", ""), 0.075 * W, 0.31 * H, 0.85 * W, 0.22 * H},
      {Sp("S", "title", ""), 0.054 * W, 0.041 * H, 0.892 * W, 0.172 * H},
      {Sp("S", "subTitle", ""), 0.15 * W, 0.56 * H, 0.7 * W, 0.26 * H},
      {Sp("S", "body", "4"), 0.054 * W, 0.241 * H, 0.892 * W, 0.68 * H},
      {Sp("S", "", "4"), 0.054 * W, 0.241 * H, 0.892 * W, 0.68 * H},
  };
  for (const Case& c : cases) {
    // The master's title frame serves titles only: a ctrTitle keeps its default.
    const bool ctr = c.slideShape.find("ctrTitle") != std::string::npos;
    Model m("", ctr ? Sp("Mtitle", "title", "", 9144, 9144, 9144, 9144) : "");
    const pugi::xml_node sp = m.Slide(c.slideShape);
    m.view.placeholder = PptxView_GetPlaceholderNode(sp);
    PptxShape s = Record(sp);
    PptxView_PlaceholderFrame(&m.view, &s, nullptr, nullptr, 0);
    EXPECT_NEAR(s.x, c.x, 1e-9) << c.slideShape;
    EXPECT_NEAR(s.y, c.y, 1e-9) << c.slideShape;
    EXPECT_NEAR(s.width, c.cx, 1e-9) << c.slideShape;
    EXPECT_NEAR(s.height, c.cy, 1e-9) << c.slideShape;
  }
  // A pic placeholder keeps its empty frame.
  Model m("", "");
  const pugi::xml_node pic = m.Slide(Sp("S", "pic", "2"));
  m.view.placeholder = PptxView_GetPlaceholderNode(pic);
  PptxShape s = Record(pic);
  PptxView_PlaceholderFrame(&m.view, &s, nullptr, nullptr, 0);
  EXPECT_EQ(s.hasFrame, 0);
  EXPECT_EQ(s.width, 0);
}

TEST(PptxPlaceholder, FramesFromLayoutSlotsListAndMaster) {
  // 914400 EMU is 96 pixels.
  Model m(Sp("Lbody", "body", "1", 914400, 914400, 2 * 914400, 914400) + Sp("Lx", "", "5") + Sp("Ly", "", "5"),
          Sp("Mtitle", "title", "", 0, 457200, 914400, 914400, "<a:bodyPr anchor=\"B\"/>") +
              Sp("Mbody", "body", "1", 9144, 9144, 9144, 9144));
  m.layoutTable.body = PlaceholderSlot{1, 1, 2, 3, 4, Model::Shape(m.layoutRecord, 0), {}};
  m.AddList(&m.layoutTable, Model::Shape(m.layoutRecord, 1), 1, 10);
  m.AddList(&m.layoutTable, Model::Shape(m.layoutRecord, 2), 1, 20);
  auto frame = [&](const std::string& xml) {
    const pugi::xml_node sp = m.Slide(xml);
    m.view.placeholder = PptxView_GetPlaceholderNode(sp);
    PptxShape s = Record(sp);
    PptxView_PlaceholderFrame(&m.view, &s, nullptr, nullptr, 0);
    return s;
  };
  // Body: the layout candidate with the same idx gives its xfrm.
  PptxShape body = frame(Sp("S", "body", "1"));
  EXPECT_DOUBLE_EQ(body.x, 96);
  EXPECT_DOUBLE_EQ(body.width, 192);
  // Body with no same-idx candidate: the slot's stored frame.
  PptxShape slot = frame(Sp("S", "body", "9"));
  EXPECT_DOUBLE_EQ(slot.x, 1);
  EXPECT_DOUBLE_EQ(slot.height, 4);
  // Untyped: the later of two list entries with equal idx texts.
  EXPECT_DOUBLE_EQ(frame(Sp("S", "", "5")).x, 20);
  // Title: the layout has no title slot, the master's title gives frame and anchor.
  PptxShape title = frame(Sp("S", "title", ""));
  EXPECT_DOUBLE_EQ(title.y, 48);
  EXPECT_DOUBLE_EQ(title.height, 96);
  EXPECT_EQ(title.anchor, 2);
  // Master matched by name and idx.
  PptxShape named = frame(Sp("Mbody", "", "1"));
  EXPECT_NEAR(named.x, 0.96, 1e-9);
}

TEST(PptxPlaceholder, InheritedBodyPropertiesMasterThenLayout) {
  const char* masterBody = "<a:bodyPr anchor=\"ctr\" lIns=\"1\" tIns=\"2\"/>";
  const char* layoutBody = "<a:bodyPr lIns=\"10\" bIns=\"30\"/>";
  Model m(Sp("L", "body", "2", 1, 1, 1, 1, layoutBody) + Sp("Lt", "title", "", 1, 1, 1, 1, "<a:bodyPr anchor=\"b\"/>"),
          Sp("M", "", "2", 1, 1, 1, 1, masterBody) +
              Sp("Mt", "title", "", 1, 1, 1, 1, "<a:bodyPr anchor=\"t\" rIns=\"7\"/>"));
  auto inherit = [&](const std::string& xml) {
    PptxShape s;
    std::memset(&s, 0, sizeof s);
    s.lIns = s.rIns = 91440;
    s.tIns = s.bIns = 45720;
    PptxView_InheritBodyProperties(&m.view, m.Slide(xml), &s);
    return s;
  };
  // idx without type: the master's values, then the layout's over them.
  PptxShape byIdx = inherit(Sp("S", "", "2"));
  EXPECT_EQ(byIdx.anchor, 1);
  EXPECT_EQ(byIdx.lIns, 10);
  EXPECT_EQ(byIdx.tIns, 2);
  EXPECT_EQ(byIdx.bIns, 30);
  EXPECT_EQ(byIdx.rIns, 91440);
  // By type: the master's title, then the layout's.
  PptxShape byType = inherit(Sp("S", "title", ""));
  EXPECT_EQ(byType.anchor, 2);
  EXPECT_EQ(byType.rIns, 7);
  // Not a placeholder: the theme's object defaults.
  pugi::xml_document theme;
  ASSERT_TRUE(theme.load_string(
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements/>"
      "<a:objectDefaults><a:spDef><a:bodyPr lIns=\"5\" bIns=\"6\"/></a:spDef></a:objectDefaults></a:theme>"));
  m.slideRecord.themeElements = theme.first_child().first_child();
  PptxShape plain =
      inherit("<p:sp><p:nvSpPr><p:cNvPr name=\"T\"/><p:nvPr/></p:nvSpPr><p:txBody><a:bodyPr/></p:txBody></p:sp>");
  EXPECT_EQ(plain.lIns, 5);
  EXPECT_EQ(plain.bIns, 6);
  EXPECT_EQ(plain.tIns, 45720);
}

TEST(PptxPlaceholder, ListGrowsAndGuideFormulasWithoutValues) {
  PptxPlaceholderTables table{};
  for (int i = 0; i < 100; ++i) ASSERT_EQ(PptxPlaceholderTables_Append(&table, PlaceholderSlot{1, double(i), 0, 0, 0, {}, {}}), 1);
  EXPECT_EQ(table.count, 100);
  EXPECT_EQ(table.list[99].x, 99);
  V_LocalFree(table.list, VK_SRC);
  EXPECT_EQ(PptxView_ParseGuideValue(""), -1);
  EXPECT_EQ(PptxView_ParseGuideValue("val"), 0);
  EXPECT_EQ(PptxView_ParseGuideValue("val "), 0);
}

TEST(PptxPlaceholder, CollectedFromLayoutAndMasterOnceAndScaledToTheDrawingResolution) {
  // 914400 EMU is 96 pixels at 96 dpi.
  Model m(Sp("Ltitle", "title", "", 914400, 0, 914400, 457200) + Sp("Lx", "", "5", 0, 914400, 457200, 457200) +
              Sp("Lpic", "pic", "7", 457200, 457200, 914400, 914400) + Sp("Lbody", "body", "1") +
              Sp("Lchart", "chart", "9", 0, 0, 914400, 914400) + Sp("Lnone", "", "6"),
          Sp("Mtitle", "title", "", 0, 0, 914400, 914400) + Sp("Mbody", "body", "1", 0, 914400, 2 * 914400, 914400));
  m.slideRecord.placeholders = nullptr;
  m.masterRecord.placeholders = nullptr;
  m.view.placeholderFlag = 0;
  ASSERT_EQ(PptxView_CollectSlidePlaceholders(&m.view, &m.slideRecord), 1);
  const PptxPlaceholderTables* master = m.masterRecord.placeholders;
  const PptxPlaceholderTables* layout = m.slideRecord.placeholders;
  ASSERT_TRUE(master && layout);
  EXPECT_EQ(NameOf(master->title.shape), "Mtitle");
  EXPECT_EQ(master->body.hasFrame, 1);
  EXPECT_DOUBLE_EQ(master->body.cx, 192);
  EXPECT_EQ(master->count, 0);
  EXPECT_EQ(NameOf(layout->title.shape), "Ltitle");
  EXPECT_DOUBLE_EQ(layout->title.x, 96);
  EXPECT_DOUBLE_EQ(layout->title.cy, 48);
  // The layout's body states no frame: it has the master body's, on the first slide too.
  EXPECT_EQ(NameOf(layout->body.shape), "Lbody");
  EXPECT_EQ(layout->body.hasFrame, 1);
  EXPECT_DOUBLE_EQ(layout->body.y, 96);
  // Untyped and pic in the list with their ph; a frameless untyped one listed
  // without a frame; other types left out.
  ASSERT_EQ(layout->count, 3);
  EXPECT_EQ(NameOf(layout->list[0].shape), "Lx");
  EXPECT_EQ(NameOf(layout->list[1].shape), "Lpic");
  EXPECT_DOUBLE_EQ(layout->list[1].x, 48);
  EXPECT_TRUE(layout->list[1].ph);
  EXPECT_EQ(NameOf(layout->list[2].shape), "Lnone");
  EXPECT_EQ(layout->list[2].hasFrame, 0);
  EXPECT_FALSE(m.view.placeholderCollection);

  // A second slide on the same master: the master's table is not read again.
  PptxPartRecord second{};
  second.layoutIndex = 0;
  second.masterIndex = 0;
  m.view.currentSlide = &second;
  ASSERT_EQ(PptxView_CollectSlidePlaceholders(&m.view, &second), 1);
  EXPECT_EQ(m.masterRecord.placeholders, master);
  EXPECT_EQ(second.placeholders->count, 3);
  // A copy for a further slide of the layout: the same slots in a list of its own.
  PptxPlaceholderTables* copy = nullptr;
  ASSERT_EQ(PptxPlaceholderTables_Copy(layout, &copy), 1);
  ASSERT_EQ(copy->count, 3);
  EXPECT_NE(copy->list, layout->list);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->list[i].shape, layout->list[i].shape) << i;
    EXPECT_EQ(copy->list[i].ph, layout->list[i].ph) << i;
    EXPECT_DOUBLE_EQ(copy->list[i].x, layout->list[i].x) << i;
  }
  EXPECT_EQ(copy->title.shape, layout->title.shape);
  EXPECT_DOUBLE_EQ(copy->body.y, 96);
  EXPECT_EQ(copy->xResolution, layout->xResolution);
  ASSERT_EQ(PptxPlaceholderTables_Append(copy, PlaceholderSlot{1, 1, 2, 3, 4, {}, {}}), 1);
  EXPECT_EQ(layout->count, 3);
  PptxPlaceholderTables_Free(copy);

  // The kept presentation drawn at 192 dpi: the frames follow the resolution.
  m.view.xResolution = m.view.yResolution = 192;
  const pugi::xml_node sp = m.Slide(Sp("S", "title", ""));
  m.view.placeholder = PptxView_GetPlaceholderNode(sp);
  m.view.placeholderFlag = 1;
  PptxShape title = Record(sp);
  PptxView_PlaceholderFrame(&m.view, &title, nullptr, nullptr, 0);
  EXPECT_DOUBLE_EQ(title.x, 192);
  EXPECT_DOUBLE_EQ(title.height, 96);
  const pugi::xml_node pic = m.Slide(Sp("S", "", "7"));
  m.view.placeholder = PptxView_GetPlaceholderNode(pic);
  PptxShape picture = Record(pic);
  PptxView_PlaceholderFrame(&m.view, &picture, nullptr, nullptr, 0);
  EXPECT_DOUBLE_EQ(picture.x, 96);
  EXPECT_DOUBLE_EQ(picture.width, 192);
  PptxPlaceholderTables_Free(second.placeholders);
  PptxPlaceholderTables_Free(m.slideRecord.placeholders);
  PptxPlaceholderTables_Free(m.masterRecord.placeholders);
  m.slideRecord.placeholders = m.masterRecord.placeholders = nullptr;
}

}  // namespace
}  // namespace ppx_placeholder_tests
