// Row batches parsed ahead on a helper thread against the reader's own
// parse: the same batches in the same order, a damaged batch the last one,
// a reader that stops early, and loads of one large sheet on several threads.
#include <gtest/gtest.h>
#include <locale.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxRowBatches.h"
#include "XlsxTestSupport.h"
#include "XmlNesting.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace xlsx_row_batches_test {

// Rows first..last, each a number and an inline string.
std::string Rows(int first, int last) {
  std::string rows;
  for (int r = first; r <= last; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
            "\" t=\"inlineStr\"><is><t>x &amp; " + n + "</t></is></c></row>";
  }
  return rows;
}

// Whether helpers parse ahead on this machine: one helper at least needs a
// core beside the reader's.
bool HelpersHere() { return VKThreadToolsManaged::GetCoreCount() > 1; }

// A preparer that marks the batches it ran on and counts them.
std::atomic<int> prepared{0};
void MarkPrepared(XlsxRowBatch* batch) {
  batch->cells.emplace_back();
  ++prepared;
}

// What one pass saw of a batch.
struct Seen {
  uint64_t stop;
  int status;
  int32_t complete;
  std::string rows;  // "r=value;" of each row
  bool prepared;
};

std::vector<Seen> ReadAll(std::string text, bool ahead, uint64_t batchBytes, bool* parsedAhead) {
  XlsxRowBatches_SetParseAhead(ahead);
  XlsxRowBatches batches(reinterpret_cast<uint8_t*>(&text[0]), 0, text.size(), batchBytes, MarkPrepared);
  XlsxRowBatches_SetParseAhead(true);
  *parsedAhead = batches.ParsedAhead();
  std::vector<Seen> seen;
  int status = VK_SUCCESS;
  while (std::unique_ptr<XlsxRowBatch> batch = batches.Next(&status)) {
    Seen s{batch->stop, batch->status, batch->complete, "", !batch->cells.empty()};
    for (pugi::xml_node row = batch->document.child("row"); row; row = row.next_sibling("row"))
      s.rows += std::string(row.attribute("r").value()) + "=" + row.child("c").child("v").child_value() + ";";
    seen.push_back(s);
    batches.Recycle(std::move(batch));
  }
  EXPECT_EQ(status, VK_SUCCESS);
  return seen;
}

TEST(XlsxRowBatches, ParsedAheadEqualsTheReadersOwnParse) {
  std::string deep = "<row r=\"1001\">";
  for (int32_t i = 2; i < kXmlMaxPartNesting; ++i) deep += "<x>";
  for (int32_t i = 2; i < kXmlMaxPartNesting; ++i) deep += "</x>";
  deep += "</row>";
  const struct Case {
    const char* label;
    std::string text;
    uint64_t batchBytes;
    bool helper;     // whether a helper parses it
    int lastStatus;  // of the last batch
    int32_t lastComplete;
  } cases[] = {
      {"many batches", Rows(1, 3000), 256, true, VK_SUCCESS, 1},
      {"a row cut short", Rows(1, 1000) + "<row r=\"1001\"><c" + Rows(1002, 3000), 256, true, VK_SUCCESS, 0},
      {"a row nested too deep", Rows(1, 1000) + deep + Rows(1002, 3000), 256, true, VK_ERR_FORMAT, 1},
      {"one batch", Rows(1, 3), 1 << 16, false, VK_SUCCESS, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    bool ahead = false, own = true;
    const std::vector<Seen> a = ReadAll(c.text, true, c.batchBytes, &ahead);
    const std::vector<Seen> b = ReadAll(c.text, false, c.batchBytes, &own);
    EXPECT_EQ(ahead, c.helper && HelpersHere());
    EXPECT_FALSE(own);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].stop, b[i].stop) << i;
      EXPECT_EQ(a[i].status, b[i].status) << i;
      EXPECT_EQ(a[i].complete, b[i].complete) << i;
      EXPECT_EQ(a[i].rows, b[i].rows) << i;
      // Prepared by the helper that parsed it; never by a reader parsing alone.
      EXPECT_EQ(a[i].prepared, ahead && a[i].status == VK_SUCCESS) << i;
      EXPECT_FALSE(b[i].prepared) << i;
    }
    EXPECT_EQ(a.back().status, c.lastStatus);
    EXPECT_EQ(a.back().complete, c.lastComplete);
    // Every row before the damage, in order, and none after it.
    std::string rows;
    for (const Seen& s : a) rows += s.rows;
    const bool damaged = c.lastStatus != VK_SUCCESS || !c.lastComplete;
    if (!damaged) {
      EXPECT_EQ(a.back().stop, c.text.size());
      EXPECT_EQ(rows.substr(0, 8), "1=1;2=2;");
      EXPECT_NE(rows.find(c.helper ? "3000=3000;" : "3=3;"), std::string::npos);
    } else {
      EXPECT_LT(a.back().stop, c.text.size());
      EXPECT_EQ(rows.substr(0, 8), "1=1;2=2;");
      EXPECT_EQ(rows.find("1002="), std::string::npos);
    }
  }
}

