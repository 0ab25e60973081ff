#include "textord/crack_scan.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/chain_outline.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"

namespace {

constexpr int kWhite = 1;
constexpr int32_t kDefaultLineBytes = 12600;

inline int32_t end_x(const CRACK_EDGE* e) { return e->x + kChainSteps[e->stepdir & 3].x; }

// The turn from step direction p to d (index p * 4 + d), as the loop
// classification counts it: -1 right, +1 left, +-2 back.
constexpr int8_t kStepTurns[16] = {0, 1, 2, -1, -1, 0, 1, 2, -2, -1, 0, 1, 1, -2, -1, 0};
inline int32_t end_y(const CRACK_EDGE* e) { return e->y + kChainSteps[e->stepdir & 3].y; }

}  // namespace

namespace crack_scan {

// What a scan writes, apart from the instance: a band of the page scanned on
// another thread has its own, merged into the instance afterwards.
struct SCAN_STATE {
  const sdk_instance* settings = nullptr;
  sdk_instance* errors = nullptr;  // where a broken loop is reported; without one, counted
  CRACK_EDGE* free_list = nullptr;
  CRACK_EDGE_ARENA* arena = nullptr;
  SLINK_ITERATOR* sink = nullptr;
  C_BLOB_LIST* small_blobs = nullptr;
  LONG_CHAIN_OUTLINE_LIST* long_outlines = nullptr;
  int32_t loops = 0;
  int32_t broken = 0;
};

// The instance's own scan state, written back when done.
struct INSTANCE_SCAN {
  sdk_instance* instance;
  SCAN_STATE state;
  explicit INSTANCE_SCAN(sdk_instance* i) : instance(i) {
    state.settings = i;
    state.errors = i;
    state.free_list = i->crack_free_list;
    state.arena = i->crack_arena;
    state.sink = i->outline_sink;
    state.small_blobs = &i->small_blobs;
    state.long_outlines = &i->long_outlines;
  }
  INSTANCE_SCAN(const INSTANCE_SCAN&) = delete;
  INSTANCE_SCAN& operator=(const INSTANCE_SCAN&) = delete;
  ~INSTANCE_SCAN() {
    instance->crack_free_list = state.free_list;
    instance->loop_count += state.loops;
  }
};

// Links a new step to a chain: a one-step loop without one, before the chain
// step when it ends where that one starts, else after it.
// (made_end_x, made_end_y): where the new step ends, as end_x and end_y
// would read it.
void link_step(CRACK_EDGE* made, int32_t made_end_x, int32_t made_end_y, CRACK_EDGE* chain) {
  if (!chain) {
    made->prev = made->next = made;
  } else if (made_end_x == chain->x && made_end_y == chain->y) {
    made->next = chain;
    made->prev = chain->prev;
    chain->prev->next = made;
    chain->prev = made;
  } else {
    made->prev = chain;
    made->next = chain->next;
    chain->next->prev = made;
    chain->next = made;
  }
}

CRACK_EDGE* take_step(SCAN_STATE* scan) {
  CRACK_EDGE* e = scan->free_list;
  if (e) {
    scan->free_list = e->next;
    return e;
  }
  return scan->arena ? scan->arena->take() : nullptr;
}

// Opens a closed loop and puts its steps in front of the free list.
void recycle_loop(SCAN_STATE* scan, CRACK_EDGE* loop) {
  CRACK_EDGE* last = loop->prev;
  last->next = scan->free_list;
  scan->free_list = loop;
}

int keep_long_loop(SCAN_STATE* scan, CRACK_EDGE* loop) {
  ICOORD bottom_left, top_right;
  CRACK_EDGE* start = loop;
  int32_t n = find_loop_start(&start, &bottom_left, &top_right);
  if (n < scan->settings->engine->max_crack_loop_length && n <= INT16_MAX) return 1;
  LONG_CHAIN_OUTLINE* outline = new (std::nothrow) LONG_CHAIN_OUTLINE;
  if (!outline) return ENGINE_NO_MEMORY;
  int status = outline->from_edge_chain(start, bottom_left, top_right, n);
  if (status != 1) {
    delete outline;
    return status;
  }
  scan->long_outlines->append_element(outline);
  return 1;
}

}  // namespace crack_scan

