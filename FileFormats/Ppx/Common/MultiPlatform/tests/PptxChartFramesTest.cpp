// Chart frames of a slide: frames whose relationship names no chart part are
// passed over, so the charts after them and the slide's shapes still draw.
#include <gtest/gtest.h>

#include <string>

#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxTestPage.h"
#include "PptxView.h"
#include "RecordingEngine.h"
#include "vkstatus.h"

namespace pptx_chart_frames_test {

// Hands the chart-frame drawer a slide model wired together from locals: the view points at the
// record, and the record at one relationship and a parsed shape tree. Both frames lead nowhere, so
// each draw must return success and leave the page white. The drawer reads through these pointers,
// so the document, relationship and record have to outlive the last call.
TEST(PptxChartFrames, FramesNamingNoPartArePassedOver) {
  const std::string ns =
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  auto frame = [](const char* id) {
    return std::string("<p:graphicFrame><p:xfrm><a:off x=\"914400\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/>"
                       "</p:xfrm><a:graphic><a:graphicData><c:chart r:id=\"") +
           id + "\"/></a:graphicData></a:graphic></p:graphicFrame>";
  };
  pugi::xml_document slide;
  ASSERT_TRUE(slide.load_string(("<p:spTree " + ns + ">" + frame("rIdNone") + frame("rId2") + "</p:spTree>").c_str()));
  PptxRelationship relationship{const_cast<char*>("rId2"), const_cast<char*>("chart"),
                                const_cast<char*>("ppt/charts"), const_cast<char*>("chart1.xml"),
                                const_cast<char*>("ppt/charts/chart1.xml")};
  PptxPartRecord record{};
  record.spTree = slide.first_child();
  record.relationships = &relationship;
  record.relationshipCount = 1;
  // The zeroed presentation holds no layouts or masters, so an index of 0 would name an entry that
  // is not there.
  record.layoutIndex = record.masterIndex = record.themeIndex = -1;
  PptxPresentation presentation{};
  PptxView view{};
  view.presentation = &presentation;
  view.currentSlide = &record;
  view.xResolution = view.yResolution = 96;
  view.layer = kPptxLayerCharts;
  PptxTestPage page(200, 200, 0xFFFFFF);
  RecordingEngine engine(page.engine);
  // The first names no relationship, the second a part the package lacks.
  EXPECT_EQ(PptxView_DrawChartFrames(&view, &engine), VK_SUCCESS);
  // At 96 dpi 914400 EMU is 96 pixels, so the frames span 96 to 192 across and 0 to 96 down,
  // inside the page, where a drawn chart or an empty box would show.
  EXPECT_EQ(page.Count(0xFFFFFF), 200 * 200);
  EXPECT_EQ(PptxView_DrawChartFrames(&view, nullptr), VK_SUCCESS);
}

}  // namespace pptx_chart_frames_test
