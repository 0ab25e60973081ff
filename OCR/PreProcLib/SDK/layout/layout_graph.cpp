#include "layout/block_services.h"
#include "layout/layout_graph.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "layout/layout_blobs.h"
#include "layout/node_links.h"
#include "layout/stroke_filter.h"

namespace {

int16_t clamp16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

void destroy_all(BLOBNBOX_LIST* list) {
  filter_blob_list(list, [](BLOBNBOX* b) {
    destroy_layout_blob(b);
    return false;
  });
}

void free_work(LAYOUT_PASS* pass) {
  free_layout_nodes(pass->nodes);
  free_layout_regions(pass->regions);
  free(pass->visited);
  free(pass->stack);
  pass->nodes = nullptr;
  pass->regions = nullptr;
  pass->visited = nullptr;
  pass->stack = nullptr;
  pass->node_count = pass->region_count = 0;
  pass->heights.release();
}

bool same_box_holds(const LAYOUT_BOX& outer, const LAYOUT_BOX& inner) {
  return inner.top <= outer.top && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.left >= outer.left;
}

int32_t link_gap(const LAYOUT_NODE* a, const LAYOUT_NODE* m) {
  int32_t hov = node_hov(a, m), vov = node_vov(a, m);
  int32_t d;
  if (hov >= 2)
    d = 1 - vov;
  else if (vov >= 2)
    d = 1 - hov;
  else
    d = static_cast<int32_t>(sqrt(static_cast<double>(hov - 1) * (hov - 1) + static_cast<double>(vov - 1) * (vov - 1)));
  return d / 2;
}

// Nodes ordered by ascending bottom, ties in array order (counting sort over
// the rows the bottoms occupy).
int sort_by_bottom(LAYOUT_PASS* pass, LAYOUT_NODE** sorted) {
  const int32_t n = pass->node_count;
  int32_t low = pass->nodes[0].own_box.bottom, high = low;
  for (int32_t i = 1; i < n; ++i) {
    int32_t b = pass->nodes[i].own_box.bottom;
    if (b < low) low = b;
    if (b > high) high = b;
  }
  const int32_t rows = high - low + 1;
  int32_t* starts = static_cast<int32_t*>(calloc(static_cast<size_t>(rows) + 1, sizeof(int32_t)));
  if (!starts) return 2;
  for (int32_t i = 0; i < n; ++i) ++starts[pass->nodes[i].own_box.bottom - low + 1];
  for (int32_t r = 1; r <= rows; ++r) starts[r] += starts[r - 1];
  for (int32_t i = 0; i < n; ++i) sorted[starts[pass->nodes[i].own_box.bottom - low]++] = &pass->nodes[i];
  free(starts);
  return 1;
}

void find_containers(LAYOUT_PASS* pass, LAYOUT_NODE** sorted) {
  const int32_t n = pass->node_count;
  if (!pass->grown_line_mode) {
    for (int32_t k = 1; k < n; ++k) {
      LAYOUT_NODE* a = sorted[k - 1];
      for (int32_t j = k; j < n && sorted[j]->own_box.bottom < a->own_box.top; ++j) {
        LAYOUT_NODE* m = sorted[j];
        if (m->polarity == a->polarity && same_box_holds(a->own_box, m->own_box)) m->container = a;
      }
    }
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    LAYOUT_NODE* a = sorted[k];
    int32_t start = k;
    while (start > 0 && sorted[start - 1]->own_box.bottom == a->own_box.bottom) --start;
    for (int32_t j = start; j < n && sorted[j]->own_box.bottom < a->own_box.top; ++j) {
      if (j == k) continue;
      LAYOUT_NODE* m = sorted[j];
      if (j < k) {
        float sm = m->blob->stroke_width, sa = a->blob->stroke_width;
        float lo = sm < sa ? sm : sa, hi = sm < sa ? sa : sm;
        if (!(lo > 0.5f * hi)) continue;
      }
      if (m->polarity == a->polarity && same_box_holds(a->own_box, m->own_box)) m->container = a;
    }
  }
}

void link_graph(sdk_instance* instance, LAYOUT_PASS* pass, LAYOUT_NODE** sorted) {
  const int32_t n = pass->node_count;
  const bool small = pass->link_limit == 8;
  for (int32_t k = 0; k < n; ++k) sorted[k]->sorted_index = k;
  for (int32_t k = 1; k < n; ++k) {
    LAYOUT_NODE* a = sorted[k - 1];
    for (int32_t j = k; j < n && sorted[j]->own_box.bottom < a->own_box.top; ++j) {
      LAYOUT_NODE* m = sorted[j];
      if (m->polarity == a->polarity && m->own_box.left < a->own_box.right && m->own_box.right > a->own_box.left)
        link_nodes(instance, a, m, 0, small);
    }
  }
  const int32_t grow = pass->link_distance - 1;
  for (int32_t k = 0; k < n; ++k) {
    LAYOUT_BOX& s = pass->nodes[k].search_box;
    s.bottom = clamp16(s.bottom - grow);
    s.left = clamp16(s.left - grow);
    s.top = clamp16(s.top + grow);
    s.right = clamp16(s.right + grow);
  }
  for (int32_t k = 1; k < n; ++k) {
    LAYOUT_NODE* a = sorted[k - 1];
    for (int32_t j = k; j < n && sorted[j]->search_box.bottom < a->search_box.top; ++j) {
      LAYOUT_NODE* m = sorted[j];
      if (m->polarity != a->polarity || m->container != a->container) continue;
      if (!(m->search_box.left < a->search_box.right && m->search_box.right > a->search_box.left)) continue;
      int32_t d = link_gap(a, m);
      if (d >= pass->link_distance) continue;
      if (!pass->grown_line_mode) {
        if (a->neighbour_count == 8 && a->links_changed) prune_shadowed_neighbour(a);
        if (m->neighbour_count == 8 && m->links_changed) prune_shadowed_neighbour(m);
        link_nodes(instance, a, m, d, true);
      } else {
        if (link_blocked(a, m, d, false) || link_blocked(m, a, d, false)) continue;
        prune_shadowed_neighbour_wide(a);
        prune_shadowed_neighbour_wide(m);
        link_nodes(instance, a, m, d, false);
      }
    }
  }
}

}  // namespace