CRACK_EDGE* CRACK_EDGE_ARENA::take() {
  if (!slabs || slabs->used == static_cast<int32_t>(sizeof slabs->edges / sizeof slabs->edges[0])) {
    SLAB* slab = static_cast<SLAB*>(malloc(sizeof(SLAB)));
    if (!slab) return nullptr;
    slab->next = slabs;
    slab->used = 0;
    slabs = slab;
  }
  return &slabs->edges[slabs->used++];
}

void CRACK_EDGE_ARENA::release_all() {
  while (slabs) {
    SLAB* next = slabs->next;
    free(slabs);
    slabs = next;
  }
}

int classify_crack_loop(sdk_instance* instance, CRACK_EDGE* loop) {
  int32_t limit = instance->engine->max_crack_loop_length;
  int32_t n = 0, turn = 0;
  CRACK_EDGE* e = loop;
  do {
    int d = e->stepdir & 3, p = e->prev->stepdir & 3;
    if (d != p) {
      int t = d - p;
      if (t > 2) t -= 4;
      if (t < -2) t += 4;
      turn += t;
    }
    ++n;
    e = e->next;
    if (e != loop && n >= limit) return kCrackLoopLong;
  } while (e != loop);
  if (turn != 4 && turn != -4) {
    if (n > 7) {
      sdk_set_instance_error(instance, -1511, nullptr);
      return kCrackLoopBroken;
    }
    return kCrackLoopTiny;
  }
  if (n <= 7) return kCrackLoopTiny;
  if (instance->analysis_mode && n <= 13 && turn > 0) return kCrackLoopTiny;
  return turn > 0 ? kCrackLoopOuter : kCrackLoopHole;
}

int32_t find_loop_start(CRACK_EDGE** loop, ICOORD* bottom_left, ICOORD* top_right) {
  CRACK_EDGE* first = *loop;
  CRACK_EDGE* start = first;
  int16_t min_x = first->x, max_x = first->x, min_y = first->y, max_y = first->y;
  int32_t n = 0;
  CRACK_EDGE* e = first;
  do {
    if (e->x < min_x) min_x = e->x;
    if (e->x > max_x) max_x = e->x;
    if (e->y < min_y) min_y = e->y;
    if (e->y > max_y) max_y = e->y;
    if (e->y > start->y || (e->y == start->y && e->x < start->x)) start = e;
    ++n;
    e = e->next;
  } while (e != first);
  *loop = start;
  *bottom_left = ICOORD(min_x, min_y);
  *top_right = ICOORD(max_x, max_y);
  return n;
}