// A reader that stops after a batch or two leaves the helper stopped and
// its trees freed, whether it gave its batch back or not.
TEST(XlsxRowBatches, AReaderStoppingEarlyStopsTheHelper) {
  const std::string rows = Rows(1, 5000);
  for (int taken = 0; taken < 3; ++taken) {
    std::string text = rows;
    std::unique_ptr<XlsxRowBatch> kept;
    {
      XlsxRowBatches batches(reinterpret_cast<uint8_t*>(&text[0]), 0, text.size(), 128);
      EXPECT_EQ(batches.ParsedAhead(), HelpersHere());
      int status = VK_SUCCESS;
      int next = 1;  // the row each batch starts with
      for (int i = 0; i < taken; ++i) {
        std::unique_ptr<XlsxRowBatch> batch = batches.Next(&status);
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->document.child("row").attribute("r").as_int(), next) << i;
        next = batch->document.last_child().attribute("r").as_int() + 1;
        if (i + 1 < taken) batches.Recycle(std::move(batch));
        else kept = std::move(batch);
      }
    }
    if (kept) EXPECT_TRUE(kept->document.child("row"));
  }
}

// Helpers parse at most two batches beyond those handed to the reader, also
// once batches read come back to be reused.
TEST(XlsxRowBatches, HelpersKeepTwoBatchesAhead) {
  if (!HelpersHere()) GTEST_SKIP() << "one core: no helpers";
  std::string text = Rows(1, 5000);
  prepared = 0;
  XlsxRowBatches batches(reinterpret_cast<uint8_t*>(&text[0]), 0, text.size(), 128, MarkPrepared);
  ASSERT_TRUE(batches.ParsedAhead());
  int status = VK_SUCCESS;
  int taken = 0;
  for (; taken < 6; ++taken) {
    std::unique_ptr<XlsxRowBatch> batch = batches.Next(&status);
    ASSERT_NE(batch, nullptr);
    if (taken < 5) batches.Recycle(std::move(batch));
  }
  // The reader holds its sixth batch: the helpers wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(prepared.load(), taken + 2);
  EXPECT_GE(prepared.load(), taken);
}