LAYOUT_PASS::~LAYOUT_PASS() { layout_pass_release(this); }

void layout_pass_release(LAYOUT_PASS* pass) {
  for (int32_t i = 0; i < pass->node_count; ++i)
    if (pass->nodes[i].blob) pass->nodes[i].blob->layout_node = nullptr;
  free_work(pass);
  destroy_all(&pass->oversized);
  destroy_all(&pass->discard);
}

void layout_pass_restore(LAYOUT_PASS* pass) {
  forget_list(&pass->discard);
  forget_list(&pass->small_parts);
  forget_list(&pass->split_off);
  if (pass->block)
    for (int32_t i = 0; i < pass->node_count; ++i) {
      BLOBNBOX* b = pass->nodes[i].blob;
      if (!b) continue;
      b->layout_node = nullptr;
      pass->block->blob_list.append_element(b);
      pass->nodes[i].blob = nullptr;
    }
  free_work(pass);
  // The blobs the stroke filter set aside go back too, so that a retry (or
  // the caller) sees the block as it was.
  if (pass->block)
    filter_blob_list(&pass->oversized, [&](BLOBNBOX* b) {
      pass->block->blob_list.append_element(b);
      return false;
    });
  destroy_all(&pass->oversized);
}

int layout_build_graph(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box, int32_t band_factor,
                       LAYOUT_PASS* pass) {
  if (!instance || !block || !page_box || !pass) return -13;
  if (band_factor <= 2) return 1;
  pass->block = block;
  pass->grown_line_mode = instance->language_code == 2 && instance->recognition_module_type == 0;
  pass->link_limit = pass->grown_line_mode ? 14 : 8;
  if (page_box->null_box()) {
    pass->page_height = 1;
    pass->page_span = 0;
  } else {
    pass->page_span = page_box->top - page_box->bottom;
    pass->page_height = pass->page_span + 1;
  }
  pass->scale = 1.0f;
  if (instance->cjk_mode != 1) {
    int status = filter_blobs_by_stroke_width(instance, block, true, &pass->scale, &pass->oversized);
    if (status != 1) return status;
  }
  BLOBNBOX_LIST* lists[4];
  layout_blob_lists(block, true, lists);
  int32_t n = 0;
  for (BLOBNBOX_LIST* l : lists) n += l->length();
  if (n == 0) {
    destroy_all(&pass->oversized);
    return 1;
  }
  pass->nodes = new_layout_nodes(n);
  if (!pass->nodes) {
    layout_pass_restore(pass);
    return 2;
  }
  double stroke_sum = 0;
  int64_t height_sum = 0;
  int32_t index = 0;
  for (int source = 0; source < 4; ++source)
    filter_blob_list(lists[source], [&](BLOBNBOX* b) {
      LAYOUT_NODE* node = &pass->nodes[index];
      node->index = index++;
      node->blob = b;
      node->source_list = static_cast<uint8_t>(source);
      b->layout_node = node;
      double stroke = 1.0;
      if (b->outline_blob && b->outline_blob->perimeter() != 0)
        stroke = fabs(2.0 * b->outline_blob->area() / static_cast<double>(b->outline_blob->perimeter()));
      node->stroke_width = pass->scale * stroke;
      node->centre_x = (b->box.left + b->box.right) / 2;
      node->centre_y = (b->box.bottom + b->box.top) / 2;
      stroke_sum += node->stroke_width;
      if (!b->box.null_box()) height_sum += b->box.top - b->box.bottom;
      return false;
    });
  pass->node_count = n;
  pass->mean_stroke = stroke_sum / n;
  pass->mean_height = static_cast<int32_t>(height_sum / n);
  layout_set_link_distance(instance, pass);

  int status = pass->heights.init(0, pass->page_span + 2);
  LAYOUT_NODE** sorted = status == 1 ? static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * n)) : nullptr;
  if (status == 1 && !sorted) status = 2;
  if (status == 1) {
    for (int32_t i = 0; i < n; ++i) {
      LAYOUT_NODE* node = &pass->nodes[i];
      const BOX16& b = node->blob->box;
      node->own_box = LAYOUT_BOX{b.top, b.bottom, b.right, b.left};
      node->search_box = node->own_box;
      node->links_changed = 1;
      node->container = nullptr;
      C_BLOB* cb = node->blob->outline_blob;
      CHAIN_OUTLINE* first = cb ? cb->outlines.first_outline() : nullptr;
      node->polarity = first ? static_cast<uint8_t>(first->flags & 1) : 0;
      pass->heights.add(b.null_box() ? 0 : b.top - b.bottom, 1);
    }
    status = sort_by_bottom(pass, sorted);
  }
  if (status == 1) {
    find_containers(pass, sorted);
    link_graph(instance, pass, sorted);
  }
  free(sorted);
  if (status == 1) status = layout_group_regions(pass);
  if (status != 1) layout_pass_restore(pass);
  return status;
}

