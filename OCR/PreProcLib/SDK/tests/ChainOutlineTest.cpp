/*
 * Tests chain outlines against results worked out in some other way: a Python flood fill, the
 * kernel's bitmap rotation, step-by-step walks and sums done by hand. Outlines come from a pixel
 * grid that is traced into loops and then nested into a tree of shapes and holes, or straight from
 * lists of steps. Step codes 0, 1, 2 and 3 go left, down, right and up, and a direction is 32
 * times the code. A loop round set pixels runs anticlockwise and turns by 128 in total; a hole
 * runs clockwise and turns by -128. Loops belong to the tracer until nesting hands them to the
 * lists.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ccstruct/chain_outline.h"
#include "ccstruct/crack_edge.h"
#include "ccstruct/pixel_line.h"
#include "ccutil/error_code.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

// A bilevel grid, y upwards: pixel (x, y) covers [x, x+1] x [y, y+1].
struct GRID {
  // Rows are stored bottom first, so pixel (x, y) is at y * w + x. With w = 90, pixel (3, 2) is at
  // 183.
  int w, h;
  std::vector<uint8_t> p;
  // The vector zeroes its elements, so a new grid is entirely clear.
  GRID(int width, int height) : w(width), h(height), p(static_cast<size_t>(width * height)) {}
  // Reading outside the grid gives clear. The tracer depends on this to close loops round set
  // pixels on the border, and the rendering test to compare a margin beyond the grid.
  uint8_t at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : p[y * w + x]; }
  // Unlike at(), this does not check the range, so the caller must stay inside the grid.
  void set(int x, int y, uint8_t v) { p[y * w + x] = v; }
};

// Stand-in for the edge extractor: links the unit edges between set and clear
// pixels (set pixels on the left) into closed loops, turning left first so
// that diagonal neighbours stay apart, and builds one outline per loop.
struct TRACER {
  std::vector<CRACK_EDGE> edges;
  std::vector<CHAIN_OUTLINE*> outlines;
  // Destroys only the loops that were never nested, since nest() empties the vector.
  ~TRACER() {
    for (auto* o : outlines) CHAIN_OUTLINE::destroyer(o);
  }
  void trace(const GRID& g) {
    // Maps a grid corner to the edges that start there. Edges are kept as indices because the
    // vector may move its elements while it still grows.
    std::map<std::pair<int, int>, std::vector<int>> leaving;
    auto add = [&](int x, int y, int code) {
      CRACK_EDGE e;
      e.x = static_cast<int16_t>(x);
      e.y = static_cast<int16_t>(y);
      e.stepdir = static_cast<uint8_t>(code);
      leaving[{x, y}].push_back(static_cast<int>(edges.size()));
      edges.push_back(e);
    };
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) {
        if (!g.at(x, y)) continue;
        // The four sides run right, up, left and down. A lone pixel at (0, 0) gives edges from (0,
        // 0), (1, 0), (1, 1) and (0, 1), which is one anticlockwise loop.
        if (!g.at(x, y - 1)) add(x, y, 2);
        if (!g.at(x + 1, y)) add(x + 1, y, 3);
        if (!g.at(x, y + 1)) add(x + 1, y + 1, 0);
        if (!g.at(x - 1, y)) add(x, y + 1, 1);
      }
    std::vector<int> next(edges.size(), -1);
    for (size_t i = 0; i < edges.size(); ++i) {
      int c = edges[i].stepdir;
      // The corner where this edge ends, and so where its successor has to start.
      int ex = edges[i].x + kChainSteps[c].x, ey = edges[i].y + kChainSteps[c].y;
      const auto& out = leaving[{ex, ey}];
      // Adding 1 to a code turns left, 0 goes straight on and 3 turns right; the first match is
      // kept. If only pixels (0, 0) and (1, 1) are set, edges 0 and 2 both leave corner (1, 1).
      // Arriving upwards with code 3, the left turn picks 0 and stays on the first pixel, so the
      // two pixels get separate loops, as in the 4-connected flood fill.
      for (int turn : {1, 0, 3})
        for (int j : out)
          if (next[i] < 0 && edges[j].stepdir == ((c + turn) & 3)) next[i] = j;
    }
    // Pointers are taken only now that the vector has its final size; taken earlier, they could be
    // left dangling when it grew.
    for (size_t i = 0; i < edges.size(); ++i) edges[i].next = &edges[next[i]];
    std::vector<bool> used(edges.size());
    // An edge not yet used starts a new loop, and the walk round it marks its edges, so a loop is
    // built once.
    for (size_t i = 0; i < edges.size(); ++i) {
      if (used[i]) continue;
      int length = 0;
      // The limits start beyond the coordinates in use, so the first corner replaces all four.
      int16_t l = 32767, b = 32767, r = -32767, t = -32767;
      for (int j = static_cast<int>(i); !used[j]; j = next[j]) {
        used[j] = true;
        ++length;
        // Start corners are enough for the box, because in a closed loop the end of one edge is
        // the start of the next.
        l = std::min(l, edges[j].x), r = std::max(r, edges[j].x);
        b = std::min(b, edges[j].y), t = std::max(t, edges[j].y);
      }
      auto* o = new CHAIN_OUTLINE;
      EXPECT_EQ(1, o->from_edge_chain(&edges[i], ICOORD(l, b), ICOORD(r, t), static_cast<int16_t>(length)));
      outlines.push_back(o);
    }
  }
  // Nests each loop under the smallest loop that contains it.
  void nest(CHAIN_OUTLINE_LIST* top) {
    // The operator < stands for "lies inside". A candidate replaces the current parent only if it
    // lies inside that parent, which leaves the tightest enclosing loop; -1 means top level.
    std::vector<int> parent(outlines.size(), -1);
    for (size_t i = 0; i < outlines.size(); ++i)
      for (size_t j = 0; j < outlines.size(); ++j)
        if (i != j && *outlines[i] < *outlines[j] &&
            (parent[i] < 0 || *outlines[j] < *outlines[parent[i]]))
          parent[i] = static_cast<int>(j);
    // Parents are reached by pointer, so a loop can be linked under one that has not been linked
    // itself yet.
    for (size_t i = 0; i < outlines.size(); ++i)
      (parent[i] < 0 ? top : &outlines[parent[i]]->children)->append_element(outlines[i]);
    // The lists hold the loops now. Without this the destructor would destroy outlines that are
    // still linked.
    outlines.clear();
  }
};

std::string Python() {
  // The environment variable lets a machine with another interpreter path run the flood fill.
  const char* python = getenv("ENGINE_PYTHON");
  return python ? python : "/usr/bin/python3";
}

// Writes the grid as a plain PBM (top row first) and has an independent
// flood fill count the set pixels and the 4-connected shapes.
std::pair<long, long> FloodFillCount(const GRID& g) {
  char name[] = "/tmp/outline_gridXXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  fprintf(f, "P1\n%d %d\n", g.w, g.h);
  // Grid rows run upwards and PBM rows downwards, hence the countdown. The flip changes neither of
  // the two counts.
  for (int y = g.h - 1; y >= 0; --y) {
    for (int x = 0; x < g.w; ++x) fputs(g.at(x, y) ? "1 " : "0 ", f);
    fputc('\n', f);
  }
  // Closing flushes the data, which must be on disk before the other process reads it.
  fclose(f);
  // The first three words are the format mark and the size, so pixels start at word 3. Only side
  // neighbours are followed, which is the same rule for diagonals as the tracer's left-first turn.
  std::string script =
      "import sys\n"
      "t=open(sys.argv[1]).read().split()\n"
      "w,h=int(t[1]),int(t[2]);v=[int(c) for c in t[3:]]\n"
      "seen=[0]*(w*h);n=0;shapes=0\n"
      "for s in range(w*h):\n"
      " if v[s] and not seen[s]:\n"
      "  shapes+=1;seen[s]=1;st=[s]\n"
      "  while st:\n"
      "   i=st.pop();n+=1;x,y=i%w,i//w\n"
      "   for a,b in((x+1,y),(x-1,y),(x,y+1),(x,y-1)):\n"
      "    if 0<=a<w and 0<=b<h and v[b*w+a] and not seen[b*w+a]:seen[b*w+a]=1;st.append(b*w+a)\n"
      "print(n,shapes)\n";
  std::string script_name = std::string(name) + ".py";
  FILE* s = fopen(script_name.c_str(), "w");
  fputs(script.c_str(), s);
  fclose(s);
  std::string command = Python() + " " + script_name + " " + name;
  FILE* pipe = popen(command.c_str(), "r");
  // If the script prints nothing usable, both values stay -1 and cannot be mistaken for a real
  // count.
  long pixels = -1, shapes = -1;
  EXPECT_EQ(2, fscanf(pipe, "%ld %ld", &pixels, &shapes));
  // Waits for the child to end, so the files are removed only after it has finished with them.
  pclose(pipe);
  unlink(name);
  unlink(script_name.c_str());
  return {pixels, shapes};
}

// The generator's sequence is fixed by the standard and is reduced with a plain remainder instead
// of a library distribution, so a seed gives the same grid on every platform.
GRID RandomGrid(unsigned seed, int w, int h, int percent) {
  std::mt19937 rng(seed);
  GRID g(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.set(x, y, static_cast<uint8_t>(static_cast<int>(rng() % 100) < percent));
  return g;
}

// The order of the calls matters: the big disc is drawn, the square is cleared out of it, and the
// dot is put back into the cleared part. This gives a nesting of more than two levels.
GRID Rings() {  // discs and rings: every outline crosses a column at most twice
  GRID g(90, 60);
  auto disc = [&](int cx, int cy, int r_out, int r_in) {
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) {
        // Squared distance from the centre, which avoids roots. The ring with radii 15 and 6 sets
        // the pixels whose value is from 37 to 225.
        int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r_out * r_out && d > r_in * r_in) g.set(x, y, 1);
      }
  };
  disc(20, 25, 15, 6);
  disc(60, 30, 20, -1);
  for (int y = 20; y < 40; ++y)
    for (int x = 52; x < 68; ++x) g.set(x, y, 0);  // a square hole in the big disc
  disc(60, 30, 5, -1);                             // a dot inside the hole
  return g;
}

// An anticlockwise w x h rectangle with its bottom-left corner at (x, y).
void Rectangle(CHAIN_OUTLINE* o, int x, int y, int w, int h) {
  // Sides go right, up, left and down, with one entry per unit step. The total of 2 * (w + h) must
  // fit the 16-bit count: 5000 x 3500 gives 17000.
  std::vector<uint8_t> d;
  for (int i = 0; i < w; ++i) d.push_back(64);
  for (int i = 0; i < h; ++i) d.push_back(96);
  for (int i = 0; i < w; ++i) d.push_back(0);
  for (int i = 0; i < h; ++i) d.push_back(32);
  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
  // the outline as it stands.
  ASSERT_EQ(1, o->from_directions(ICOORD(static_cast<int16_t>(x), static_cast<int16_t>(y)), d.data(),
                                  static_cast<int16_t>(d.size())));
}

// Unpacks the steps into one code per element, so that two outlines can be compared from their
// start onwards.
std::vector<uint8_t> Codes(const CHAIN_OUTLINE& o) {
  std::vector<uint8_t> c;
  for (int16_t i = 0; i < o.stepcount; ++i) c.push_back(o.step_code(i));
  return c;
}

}  // namespace

TEST(ChainOutline, AreaOfTracedShapesMatchesFloodFill) {
  std::vector<GRID> grids = {RandomGrid(1, 60, 40, 45), RandomGrid(2, 120, 80, 60), RandomGrid(3, 33, 71, 30),
                             Rings()};
  for (const GRID& g : grids) {
    TRACER tracer;
    tracer.trace(g);
    CHAIN_OUTLINE_LIST top;
    tracer.nest(&top);
    // Only top-level areas are added up. area() takes in the children, with holes counted as
    // negative, so holes and the islands inside them are already accounted for.
    long area = 0;
    int32_t shapes = 0;
    SLINK* first = top.first();
    // The list is circular: the last element points back to the first, and meeting the first again
    // ends the loop. An empty list has a null first element and is skipped.
    for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) {
      auto* o = static_cast<CHAIN_OUTLINE*>(p);
      // A top-level loop has nothing round it, so it must be the outside of a shape and turn
      // anticlockwise.
      EXPECT_EQ(128, o->turn_direction());
      area += o->area();
    }
    // Every shape, islands in holes included, has one anticlockwise loop.
    std::vector<CHAIN_OUTLINE*> pending;
    for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) pending.push_back(static_cast<CHAIN_OUTLINE*>(p));
    // Walks the tree with an explicit stack instead of recursion. The order of the visits does not
    // affect the count.
    while (!pending.empty()) {
      CHAIN_OUTLINE* o = pending.back();
      pending.pop_back();
      // The comparison adds 1 for an anticlockwise loop and 0 for a hole.
      shapes += o->turn_direction() == 128;
      SLINK* c0 = o->children.first();
      for (SLINK* c = c0; c; c = c->next == c0 ? nullptr : c->next) pending.push_back(static_cast<CHAIN_OUTLINE*>(c));
    }
    auto expected = FloodFillCount(g);
    EXPECT_EQ(expected.first, area);
    EXPECT_EQ(expected.second, shapes);
  }
}

TEST(ChainOutline, RenderingReproducesTheBitmap) {
  GRID g = Rings();
  TRACER tracer;
  tracer.trace(g);
  CHAIN_OUTLINE_LIST top;
  tracer.nest(&top);
  // The window reaches 3 columns and 2 rows past the grid on either side. The grid reads as clear
  // there, so paint that spills over an edge shows up in the comparison.
  BOX16 window(-3, -2, static_cast<int16_t>(g.w + 3), static_cast<int16_t>(g.h + 2));
  int width = window.right - window.left, height = window.top - window.bottom;
  std::vector<PIXEL_LINE> rows(static_cast<size_t>(height));
  for (auto& row : rows) {
    ASSERT_EQ(1, row.reserve(width));
    // Index 0 of a row stands for window.left, which is why the final comparison adds the window's
    // origin back.
    row.pixels = row.buffer;
    memset(row.pixels, 0, static_cast<size_t>(width));
  }
  // Outer outlines fill their holes too; holes, reversed, clear them again.
  std::vector<CHAIN_OUTLINE*> pending;
  SLINK* first = top.first();
  for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) pending.push_back(static_cast<CHAIN_OUTLINE*>(p));
  while (!pending.empty()) {
    CHAIN_OUTLINE* o = pending.back();
    pending.pop_back();
    CHAIN_OUTLINE copy;
    // Works on a copy because reverse() changes the outline, while the original is still needed
    // for its children.
    ASSERT_EQ(1, copy.assign(*o));
    if (copy.turn_direction() < 0) copy.reverse();
    ASSERT_EQ(1, copy.render(window, rows.data()));
    // Children are painted on their own turn. The result comes out right only if render() leaves
    // them alone, as a hole painted twice would be filled again.
    SLINK* c0 = o->children.first();
    for (SLINK* c = c0; c; c = c->next == c0 ? nullptr : c->next) pending.push_back(static_cast<CHAIN_OUTLINE*>(c));
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(g.at(x + window.left, y + window.bottom), rows[y].pixels[x]) << x << "," << y;
}

TEST(ChainOutline, RenderingOutsideTheWindowStaysInside) {
  CHAIN_OUTLINE o;
  // Covers -5 to 25 both ways, so the 10 x 8 window lies wholly inside and should be filled
  // completely.
  Rectangle(&o, -5, -5, 30, 30);
  BOX16 window(0, 0, 10, 8);
  std::vector<PIXEL_LINE> rows(8);
  for (auto& row : rows) {
    ASSERT_EQ(1, row.reserve(10));
    row.pixels = row.buffer;
    memset(row.pixels, 0, 10);
  }
  ASSERT_EQ(1, o.render(window, rows.data()));
  // Spans are cut at the window's rows and its columns; nothing beyond them.
  for (auto& row : rows)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(1, row.pixels[x]);
  // Lies entirely outside the window. It must succeed and change nothing, which the last check of
  // this test confirms.
  CHAIN_OUTLINE far;
  Rectangle(&far, 100, 100, 4, 4);
  ASSERT_EQ(1, far.render(window, rows.data()));
  // The rows still follow the full window and the smaller box only limits the painting. Painting
  // the same shape again clears what it had set, so columns 0 to 4 go back to 0 and 5 to 9 keep
  // their 1.
  ASSERT_EQ(1, o.render_clipped(BOX16(0, 0, 5, 8), rows.data(), window));
  for (auto& row : rows)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(x < 5 ? 0 : 1, row.pixels[x]);
}

TEST(ChainOutline, StepCodesPackAsCodeByCode) {
  std::mt19937 random(2112);
  int outlines = 0, differ = 0;
  std::vector<int> lengths;
  // Short lengths cover the possible incomplete last bytes. The longer ones sit round a multiple
  // of 256 and go up to the largest 16-bit count.
  for (int n = 1; n <= 40; ++n) lengths.push_back(n);
  for (int n : {255, 256, 257, 1001, 4099, 32767}) lengths.push_back(n);
  for (int n : lengths) {
    // Codes carry spare high bits, which the packing drops.
    std::vector<uint8_t> codes(static_cast<size_t>(n));
    for (uint8_t& c : codes) c = static_cast<uint8_t>(random());
    // Packing may start anywhere in the list and wraps at its end. Starts 1 to 8 shift the codes
    // through the positions within a byte; repeated starts for small lengths do no harm.
    std::vector<int> firsts = {0, n - 1, n / 2};
    for (int f = 1; f < 9 && f < n; ++f) firsts.push_back(f);
    for (int first : firsts) {
      // The packing as first written: one code at a time into a zeroed buffer.
      std::vector<uint8_t> want(static_cast<size_t>((n + 3) / 4), 0);
      for (int i = 0, k = first; i < n; ++i) {
        // Four codes share a byte, the first in the lowest bits. Codes 2, 3, 0, 1 give 2 + 12 + 0
        // + 64 = 78.
        want[i >> 2] = static_cast<uint8_t>(want[i >> 2] | ((codes[k] & 3) << ((i & 3) * 2)));
        if (++k == n) k = 0;
      }
      CHAIN_OUTLINE o;
      ASSERT_EQ(o.from_step_codes(ICOORD(3, 4), ICOORD(0, 0), ICOORD(90, 90), codes.data(), static_cast<int16_t>(n),
                                  static_cast<int16_t>(first)),
                1);
      ASSERT_EQ(o.stepcount, n);
      // Whole bytes are compared, so the unused bits of the last byte must be zero too. Each
      // mismatch is counted, but only the first five are reported.
      if (memcmp(o.steps, want.data(), want.size()) != 0 && ++differ <= 5)
        ADD_FAILURE() << "length " << n << " from " << first;
      ++outlines;
    }
  }
  EXPECT_EQ(differ, 0);
  // The loops make 470 outlines; this catches an edit that quietly cuts the coverage.
  EXPECT_GT(outlines, 400);
}

TEST(ChainOutline, FromDirectionsDropsSpursAndWraps) {
  CHAIN_OUTLINE a;
  // Right, up, up, down, left, down: the second step up is undone at once by the step down, and
  // dropping the pair leaves a unit square.
  const uint8_t spur[] = {64, 96, 96, 32, 0, 32};
  ASSERT_EQ(1, a.from_directions(ICOORD(0, 0), spur, 6));
  EXPECT_EQ((std::vector<uint8_t>{2, 3, 0, 1}), Codes(a));
  EXPECT_EQ(ICOORD(0, 0), a.start);
  // The top is 2 although the remaining steps reach only 1, because the box keeps the extent of
  // the dropped spur.
  EXPECT_EQ(BOX16(0, 0, 1, 2), a.box);
  CHAIN_OUTLINE b;
  // Here the spur spans the ends of the list: the last step up cancels the first step down. The
  // start therefore moves from (1, 2) to (1, 1).
  const uint8_t wrap[] = {32, 0, 32, 64, 96, 96};
  ASSERT_EQ(1, b.from_directions(ICOORD(1, 2), wrap, 6));
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3}), Codes(b));
  EXPECT_EQ(ICOORD(1, 1), b.start);
  EXPECT_EQ(BOX16(0, 0, 1, 2), b.box);
}

TEST(ChainOutline, FromDirectionsRefusesOpenOrDegeneratePaths) {
  // The first two paths do not return to their start. The third does, but its steps cancel down to
  // nothing. The last has no steps and passes a null pointer.
  struct CASE {
    std::vector<uint8_t> d;
  } cases[] = {{{64, 96, 0}}, {{64, 96, 0, 0}}, {{64, 0, 64, 0}}, {{}}};
  for (const CASE& c : cases) {
    CHAIN_OUTLINE o;
    EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
              o.from_directions(ICOORD(3, 3), c.d.empty() ? nullptr : c.d.data(), static_cast<int16_t>(c.d.size())));
    // A refused call must leave the new outline empty, with no half-built steps or box.
    EXPECT_EQ(0, o.stepcount);
    EXPECT_EQ(nullptr, o.steps);
    EXPECT_TRUE(o.box.null_box());
  }
}

TEST(ChainOutline, ReverseMoveCopyAndRemoveSmall) {
  CHAIN_OUTLINE o;
  Rectangle(&o, 0, 0, 3, 2);
  auto before = Codes(o);
  o.reverse();
  EXPECT_EQ(-6, o.area());
  EXPECT_EQ(-128, o.turn_direction());
  o.reverse();
  // Reversing twice gives back the same codes in the same order, so the starting point is restored
  // as well.
  EXPECT_EQ(before, Codes(o));
  auto* child = new CHAIN_OUTLINE;
  Rectangle(child, 1, 0, 1, 1);
  o.children.append_element(child);
  o.flags = 1;
  CHAIN_OUTLINE copy;
  ASSERT_EQ(1, copy.assign(o));
  // A copy takes the children along but not the flags.
  EXPECT_EQ(0, copy.flags);
  EXPECT_EQ(1, copy.children.length());
  o.move(ICOORD(5, -2));
  EXPECT_EQ(BOX16(5, -2, 8, 0), o.box);
  // Moving an outline moves its children by the same amount: (1, 0) + (5, -2) = (6, -2).
  EXPECT_EQ(ICOORD(6, -2), o.children.first_outline()->start);
  // The index is taken modulo 4, negative values included: -1 acts as 3, which is up, and 5 acts
  // as 1, which is down.
  EXPECT_EQ(ICOORD(0, 1), CHAIN_OUTLINE::step_vector(-1));
  EXPECT_EQ(ICOORD(0, -1), CHAIN_OUTLINE::step_vector(5));

  CHAIN_OUTLINE_LIST list;
  ASSERT_EQ(1, list.deep_copy(copy.children));
  ASSERT_EQ(1, add_box_outline(BOX16(), &list));
  SLINK_ITERATOR it(&list);
  // The iterator is handed over so that an outline can be taken out of the list in the middle of
  // the pass. A threshold of 0 removes neither of the two, and a threshold of 1 removes one.
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) static_cast<CHAIN_OUTLINE*>(it.data())->remove_small(0, &it);
  EXPECT_EQ(2, list.length());
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) static_cast<CHAIN_OUTLINE*>(it.data())->remove_small(1, &it);
  EXPECT_EQ(1, list.length());
}

namespace {
// Joins runs of codes so that the cases below can be written as sums.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

// The transition count reads whole bytes of four steps where each axis
// moves one way: it gives the step-by-step count on rectangles, stairs,
// spikes and back-and-forth walks, random walks of every length up to a
// few bytes past the tail, at every threshold.
TEST(ChainOutline, TransitionCountByBytesIsTheStepwiseCount) {
  struct Case {
    const char* name;
    std::vector<uint8_t> codes;
  };
  auto repeat = [](std::initializer_list<uint8_t> unit, int times) {
    std::vector<uint8_t> v;
    for (int i = 0; i < times; ++i) v.insert(v.end(), unit);
    return v;
  };
  // These paths need not be closed. A unit of nine codes starts one place later within a byte at
  // each repeat, so its turns fall at different positions in the packed bytes.
  std::vector<Case> cases = {
      {"one step", {2}},
      {"rectangle", repeat({1}, 5) + repeat({2}, 9) + repeat({3}, 5) + repeat({0}, 9)},
      {"stairs", repeat({2, 1}, 17) + repeat({3}, 17) + repeat({0}, 17)},
      {"spikes", repeat({2, 0}, 11) + repeat({3, 3, 1}, 7)},
      {"tall wave", repeat({3, 3, 3, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 2}, 6)},
      {"bytes split across turns", repeat({2, 2, 2, 3, 0, 0, 0, 1, 1}, 9)},
  };
  std::mt19937 random(77);
  // Up to 17 whole bytes, followed by a rest of zero to three steps.
  for (int length = 1; length <= 70; ++length) {
    Case c{"random walk", {}};
    for (int i = 0; i < length; ++i) c.codes.push_back(static_cast<uint8_t>(random() % 4));
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    CHAIN_OUTLINE o;
    ASSERT_EQ(1, o.from_step_codes(ICOORD(50, 50), ICOORD(0, 0), ICOORD(100, 100), c.codes.data(),
                                   static_cast<int16_t>(c.codes.size()), 0))
        << c.name;
    // The same codes go through the outline with the wider count, which must agree with the
    // stepwise result too.
    WIDE_CHAIN_OUTLINE wide;
    ASSERT_EQ(1, wide.from_step_codes(ICOORD(50, 50), ICOORD(0, 0), ICOORD(100, 100), c.codes.data(),
                                      static_cast<int32_t>(c.codes.size()), 0))
        << c.name;
    for (int32_t t : {-1, 0, 1, 2, 3, 5, 9, 40}) {
      const int32_t want = o.count_transitions_stepwise(t);
      EXPECT_EQ(want, o.count_transitions(t)) << c.name << " of " << c.codes.size() << ", threshold " << t;
      EXPECT_EQ(want, wide.count_transitions(t)) << c.name << " of " << c.codes.size() << ", threshold " << t;
    }
  }
  CHAIN_OUTLINE empty;
  EXPECT_EQ(2, empty.count_transitions(-1));
  EXPECT_EQ(-2, empty.count_transitions(0));
}

TEST(ChainOutline, Measures) {
  CHAIN_OUTLINE square;
  Rectangle(&square, 0, 0, 10, 10);
  auto* hole = new CHAIN_OUTLINE;
  Rectangle(hole, 3, 3, 4, 4);
  hole->reverse();
  square.children.append_element(hole);
  // The hole counts as negative: 100 - 16 = 84. The outer area leaves the hole out, while the
  // perimeter adds both loops: 40 + 16 = 56.
  EXPECT_EQ(84, square.area());
  EXPECT_EQ(100, square.outer_area());
  EXPECT_EQ(56, square.perimeter());
  EXPECT_TRUE(*hole < square);
  EXPECT_FALSE(square < *hole);

  CHAIN_OUTLINE bar;
  Rectangle(&bar, 0, 0, 3, 20);
  EXPECT_FLOAT_EQ(3.5f, bar.stroke_width());
  CHAIN_OUTLINE rect;
  Rectangle(&rect, 0, 0, 3, 2);
  EXPECT_EQ(4, rect.count_transitions(0));
  // The threshold exceeds both sides of the 3 x 2 rectangle, and the result turns negative.
  EXPECT_EQ(-2, rect.count_transitions(5));
  // 32767 marks a point on the outline, here a corner. The next point, (1, 0), lies on the bottom
  // side but touches no vertical step, and it counts as inside.
  EXPECT_EQ(32767, rect.winding_number(ICOORD(3, 0)));
  EXPECT_EQ(1, rect.winding_number(ICOORD(1, 0)));
  EXPECT_EQ(0, rect.winding_number(ICOORD(7, 0)));

  CHAIN_OUTLINE empty;
  // An outline may have a box and no steps. Its outer area then comes from the box, 3 * 2 = 6, and
  // it counts as anticlockwise and can still be compared for containment.
  empty.box = BOX16(1, 1, 4, 3);
  EXPECT_EQ(0, empty.area());
  EXPECT_EQ(6, empty.outer_area());
  EXPECT_EQ(128, empty.turn_direction());
  EXPECT_EQ(0, empty.winding_number(ICOORD(2, 2)));
  EXPECT_TRUE(empty < square);
  EXPECT_FALSE(rect < empty);
}

TEST(ChainOutline, StoredFormRoundTripsAndRejectsDamage) {
  CHAIN_OUTLINE root;
  Rectangle(&root, 0, 0, 20, 20);
  root.flags = 1;
  for (int i = 0; i < 2; ++i) {
    auto* c = new CHAIN_OUTLINE;
    Rectangle(c, 2 + 9 * i, 2, 7, 7);
    c->reverse();
    root.children.append_element(c);
  }
  auto* grandchild = new CHAIN_OUTLINE;
  Rectangle(grandchild, 4, 4, 2, 2);
  root.children.first_outline()->children.append_element(grandchild);
  ASSERT_EQ(1, add_box_outline(BOX16(12, 12, 13, 13), &root.children.first_outline()->children));

  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  ASSERT_EQ(1, CHAIN_OUTLINE::serialise(out, &root));
  // The buffer and its size are reliable only after the stream is closed. The buffer is then ours
  // to free, at the end of the test.
  fclose(out);
  // 5 records; steps: 80, 28, 28, 8 and none.
  EXPECT_EQ(5u * 56 + 20 + 7 + 7 + 2, size);

  FILE* in = fmemopen(data, size, "rb");
  SLINK* read = nullptr;
  ASSERT_EQ(1, CHAIN_OUTLINE::de_serialise(in, &read));
  fclose(in);
  auto* back = static_cast<CHAIN_OUTLINE*>(read);
  EXPECT_EQ(root.box, back->box);
  EXPECT_EQ(Codes(root), Codes(*back));
  EXPECT_EQ(1, back->flags);
  EXPECT_EQ(2, back->children.length());
  EXPECT_EQ(2, back->children.first_outline()->children.length());
  EXPECT_EQ(root.area(), back->area());
  // The tree that was read belongs to the caller.
  CHAIN_OUTLINE::destroyer(back);

  // The cuts fall inside the first record, inside the root's steps (bytes 56 to 75) and one byte
  // before the end, when most of the tree has already been read.
  for (size_t cut : {size_t(10), size_t(60), size - 1}) {
    FILE* short_in = fmemopen(data, cut, "rb");
    SLINK* none = nullptr;
    EXPECT_LT(CHAIN_OUTLINE::de_serialise(short_in, &none), 0) << cut;
    EXPECT_EQ(nullptr, none);
    fclose(short_in);
  }
  // A negative step count is refused.
  std::string bad(data, size);
  // Bytes 40 and 41 of the root record hold the step count, and two bytes of 0xff make it -1.
  bad[40] = static_cast<char>(0xff);
  bad[41] = static_cast<char>(0xff);
  FILE* bad_in = fmemopen(&bad[0], bad.size(), "rb");
  SLINK* none = nullptr;
  EXPECT_LT(CHAIN_OUTLINE::de_serialise(bad_in, &none), 0);
  fclose(bad_in);
  free(data);
}

TEST(ChainOutline, WideOutlineSharesTheOperations) {
  // 40000 steps are more than a 16-bit count holds, which is why the wide outline is used.
  std::vector<CRACK_EDGE> ring(40000);
  // A 10000 x 10000 square walked anticlockwise from its bottom-left corner.
  int16_t x = 0, y = 0;
  for (int i = 0; i < 40000; ++i) {
    uint8_t code = static_cast<uint8_t>(i < 10000 ? 2 : i < 20000 ? 3 : i < 30000 ? 0 : 1);
    ring[i].x = x;
    ring[i].y = y;
    ring[i].stepdir = code;
    // The remainder links the last edge back to the first and closes the ring.
    ring[i].next = &ring[(i + 1) % 40000];
    x = static_cast<int16_t>(x + kChainSteps[code].x);
    y = static_cast<int16_t>(y + kChainSteps[code].y);
  }
  WIDE_CHAIN_OUTLINE wide;
  ASSERT_EQ(1, wide.from_edge_chain(&ring[0], ICOORD(0, 0), ICOORD(10000, 10000), 40000));
  EXPECT_EQ(100000000, wide.area());
  EXPECT_EQ(128, wide.turn_direction());
  EXPECT_EQ(1, wide.winding_number(ICOORD(5000, 5000)));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, wide.from_edge_chain(nullptr, ICOORD(), ICOORD(), 4));
}

TEST(ChainOutline, BlankRegionScan) {
  CHAIN_OUTLINE shape;
  Rectangle(&shape, 0, 0, 200, 200);
  BOX16 window(0, 0, 200, 200);
  std::vector<PIXEL_LINE> rows(200);
  for (auto& row : rows) {
    ASSERT_EQ(1, row.reserve(200));
    row.pixels = row.buffer;
  }
  // The cases sit on either side of the limits: 30 blank rows make a region and 29 do not; 20
  // blank columns do and 19 do not. A blank band that runs to the last row is left out even at 40
  // rows.
  struct CASE {
    int row_from, row_to, col_from, col_to;  // blank rows, blank columns
    std::vector<BOX16> regions;
  } cases[] = {
      {50, 90, 0, 0, {BOX16(0, 50, 200, 90)}},
      {50, 79, 0, 0, {}},
      {160, 200, 0, 0, {}},  // reaches the last row scanned
      {0, 0, 30, 50, {BOX16(30, 0, 50, 200)}},
      {0, 0, 30, 49, {}},
  };
  for (const CASE& c : cases) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        rows[y].pixels[x] = (y >= c.row_from && y < c.row_to) || (x >= c.col_from && x < c.col_to) ? 0 : 1;
    bool flag = true;
    BOX16* regions = nullptr;
    // Starts at an impossible value, so a call that fails to write the count is noticed.
    int32_t count = -1;
    ASSERT_EQ(1, shape.find_blank_regions(window, rows.data(), &flag, &regions, &count));
    ASSERT_EQ(static_cast<int32_t>(c.regions.size()), count) << c.row_from << " " << c.col_from;
    EXPECT_EQ(!c.regions.empty(), flag);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(c.regions[i], regions[i]);
    // The regions come from the C heap and the caller frees them; with no regions the pointer may
    // be null, which free() accepts.
    free(regions);
  }
  // Mostly blank inside: the flag says so and no regions are looked for.
  for (auto& row : rows) memset(row.pixels, 0, 200);
  bool flag = false;
  BOX16* regions = nullptr;
  int32_t count = -1;
  ASSERT_EQ(1, shape.find_blank_regions(window, rows.data(), &flag, &regions, &count));
  EXPECT_TRUE(flag);
  // A true flag with no regions is how a mostly blank shape differs from one with separate blank
  // bands.
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, regions);
}

namespace {
// Takes the cosine and sine of the angle. Turn(0, 1) is a quarter turn anticlockwise, (x, y) ->
// (-y, x), and Turn(0, -1) is one clockwise.
FLOAT_POINT Turn(float c, float s) {
  FLOAT_POINT r;
  r.x = c;
  r.y = s;
  return r;
}
}  // namespace

// A quarter turn of traced shapes lands where the kernel's own rotation puts
// their pixels: clockwise (x, y) -> (y, -x), then up by the old width.
TEST(ChainOutline, QuarterTurnBoxesMatchTheKernelRotation) {
  GRID g = RandomGrid(9, 47, 31, 55);
  BITMAPHANDLE page;
  memset(&page, 0, sizeof page);
  VK_RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = VK_RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, g.w, g.h, 8,
                                       VK_ORDER_BGR, grey, VK_VIEW_TOPLEFT, nullptr, 0));
  TRACER tracer;
  tracer.trace(g);
  CHAIN_OUTLINE_LIST top;
  tracer.nest(&top);
  std::vector<CHAIN_OUTLINE*> shapes;
  SLINK* first = top.first();
  for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) shapes.push_back(static_cast<CHAIN_OUTLINE*>(p));
  int checked = 0;
  for (CHAIN_OUTLINE* shape : shapes) {
    // Skips shapes one pixel wide and stops after six, as each shape costs a bitmap of its own.
    if (shape->box.right - shape->box.left < 2 || checked >= 6) continue;
    ++checked;
    // Paint just this shape, turn the page, and box what is painted.
    GRID only(g.w, g.h);
    CHAIN_OUTLINE copy;
    ASSERT_EQ(1, copy.assign(*shape));
    BOX16 window(0, 0, static_cast<int16_t>(g.w), static_cast<int16_t>(g.h));
    std::vector<PIXEL_LINE> rows(static_cast<size_t>(g.h));
    for (auto& row : rows) {
      ASSERT_EQ(1, row.reserve(g.w));
      row.pixels = row.buffer;
      memset(row.pixels, 0, static_cast<size_t>(g.w));
    }
    ASSERT_EQ(1, copy.render(window, rows.data()));
    BITMAPHANDLE work;
    memset(&work, 0, sizeof work);
    ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(&work, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, g.w, g.h, 8,
                                         VK_ORDER_BGR, grey, VK_VIEW_TOPLEFT, nullptr, 0));
    // Bitmap rows run downwards and the painted rows upwards, so row y goes to g.h - 1 - y. The
    // same flip is undone below when the box is measured.
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) work.Data[(g.h - 1 - y) * work.BytesPerLine + x] = rows[y].pixels[x] ? 255 : 0;
    ASSERT_EQ(VK_SUCCESS, V_RotateBitmap(&work, 9000, VK_ROTATE_RESIZE, 0));
    // After a quarter turn with resizing, the new width is the old height.
    ASSERT_EQ(g.h, work.Width);
    int l = 1 << 20, b = 1 << 20, r = -1, t = -1;
    for (int row = 0; row < work.Height; ++row)
      for (int x = 0; x < work.Width; ++x)
        if (work.Data[row * work.BytesPerLine + x]) {
          int y = work.Height - 1 - row;
          // A pixel covers the span from x to x + 1, so the far edges are one more than the
          // largest pixel index. This matches outline boxes, which are measured in corners.
          l = std::min(l, x), r = std::max(r, x + 1), b = std::min(b, y), t = std::max(t, y + 1);
        }
    V_FreeBitmap(&work);
    CHAIN_OUTLINE turned;
    ASSERT_EQ(1, turned.from_rotation(*shape, Turn(0, -1)));
    // The clockwise turn leaves y between -47 and 0 for this grid, and moving up by the width
    // brings it back onto the page: corner (10, 5) goes to (5, -10) and then to (5, 37).
    turned.move(ICOORD(0, static_cast<int16_t>(g.w)));
    EXPECT_EQ(BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t)),
              turned.box);
    // A quarter turn maps unit steps to unit steps, so neither the count nor the area may change.
    EXPECT_EQ(shape->stepcount, turned.stepcount);
    EXPECT_EQ(shape->outer_area(), turned.outer_area());
  }
  // Makes sure at least three shapes passed the filter; otherwise the test could pass without
  // testing much.
  EXPECT_GT(checked, 2);
  V_FreeBitmap(&page);
}

// Kept outside the test because the hook is a plain function and has nowhere else to count.
int g_reports = 0;
void CountReport(const char*, int8_t) { ++g_reports; }

TEST(ChainOutline, RotationCases) {
  g_reports = 0;
  set_error_log_hook(CountReport);
  CHAIN_OUTLINE square;
  Rectangle(&square, 2, 3, 4, 4);
  CHAIN_OUTLINE same;
  ASSERT_EQ(1, same.from_rotation(square, Turn(1, 0)));
  EXPECT_EQ(Codes(square), Codes(same));
  EXPECT_EQ(square.box, same.box);
  CHAIN_OUTLINE quarter;
  ASSERT_EQ(1, quarter.from_rotation(square, Turn(0, 1)));
  EXPECT_EQ(16, quarter.stepcount);
  EXPECT_EQ(128, quarter.turn_direction());
  // The square covers x 2 to 6 and y 3 to 7. With (x, y) -> (-y, x) that becomes x -7 to -3 and y
  // 2 to 6.
  EXPECT_EQ(BOX16(-7, 2, -3, 6), quarter.box);
  const float h = 0.70710678f;
  CHAIN_OUTLINE diamond;
  ASSERT_EQ(1, diamond.from_rotation(square, ICOORD(4, 5), Turn(h, h)));
  EXPECT_EQ(128, diamond.turn_direction());
  // A slanted side has to be built as a staircase, which takes more unit steps than the straight
  // side it came from.
  EXPECT_GT(diamond.stepcount, 16);

  CHAIN_OUTLINE stepless;
  stepless.box = BOX16(0, 0, 1, 5);
  CHAIN_OUTLINE turned;
  ASSERT_EQ(1, turned.from_rotation(stepless, Turn(0, 1)));
  // A box without steps has only its corners to turn, and it must not shrink to nothing in either
  // direction.
  EXPECT_GE(turned.box.right - turned.box.left, 1);
  EXPECT_GE(turned.box.top - turned.box.bottom, 1);

  // 16384 steps or more: turned all the same, not copied unturned.
  CHAIN_OUTLINE big;
  // The two sizes lie on either side of 16384 steps: 2 * (5000 + 3000) = 16000, and with 3500 it
  // is 17000.
  Rectangle(&big, 0, 0, 5000, 3000);
  ASSERT_EQ(16000, big.stepcount);
  Rectangle(&big, 0, 0, 5000, 3500);
  ASSERT_EQ(17000, big.stepcount);
  CHAIN_OUTLINE big_turned;
  ASSERT_EQ(1, big_turned.from_rotation(big, Turn(0, 1)));
  EXPECT_EQ(BOX16(-3500, 0, 0, 5000), big_turned.box);
  // Diagonal: more steps than a 16-bit count holds.
  CHAIN_OUTLINE huge, too_long;
  Rectangle(&huge, 0, 0, 8000, 8000);
  // The square has 32000 steps. On the diagonal they grow by about the root of 2 to some 45000,
  // past the limit of 32767, so the call is refused and leaves the outline empty.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, too_long.from_rotation(huge, Turn(h, h)));
  EXPECT_EQ(0, too_long.stepcount);
  EXPECT_EQ(nullptr, too_long.steps);

  CHAIN_OUTLINE_LIST list;
  auto* outer = new CHAIN_OUTLINE;
  Rectangle(outer, 0, 0, 10, 10);
  auto* hole = new CHAIN_OUTLINE;
  Rectangle(hole, 2, 2, 3, 3);
  hole->reverse();
  outer->children.append_element(hole);
  list.append_element(outer);
  auto* second = new CHAIN_OUTLINE;
  Rectangle(second, 20, 0, 2, 2);
  list.append_element(second);
  // The list is turned in place and keeps its order. The hole stays a child and is turned too, so
  // the area is still 100 - 9 = 91.
  ASSERT_EQ(1, rotate_outline_list(Turn(0, 1), &list));
  ASSERT_EQ(2, list.length());
  EXPECT_EQ(BOX16(-10, 0, 0, 10), list.first_outline()->box);
  EXPECT_EQ(1, list.first_outline()->children.length());
  EXPECT_EQ(91, list.first_outline()->area());
  EXPECT_EQ(BOX16(-2, 20, 0, 22), static_cast<CHAIN_OUTLINE*>(list.last)->box);
  // The hook is global and has to be removed, or later tests would go on adding to the counter.
  set_error_log_hook(nullptr);
  EXPECT_EQ(0, g_reports);  // every rotated path closed
}

TEST(ChainOutline, Scale) {
  CHAIN_OUTLINE o;
  Rectangle(&o, 3, 3, 2, 3);
  auto before = Codes(o);
  int32_t failed = 0;
  ASSERT_EQ(1, o.scale(&failed, 1, 1));
  EXPECT_EQ(before, Codes(o));
  ASSERT_EQ(1, o.scale(&failed, 1.5f, 1.5f));
  // The start is scaled along with the steps: 3 * 1.5 = 4.5 comes out as 4.
  EXPECT_EQ(ICOORD(4, 4), o.start);
  EXPECT_EQ(0, failed);
  CHAIN_OUTLINE d;
  Rectangle(&d, 1, 1, 2, 2);
  ASSERT_EQ(1, d.scale(&failed, 2, 2));
  EXPECT_EQ(16, d.stepcount);
  EXPECT_EQ(ICOORD(2, 2), d.start);
  EXPECT_EQ(16, d.area());
  // A factor of 200 is 200 repeats, not a wrapped byte.
  CHAIN_OUTLINE w;
  Rectangle(&w, 0, 0, 1, 1);
  ASSERT_EQ(1, w.scale(&failed, 200, 3));
  EXPECT_EQ(0, failed);
  // The unit square becomes 200 x 3, with 2 * (200 + 3) = 406 steps and an area of 600.
  EXPECT_EQ(406, w.stepcount);
  EXPECT_EQ(600, w.area());
  // Too long for the count: flagged and unchanged.
  CHAIN_OUTLINE l;
  Rectangle(&l, 0, 0, 100, 100);
  auto steps = Codes(l);
  // 400 steps times 90 would be 36000, more than the count can hold. This still returns 1; the
  // caller learns of it only through the flag, whereas a negative factor gives an error code.
  ASSERT_EQ(1, l.scale(&failed, 90, 90));
  EXPECT_EQ(-1, failed);
  EXPECT_EQ(steps, Codes(l));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, l.scale(&failed, -1, 1));
}

TEST(ChainOutline, Shear) {
  CHAIN_OUTLINE o;
  Rectangle(&o, 10, 0, 4, 6);
  auto before = Codes(o);
  std::vector<ICOORD> work(64);
  BOX16 range;
  ASSERT_EQ(1, o.shear(0, 100, work.data(), -1000, &range, 0, 0, nullptr));
  EXPECT_EQ(before, Codes(o));
  EXPECT_EQ(BOX16(10, 0, 14, 6), o.box);

  // Rows move by slope x height only where the path steps sideways: vertical
  // runs stay vertical and the next horizontal step takes up the offset.
  CHAIN_OUTLINE lean;
  Rectangle(&lean, 10, 0, 4, 6);
  ASSERT_EQ(1, lean.shear(0, 100, work.data(), -1000, &range, 1, 0, nullptr));
  EXPECT_EQ(BOX16(10, 0, 19, 6), range);
  // The path goes right to x = 14 and up to y = 6. The first step left aims at 13 and, shifted by
  // 6, at 19: five steps right instead. Three steps left lead to 16, then the path goes straight
  // down 6 and left 6 to its start at 10.
  std::vector<uint8_t> expected;
  for (auto run : {std::make_pair(2, 4), {3, 6}, {2, 5}, {0, 3}, {1, 6}, {0, 6}})
    expected.insert(expected.end(), static_cast<size_t>(run.second), static_cast<uint8_t>(run.first));
  EXPECT_EQ(expected, Codes(lean));
  EXPECT_EQ(ICOORD(10, 0), lean.start);
  EXPECT_EQ(BOX16(10, 0, 19, 6), lean.box);

  // Left of x_min: moved right by the difference; the range is reported
  // before the move.
  CHAIN_OUTLINE left;
  Rectangle(&left, 10, 0, 4, 6);
  ASSERT_EQ(1, left.shear(6, 100, work.data(), 6, &range, 1, 0, nullptr));
  // The sheared path spans 4 to 13. It is then moved right by 2 so that its left side is at 6.
  EXPECT_EQ(BOX16(4, 0, 13, 6), range);
  EXPECT_EQ(ICOORD(6, 0), left.start);
  EXPECT_EQ(6, left.box.left);
  // Cannot fit: unchanged.
  CHAIN_OUTLINE wide;
  Rectangle(&wide, 10, 0, 4, 6);
  // The sheared path is 9 wide and has only 5 to fit into. The call still returns 1, so the
  // unchanged steps are the only sign. It also accepts a null range.
  ASSERT_EQ(1, wide.shear(10, 15, work.data(), -1000, nullptr, 1, 0, nullptr));
  EXPECT_EQ(before, Codes(wide));
  EXPECT_EQ(BOX16(10, 0, 14, 6), wide.box);
}

TEST(ChainOutline, StoredTreeTooDeepIsRefused) {
  std::string data;
  for (int level = 0; level < 300; ++level) {
    // An empty record with its child count in the last 8 bytes. One child per level makes a single
    // chain, and the last level ends it with 0.
    uint8_t rec[56] = {};
    int64_t children = level < 299 ? 1 : 0;
    memcpy(rec + 48, &children, 8);
    data.append(reinterpret_cast<char*>(rec), 56);
  }
  FILE* in = fmemopen(&data[0], data.size(), "rb");
  SLINK* none = nullptr;
  EXPECT_EQ(VK_ERR_FORMAT, CHAIN_OUTLINE::de_serialise(in, &none));
  EXPECT_EQ(nullptr, none);
  fclose(in);
  // A hundred levels read back.
  FILE* shallow = fmemopen(&data[0] + 200 * 56, 100 * 56, "rb");
  ASSERT_EQ(1, CHAIN_OUTLINE::de_serialise(shallow, &none));
  fclose(shallow);
  CHAIN_OUTLINE::destroyer(none);
}

TEST(ChainOutline, ListTextForm) {
  CHAIN_OUTLINE_LIST list;
  ASSERT_EQ(1, add_box_outline(BOX16(0, 0, 3, 3), &list));
  ASSERT_EQ(1, add_box_outline(BOX16(1, 1, 2, 2), &list));
  // A box outline starts at its top left corner, here (1, 2). If the list does not hold exactly
  // two elements, the default point is compared instead and the check fails.
  EXPECT_EQ(ICOORD(1, 2), list.first()->next == list.last ? static_cast<CHAIN_OUTLINE*>(list.last)->start : ICOORD());
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  ASSERT_EQ(1, list.text_dump(out));
  fclose(out);
  FILE* in = fmemopen(data, size, "r");
  CHAIN_OUTLINE_LIST back;
  ASSERT_EQ(1, back.text_de_dump(in));
  fclose(in);
  EXPECT_EQ(2, back.length());
  // The box of an outline without steps does not survive the text form, although the element
  // itself does.
  EXPECT_TRUE(back.first_outline()->box.null_box());
  FILE* empty = fopen("/dev/null", "r");
  ASSERT_NE(nullptr, empty);
  CHAIN_OUTLINE_LIST none;
  EXPECT_LT(none.text_de_dump(empty), 0);
  fclose(empty);
  free(data);
}

namespace {

// The winding number and the turning as one walk step by step.
int16_t WindingByWalk(const CHAIN_OUTLINE& o, ICOORD p) {
  // Tracks the current position relative to p, in 32 bits so that the differences and products
  // cannot overflow.
  int32_t ddx = o.start_pos().x - p.x, ddy = o.start_pos().y - p.y, sum = 0;
  for (int16_t i = 0; i < o.stepcount; ++i) {
    ICOORD s = CHAIN_OUTLINE::step_vector(o.step_code(i));
    int32_t cross = s.y * ddx - ddy * s.x;
    // Only steps that cross the row of p matter. The row itself belongs to the lower side, so a
    // corner lying exactly on it is not counted twice. For the 3 x 2 rectangle and p = (1, 0), the
    // step up at x = 3 adds 1 and the step down at x = 0 adds nothing, giving 1.
    if ((ddy > 0 && ddy + s.y <= 0) || (ddy <= 0 && ddy + s.y > 0)) {
      if (cross == 0) return 32767;
      // Counts only crossings to the right of p, upward ones as 1 and downward ones as -1.
      sum += ddy > 0 ? (cross < 0 ? -1 : 0) : (cross > 0 ? 1 : 0);
    }
    ddx += s.x;
    ddy += s.y;
  }
  return static_cast<int16_t>(sum);
}

int32_t TurningByWalk(const CHAIN_OUTLINE& o) {
  // Starts from the last step so that the corner where the loop closes is counted as well. This
  // needs an outline with at least one step. The four left turns of a rectangle give 4 * 32 = 128.
  int p = 32 * o.step_code(static_cast<int16_t>(o.stepcount - 1)), count = 0;
  for (int16_t i = 0; i < o.stepcount; ++i) {
    count += normalised_dir_diff(32 * o.step_code(i), p);
    p = 32 * o.step_code(i);
  }
  return count;
}

}  // namespace

TEST(ChainOutline, WindingAndTurningMatchAStepByStepWalk) {
  std::vector<GRID> grids = {RandomGrid(4, 60, 40, 45), RandomGrid(5, 47, 53, 60), Rings()};
  int outlines = 0, inside = 0, on = 0;
  for (const GRID& g : grids) {
    TRACER tracer;
    tracer.trace(g);
    // The loops are not nested here, so the tracer keeps them and destroys them at the end of the
    // round.
    for (CHAIN_OUTLINE* o : tracer.outlines) {
      ++outlines;
      ASSERT_EQ(TurningByWalk(*o), o->turn_direction());
      // Every point of the box and six rows and columns around it: rows far
      // from the outline's steps and rows meeting them.
      for (int y = o->box.bottom - 6; y <= o->box.top + 6; ++y)
        for (int x = o->box.left - 6; x <= o->box.right + 6; ++x) {
          const ICOORD p(static_cast<int16_t>(x), static_cast<int16_t>(y));
          const int16_t want = WindingByWalk(*o, p);
          ASSERT_EQ(want, o->winding_number(p)) << x << "," << y;
          inside += want != 0 && want != 32767;
          on += want == 32767;
        }
    }
  }
  // These totals make sure that both kinds of points, inside and on the outline, came up often
  // enough to mean something.
  EXPECT_GT(outlines, 50);
  EXPECT_GT(inside, 1000);
  EXPECT_GT(on, 1000);
  // A step that reverses the one before it: the turning is still the sum of
  // the differences (the check reports the bad step).
  CHAIN_OUTLINE rect;
  Rectangle(&rect, 2, 3, 9, 5);
  // Flipping the second bit of a code gives the opposite direction, so step 5 now goes left
  // straight after a step right. The loop no longer closes, yet both sums must still agree.
  rect.set_step(5, static_cast<uint8_t>(rect.step_code(4) ^ 2));
  EXPECT_EQ(TurningByWalk(rect), rect.turn_direction());
}
