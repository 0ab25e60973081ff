// Text measuring and the fitting of recognised runs to their extent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "BareWriterRow.h"
#include "DocWrtTestSupport.h"
#include "OcrTextRun.h"
#include "TextMeasure.h"
#include "WriterContext.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vksvg.h"

namespace {

struct TextCall {
  std::wstring text;
  LOGFONT font;
  std::vector<double> advances;
  double x, y, width, gap, extent, yScale;
  int alignment, flags;
};
std::vector<TextCall>* g_texts = nullptr;

DocWriterFunctionTable TextRow() {
  DocWriterFunctionTable row = BareWriterRow();
  row.pWriterText = [](void*, const wchar_t* text, LOGFONT* font, const char*, LOGPEN*, LOGBRUSH*, double* advances,
                       double x, double y, double width, double gap, double extent, double yScale, int alignment, int,
                       int flags) {
    TextCall call{text, *font, {}, x, y, width, gap, extent, yScale, alignment, flags};
    if (advances) call.advances.assign(advances, advances + std::wcslen(text));
    g_texts->push_back(call);
    return 1;
  };
  return row;
}

std::vector<uint32_t> FontTable(const std::vector<std::string>& names) {
  std::vector<uint32_t> table(names.size() * LD_FONTNAME_CHARS, 0);
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t k = 0; k < names[i].size(); ++k) table[i * LD_FONTNAME_CHARS + k] = static_cast<uint8_t>(names[i][k]);
  return table;
}

size_t CountOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

class OcrTextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_texts = &texts_;
    row_ = TextRow();
    ASSERT_EQ(VK_SUCCESS, V_Drw_Create(V_Drw_GetDefaultEngine(), &engine_));
    out_ = TempPath("fit.out");
  }
  void TearDown() override {
    if (writer_) V_DocWriterFinishA(writer_);
    DocWriter_SetWriterRow(format_, nullptr);
    V_Drw_Destroy(engine_);
    std::remove(out_.c_str());
    g_texts = nullptr;
  }
  void Open(int format) {
    format_ = format;
    DocWriter_SetWriterRow(format, &row_);
    ASSERT_EQ(VK_SUCCESS, V_DocWriterInitA(&writer_, out_.c_str(), format, nullptr, nullptr, nullptr));
    ctx_.writer = writer_;
    ctx_.format = format;
    ctx_.zoneWidth = 5000;
    ctx_.runFlags = 4;
    ctx_.font.lfWeight = 400;
    std::strcpy(ctx_.font.lfFaceName, "DejaVu Sans");
  }
  // The face chosen for a run among the related entries of entry b of a
  // set of 14 faces.
  int PickFace(const std::vector<std::string>& names, int b) {
    table_ = FontTable(names);
    OcrFontTable fonts = {table_.data(), static_cast<uint32_t>(names.size())};
    ctx_.font.lfHeight = -40;
    const wchar_t* text = L"illicit";
    VK_RECT rect = {0, 0, Total(text, -40, "DejaVu Sans Mono"), 50};
    return OcrPickFontVariant(engine_, 1, rect, text, fonts, b, &ctx_, 1);
  }
  // Total advance of text at height in the context's face.
  int Total(const wchar_t* text, int height, const char* face = "DejaVu Sans") {
    LOGFONT font = ctx_.font;
    font.lfHeight = height;
    std::strcpy(font.lfFaceName, face);
    VK_RECT wide = {0, 0, 0, 0};
    int total = 0;
    DocWriter_MeasureText(engine_, 1, &wide, text, &font, 1, format_, nullptr, nullptr, nullptr, &total);
    return total;
  }
  // Start x of text at height once its leading bearing is taken off.
  int StartX(const wchar_t* text, int height, int x, const char* face = "DejaVu Sans") {
    LOGFONT font = ctx_.font;
    font.lfHeight = height;
    std::strcpy(font.lfFaceName, face);
    VK_RECT wide = {0, 0, 0, 0};
    int total = 0;
    DocWriter_MeasureText(engine_, 1, &wide, text, &font, 1, format_, nullptr, nullptr, &x, &total);
    return x;
  }
  void Fit(const VK_RECT& rect, const wchar_t* text, int rotation = 0, int fontIndex = 0) {
    std::vector<int16_t> turns(std::wcslen(text), 0);
    OcrFontTable fonts = {table_.empty() ? nullptr : table_.data(), static_cast<uint32_t>(table_.size() / 128)};
    OcrFitTextRun(engine_, 1, rect, text, turns.data(), rect.left, 100, rotation, fonts, fontIndex, &ctx_);
  }
  std::vector<TextCall> texts_;
  DocWriterFunctionTable row_;
  vkdrw::Engine* engine_ = nullptr;
  DocWriterContext* writer_ = nullptr;
  int format_ = DOCUMENTFORMAT_RTF;
  std::string out_;
  OcrTextContext ctx_;
  std::vector<uint32_t> table_;
};

