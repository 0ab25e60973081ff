// One workbook through both spreadsheet roads: LibreOffice saves
// fixtures/paint.xls (make_paint_fixture.py) again as XLSX, the file host
// draws page 1 of each through its plug-in into a recording engine, and
// every cell text drawn by both must start within 0.05 inch of the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RecordingEngine.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace xls_xlsx_positions_test {

std::string PositionsFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

struct DrawnText {
  std::string text;
  double x, y;  // device pixels
};

// A recorder that keeps each text's start in device pixels, whatever the
// page transform of the road.
class PositionRecorder : public RecordingEngine {
 public:
  using RecordingEngine::RecordingEngine;
  std::vector<DrawnText> texts;
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    Keep(t, n, p->x, p->y);
    return RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
  }
  int32_t DrawStringInRect(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::RectD* r,
                           vkdrw::StringFormat* fm) override {
    Keep(t, n, r->x, r->y);
    return RecordingEngine::DrawStringInRect(t, n, f, b, r, fm);
  }

 private:
  void Keep(const char* t, int32_t n, double x, double y) {
    if (!t || n <= 0) return;
    VK_MATRIX m{};
    m.m11 = m.m22 = 1;
    GetTransform(&m);
    texts.push_back({std::string(t, static_cast<size_t>(n)), m.m11 * x + m.m21 * y + m.dx,
                     m.m12 * x + m.m22 * y + m.dy});
  }
};

// Page 1 of path at 96 dpi drawn through the file host into a recorder.
std::vector<DrawnText> DrawnTexts(const std::string& path) {
  std::vector<DrawnText> out;
  VkFileHostDocument* document = nullptr;
  EXPECT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << V_FileHostLastError();
  if (!document) return out;
  BITMAPHANDLE canvas{};
  EXPECT_EQ(
      V_CreateBitmap(&canvas, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 816, 1056, 24, 1, nullptr, 1, nullptr, 0),
      VK_SUCCESS);
  vkdrw::Engine* engine = nullptr;
  EXPECT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &canvas), VK_SUCCESS);
  if (engine) {
    PositionRecorder recorder(engine);
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.uStructSize = sizeof request;
    request.Page = 1;
    request.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    request.Settings.Unit = 1;
    request.Settings.XResolution = request.Settings.YResolution = 96;
    request.Engine = &recorder;
    BITMAPHANDLE bitmap{};
    EXPECT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << path << ": " << V_FileHostLastError();
    if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
    out = recorder.texts;
    V_Drw_Destroy(engine);
  }
  V_FreeBitmap(&canvas);
  V_FileHostClose(document);
  return out;
}

// Page 1 of the fixture through both roads: the XLS file and LibreOffice's
// XLSX copy of it.
void DrawBothRoads(const std::string& name, std::vector<DrawnText>* ours, std::vector<DrawnText>* theirs) {
  const char* tmp = std::getenv("TMPDIR");
  char dir[256];
  std::snprintf(dir, sizeof dir, "%s/xls_xlsx_positions_XXXXXX", tmp && *tmp ? tmp : "/tmp");
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string xls = PositionsFixture(name + ".xls");
  const std::string command = std::string("cd '") + dir + "' && soffice --headless --norestore " +
                              "-env:UserInstallation=file://" + dir + "/profile --convert-to xlsx --outdir . '" + xls +
                              "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  *ours = DrawnTexts(xls);
  *theirs = DrawnTexts(std::string(dir) + "/" + name + ".xlsx");
  std::system((std::string("rm -rf '") + dir + "'").c_str());
}

TEST(XlsAgainstXlsx, CellTextsStartWithinATwentiethOfAnInch) {
  std::vector<DrawnText> ours, theirs;
  DrawBothRoads("paint", &ours, &theirs);
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  // Texts drawn once on each road, matched by their text.
  std::map<std::string, std::vector<const DrawnText*>> byText;
  for (const DrawnText& t : theirs) byText[t.text].push_back(&t);
  std::map<std::string, int> seen;
  for (const DrawnText& t : ours) ++seen[t.text];
  size_t compared = 0;
  double worst = 0;
  for (const DrawnText& t : ours) {
    auto found = byText.find(t.text);
    if (seen[t.text] != 1 || found == byText.end() || found->second.size() != 1) continue;
    const DrawnText& other = *found->second.front();
    const double distance = std::hypot(t.x - other.x, t.y - other.y);
    worst = std::max(worst, distance);
    EXPECT_LE(distance, 0.05 * 96) << "'" << t.text << "' at " << t.x << "," << t.y << " and " << other.x << ","
                                   << other.y;
    ++compared;
  }
  std::printf("%zu texts on both roads, farthest apart %.2f px\n", compared, worst);
  EXPECT_GE(compared * 10, ours.size() * 9);  // nearly every text is drawn once on both
}

// Booleans and errors (formula results) are centred on both
// roads; a number stays right and a text left.
TEST(XlsAgainstXlsx, BooleansAndErrorsAreCentredAsInXlsx) {
  std::vector<DrawnText> ours, theirs;
  DrawBothRoads("bool_error", &ours, &theirs);
  int compared = 0;
  for (const char* text : {"TRUE", "FALSE", "#DIV/0!", "#N/A", "42", "left"}) {
    std::vector<const DrawnText*> a, b;
    for (const DrawnText& t : ours)
      if (t.text == text) a.push_back(&t);
    for (const DrawnText& t : theirs)
      if (t.text == text) b.push_back(&t);
    ASSERT_EQ(a.size(), b.size()) << text;
    ASSERT_FALSE(a.empty()) << text;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_LE(std::hypot(a[i]->x - b[i]->x, a[i]->y - b[i]->y), 0.05 * 96)
          << "'" << text << "' at " << a[i]->x << " and " << b[i]->x;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 6);
}

}  // namespace xls_xlsx_positions_test
