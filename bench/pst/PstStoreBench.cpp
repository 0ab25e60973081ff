// Goals: reading subject, sender and body of every message of a
// 20,000-message store through the model at most 0.5x the time
// `pffexport -m items` takes to export the same store, side by side; the
// loaded B-trees at most 64 bytes per entry.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "PstModel.h"
#include "PstStore.h"

namespace {

// Has a Python script write a store in a temporary directory, then times a walk over its folders
// and messages against pffexport. The walk opens the store afresh in each run, and `ok` carries
// the first failure through the later steps to the final check. The B-trees are measured outside
// the timing, on a store opened once more, by recursing over their nodes. The exit status is 0
// when both goals are met, 2 when one is missed and 1 when there are no valid figures.
template <typename Node>
void TreeBytes(const Node& n, size_t* bytes, size_t* entries) {
  *bytes += n.children.capacity() * sizeof(Node);
  for (const Node& c : n.children) {
    // Only leaves are entries: a root with 2 children of 3 leaves each adds 6, not 8.
    if (c.children.empty()) ++*entries;
    TreeBytes(c, bytes, entries);
  }
}

}  // namespace

int main() {
  char dir[] = "/tmp/pst_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string store = std::string(dir) + "/bench.pst";
  const std::string make = "/usr/bin/python3 " PST_WRITER " --bench 20000 " + store;
  if (std::system(make.c_str()) != 0) return 1;
  bool ok = true;
  int messages = 0;
  size_t textBytes = 0;
  auto ours = [&] {
    pst::PstStore s;
    ok = ok && pst::PstStore_Open(s, store.c_str()) == 1;
    int folders = 0;
    ok = ok && pst::PstStore_GetFolderCount(s, &folders) == 1;
    // Set back in each run, so the check against 20,000 sees one walk and not a sum over runs.
    messages = 0;
    std::string subject, sender, body;
    for (int i = 0; ok && i < folders; ++i) {
      pst::FolderRecord* f = nullptr;
      int n = 0;
      ok = pst::PstStore_GetFolder(s, i, &f) == 1 && pst::PstStore_GetMessageCount(s, *f, &n) == 1;
      for (int k = 0; ok && k < n; ++k) {
        pst::MessageObject* m = nullptr;
        ok = pst::PstStore_GetMessage(s, *f, k, &m) == 1 && pst::Message_ReadSubject(*m, s, subject) == 1 &&
             pst::PropertyContext_ReadText(m->pc, s, 0x0C1A, sender) == 1 &&
             pst::PropertyContext_ReadText(m->pc, s, 0x1000, body) == 1;
        textBytes += subject.size() + sender.size() + body.size();
        ++messages;
        // Free what was read so the walk holds one message at a time.
        *m = pst::MessageObject();
      }
    }
  };
  const std::string out = std::string(dir) + "/export";
  auto anchor = [&] {
    std::system(("rm -rf " + out + " " + out + ".export").c_str());
    const std::string cmd = "pffexport -q -m items -f text -t " + out + " " + store + " >/dev/null 2>&1";
    ok = ok && std::system(cmd.c_str()) == 0;
  };
  double oursBest = 1e9, anchorBest = 1e9;
  vkbench::BestAlternating(2, ours, anchor, &oursBest, &anchorBest);

  pst::PstStore s;
  size_t bytes = sizeof(pst::NbtNode) + sizeof(pst::BbtNode), entries = 0;
  ok = ok && pst::PstStore_Open(s, store.c_str()) == 1;
  TreeBytes(s.nbtRoot, &bytes, &entries);
  TreeBytes(s.bbtRoot, &bytes, &entries);
  std::system(("rm -rf " + std::string(dir)).c_str());
  if (!ok || messages != 20000 || entries == 0) {
    std::printf("a run failed (%d messages)\n", messages);
    return 1;
  }
  const double ratio = oursBest / anchorBest;
  const double perEntry = static_cast<double>(bytes) / static_cast<double>(entries);
  std::printf("20,000 messages: model %.0f ms, pffexport -m items %.0f ms, ratio %.3f (goal 0.5); "
              "B-trees %.1f bytes per entry over %zu entries (goal 64)\n",
              oursBest * 1000, anchorBest * 1000, ratio, perEntry, entries);
  return ratio <= 0.5 && perEntry <= 64 ? 0 : 2;
}