TEST_F(OcrTextFitTest, MeasuresAdvancesAndBearings) {
  Open(DOCUMENTFORMAT_RTF);
  LOGFONT font = ctx_.font;
  font.lfHeight = -40;
  VK_RECT rect = {0, 0, 500, 60};
  int ints[4] = {}, total = 0, bearing = 10;
  double doubles[4] = {};
  int d = DocWriter_MeasureText(engine_, 1, &rect, L"Wide", &font, 1, DOCUMENTFORMAT_RTF, ints, doubles, &bearing,
                                &total);
  EXPECT_EQ(500 - total, d);
  int sum = std::accumulate(ints, ints + 4, 0);
  EXPECT_GT(sum, 60);
  EXPECT_LE(total, sum + 10);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ints[i], doubles[i]);
  // Vertical runs measure against the height; an empty text answers -1.
  EXPECT_EQ(60 - total, DocWriter_MeasureText(engine_, 1, &rect, L"Wide", &font, 0, 3, nullptr, nullptr, nullptr,
                                              &total));
  EXPECT_EQ(-1, DocWriter_MeasureText(engine_, 1, &rect, L"", &font, 1, 3, nullptr, nullptr, nullptr, &total));
  // A wider face or a larger height measures wider.
  EXPECT_GT(Total(L"Wide", -80), Total(L"Wide", -40));
  EXPECT_GT(Total(L"iiii", -40, "DejaVu Sans Mono"), Total(L"iiii", -40, "DejaVu Sans"));
}

TEST_F(OcrTextFitTest, TextExtraParamsReachOnlySvgEngines) {
  int zone = 3, first = 17, none = -1;
  EXPECT_EQ(1, DocWriter_SetTextExtraParams(engine_, &zone, &first, 1));  // a raster engine answers its kind
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, DocWriter_SetTextExtraParams(nullptr, &zone, &first, 1));
  vkdrw::Engine* svg = nullptr;
  HVKSVGNODE tree = nullptr;
  VKDRWSVGREQUEST request = {0, 100, 50, 96, 96, 256, 0};
  ASSERT_EQ(VK_SUCCESS, V_Draw_ToSvg(&svg, &tree, &request));
  vkdrw::Font* font = nullptr;
  vkdrw::SolidBrush* brush = nullptr;
  vkdrw::StringFormat* format = nullptr;
  vkdrw::Color black = {255, 0, 0, 0};
  ASSERT_EQ(VK_SUCCESS, svg->CreateFont(&font, nullptr, "DejaVu Sans", 0, 10));
  ASSERT_EQ(VK_SUCCESS, svg->CreateSolidBrush(&brush, &black));
  ASSERT_EQ(VK_SUCCESS, svg->CreateStringFormat(&format, 0, 0, 0));
  vkdrw::PointD origin = {5, 20};
  EXPECT_EQ(VK_SUCCESS, DocWriter_SetTextExtraParams(svg, &zone, &first, 1));
  svg->DrawStringAtW(L"tagged", -1, font, brush, &origin, format);
  EXPECT_EQ(VK_SUCCESS, DocWriter_SetTextExtraParams(svg, &zone, &first, 0));
  svg->DrawStringAtW(L"plain", -1, font, brush, &origin, format);
  EXPECT_EQ(VK_SUCCESS, DocWriter_SetTextExtraParams(svg, &none, &first, 1));  // -1: no tag
  svg->DrawStringAtW(L"untagged", -1, font, brush, &origin, format);
  for (vkdrw::Disposable* o : std::initializer_list<vkdrw::Disposable*>{font, brush, format}) svg->DisposeObject(o);
  void* memory = nullptr;
  uint64_t bytes = 0;
  ASSERT_EQ(VK_SUCCESS, V_SvgSaveDocumentMemoryA(tree, nullptr, &memory, &bytes));
  std::string text(static_cast<const char*>(memory), bytes);
  V_SvgFreeMemory(memory);
  V_Draw_DestroySvgEngine(svg);
  V_SvgFreeNode(tree);
  EXPECT_EQ(1u, CountOf(text, "vork:zone=\"3\""));
  EXPECT_NE(std::string::npos, text.find("vork:char=\"17\""));
}

