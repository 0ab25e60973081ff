// Applying every CHPX, PAPX and SEPX grpprl of a 500-page DOC (LibreOffice's,
// extracted by the fixture script's own walker), each onto a fresh property
// set, against antiword extracting the same document's text, side by side
// in one run: ours may take at most 0.5 of antiword's time. Best of five
// each. Exits non-zero on a miss.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PropPars.h"

namespace {

constexpr int kRuns = 5;
constexpr double kGoal = 0.5;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One record of grpprls.bin. The kind picks the property set it is applied to: 1 for character, 2
// for paragraph and table, anything else for section.
struct Grpprl {
  uint8_t kind;
  std::vector<uint8_t> bytes;
};

// A record is a kind byte, a 16-bit little-endian length and that many bytes: a head of 02 2C 01
// announces 300 bytes of kind 2. A short head or body ends the reading and keeps the records
// before it. A file that cannot be opened gives an empty list, which main treats as a failure.
std::vector<Grpprl> ReadGrpprls(const std::string& path) {
  std::vector<Grpprl> all;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return all;
  for (uint8_t head[3]; std::fread(head, 1, 3, f) == 3;) {
    Grpprl g{head[0], std::vector<uint8_t>(head[1] | head[2] << 8)};
    if (std::fread(g.bytes.data(), 1, g.bytes.size(), f) != g.bytes.size()) break;
    all.push_back(std::move(g));
  }
  std::fclose(f);
  return all;
}

// The time covers setting up and freeing the property sets as well as applying the sprms. A few
// resulting fields are added to checksum, which main prints, so the compiler cannot drop the work
// as unused.
double ApplyAll(const std::vector<Grpprl>& all, long* checksum) {
  const double start = Now();
  for (const Grpprl& g : all) {
    const uint32_t n = static_cast<uint32_t>(g.bytes.size());
    if (g.kind == 1) {
      DocChp chp;
      PropPars_InitChp(&chp);
      PropPars_ApplyChpSprms(g.bytes.data(), n, &chp);
      *checksum += chp.hps + chp.fBold;
      PropPars_FreeChp(&chp);
    } else if (g.kind == 2) {
      // The same bytes are walked twice here, once for the paragraph properties and once for the
      // table properties.
      DocPap pap;
      PropPars_InitPap(&pap);
      PropPars_ApplyPapSprms(g.bytes.data(), n, &pap);
      DocTap tap;
      PropPars_InitTap(&tap);
      PropPars_ApplyTapSprms(g.bytes.data(), n, &tap);
      *checksum += pap.jc + pap.dxaLeft + tap.defTable.itcMac;
      PropPars_FreePap(&pap);
      PropPars_FreeTap(&tap);
    } else {
      DocSep sep;
      PropPars_InitSep(&sep);
      PropPars_ApplySepSprms(g.bytes.data(), n, &sep);
      *checksum += sep.xaPage;
    }
  }
  return Now() - start;
}

// The time includes starting the shell and the process. A non-zero exit status gives -1, so a
// failed run cannot pass for a fast one.
double Antiword(const std::string& doc) {
  const double start = Now();
  if (std::system(("antiword '" + doc + "' >/dev/null 2>&1").c_str()) != 0) return -1;
  return Now() - start;
}

}  // namespace

int main() {
  const char* python = std::getenv("VK_PYTHON");
  const std::string py = python ? python : "/usr/bin/python3";
  char dir[] = "/tmp/vk-bench-doc-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  if (std::system((py + " " DOC_BENCH_SCRIPT " " + dir).c_str()) != 0) return 2;
  const std::vector<Grpprl> all = ReadGrpprls(std::string(dir) + "/grpprls.bin");
  if (all.empty()) return 2;
  const std::string doc = std::string(dir) + "/bench.doc";
  double ours = 1e9, theirs = 1e9;
  long checksum = 0;
  // The two sides take turns, and each keeps its own fastest run.
  for (int run = 0; run < kRuns; ++run) {
    ours = std::min(ours, ApplyAll(all, &checksum));
    const double a = Antiword(doc);
    if (a < 0) return 2;
    theirs = std::min(theirs, a);
  }
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  const double ratio = ours / theirs;
  std::printf("doc_grpprl: %zu grpprls, ours %.2f ms, antiword %.2f ms, ratio %.3f (goal <= %.2f) [%ld]\n",
              all.size(), ours * 1e3, theirs * 1e3, ratio, kGoal, checksum % 10);
  return ratio <= kGoal ? 0 : 1;
}
