/*
 * Builds chains of line entries in arrays that the chain owns. Following chain_prev from line
 * start to line start gives the left-edge chain, which is then the source for its right-edge twin.
 * Both builders go through the same append, which moves the entries when it grows, so pointers to
 * entries hold only until the next growth. A failed allocation releases the chain and gives -1.
 */
#include "layout/line_chains.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr int32_t kFirstCapacity = 10;
// Chain walks are bounded: a ring of chain links must not run forever.
constexpr int32_t kMaxChainSteps = 32767;

void clear_chain(LINE_CHAIN* chain) { memset(chain, 0, sizeof(*chain)); }

int start_chain(LINE_CHAIN* chain) {
  // The old fields are overwritten, not freed, so a chain that still owns arrays has to be
  // released before it is filled again.
  clear_chain(chain);
  chain->capacity = kFirstCapacity;
  chain->pool = static_cast<LINE_CHAIN_NODE*>(calloc(kFirstCapacity, sizeof(LINE_CHAIN_NODE)));
  chain->points = static_cast<int32_t*>(calloc(2 * kFirstCapacity, sizeof(int32_t)));
  if (!chain->pool || !chain->points) {
    line_chain_release(chain);
    return -1;
  }
  return 1;
}

}  // namespace

void line_chain_release(LINE_CHAIN* chain) {
  if (!chain) return;
  chain->capacity = 0;
  chain->count = 0;
  chain->first = chain->last = nullptr;
  free(chain->pool);
  free(chain->points);
  free(chain->segments);
  chain->pool = nullptr;
  chain->points = nullptr;
  chain->segments = nullptr;
  chain->segment_count = 0;
}

int line_chain_append(LINE_CHAIN* chain, LAYOUT_NODE* node) {
  if (!chain->pool || !chain->points) {
    line_chain_release(chain);
    return -1;
  }
  if (chain->count >= chain->capacity) {
    const int32_t grown = chain->capacity * 2;
    auto* pool = static_cast<LINE_CHAIN_NODE*>(calloc(static_cast<size_t>(grown), sizeof(LINE_CHAIN_NODE)));
    auto* points = static_cast<int32_t*>(calloc(static_cast<size_t>(grown) * 2, sizeof(int32_t)));
    // Both new arrays must exist before the old ones are given up, so pool and points keep the
    // same capacity.
    if (!pool || !points) {
      free(pool);
      free(points);
      line_chain_release(chain);
      return -1;
    }
    memcpy(pool, chain->pool, sizeof(LINE_CHAIN_NODE) * static_cast<size_t>(chain->count));
    memcpy(points, chain->points, sizeof(int32_t) * 2 * static_cast<size_t>(chain->count));
    free(chain->pool);
    free(chain->points);
    chain->pool = pool;
    chain->points = points;
    chain->capacity = grown;
    // Entries are appended in order, so array order is list order.
    for (int32_t i = 0; i < chain->count; ++i) {
      // The copied links still point into the old pool and are rebuilt from the indices; partner
      // is copied as it stands.
      pool[i].prev = i > 0 ? &pool[i - 1] : nullptr;
      pool[i].next = i + 1 < chain->count ? &pool[i + 1] : nullptr;
    }
    chain->first = chain->count > 0 ? &pool[0] : nullptr;
    chain->last = chain->count > 0 ? &pool[chain->count - 1] : nullptr;
  }
  LINE_CHAIN_NODE* e = &chain->pool[chain->count++];
  *e = LINE_CHAIN_NODE{};
  e->node = node;
  e->prev = chain->last;
  if (chain->last) chain->last->next = e;
  if (!chain->first) chain->first = e;
  chain->last = e;
  chain->fit_needed = 1;
  return 1;
}

int line_chain_follow_links(LAYOUT_LINE* line, LINE_CHAIN* chain) {
  if (!chain) return -1;
  if (start_chain(chain) != 1) return -1;
  for (int32_t steps = 0; line && line->first_node && steps < kMaxChainSteps; ++steps) {
    LAYOUT_NODE* node = line->first_node;
    if (line_chain_append(chain, node) != 1) return -1;
    if (!node->chain_prev) break;
    // A chain_prev node without a line ends the walk like the end of the chain: the entries so far
    // are kept and the result is 1.
    line = node->chain_prev->line;
  }
  return 1;
}

int line_chain_right_edges(LINE_CHAIN* source, LINE_CHAIN* chain) {
  if (!source || !chain) return -1;
  if (start_chain(chain) != 1) return -1;
  for (LINE_CHAIN_NODE* s = source->first; s; s = s->next) {
    // Only a strictly greater right edge replaces the choice, so the earlier node wins a tie; a
    // source entry without a node yields one without a node.
    LAYOUT_NODE* best = s->node;
    for (LAYOUT_NODE* n = s->node ? s->node->next_in_line : nullptr; n; n = n->next_in_line)
      if (n->own_box.right > best->own_box.right) best = n;
    if (line_chain_append(chain, best) != 1) return -1;
  }
  // Partners are set once the pool has stopped moving.
  LINE_CHAIN_NODE* e = chain->first;
  for (LINE_CHAIN_NODE* s = source->first; s && e; s = s->next, e = e->next) {
    e->partner = s;
    s->partner = e;
  }
  chain->chains = source->chains;
  chain->chain_count = source->chain_count;
  chain->side = 1;
  return 1;
}

int merge_line_chains_guarded(LINE_CHAIN* p, LINE_CHAIN* q) {
  // A missing or already absorbed chain counts as nothing to do, not as a failure.
  if (!p || !q || p->absorbed || q->absorbed) return 1;
  return merge_line_chains(p, q);
}