TEST_F(OcrTextFitTest, ShortRunThatFitsKeepsItsHeight) {
  Open(DOCUMENTFORMAT_RTF);
  ctx_.font.lfHeight = -40;
  int total = Total(L"Hello", -40);
  Fit({10, 0, 10 + total + 2, 50}, L"Hello");  // 2 units over 5 characters
  ASSERT_EQ(1u, texts_.size());
  EXPECT_EQ(40, texts_[0].font.lfHeight);
  EXPECT_EQ(total, texts_[0].width);
  EXPECT_EQ(total + 2, texts_[0].extent);
  // What is left is spread: the advances grow by 2 units in all.
  ASSERT_EQ(5u, texts_[0].advances.size());
  double spread = std::accumulate(texts_[0].advances.begin(), texts_[0].advances.end(), 0.0);
  std::vector<int> ints(5);
  std::vector<double> doubles(5);
  LOGFONT font = ctx_.font;
  VK_RECT rect = {0, 0, 0, 0};
  int t = 0;
  DocWriter_MeasureText(engine_, 1, &rect, L"Hello", &font, 1, 3, ints.data(), doubles.data(), nullptr, &t);
  EXPECT_EQ(std::accumulate(ints.begin(), ints.end(), 0) + 2, spread);
  EXPECT_EQ(-40, ctx_.font.lfHeight);  // the context returns to the size key
}

TEST_F(OcrTextFitTest, LongRunShrinksUntilItFits) {
  Open(DOCUMENTFORMAT_RTF);
  ctx_.font.lfHeight = -40;
  const wchar_t* text = L"A rather long line";
  int total = Total(text, -40);
  int extent = total - 40;
  Fit({0, 0, extent, 50}, text);
  ASSERT_EQ(1u, texts_.size());
  int height = texts_[0].font.lfHeight;
  EXPECT_LT(height, 40);
  EXPECT_GT(height, 20);
  // Settled: what is left is below one unit per character.
  int d = extent - static_cast<int>(texts_[0].width);
  EXPECT_LT(std::abs(d), static_cast<int>(std::wcslen(text)) + 4);
  EXPECT_EQ(Total(text, -height), texts_[0].width);
}

TEST_F(OcrTextFitTest, PdfAdvancesCarryTheRemainderAsFractions) {
  Open(DOCUMENTFORMAT_PDF);
  ctx_.font.lfHeight = -30;
  int total = Total(L"abc", -30);
  Fit({0, 0, total + 2, 40}, L"abc");
  ASSERT_EQ(1u, texts_.size());
  EXPECT_EQ(30, texts_[0].font.lfHeight);
  ASSERT_EQ(3u, texts_[0].advances.size());
  EXPECT_NE(texts_[0].advances[0], std::floor(texts_[0].advances[0]));  // + 2/3
}

