// Reading the shapes of a DOC drawing: the OfficeArt records of a story with
// N floating shapes (rectangles, freeforms and groups of two, each with its
// property table) read and every anchor built through the index by shape
// id, for N = 4,000 against N = 400 side by side in one run. Goal: at most
// 10.5x the time: with a cost per shape that does not grow the ratio is
// about 9.6x (a 3 us fixed part), and runs spread by +-0.4x. Printed beside it: the anchors alone, and the walk of the
// whole drawing for each anchor (quadratic). Best of fifteen rounds, the
// two sizes interleaved. Exits non-zero on a miss.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DocShapeRecords.h"
#include "Read.h"
#include "vkkrn_io.h"

namespace {

constexpr int kRuns = 15;
constexpr double kGoal = 10.5;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

Bytes Rec(uint16_t type, uint16_t instance, uint8_t version, const Bytes& body) {
  Bytes b;
  Put16(b, static_cast<uint32_t>(version | instance << 4));
  Put16(b, type);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Fsp(uint32_t spid, uint16_t type, uint32_t flags = 0) {
  Bytes body;
  Put32(body, spid);
  Put32(body, flags);
  return Rec(kODrawFsp, type, 2, body);
}

Bytes Fopt(std::initializer_list<std::pair<uint16_t, uint32_t>> props, const Bytes& complex = {}) {
  Bytes body;
  for (const auto& [id, op] : props) {
    Put16(body, id);
    Put32(body, op);
  }
  body.insert(body.end(), complex.begin(), complex.end());
  return Rec(kODrawFopt, static_cast<uint16_t>(props.size()), 3, body);
}

Bytes Rect(uint16_t type, int32_t l, int32_t t, int32_t r, int32_t b) {
  Bytes body;
  for (int32_t v : {l, t, r, b}) Put32(body, static_cast<uint32_t>(v));
  return Rec(type, 0, type == kODrawFspgr ? 1 : 0, body);
}

// A story's drawing of n shapes: a third rectangles, a third freeforms, a third groups of two.
Bytes Drawing(int n) {
  Bytes shapes = Rec(kODrawSpContainer, 0, 15, Cat({Rect(kODrawFspgr, 0, 0, 0, 0), Fsp(1024, 0, 5)}));
  uint32_t spid = 1025;
  for (int i = 0; i < n; ++i) {
    if (i % 3 == 0) {
      shapes = Cat({shapes, Rec(kODrawSpContainer, 0, 15,
                                Cat({Fsp(spid++, 1), Fopt({{385, 0xFF0000}, {448, 0x00FF00}, {459, 12700}})}))});
    } else if (i % 3 == 1) {
      Bytes verts;
      Put16(verts, 4);
      Put16(verts, 4);
      Put16(verts, 0xFFF0);
      for (uint32_t v : {0u, 0u, 100u, 0u, 100u, 100u, 0u, 100u}) Put16(verts, v);
      shapes = Cat({shapes, Rec(kODrawSpContainer, 0, 15,
                                Cat({Fsp(spid++, 0), Fopt({{0x8000 | 325, 16}, {324, 1}}, verts)}))});
    } else {
      const uint32_t group = spid++;
      Bytes children = Rec(kODrawSpContainer, 0, 15, Cat({Rect(kODrawFspgr, 0, 0, 100, 100), Fsp(group, 0, 0x201)}));
      for (int k = 0; k < 2; ++k)
        children = Cat({children, Rec(kODrawSpContainer, 0, 15,
                                      Cat({Fsp(spid++, 3), Rect(kODrawChildAnchor, k * 50, 0, k * 50 + 50, 100),
                                           Fopt({{385, 0x0000FF}})}))});
      shapes = Cat({shapes, Rec(kODrawSpgrContainer, 0, 15, children)});
    }
  }
  Bytes fdg;
  Put32(fdg, spid - 1024);
  Put32(fdg, spid);
  return Rec(kODrawDgContainer, 0, 15, Cat({Rec(kODrawFdg, 1, 0, fdg), Rec(kODrawSpgrContainer, 0, 15, shapes)}));
}

// The anchors of the drawing's top-level shapes, in story order.
std::vector<uint32_t> AnchorSpids(int n) {
  std::vector<uint32_t> spids;
  uint32_t spid = 1025;
  for (int i = 0; i < n; ++i) {
    spids.push_back(spid);
    spid += i % 3 == 2 ? 3 : 1;
  }
  return spids;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds to read the drawing and build every anchor; -1 on a failure.
double g_buildSeconds = 0;
double g_walkSeconds = 0;
double g_readSeconds = 0;

double ReadShapes(const std::string& path, uint32_t size, const std::vector<uint32_t>& spids, int* children) {
  // The anchor table is the caller's, as the story reader's is: made (and
  // its fresh pages touched) before the clock starts.
  std::vector<DocShapeRecord> anchors(spids.size());
  for (size_t i = 0; i < spids.size(); ++i) {
    anchors[i].spid = static_cast<int32_t>(spids[i]);
    anchors[i].ownRect[2] = anchors[i].ownRect[3] = 1440;
  }
  const double start = Now();
  const VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0, 0);
  if (h == VK_INVALID_RHANDLE) return -1;
  ODrawRec_Source source{h, 0, size, nullptr, 0};
  ODrawRecList list{};
  bool ok = ODrawRec_ReadRecordList(&source, kODrawDoc, &list, 0) == VK_SUCCESS && list.count == 1;
  DocReader reader;
  const double built = Now();
  ok = ok && DocShapes_DrawDrawings(h, nullptr, &list.records[0], anchors.data(), static_cast<int32_t>(anchors.size()),
                                    &reader) == VK_SUCCESS;
  g_buildSeconds = Now() - built;
  // Timed on its own: subtracting the quadratic walk below from a total
  // left mostly that walk's noise.
  g_readSeconds = Now() - start;
  // The same anchors, each walking the whole drawing.
  std::vector<DocShapeRecord> again(spids.size());
  for (size_t i = 0; i < spids.size(); ++i) again[i].spid = static_cast<int32_t>(spids[i]);
  const double walked = Now();
  for (DocShapeRecord& a : again) ok = ok && DocShapes_DrawDrawing(h, nullptr, &list.records[0], &a, &reader) == 1;
  g_walkSeconds = Now() - walked;
  for (DocShapeRecord& a : again) DocShapes_FreeAnchor(&a);
  *children = 0;
  for (DocShapeRecord& a : anchors) {
    for (int32_t k = 0; k < a.childCapacity && a.children; ++k) *children += a.children[k].present;
    ok = ok && (a.shapeType != 0 || (a.geometry && a.geometry->vertexCount == 4) || a.hasGroups);
    DocShapes_FreeAnchor(&a);
  }
  ODrawRecList_FreeIfAny(&list);
  V_RedirectedClose(h);
  return ok ? Now() - start : -1;
}

// One of the two drawings, written to a temporary file for the run.
struct DrawingFile {
  char name[32] = "/tmp/vk-bench-shapes-XXXXXX";
  uint32_t size = 0;
  std::vector<uint32_t> spids;
  bool Write(int count) {
    const Bytes bytes = Drawing(count);
    size = static_cast<uint32_t>(bytes.size());
    spids = AnchorSpids(count);
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written;
  }
  ~DrawingFile() { std::remove(name); }
};

}  // namespace

int main() {
  double read[2] = {1e9, 1e9}, build[2] = {1e9, 1e9}, walk[2] = {1e9, 1e9};
  int children[2] = {0, 0};
  const int counts[2] = {400, 4000};
  DrawingFile files[2];
  for (int which = 0; which < 2; ++which)
    if (!files[which].Write(counts[which])) return 2;
  // The two sizes take turns, the order swapping each round, so that a busy
  // spell of the machine lands on both sides rather than on one.
  for (int run = 0; run < kRuns; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const int which = run % 2 ? 1 - turn : turn;
      const DrawingFile& f = files[which];
      if (ReadShapes(f.name, f.size, f.spids, &children[which]) < 0) return 2;
      read[which] = std::min(read[which], g_readSeconds);
      build[which] = std::min(build[which], g_buildSeconds);
      walk[which] = std::min(walk[which], g_walkSeconds);
    }
  }
  // The whole reading: the records, then the anchors through the index.
  const double ratio = read[1] / read[0];
  std::printf("doc_shapes: 400 shapes %.2f ms (%d group children), 4000 shapes %.2f ms (%d), ratio %.2f (goal <= %.1f);"
              " the anchors alone %.2f ms and %.2f ms; each anchor walking the whole drawing %.2f ms and %.2f ms,"
              " ratio %.0f\n",
              read[0] * 1e3, children[0], read[1] * 1e3, children[1], ratio, kGoal, build[0] * 1e3, build[1] * 1e3,
              walk[0] * 1e3, walk[1] * 1e3, walk[1] / walk[0]);
  return ratio <= kGoal && children[0] > 0 && children[1] >= 9 * children[0] ? 0 : 1;
}