namespace crack_scan {

int close_loop(SCAN_STATE* scan, CRACK_EDGE* loop);

// In line in the scan, which makes a step for most ink edges it meets.
inline __attribute__((always_inline)) int new_crack(SCAN_STATE* scan, int32_t x, int32_t y, int32_t sign,
                                                    bool vertical, CRACK_EDGE* chain, CRACK_EDGE** out) {
  CRACK_EDGE* e = take_step(scan);
  if (!e) return ENGINE_NO_MEMORY;
  // The step's end from the values just stored, not through the step table.
  int32_t ex, ey;
  if (vertical) {  // the pixel's left edge: down or up
    const int16_t sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(sign < 0 ? y + 1 : y);
    e->x = sx;
    e->y = sy;
    e->stepdir = sign < 0 ? 1 : 3;
    ex = sx;
    ey = sign < 0 ? sy - 1 : sy + 1;
  } else {  // the pixel's top edge: right or left
    const int16_t sx = static_cast<int16_t>(sign < 0 ? x : x + 1), sy = static_cast<int16_t>(y + 1);
    e->x = sx;
    e->y = sy;
    e->stepdir = sign < 0 ? 2 : 0;
    ex = sign < 0 ? sx + 1 : sx - 1;
    ey = sy;
  }
  link_step(e, ex, ey, chain);
  *out = e;
  return 1;
}

int join_chains(SCAN_STATE* scan, CRACK_EDGE* a, CRACK_EDGE* b) {
  if (!a || !b) return VK_ERR_INVALID_PARAMETER;
  if (end_x(a) != b->x || end_y(a) != b->y) {  // b ends where a starts
    CRACK_EDGE* t = a;
    a = b;
    b = t;
  }
  if (b != a->next) {
    CRACK_EDGE* q = b->prev;
    q->next = a->next;
    a->next->prev = q;
    a->next = b;
    b->prev = a;
    return 1;
  }
  int status = close_loop(scan, a);
  // The loop's steps are done with either way: a failing scan frees them
  // with the others.
  recycle_loop(scan, b);
  return status;
}

// What classify_crack_loop and find_loop_start learn of a loop, and its step
// codes, in one walk of its steps (they are scattered over the arena, so the
// walks, not the arithmetic, are the cost).
struct LOOP_WALK {
  int loop_class = 0;
  int32_t n = 0, first = 0;
  const CRACK_EDGE* start = nullptr;
  ICOORD bottom_left, top_right;
};

// Codes of the loop being closed, kept per thread across loops.
struct CODE_BUFFER {
  uint8_t* codes = nullptr;
  int32_t size = 0;
  ~CODE_BUFFER() { free(codes); }
};

uint8_t* step_codes(int32_t n) {
  static thread_local CODE_BUFFER buffer;
  if (n > buffer.size) {
    uint8_t* grown = static_cast<uint8_t*>(realloc(buffer.codes, static_cast<size_t>(n)));
    if (!grown) return nullptr;
    buffer.codes = grown;
    buffer.size = n;
  }
  return buffer.codes;
}

// As classify_crack_loop, and for a loop that is not long, find_loop_start's
// start and box and the step codes from `loop` on.
int walk_loop(SCAN_STATE* scan, CRACK_EDGE* loop, LOOP_WALK* w, uint8_t** codes_out) {
  const int32_t limit = scan->settings->engine->max_crack_loop_length;
  // A chain outline counts its steps in 16 bits: a longer loop is refused
  // when its outline is made, so no more codes are kept. A loop that is not
  // long has at most `limit` steps, so the codes never need more room than
  // that: the buffer is sized once, not checked at every step.
  constexpr int32_t kMaxCodes = INT16_MAX;
  const int32_t kept = limit < 1 ? 1 : (limit < kMaxCodes ? limit : kMaxCodes);
  uint8_t* codes = step_codes(kept);
  if (!codes) return ENGINE_NO_MEMORY;
  int32_t n = 0, turn = 0, first = 0;
  const CRACK_EDGE* start = loop;
  int16_t start_x = loop->x, start_y = loop->y;
  int16_t min_x = loop->x, max_x = loop->x, min_y = loop->y, max_y = loop->y;
  CRACK_EDGE* e = loop;
  // The previous step's direction is carried from step to step rather than
  // read back through each step's link.
  int p = loop->prev->stepdir & 3;
  do {
    const int d = e->stepdir & 3;
    turn += kStepTurns[p * 4 + d];
    const int16_t ex = e->x, ey = e->y;
    if (ex < min_x) min_x = ex;
    if (ex > max_x) max_x = ex;
    if (ey < min_y) min_y = ey;
    if (ey > max_y) max_y = ey;
    if (ey > start_y || (ey == start_y && ex < start_x)) {
      start = e;
      start_x = ex;
      start_y = ey;
      first = n;
    }
    if (n < kept) codes[n] = static_cast<uint8_t>(d);
    p = d;
    ++n;
    e = e->next;
    if (e != loop && n >= limit) {
      w->loop_class = kCrackLoopLong;
      return 1;
    }
  } while (e != loop);
  if (turn != 4 && turn != -4) {
    if (n > 7) {
      w->loop_class = kCrackLoopBroken;
      return 1;
    }
    w->loop_class = kCrackLoopTiny;
  } else if (n <= 7 || (scan->settings->analysis_mode && n <= 13 && turn > 0)) {
    w->loop_class = kCrackLoopTiny;
  } else {
    w->loop_class = turn > 0 ? kCrackLoopOuter : kCrackLoopHole;
  }
  w->n = n;
  w->first = first;
  w->start = start;
  w->bottom_left = ICOORD(min_x, min_y);
  w->top_right = ICOORD(max_x, max_y);
  *codes_out = codes;
  return 1;
}

int make_outline_of_walk(const LOOP_WALK& w, const uint8_t* codes, CHAIN_OUTLINE** out) {
  // As from_edge_chain would be given it, a count past 16 bits is refused.
  if (w.n > INT16_MAX) return VK_ERR_INVALID_PARAMETER;
  CHAIN_OUTLINE* outline = new (std::nothrow) CHAIN_OUTLINE;
  if (!outline) return ENGINE_NO_MEMORY;
  int status = outline->from_step_codes(ICOORD(w.start->x, w.start->y), w.bottom_left, w.top_right, codes,
                                        static_cast<int16_t>(w.n), static_cast<int16_t>(w.first));
  if (status != 1) {
    delete outline;
    return status;
  }
  *out = outline;
  return 1;
}

int close_loop(SCAN_STATE* scan, CRACK_EDGE* loop) {
  LOOP_WALK walk;
  uint8_t* codes = nullptr;
  int status = walk_loop(scan, loop, &walk, &codes);
  if (status != 1) return status;
  ++scan->loops;
  switch (walk.loop_class) {
    case kCrackLoopOuter:
    case kCrackLoopHole: {
      CHAIN_OUTLINE* outline = nullptr;
      status = make_outline_of_walk(walk, codes, &outline);
      if (status != 1) return status;
      scan->sink->list()->append_element(outline);
      return 1;
    }
    case kCrackLoopTiny: {
      CHAIN_OUTLINE* outline = nullptr;
      status = make_outline_of_walk(walk, codes, &outline);
      if (status != 1) return status;
      CHAIN_OUTLINE_LIST list;
      list.append_element(outline);
      C_BLOB* blob = new (std::nothrow) C_BLOB(&list, scan->settings->image_scale_x, scan->settings->image_scale_y);
      if (!blob) return ENGINE_NO_MEMORY;  // the list frees the outline
      scan->small_blobs->append_element(blob);
      return 1;
    }
    case kCrackLoopLong:
      return keep_long_loop(scan, loop);
    case kCrackLoopBroken:
      if (scan->errors)
        sdk_set_instance_error(scan->errors, -1511, nullptr);
      else
        ++scan->broken;
      return 1;
    default:
      return 1;
  }
}

// kSkipRuns: runs with nothing starting or ending are passed over in
// strides; without it every column is taken on its own (the same steps).
template <bool kSkipRuns>
int scan_line(SCAN_STATE* scan, int32_t left, int32_t y, int32_t width, uint8_t upper_colour, const uint8_t* line,
              CRACK_EDGE** pending) {
  int above = upper_colour, previous = upper_colour;
  CRACK_EDGE* current = nullptr;
  int status = 1;
  for (int32_t i = 0; i < width; ++i) {
    int32_t x = left + i;
    int colour = line[i];
    CRACK_EDGE** slot = &pending[x];
    if (kSkipRuns && !*slot && colour == previous && colour == above) {
      // Inside a run of the colour above with no step waiting: nothing
      // starts or ends here, or in the rest of the run, which is most of a
      // page. Skip it eight columns at a time.
      current = nullptr;
      const uint64_t same = 0x0101010101010101ull * static_cast<uint8_t>(colour);
      int32_t j = i + 1;
      for (; j + 8 <= width; j += 8) {
        uint64_t bytes;
        memcpy(&bytes, line + j, 8);
        CRACK_EDGE* const* p = pending + left + j;
        // One test of the eight slots rather than eight branches.
        const uintptr_t waiting = reinterpret_cast<uintptr_t>(p[0]) | reinterpret_cast<uintptr_t>(p[1]) |
                                  reinterpret_cast<uintptr_t>(p[2]) | reinterpret_cast<uintptr_t>(p[3]) |
                                  reinterpret_cast<uintptr_t>(p[4]) | reinterpret_cast<uintptr_t>(p[5]) |
                                  reinterpret_cast<uintptr_t>(p[6]) | reinterpret_cast<uintptr_t>(p[7]);
        if (bytes != same || waiting) break;
      }
      while (j < width && line[j] == colour && !pending[left + j]) ++j;
      i = j - 1;
      continue;
    }
    if (*slot) {
      above = 1 - above;
      if (colour == previous) {
        if (colour == above) {
          status = join_chains(scan, current, *slot);
          current = nullptr;
          *slot = nullptr;
        } else {
          status = new_crack(scan, x, y, above - colour, false, *slot, &current);
          *slot = nullptr;
        }
      } else if (colour == above) {
        status = new_crack(scan, x, y, colour - previous, true, *slot, slot);
      } else if (colour == kWhite) {
        status = join_chains(scan, current, *slot);
        *slot = nullptr;
        if (status == 1) status = new_crack(scan, x, y, above - colour, false, nullptr, &current);
        if (status == 1) status = new_crack(scan, x, y, colour - previous, true, current, slot);
      } else {
        CRACK_EDGE* h = nullptr;
        status = new_crack(scan, x, y, above - colour, false, *slot, &h);
        if (status == 1) status = new_crack(scan, x, y, colour - previous, true, current, slot);
        current = h;
      }
    } else if (colour == previous) {
      if (colour == above)
        current = nullptr;
      else
        status = new_crack(scan, x, y, above - colour, false, current, &current);
    } else {
      status = new_crack(scan, x, y, colour - previous, true, current, slot);
      if (status == 1) {
        if (colour == above)
          current = nullptr;
        else
          status = new_crack(scan, x, y, above - colour, false, *slot, &current);
      }
    }
    if (status != 1) return status;
    previous = colour;
  }
  int32_t x = left + (width > 0 ? width : 0);
  int32_t sign = 1 - 2 * previous;
  if (current && pending[x]) {
    status = join_chains(scan, current, pending[x]);
    pending[x] = nullptr;
  } else if (current) {
    status = new_crack(scan, x, y, sign, true, current, &pending[x]);
  } else if (pending[x]) {
    status = new_crack(scan, x, y, sign, true, pending[x], &pending[x]);
  }
  return status;
}

// The rows of an area in scan order (top down): row i is line
// rect.top - 1 - i; the last, past the area's bottom, is white and closes
// every loop still open.
struct AREA_ROWS {
  BITMAP_IMAGE* image;
  int32_t left, width, top, bottom;
  bool flip_rows;
  int32_t count() const { return top - bottom + 1; }
};

// Row i's pixels, clipped to the area's shape; `white` when all are white.
// A band reads through a row buffer of its own; the serial scan through the
// image's.
int read_row(const AREA_ROWS& rows, int32_t i, CRACK_LINE_CLIPPER clip, const void* clip_context, PIXEL_LINE* line,
             uint8_t* row_buffer, const uint8_t* white_line, const uint8_t** pixels, bool* white) {
  const int32_t y = rows.top - 1 - i;
  *pixels = white_line;
  if (white) *white = true;
  if (y < rows.bottom || rows.width <= 0) return 1;
  const int32_t row = rows.flip_rows ? rows.image->ysize - rows.top - rows.bottom + y : y;
  int status = row_buffer ? rows.image->get_line_into(rows.left, row, rows.width, line, row_buffer)
                          : rows.image->get_line(rows.left, row, rows.width, line, 0);
  if (status == 1 && clip) status = clip(clip_context, line, rows.left, rows.left + rows.width, y);
  if (status != 1) return status;
  *pixels = line->pixels;
  if (white) {
    const uint8_t* p = line->pixels;
    int32_t k = 0;
    const uint64_t all = 0x0101010101010101ull * kWhite;
    for (; k + 8 <= rows.width; k += 8) {
      uint64_t bytes;
      memcpy(&bytes, p + k, 8);
      if (bytes != all) break;
    }
    for (; k < rows.width && p[k] == kWhite; ++k) {
    }
    *white = k == rows.width;
  }
  return 1;
}

// One scan's buffers: the pending steps by absolute vertex column, a line and
// a white line.
struct SCAN_BUFFERS {
  CRACK_EDGE** pending = nullptr;
  uint8_t* white_line = nullptr;
  uint8_t* row_buffer = nullptr;
  PIXEL_LINE line;
  SCAN_BUFFERS() = default;
  SCAN_BUFFERS(const SCAN_BUFFERS&) = delete;
  SCAN_BUFFERS& operator=(const SCAN_BUFFERS&) = delete;
  ~SCAN_BUFFERS() {
    free(row_buffer);
    free(white_line);
    free(pending);
  }
  int make(const BITMAP_IMAGE* image, int32_t width) {
    const int32_t columns = image->xsize + 1;
    pending = static_cast<CRACK_EDGE**>(calloc(static_cast<size_t>(columns), sizeof(CRACK_EDGE*)));
    if (!pending) return ENGINE_NO_MEMORY;
    int status = line.reserve(image->xsize > 0 ? image->xsize : kDefaultLineBytes);
    white_line = static_cast<uint8_t*>(malloc(static_cast<size_t>(width > 0 ? width : 1)));
    if (status == 1 && !white_line) status = ENGINE_NO_MEMORY;
    if (white_line) memset(white_line, kWhite, static_cast<size_t>(width > 0 ? width : 1));
    return status;
  }
};

// Scans rows first .. last (scan order) from the fresh state: no step
// pending, white above.
int scan_rows(SCAN_STATE* scan, const AREA_ROWS& rows, int32_t first, int32_t last, CRACK_LINE_CLIPPER clip,
              const void* clip_context, SCAN_BUFFERS* buffers) {
  int status = 1;
  for (int32_t i = first; status == 1 && i <= last; ++i) {
    const uint8_t* pixels = nullptr;
    status = read_row(rows, i, clip, clip_context, &buffers->line, nullptr, buffers->white_line, &pixels, nullptr);
    if (status == 1) status = scan_line<true>(scan, rows.left, rows.top - 1 - i, rows.width, kWhite, pixels, buffers->pending);
  }
  return status;
}

// Bands of rows scanned on several threads. After a white row no step is
// pending and every loop above it is closed: the scan below starts as a
// fresh one would. So a band runs from just past the first white row at or
// after its nominal start to the first white row at or after the next
// band's, and the bands' loops, in band order, are the serial scan's.
struct BAND_JOB;

struct BAND {
  BAND_JOB* job = nullptr;
  int32_t from = 0, to = 0;  // nominal rows, scan order
  const void* clip_context = nullptr;
  CHAIN_OUTLINE_LIST outlines;
  SLINK_ITERATOR sink{&outlines};
  C_BLOB_LIST small_blobs;
  LONG_CHAIN_OUTLINE_LIST long_outlines;
  int32_t loops = 0, broken = 0;
  int status = 1;
};

struct BAND_JOB {
  const sdk_instance* settings = nullptr;
  AREA_ROWS rows{};
  CRACK_LINE_CLIPPER clip = nullptr;
  std::unique_ptr<BAND[]> bands;
  int32_t band_count = 0;
  volatile int next = 0;     // the next band to claim
  volatile int running = 0;  // scanners not yet done, the caller among them
  VKWaitEvent done;
};

int scan_band(BAND* band) {
  const BAND_JOB& job = *band->job;
  const AREA_ROWS& rows = job.rows;
  const int32_t last = rows.count() - 1;  // the closing white row
  SCAN_BUFFERS buffers;
  int status = buffers.make(rows.image, rows.width);
  if (status != 1) return status;
  buffers.row_buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(rows.image->line_bytes > 0 ? rows.image->line_bytes : 1)));
  if (!buffers.row_buffer) return ENGINE_NO_MEMORY;
  int32_t first = 0;
  if (band->from > 0) {
    int32_t i = band->from;
    // Past its own rows without a white one, the band above scans them.
    for (; i < band->to && i < last; ++i) {
      const uint8_t* pixels = nullptr;
      bool white = false;
      status = read_row(rows, i, job.clip, band->clip_context, &buffers.line, buffers.row_buffer, buffers.white_line, &pixels,
                        &white);
      if (status != 1) return status;
      if (white) break;
    }
    if (i >= band->to || i >= last) return 1;  // the band above reaches past this one
    first = i + 1;
  }
  CRACK_EDGE_ARENA arena;
  SCAN_STATE scan;
  scan.settings = job.settings;
  scan.arena = &arena;
  scan.sink = &band->sink;
  scan.small_blobs = &band->small_blobs;
  scan.long_outlines = &band->long_outlines;
  // A white row under a white row (or at the fresh start) meets no step
  // pending and makes none: its scan is passed over.
  bool clear = true;
  for (int32_t i = first; status == 1 && i <= last; ++i) {
    const uint8_t* pixels = nullptr;
    bool white = false;
    status = read_row(rows, i, job.clip, band->clip_context, &buffers.line, buffers.row_buffer, buffers.white_line, &pixels,
                        &white);
    if (status == 1 && !(white && clear))
      status = scan_line<true>(&scan, rows.left, rows.top - 1 - i, rows.width, kWhite, pixels, buffers.pending);
    clear = white;
    if (white && i >= band->to) break;
  }
  band->loops = scan.loops;
  band->broken = scan.broken;
  return status;
}