TEST_F(OcrTextFitTest, PdfRunFarFromItsExtentStartsAtTheHeightThatFillsIt) {
  // The run's height is a quarter of the one that fills its extent: stepping
  // alone stops at its limit (15 steps) and would spread the rest between the
  // letters.
  Open(DOCUMENTFORMAT_PDF);
  ctx_.font.lfHeight = -10;
  const wchar_t* text = L"Cowlicks $3534.51 drank";
  const int n = static_cast<int>(std::wcslen(text));
  int extent = Total(text, -40);
  Fit({0, 0, extent, 50}, text);
  ASSERT_EQ(1u, texts_.size());
  EXPECT_GE(texts_[0].font.lfHeight, 38);
  EXPECT_LE(texts_[0].font.lfHeight, 42);
  // What is left between the letters is under a unit each.
  ASSERT_EQ(static_cast<size_t>(n), texts_[0].advances.size());
  EXPECT_LT(std::fabs(extent - texts_[0].width), n + 4.0);
  EXPECT_EQ(-10, ctx_.font.lfHeight);  // the context returns to the size key
  // Other formats keep stepping from the run's height.
  texts_.clear();
  TearDown();
  SetUp();
  Open(DOCUMENTFORMAT_RTF);
  ctx_.font.lfHeight = -10;
  Fit({0, 0, extent, 50}, text);
  ASSERT_EQ(1u, texts_.size());
  EXPECT_LE(texts_[0].font.lfHeight, 25);
}

TEST_F(OcrTextFitTest, PdfShortRunKeepsTheHeightOfItsSizeAndIsStretched) {
  // A lone "i" whose box is twice its ink at the line's height (a letter of
  // the page's face drawn in another): its own fit would be twice as tall.
  const wchar_t* line = L"Cowlicks drank";
  const int ink = Total(L"i", -40);
  std::vector<int> ints(1);
  std::vector<double> doubles(1);
  LOGFONT at40 = ctx_.font;
  at40.lfHeight = -40;
  std::strcpy(at40.lfFaceName, "DejaVu Sans");
  VK_RECT none = {0, 0, 0, 0};
  int t = 0;
  DocWriter_MeasureText(engine_, 1, &none, L"i", &at40, 1, DOCUMENTFORMAT_PDF, ints.data(), doubles.data(), nullptr,
                        &t);
  const int cell = ints[0];
  for (int format : {DOCUMENTFORMAT_PDF, DOCUMENTFORMAT_RTF}) {
    texts_.clear();
    TearDown();
    SetUp();
    Open(format);
    ctx_.steadyKey = ctx_.steadyHeight = 0;  // a new text pass
    ctx_.font.lfHeight = -40;
    Fit({0, 0, Total(line, -40), 50}, line);
    Fit({500, 0, 500 + 2 * ink, 50}, L"i");
    ASSERT_EQ(2u, texts_.size());
    EXPECT_EQ(40, texts_[0].font.lfHeight);
    if (format == DOCUMENTFORMAT_RTF) {
      // The line's height too, so that the line reads in one size; no
      // stretch: the reader lays the letter out.
      EXPECT_EQ(40, texts_[1].font.lfHeight);
      EXPECT_EQ(0, texts_[1].flags & 8);
      continue;
    }
    // PDF: the line's height, and a horizontal scale (bit 8, third value)
    // that gives the letter the cell a letter of that box would have.
    EXPECT_EQ(40, texts_[1].font.lfHeight);
    EXPECT_EQ(8, texts_[1].flags & 8);
    EXPECT_DOUBLE_EQ(static_cast<double>(2 * ink + cell - ink) / cell, texts_[1].width);
    EXPECT_DOUBLE_EQ(1.0, texts_[1].yScale);
    EXPECT_EQ(StartX(L"i", -40, 500), texts_[1].x);
    EXPECT_EQ(2 * ink, texts_[1].extent);
    EXPECT_EQ(-40, ctx_.font.lfHeight);
  }

  // Left alone: a short run that fits its line's height, one of another size,
  // and one before any longer run has measured its size.
  struct Case {
    int lineKey, runKey, box;
  };
  for (const Case& k : {Case{-40, -40, ink}, Case{-40, -60, 2 * ink}, Case{0, -40, 2 * ink}}) {
    texts_.clear();
    TearDown();
    SetUp();
    Open(DOCUMENTFORMAT_PDF);
    ctx_.steadyKey = ctx_.steadyHeight = 0;  // a new text pass
    if (k.lineKey) {
      ctx_.font.lfHeight = k.lineKey;
      Fit({0, 0, Total(line, k.lineKey), 50}, line);
    }
    ctx_.font.lfHeight = k.runKey;
    Fit({500, 0, 500 + k.box, 50}, L"i");
    ASSERT_FALSE(texts_.empty());
    EXPECT_EQ(0, texts_.back().flags & 8) << k.runKey << " " << k.box;
  }
}

