// Goal: describing a CSV file whose package is kept ("TXT0" in the slot)
// costs at most 1.05x the spreadsheet plug-in's own information call on that
// package with its block kept, side by side: the TXT plug-in only relays.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Without VK_LIB_DIR the path is relative, so the program then has to be started from the folder
// that holds lib.
std::string LibDir() {
  const char* dir = std::getenv("VK_LIB_DIR");
  return dir ? dir : "lib";
}

}  // namespace

// Exits 0 when the goal is met, 2 on a miss and 1 when the measurement could not be made.
int main() {
  char dir[] = "/tmp/csv_info_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string csv = std::string(dir) + "/cells.csv";
  if (FILE* f = std::fopen(csv.c_str(), "wb")) {
    // Row 100, for example, reads "item 100,300,100.25,TRUE,text of row 3".
    for (int r = 0; r < 20000; ++r) std::fprintf(f, "item %d,%d,%d.25,TRUE,text of row %d\n", r, r * 3, r, r % 97);
    std::fclose(f);
  }
  // Both libraries export fltFreeData, so their symbols stay local and each is looked up through
  // its own handle.
  void* txt = dlopen((LibDir() + "/libvftxt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* xlx = dlopen((LibDir() + "/libvfxlx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!txt || !xlx) {
    std::fprintf(stderr, "libvftxt.so or libvfxlx.so not found in %s\n", LibDir().c_str());
    return 1;
  }
  auto info = reinterpret_cast<fltInfoProc>(dlsym(txt, "fltInfo"));
  FilterDataSlot slot;
  std::memset(&slot, 0, sizeof slot);
  slot.KindValue = 77;
  FilterFileInfo file;
  FilterLoadOptions options;
  // File info, options and record are rebuilt on each call, inside the timed part; only the slot
  // carries over, and with it the kept blocks.
  auto describeCsv = [&] {
    V_InitFileInfo(&file);
    file.Format = VK_FMT_CSV;
    file.Flags = VK_FI_TEXT_EXPECTED;
    std::snprintf(file.Name, sizeof file.Name, "%s", csv.c_str());
    V_InitLoadOptions(&options);
    FilterInfoRecord r;
    std::memset(&r, 0, sizeof r);
    r.FileName = csv.c_str();
    r.File = -1;
    r.FileInfo = &file;
    r.Slot = &slot;
    r.Options = &options;
    r.InfoFromMemory = V_FileInfoMemoryA;
    const uint32_t noFill = 0xFFFFFF;
    std::memcpy(r.Csv.Bytes + 108, &noFill, 4);
    std::memcpy(r.Csv.Bytes + 112, &noFill, 4);
    return info(&r);
  };
  // The first call converts and keeps the package and the nested block.
  if (describeCsv() != VK_SUCCESS || slot.Kind != VK_KIND_LIST) return 1;
  const auto* list = static_cast<const FilterDataList*>(slot.Block);
  // Copies of the entries, so the block pointers remain usable apart from the list that held them.
  const FilterDataEntry package = list->Entries[0], nested = list->Entries[1];
  // Once a call fails, ok stays false and both lambdas skip their work, which makes the times
  // meaningless; they are then not reported.
  bool ok = true;
  auto cached = [&] { ok = ok && describeCsv() == VK_SUCCESS; };
  auto anchor = [&] {
    FilterFileInfo sheet;
    V_InitFileInfo(&sheet);
    sheet.Format = VK_FMT_XLSX;
    sheet.Flags = VK_FI_SUBREQUEST;
    FilterLoadOptions o;
    V_InitLoadOptions(&o);
    o.Flags |= VK_LO_SUBBLOCK_SUPPLIED;
    o.SubBlock = nested.Block;
    o.SubBlockSize = nested.Size;
    o.SubBlockKind = nested.Kind;
    // The package starts 4 bytes into its block, so pointer and size move together: a block of
    // 1004 bytes is passed as 1000.
    ok = ok && V_FileInfoMemoryA(static_cast<const uint8_t*>(package.Block) + 4, &sheet, VK_FILEINFO_SIZE,
                                 package.Size - 4, VK_SLOT_COUNT_PAGES | VK_SLOT_KEEP_BLOCK, &o) == VK_SUCCESS;
  };
  // In seconds; the start value lies above any real round.
  double ours = 1e9, theirs = 1e9;
  for (int i = 0; i < 20; ++i) vkbench::BestAlternating(1, cached, anchor, &ours, &theirs);
  for (int i = 0; i < 200; ++i) vkbench::BestAlternating(1, cached, anchor, &ours, &theirs);

  using Free3 = int (*)(void*, int32_t, void*);
  // Each block goes back to the library it belongs to: the package to the TXT plug-in, the nested
  // block to the spreadsheet one, and the list itself to V_LocalFree.
  reinterpret_cast<Free3>(dlsym(txt, "fltFreeData"))(package.Block, 0, nullptr);
  reinterpret_cast<Free3>(dlsym(xlx, "fltFreeData"))(nested.Block, 0, nullptr);
  V_LocalFree(slot.Block, VK_SRC);
  std::system(("rm -rf " + std::string(dir)).c_str());
  // Tested only after the clean-up, so a failed round still frees the blocks and removes the
  // folder.
  if (!ok) return 1;
  const double ratio = ours / theirs;
  std::printf("CSV info from the kept package: %.3f ms, spreadsheet plug-in's info on it: %.3f ms, ratio %.2f (goal 1.05)\n",
              ours * 1000, theirs * 1000, ratio);
  // For example, 2.08 ms against 2.00 ms is 1.04 and passes; 2.20 ms is 1.10 and misses.
  return ratio <= 1.05 ? 0 : 2;
}