// Helpers read numbers as the thread that made the batches does, not as the
// process-wide locale says: a load on a thread in the C locale under a
// decimal-comma global locale reads "1.5" as 1.5, with helpers or without.
TEST(XlsxRowBatches, HelpersReadNumbersInTheCallersLocale) {
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    locale_t probe = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (probe) {
      freelocale(probe);
      comma = name;
      break;
    }
  }
  if (!comma) GTEST_SKIP() << "no decimal-comma locale installed";
  std::string rows;
  for (int r = 1; r <= 12000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + ".5</v></c></row>";
  }
  const std::string path = vk_scratch::ProcessDir() + "/rows_locale.xlsx";
  ASSERT_EQ(xlsx_test::WriteRowsWorkbook(path, rows), "");
  const std::string global = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_NUMERIC, comma), nullptr);
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  ASSERT_NE(c, static_cast<locale_t>(0));
  const locale_t previous = uselocale(c);
  auto numbersOf = [&](bool ahead) {
    std::vector<double> numbers;
    XlsxRowBatches_SetParseAhead(ahead);
    xlsx_test::OpenedWorkbook opened(path);
    XlsxRowBatches_SetParseAhead(true);
    const XlsxSheet* sheet = opened.Sheet("Rows");
    if (opened.status() != VK_SUCCESS || !sheet || !sheet->cells) return numbers;
    for (const XlsxCell* cell : sheet->cells->list)
      if (cell) numbers.push_back(cell->number);
    return numbers;
  };
  const std::vector<double> withHelpers = numbersOf(true);
  const std::vector<double> alone = numbersOf(false);
  uselocale(previous);
  freelocale(c);
  setlocale(LC_ALL, global.c_str());
  ASSERT_EQ(alone.size(), 12000u);
  EXPECT_EQ(alone.front(), 1.5);
  EXPECT_EQ(alone.back(), 12000.5);
  EXPECT_TRUE(withHelpers == alone);
  std::remove(path.c_str());
}

// A sheet of many batches with shared and inline strings, formulas without
// results and a merged range, loaded on several threads at once: every load
// holds the cells of a load parsed by its reader alone.
TEST(XlsxRowBatches, ConcurrentLoadsOfABatchedSheet) {
  std::string rows;
  for (int r = 1; r <= 12000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" +
            std::to_string(r % 3) + "</v></c>";
    if (r % 7) rows += "<c r=\"C" + n + "\" t=\"inlineStr\"><is><t>t" + n + "</t></is></c>";
    if (r % 5 == 0) rows += "<c r=\"E" + n + "\"><f>A" + n + "*2</f></c>";
    rows += "</row>";
  }
  const std::string path = vk_scratch::ProcessDir() + "/rows_concurrent.xlsx";
  ASSERT_EQ(xlsx_test::WriteRowsWorkbook(path, rows, "<mergeCells count=\"1\"><mergeCell ref=\"F2:G3\"/></mergeCells>"),
            "");
  // The cells of a load, in order, as one text.
  auto cellsOf = [](xlsx_test::OpenedWorkbook& opened, std::string* out) {
    const XlsxSheet* sheet = opened.Sheet("Rows");
    if (opened.status() != VK_SUCCESS || !sheet || !sheet->cells) return;
    for (const XlsxCell* cell : sheet->cells->list) {
      if (!cell) continue;
      *out += std::to_string(cell->column) + "," + std::to_string(cell->row) + ":" + std::to_string(cell->kind) + ":" +
              std::to_string(cell->sharedString) + ":" + (std::isnan(cell->number) ? "nan" : std::to_string(cell->number)) +
              ":" + (cell->rich && cell->rich->text ? cell->rich->text : "") + ";";
    }
  };
  std::string reference;
  {
    XlsxRowBatches_SetParseAhead(false);
    xlsx_test::OpenedWorkbook opened(path);
    XlsxRowBatches_SetParseAhead(true);
    cellsOf(opened, &reference);
  }
  ASSERT_NE(reference.find("5,12000:"), std::string::npos);
  // The formula pass gave the formulas their results.
  const size_t formula = reference.find("5,10:");
  ASSERT_NE(formula, std::string::npos);
  EXPECT_NE(reference.substr(formula, reference.find(';', formula) - formula).find(":20.000000:"), std::string::npos)
      << reference.substr(formula, 40);
  constexpr int kThreads = 4;
  std::vector<std::string> loaded(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      xlsx_test::OpenedWorkbook opened(path);
      cellsOf(opened, &loaded[i]);
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(loaded[i] == reference) << i;
  std::remove(path.c_str());
}

}  // namespace xlsx_row_batches_test