TEST_F(OcrTextFitTest, RotatedRunsUseTheRectangleHeight) {
  Open(DOCUMENTFORMAT_RTF);
  ctx_.font.lfHeight = -30;
  ctx_.font.lfEscapement = 900;
  int total = Total(L"Up", -30);
  VK_RECT rect = {100, 200, 140, 200 + total + 1};
  for (int rotation : {900, -900}) {
    texts_.clear();
    ctx_.font.lfHeight = -30;
    Fit(rect, L"Up", rotation);
    ASSERT_EQ(1u, texts_.size()) << rotation;
    const TextCall& call = texts_[0];
    EXPECT_EQ(30, call.font.lfHeight);
    EXPECT_EQ(900, call.font.lfEscapement);
    EXPECT_EQ(rotation > 0 ? rect.bottom : rect.top, call.y);
    int x = StartX(L"Up", -30, rect.left);
    EXPECT_EQ(rotation > 0 ? x + call.advances[0] : x, call.x);
    EXPECT_EQ(total + 1, call.extent);
    EXPECT_EQ(0, call.gap);
  }
}

TEST_F(OcrTextFitTest, StepPastTheExtentIsTakenBackWithoutFrames) {
  Open(DOCUMENTFORMAT_RTF);
  // 4 units left over 8 characters do not fit; one step larger passes the extent.
  const wchar_t* text = L"WWWWWWWW";
  int h = 30;
  for (; h < 90; ++h)
    if (Total(text, -(h + 1)) - Total(text, -h) > 4) break;
  ASSERT_LT(h, 90);
  int total = Total(text, -h);
  ctx_.framedOff = 1;
  ctx_.font.lfHeight = -h;
  Fit({0, 0, total + 4, 100}, text);
  ASSERT_EQ(1u, texts_.size());
  EXPECT_EQ(h, texts_[0].font.lfHeight);
  EXPECT_EQ(total, texts_[0].width);
  // With frames the larger height is kept when it is close enough.
  if (Total(text, -(h + 1)) - total <= 7) {
    texts_.clear();
    ctx_.framedOff = 0;
    Fit({0, 0, total + 4, 100}, text);
    ASSERT_EQ(1u, texts_.size());
    EXPECT_EQ(h + 1, texts_[0].font.lfHeight);
  }
}

TEST_F(OcrTextFitTest, FittedHeightsAreCachedAndReused) {
  Open(DOCUMENTFORMAT_RTF);
  table_ = FontTable({"DejaVu Sans"});
  OcrFitCache cache{};
  ctx_.caches = &cache;
  ctx_.cacheCount = 1;
  ctx_.styleKey = 2;
  ctx_.font.lfHeight = -40;
  const wchar_t* text = L"Twelve chars";
  Fit({0, 0, Total(text, -40) - 30, 50}, text);
  ASSERT_EQ(1u, texts_.size());
  const OcrFitCacheEntry& e = cache.entries[0];
  EXPECT_EQ(-40, e.sizeKey);
  EXPECT_EQ(-texts_[0].font.lfHeight, e.height);
  EXPECT_EQ(0, e.face);
  EXPECT_EQ(2, e.styleKey);
  EXPECT_EQ(0, cache.entries[1].sizeKey);
  // A second run of the same size and style starts from the cached height.
  texts_.clear();
  Fit({0, 0, Total(L"abcdefghijkl", e.height), 50}, L"abcdefghijkl");
  ASSERT_EQ(1u, texts_.size());
  EXPECT_EQ(-e.height, texts_[0].font.lfHeight);
  // Same keys again store nothing new; a full cache stores nothing.
  OcrFontCacheSet(&cache, 1, 0, -40, -7, 2, 0);
  EXPECT_EQ(e.height, cache.entries[0].height);
  for (int i = 0; i < kOcrFitCacheEntries; ++i) OcrFontCacheSet(&cache, 1, 0, -100 - i, -9, 0, 0);
  EXPECT_EQ(-100 - (kOcrFitCacheEntries - 2), cache.entries[kOcrFitCacheEntries - 1].sizeKey);
  OcrFontCacheSet(&cache, 1, 5, -40, -7, 2, 0);  // an entry beyond the table: ignored
}

