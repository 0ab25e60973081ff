// Document core JSON speed. Builds a 10,000-paragraph document with tables,
// times its export, its import and the release of what was imported, and
// checks the goal:
//  - import (read, parse, rebuild) at least half of simdjson's raw DOM parse
//    speed on the same text (dom::parser::parse, the parser kept between
//    rounds), i.e. import time <= 2x parse time.
// Prints its numbers; exits non-zero when the goal is missed.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "simdjson.h"
#include "vkdoccore.h"

namespace {

// Thread CPU time: on a shared machine wall time mostly measures the wait
// for a core; both sides of the comparison are timed the same way.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  }
};

double Seconds(double start) { return Clock::now() - start; }

constexpr int kParagraphs = 10000;
constexpr int kParagraphsPerTable = 100;
constexpr int kRounds = 9;

bool Check(int status, const char* what) {
  if (status == 1) return true;
  std::fprintf(stderr, "%s failed: %d\n", what, status);
  return false;
}

// Paragraphs of two runs each (every tenth in a list, every fifth with a tab
// stop) and a 4x3 table with a merged header after every hundredth.
bool Build(DocCoreHandle* out) {
  DocCoreHandle doc = nullptr, section = nullptr, list = nullptr;
  if (!Check(V_DCE_CreateDocument(&doc), "create") || !Check(V_DCE_GetSection(doc, 0, &section), "section")) return false;
  V_DCE_CreateList(doc, 3, &list);
  V_DCE_AppendToLists(doc, doc, list);
  for (int i = 0; i < kParagraphs; ++i) {
    DocCoreHandle p = nullptr, bold = nullptr, plain = nullptr;
    V_DCE_CreateParagraph(doc, &p);
    V_DCE_CreateText(doc, "Paragraph text with \"quotes\" and a tab\t", &bold);
    V_DC_SetBOOL(bold, "_bold", 1);
    const std::string text = "number " + std::to_string(i) + " of the benchmark document, plain text.";
    V_DCE_CreateText(doc, text.c_str(), &plain);
    V_DCE_AppendToContent(doc, p, bold);
    V_DCE_AppendToContent(doc, p, plain);
    if (i % 10 == 0) V_DCE_SetParagraphList(doc, p, list, i % 3);
    if (i % 5 == 0) {
      DocCoreHandle stop = nullptr;
      V_DCE_CreateStop(doc, &stop, 1.5);
      V_DCE_AppendToStops(doc, p, stop);
      V_DC_DeleteHandle(stop);
    }
    if (!Check(V_DCE_AppendToContent(doc, section, p), "append")) return false;
    V_DC_DeleteHandle(bold);
    V_DC_DeleteHandle(plain);
    V_DC_DeleteHandle(p);
    if (i % kParagraphsPerTable == kParagraphsPerTable - 1) {
      DocCoreHandle table = nullptr;
      V_DCE_CreateTable(doc, 4, 3, &table);
      const DocCoreCellRegion header{0, 0, 3, 1};
      V_DCE_MergeTableCells(doc, table, &header);
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
          DocCoreHandle cell = nullptr, cp = nullptr, run = nullptr;
          if (V_DCE_GetTableCell(doc, table, r, c, &cell) != 1) continue;
          V_DCE_CreateParagraph(doc, &cp);
          V_DCE_CreateText(doc, "cell", &run);
          V_DCE_AppendToContent(doc, cp, run);
          V_DCE_AppendToContent(doc, cell, cp);
          V_DC_DeleteHandle(run);
          V_DC_DeleteHandle(cp);
          V_DC_DeleteHandle(cell);
        }
      }
      V_DCE_AppendToContent(doc, section, table);
      V_DC_DeleteHandle(table);
    }
  }
  V_DC_DeleteHandle(list);
  V_DC_DeleteHandle(section);
  *out = doc;
  return true;
}

}  // namespace

int main() {
  DocCoreHandle doc = nullptr;
  const auto buildStart = Clock::now();
  if (!Build(&doc)) return 1;
  const double buildTime = Seconds(buildStart);

  char path[] = "/tmp/bench_doccoreXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);

  double exportTime = 1e9, importTime = 1e9, parseTime = 1e9, deleteTime = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    if (!Check(V_DCE_ExportJSON(doc, path), "export")) return 1;
    exportTime = std::min(exportTime, Seconds(start));
  }
  V_DC_DeleteHandle(doc);  // the import rounds start from a released heap
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  // Rounds alternate import and raw parse so both meet the same machine load;
  // the best round of each counts.
  for (int round = 0; round < kRounds; ++round) {
    DocCoreHandle imported = nullptr;
    auto start = Clock::now();
    if (!Check(V_DCE_ImportJSON(path, &imported), "import")) return 1;
    importTime = std::min(importTime, Seconds(start));
    start = Clock::now();
    V_DC_DeleteHandle(imported);
    deleteTime = std::min(deleteTime, Seconds(start));

    start = Clock::now();
    {
      simdjson::dom::element root;
      if (parser.parse(padded).get(root) != simdjson::SUCCESS) return 1;
      parseTime = std::min(parseTime, Seconds(start));
    }
  }
  unlink(path);

  const double mb = text.size() / 1e6;
  std::printf("document: %d paragraphs, %d tables, %.1f MB of JSON, built in %.3f s\n", kParagraphs,
              kParagraphs / kParagraphsPerTable, mb, buildTime);
  double load[1] = {0};
  if (getloadavg(load, 1) != 1) load[0] = -1;
  std::printf("times are the best of %d rounds, thread CPU seconds; machine load %.1f\n", kRounds, load[0]);
  std::printf("%-40s %8.4f s  %8.1f MB/s\n", "export (walk, text, file)", exportTime, mb / exportTime);
  std::printf("%-40s %8.4f s  %8.1f MB/s\n", "import (read, parse, rebuild)", importTime, mb / importTime);
  std::printf("%-40s %8.4f s  %8.1f MB/s\n", "simdjson raw parse (dom::parser::parse)", parseTime, mb / parseTime);
  std::printf("%-40s %8.4f s  (no goal)\n", "release of the imported document", deleteTime);
  const bool ok = importTime <= 2.0 * parseTime;
  std::printf("%-40s %8.2f   (goal >= 0.50) %s\n", "import speed / raw parse speed", parseTime / importTime,
              ok ? "ok" : "MISSED");
  return ok ? 0 : 1;
}
