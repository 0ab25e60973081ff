#include "textord/crack_scan.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/chain_outline.h"
#include "vkstatus.h"

namespace {

constexpr int kWhite = 1;
constexpr int32_t kDefaultLineBytes = 12600;

inline int32_t end_x(const CRACK_EDGE* e) { return e->x + kChainSteps[e->stepdir & 3].x; }
inline int32_t end_y(const CRACK_EDGE* e) { return e->y + kChainSteps[e->stepdir & 3].y; }

// Links a new step to a chain: a one-step loop without one, before the chain
// step when it ends where that one starts, else after it.
void link_step(CRACK_EDGE* made, CRACK_EDGE* chain) {
  if (!chain) {
    made->prev = made->next = made;
  } else if (end_x(made) == chain->x && end_y(made) == chain->y) {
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

CRACK_EDGE* take_step(sdk_instance* instance) {
  CRACK_EDGE* e = instance->crack_free_list;
  if (e) {
    instance->crack_free_list = e->next;
    return e;
  }
  return instance->crack_arena ? instance->crack_arena->take() : nullptr;
}

// Opens a closed loop and puts its steps in front of the free list.
void recycle_loop(sdk_instance* instance, CRACK_EDGE* loop) {
  CRACK_EDGE* last = loop->prev;
  last->next = instance->crack_free_list;
  instance->crack_free_list = loop;
}

int make_outline_of_loop(CRACK_EDGE* loop, CHAIN_OUTLINE** out) {
  ICOORD bottom_left, top_right;
  CRACK_EDGE* start = loop;
  int32_t n = find_loop_start(&start, &bottom_left, &top_right);
  CHAIN_OUTLINE* outline = new (std::nothrow) CHAIN_OUTLINE;
  if (!outline) return ENGINE_NO_MEMORY;
  int status = outline->from_edge_chain(start, bottom_left, top_right, static_cast<int16_t>(n));
  if (status != 1) {
    delete outline;
    return status;
  }
  *out = outline;
  return 1;
}

int keep_long_loop(sdk_instance* instance, CRACK_EDGE* loop) {
  ICOORD bottom_left, top_right;
  CRACK_EDGE* start = loop;
  int32_t n = find_loop_start(&start, &bottom_left, &top_right);
  if (n < instance->engine->max_crack_loop_length && n <= INT16_MAX) return 1;
  LONG_CHAIN_OUTLINE* outline = new (std::nothrow) LONG_CHAIN_OUTLINE;
  if (!outline) return ENGINE_NO_MEMORY;
  int status = outline->from_edge_chain(start, bottom_left, top_right, n);
  if (status != 1) {
    delete outline;
    return status;
  }
  instance->long_outlines.append_element(outline);
  return 1;
}

}  // namespace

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

static int new_crack(sdk_instance* instance, int32_t x, int32_t y, int32_t sign, bool vertical, CRACK_EDGE* chain,
                     CRACK_EDGE** out) {
  CRACK_EDGE* e = take_step(instance);
  if (!e) return ENGINE_NO_MEMORY;
  if (vertical) {  // the pixel's left edge
    e->x = static_cast<int16_t>(x);
    e->y = static_cast<int16_t>(sign < 0 ? y + 1 : y);
    e->stepdir = sign < 0 ? 1 : 3;
  } else {  // the pixel's top edge
    e->x = static_cast<int16_t>(sign < 0 ? x : x + 1);
    e->y = static_cast<int16_t>(y + 1);
    e->stepdir = sign < 0 ? 2 : 0;
  }
  link_step(e, chain);
  *out = e;
  return 1;
}

int new_horizontal_crack(sdk_instance* instance, int32_t x, int32_t y, int32_t sign, CRACK_EDGE* chain,
                         CRACK_EDGE** out) {
  return new_crack(instance, x, y, sign, false, chain, out);
}

int new_vertical_crack(sdk_instance* instance, int32_t x, int32_t y, int32_t sign, CRACK_EDGE* chain,
                       CRACK_EDGE** out) {
  return new_crack(instance, x, y, sign, true, chain, out);
}

int join_crack_chains(sdk_instance* instance, CRACK_EDGE* a, CRACK_EDGE* b) {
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
  int status = close_crack_loop(instance, a);
  // The loop's steps are done with either way: a failing scan frees them
  // with the others.
  recycle_loop(instance, b);
  return status;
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

int close_crack_loop(sdk_instance* instance, CRACK_EDGE* loop) {
  int loop_class = classify_crack_loop(instance, loop);
  ++instance->loop_count;
  switch (loop_class) {
    case kCrackLoopOuter:
    case kCrackLoopHole: {
      CHAIN_OUTLINE* outline = nullptr;
      int status = make_outline_of_loop(loop, &outline);
      if (status != 1) return status;
      instance->outline_sink->list()->append_element(outline);
      return 1;
    }
    case kCrackLoopTiny: {
      CHAIN_OUTLINE* outline = nullptr;
      int status = make_outline_of_loop(loop, &outline);
      if (status != 1) return status;
      CHAIN_OUTLINE_LIST list;
      list.append_element(outline);
      C_BLOB* blob = new (std::nothrow) C_BLOB(&list, instance->image_scale_x, instance->image_scale_y);
      if (!blob) return ENGINE_NO_MEMORY;  // the list frees the outline
      instance->small_blobs.append_element(blob);
      return 1;
    }
    case kCrackLoopLong:
      return keep_long_loop(instance, loop);
    default:
      return 1;
  }
}

int scan_line_cracks(sdk_instance* instance, int32_t left, int32_t y, int32_t width, uint8_t upper_colour,
                     const uint8_t* line, CRACK_EDGE** pending) {
  int above = upper_colour, previous = upper_colour;
  CRACK_EDGE* current = nullptr;
  int status = 1;
  for (int32_t i = 0; i < width; ++i) {
    int32_t x = left + i;
    int colour = line[i];
    CRACK_EDGE** slot = &pending[x];
    if (!*slot && colour == previous && colour == above) {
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
        if (bytes != same || p[0] || p[1] || p[2] || p[3] || p[4] || p[5] || p[6] || p[7]) break;
      }
      while (j < width && line[j] == colour && !pending[left + j]) ++j;
      i = j - 1;
      continue;
    }
    if (*slot) {
      above = 1 - above;
      if (colour == previous) {
        if (colour == above) {
          status = join_crack_chains(instance, current, *slot);
          current = nullptr;
          *slot = nullptr;
        } else {
          status = new_horizontal_crack(instance, x, y, above - colour, *slot, &current);
          *slot = nullptr;
        }
      } else if (colour == above) {
        status = new_vertical_crack(instance, x, y, colour - previous, *slot, slot);
      } else if (colour == kWhite) {
        status = join_crack_chains(instance, current, *slot);
        *slot = nullptr;
        if (status == 1) status = new_horizontal_crack(instance, x, y, above - colour, nullptr, &current);
        if (status == 1) status = new_vertical_crack(instance, x, y, colour - previous, current, slot);
      } else {
        CRACK_EDGE* h = nullptr;
        status = new_horizontal_crack(instance, x, y, above - colour, *slot, &h);
        if (status == 1) status = new_vertical_crack(instance, x, y, colour - previous, current, slot);
        current = h;
      }
    } else if (colour == previous) {
      if (colour == above)
        current = nullptr;
      else
        status = new_horizontal_crack(instance, x, y, above - colour, current, &current);
    } else {
      status = new_vertical_crack(instance, x, y, colour - previous, current, slot);
      if (status == 1) {
        if (colour == above)
          current = nullptr;
        else
          status = new_horizontal_crack(instance, x, y, above - colour, *slot, &current);
      }
    }
    if (status != 1) return status;
    previous = colour;
  }
  int32_t x = left + (width > 0 ? width : 0);
  int32_t sign = 1 - 2 * previous;
  if (current && pending[x]) {
    status = join_crack_chains(instance, current, pending[x]);
    pending[x] = nullptr;
  } else if (current) {
    status = new_vertical_crack(instance, x, y, sign, current, &pending[x]);
  } else if (pending[x]) {
    status = new_vertical_crack(instance, x, y, sign, pending[x], &pending[x]);
  }
  return status;
}

int scan_area_cracks(sdk_instance* instance, BITMAP_IMAGE* image, BOX16 box, BOX16 rect, CRACK_LINE_CLIPPER clip,
                     const void* clip_context) {
  if (!instance || !image || !instance->engine || !instance->outline_sink) return VK_ERR_INVALID_PARAMETER;
  int32_t left = box.left, width = box.right - box.left;
  if (width < 0) width = 0;
  if (rect.top <= rect.bottom) return 1;  // no line to scan
  // Pending steps are indexed by absolute vertex column, so the whole range
  // the block spans must be inside the array (and the array clean).
  if (left < 0 || left + width > image->xsize) return VK_ERR_BAD_POSITION;
  int32_t columns = image->xsize + 1;
  CRACK_EDGE** pending = static_cast<CRACK_EDGE**>(calloc(static_cast<size_t>(columns), sizeof(CRACK_EDGE*)));
  if (!pending) return ENGINE_NO_MEMORY;
  PIXEL_LINE line;
  int status = line.reserve(image->xsize > 0 ? image->xsize : kDefaultLineBytes);
  uint8_t* white_line = static_cast<uint8_t*>(malloc(static_cast<size_t>(width > 0 ? width : 1)));
  if (status == 1 && !white_line) status = ENGINE_NO_MEMORY;
  if (white_line) memset(white_line, kWhite, static_cast<size_t>(width > 0 ? width : 1));
  CRACK_EDGE_ARENA arena;
  CRACK_EDGE_ARENA* outer_arena = instance->crack_arena;
  instance->crack_arena = &arena;
  instance->crack_free_list = nullptr;
  bool flip_rows = !(instance->language_code == 2 && instance->recognition_module_type == 0);
  for (int32_t y = rect.top - 1; status == 1 && y >= rect.bottom - 1; --y) {
    const uint8_t* pixels = white_line;
    if (y >= rect.bottom) {
      int32_t row = flip_rows ? image->ysize - rect.top - rect.bottom + y : y;
      if (width > 0) {
        status = image->get_line(left, row, width, &line, 0);
        if (status == 1 && clip) status = clip(clip_context, &line, left, left + width, y);
        pixels = line.pixels;
      }
    }
    if (status == 1) status = scan_line_cracks(instance, left, y, width, kWhite, pixels, pending);
  }
  // Every step came from the arena: dropping it frees the free list, the
  // open chains of a failed scan and nothing else.
  instance->crack_free_list = nullptr;
  instance->crack_arena = outer_arena;
  free(white_line);
  free(pending);
  return status;
}