TEST_F(OcrTextFitTest, RelatedFacesAreMeasuredAndTheClosestWins) {
  // Only a PDF's text layer is measured against the page.
  Open(DOCUMENTFORMAT_PDF);
  std::vector<std::string> names(14, "DejaVu Sans");
  names[10] = "DejaVu Sans Mono";
  EXPECT_EQ(10, PickFace(names, 0));
  EXPECT_STREQ("DejaVu Sans Mono", ctx_.font.lfFaceName);
  // Related entries of the same name are no candidates; entries past the
  // first four of a group of 14 take their own face.
  names[10] = "DejaVu Sans";
  EXPECT_EQ(0, PickFace(names, 0));
  EXPECT_STREQ("DejaVu Sans", ctx_.font.lfFaceName);
  EXPECT_EQ(5, PickFace(names, 5));
}

TEST_F(OcrTextFitTest, LaidOutDocumentsKeepTheStandardFaceOfTheStyle) {
  // Readers lay these out again: a related face this machine happens to
  // have would fit the page here and nowhere else.
  for (int format : {DOCUMENTFORMAT_RTF, DOCUMENTFORMAT_DOCX, DOCUMENTFORMAT_HTML}) {
    SCOPED_TRACE(format);
    Open(format);
    std::vector<std::string> names(14, "Arial");
    names[10] = "DejaVu Sans Mono";
    names[6] = "PT Sans Narrow";
    EXPECT_EQ(0, PickFace(names, 0));
    EXPECT_STREQ("Arial", ctx_.font.lfFaceName);
    // A fixed-pitch face of the set goes by the standard monospace name.
    names[3] = "Roboto Mono";
    EXPECT_EQ(3, PickFace(names, 3));
    EXPECT_STREQ("Courier New", ctx_.font.lfFaceName);
    V_DocWriterFinishA(writer_);
    writer_ = nullptr;
    DocWriter_SetWriterRow(format_, nullptr);
  }
}

TEST_F(OcrTextFitTest, HandwritingRunsGoToTheOrganiserInArial) {
  Open(DOCUMENTFORMAT_RTF);
  ctx_.handwriting = 1;
  ctx_.alignment = 24;
  ctx_.font.lfHeight = -30;
  ctx_.organiser.Init(0, 0, 0);
  Fit({0, 0, 120, 40}, L"scribble");
  EXPECT_TRUE(texts_.empty());
  ASSERT_EQ(1u, ctx_.organiser.Count);
  TxtOrgItem item;
  ASSERT_EQ(VK_SUCCESS, ctx_.organiser.GetItemChecked(0, &item));
  EXPECT_STREQ(L"scribble", item.pszText);
  EXPECT_STREQ("Arial", item.Font.lfFaceName);
  EXPECT_EQ(StartX(L"scribble", item.Font.lfHeight, 0, "Arial"), item.dX);
  EXPECT_EQ(100, item.dY);
  EXPECT_EQ(120, item.dUser4);
  EXPECT_EQ(24, item.nUser3);
  EXPECT_EQ(4, item.nUser2);
  EXPECT_EQ(1, ctx_.fittedOnce);
  ctx_.organiser.Free(1);
}

}  // namespace