// Claims and scans bands until none is left.
void scan_bands(BAND_JOB* job) {
  for (;;) {
    const int b = VKThreadToolsUnmanaged::VKInterlockedIncrement(&job->next) - 1;
    if (b >= job->band_count) break;
    BAND* band = &job->bands[b];
    try {
      band->status = scan_band(band);
    } catch (const std::bad_alloc&) {
      band->status = ENGINE_NO_MEMORY;
    }
  }
  if (VKThreadToolsUnmanaged::VKInterlockedDecrement(&job->running) == 0) job->done.Set();
}

int scan_bands_item(void* context) {
  auto* held = static_cast<std::shared_ptr<BAND_JOB>*>(context);
  scan_bands(held->get());
  delete held;
  return 0;
}

template <typename LIST>
void move_all_to_end(LIST* from, SLINK_LIST* to) {
  while (!from->is_empty()) {
    SLINK_ITERATOR it(from);
    to->append_element(it.extract());
  }
}

}  // namespace crack_scan

int new_horizontal_crack(sdk_instance* instance, int32_t x, int32_t y, int32_t sign, CRACK_EDGE* chain,
                         CRACK_EDGE** out) {
  crack_scan::INSTANCE_SCAN scan(instance);
  return crack_scan::new_crack(&scan.state, x, y, sign, false, chain, out);
}