int layout_group_regions(LAYOUT_PASS* pass) {
  const int32_t n = pass->node_count;
  pass->regions = new_layout_regions(n);
  pass->stack = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * n));
  pass->visited = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  if (!pass->regions || !pass->stack || !pass->visited) return 2;
  int32_t r = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (pass->visited[i]) continue;
    LAYOUT_REGION* region = &pass->regions[r++];
    LAYOUT_NODE* current = &pass->nodes[i];
    pass->visited[i] = 1;
    current->region_next = nullptr;
    region->first_node = current;
    int32_t top = 0;
    for (;;) {
      current->region = region;
      for (int k = 0; k < current->neighbour_count; ++k) {
        LAYOUT_NODE* q = current->neighbours[k];
        if (pass->visited[q->index]) continue;
        pass->visited[q->index] = 1;
        pass->stack[top++] = q;
      }
      if (top == 0) break;
      LAYOUT_NODE* next = pass->stack[--top];
      next->region_next = nullptr;
      current->region_next = next;
      current = next;
    }
  }
  pass->region_count = r;
  return 1;
}

void layout_set_link_distance(const sdk_instance* instance, LAYOUT_PASS* pass) {
  int32_t base;
  if (instance->cjk_mode != 1) {
    base = (pass->mean_height * 4) / 3;
    if (8 * pass->mean_stroke > base) base = static_cast<int32_t>(8 * pass->mean_stroke);
  } else {
    base = (pass->mean_height * 3) / 2;
    if (10 * pass->mean_stroke > base) base = static_cast<int32_t>(10 * pass->mean_stroke);
  }
  const float reach = instance->scale_x > instance->scale_y ? instance->scale_x : instance->scale_y;
  pass->link_distance = static_cast<int32_t>(static_cast<float>(base) * reach);
}

float region_scale_estimate(sdk_instance*, const LAYOUT_REGION* region) {
  if (!region || !region->first_node) return 1.0f;
  float sum = 0;
  int32_t count = 0;
  for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next) {
    const BOX16& b = node->blob->box;
    if (b.null_box() || node->stroke_width == 0) continue;
    int32_t w = b.right - b.left, h = b.top - b.bottom;
    float ratio = static_cast<float>(w > h ? w : h) / static_cast<float>(node->stroke_width);
    if (ratio > 5) {
      sum += ratio;
      ++count;
    }
  }
  float mean = count ? sum / count : 0.0f;
  return mean >= 9 ? mean / 8 : 1.0f;
}