int new_vertical_crack(sdk_instance* instance, int32_t x, int32_t y, int32_t sign, CRACK_EDGE* chain,
                       CRACK_EDGE** out) {
  crack_scan::INSTANCE_SCAN scan(instance);
  return crack_scan::new_crack(&scan.state, x, y, sign, true, chain, out);
}

int join_crack_chains(sdk_instance* instance, CRACK_EDGE* a, CRACK_EDGE* b) {
  crack_scan::INSTANCE_SCAN scan(instance);
  return crack_scan::join_chains(&scan.state, a, b);
}

int close_crack_loop(sdk_instance* instance, CRACK_EDGE* loop) {
  crack_scan::INSTANCE_SCAN scan(instance);
  return crack_scan::close_loop(&scan.state, loop);
}

int scan_line_cracks(sdk_instance* instance, int32_t left, int32_t y, int32_t width, uint8_t upper_colour,
                     const uint8_t* line, CRACK_EDGE** pending) {
  crack_scan::INSTANCE_SCAN scan(instance);
  return crack_scan::scan_line<true>(&scan.state, left, y, width, upper_colour, line, pending);
}

int scan_line_cracks_plain(sdk_instance* instance, int32_t left, int32_t y, int32_t width, uint8_t upper_colour,
                           const uint8_t* line, CRACK_EDGE** pending) {
  crack_scan::INSTANCE_SCAN scan(instance);
  return crack_scan::scan_line<false>(&scan.state, left, y, width, upper_colour, line, pending);
}

int scan_area_cracks(sdk_instance* instance, BITMAP_IMAGE* image, BOX16 box, BOX16 rect, CRACK_LINE_CLIPPER clip,
                     const void* clip_context) {
  return scan_area_cracks_banded(instance, image, box, rect, clip, &clip_context, 1);
}

int scan_area_cracks_banded(sdk_instance* instance, BITMAP_IMAGE* image, BOX16 box, BOX16 rect,
                            CRACK_LINE_CLIPPER clip, const void* const* clip_contexts, int32_t bands) {
  if (!instance || !image || !instance->engine || !instance->outline_sink || !clip_contexts || bands < 1)
    return VK_ERR_INVALID_PARAMETER;
  int32_t left = box.left, width = box.right - box.left;
  if (width < 0) width = 0;
  if (rect.top <= rect.bottom) return 1;  // no line to scan
  // Pending steps are indexed by absolute vertex column, so the whole range
  // the block spans must be inside the array (and the array clean).
  if (left < 0 || left + width > image->xsize) return VK_ERR_BAD_POSITION;
  const crack_scan::AREA_ROWS rows{image, left, width, rect.top, rect.bottom,
                                   !(instance->language_code == 2 && instance->recognition_module_type == 0)};
  // Bands read rows on several threads: only where the image allows it.
  constexpr int32_t kMinBandRows = 64;
  if (bands > rows.count() / kMinBandRows) bands = rows.count() / kMinBandRows;
  if (!image->concurrent_lines() || width <= 0) bands = 1;
  CRACK_EDGE_ARENA* outer_arena = instance->crack_arena;
  if (bands <= 1) {
    crack_scan::SCAN_BUFFERS buffers;
    int status = buffers.make(image, width);
    CRACK_EDGE_ARENA arena;
    instance->crack_arena = &arena;
    instance->crack_free_list = nullptr;
    if (status == 1) {
      crack_scan::INSTANCE_SCAN scan(instance);
      status = crack_scan::scan_rows(&scan.state, rows, 0, rows.count() - 1, clip, clip_contexts[0], &buffers);
    }
    // Every step came from the arena: dropping it frees the free list, the
    // open chains of a failed scan and nothing else.
    instance->crack_free_list = nullptr;
    instance->crack_arena = outer_arena;
    return status;
  }
  std::shared_ptr<crack_scan::BAND_JOB> job;
  try {
    job = std::make_shared<crack_scan::BAND_JOB>();
    job->bands.reset(new crack_scan::BAND[static_cast<size_t>(bands)]);
  } catch (const std::bad_alloc&) {
    return ENGINE_NO_MEMORY;
  }
  if (job->done.Create(1, 0) != 1) return ENGINE_NO_MEMORY;
  job->settings = instance;
  job->rows = rows;
  job->clip = clip;
  job->band_count = bands;
  const int32_t count = rows.count();
  for (int32_t b = 0; b < bands; ++b) {
    crack_scan::BAND& band = job->bands[b];
    band.job = job.get();
    band.from = static_cast<int32_t>(static_cast<int64_t>(count) * b / bands);
    band.to = b + 1 < bands ? static_cast<int32_t>(static_cast<int64_t>(count) * (b + 1) / bands) : count;
    band.clip_context = clip_contexts[b];
  }
  // The caller scans too; helpers on the pool claim what it has not.
  int helpers = VKThreadToolsManaged::GetCoreCount() - 1;
  if (helpers > bands - 1) helpers = bands - 1;
  job->running = 1;
  for (int h = 0; h < helpers; ++h) {
    std::shared_ptr<crack_scan::BAND_JOB>* held = new (std::nothrow) std::shared_ptr<crack_scan::BAND_JOB>(job);
    if (!held) break;
    VKThreadToolsUnmanaged::VKInterlockedIncrement(&job->running);
    if (VKThreadPool::QueueUserWorkItem(crack_scan::scan_bands_item, held, 0) != 1) {
      VKThreadToolsUnmanaged::VKInterlockedDecrement(&job->running);
      delete held;
      break;
    }
  }
  crack_scan::scan_bands(job.get());
  job->done.WaitOne(VK_INFINITE);
  // Merged in band order, as one scan would have made them; a failed band
  // ends the scan there.
  int status = 1;
  SLINK_LIST* sink = instance->outline_sink->list();
  for (int32_t b = 0; b < bands && status == 1; ++b) {
    crack_scan::BAND& band = job->bands[b];
    crack_scan::move_all_to_end(&band.outlines, sink);
    crack_scan::move_all_to_end(&band.small_blobs, &instance->small_blobs);
    crack_scan::move_all_to_end(&band.long_outlines, &instance->long_outlines);
    instance->loop_count += band.loops;
    for (int32_t k = 0; k < band.broken; ++k) sdk_set_instance_error(instance, -1511, nullptr);
    status = band.status;
  }
  instance->crack_free_list = nullptr;
  instance->crack_arena = outer_arena;
  return status;
}
