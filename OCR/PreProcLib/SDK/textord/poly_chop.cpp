#include "textord/poly_chop.h"

#include <list>
#include <memory>
#include <new>
#include <vector>

#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

void check(bool condition, const char* text) {
  if (!condition) ASSERT_FAILED.error("textord/fpchop", ERR_CONTINUE, "%s", text);
}

SLINK* take_first(SLINK_LIST* list) {
  SLINK_ITERATOR it(list);
  return it.extract();
}

struct PT {
  FLOAT_POINT pos;
  FLOAT_POINT vec;
};
using RING = std::list<PT>;
using IT = RING::iterator;

// One end of an open piece; the head end holds the points.
struct POLY_FRAGMENT {
  RING polypts;
  POLY_FRAGMENT* partner = nullptr;
  float sort_y = 0;
};

// Kept in ascending sort_y; owns its records.
struct POLY_FRAGMENT_LIST {
  std::list<POLY_FRAGMENT*> items;
  POLY_FRAGMENT_LIST() = default;
  POLY_FRAGMENT_LIST(const POLY_FRAGMENT_LIST&) = delete;
  POLY_FRAGMENT_LIST& operator=(const POLY_FRAGMENT_LIST&) = delete;
  ~POLY_FRAGMENT_LIST() {
    for (POLY_FRAGMENT* f : items) delete f;
  }
};

// In front of the first record whose sort_y is not below the new one's.
void add_poly_fragment(std::unique_ptr<POLY_FRAGMENT> fragment, POLY_FRAGMENT_LIST* frags) {
  auto at = frags->items.begin();
  while (at != frags->items.end() && (*at)->sort_y < fragment->sort_y) ++at;
  frags->items.insert(at, fragment.get());
  fragment.release();
}

// The pieces of one outline, in the order they were made; they go to the
// shared lists only when the whole outline was cut.
struct PIECES {
  std::vector<std::unique_ptr<POLY_FRAGMENT>> left, right;
  void give(POLY_FRAGMENT_LIST* left_frags, POLY_FRAGMENT_LIST* right_frags) {
    for (auto& f : left) add_poly_fragment(std::move(f), left_frags);
    for (auto& f : right) add_poly_fragment(std::move(f), right_frags);
    left.clear();
    right.clear();
  }
};

// The outline's corners as a ring being cut into pieces. Every walk over the
// ring counts its steps: a shape the search cannot follow (crossings that do
// not pair up) ends the cut instead of going round for ever.
struct CUTTER {
  RING ring;
  float chop = 0;
  float snap = 0;
  size_t steps = 0;
  size_t step_limit = 0;

  IT next(IT it) {
    ++it;
    return it == ring.end() ? ring.begin() : it;
  }
  IT prev(IT it) {
    if (it == ring.begin()) it = ring.end();
    return --it;
  }
  bool forward(IT* it) {
    if (++steps > step_limit) return false;
    *it = next(*it);
    return true;
  }
  bool backward(IT* it) {
    if (++steps > step_limit) return false;
    *it = prev(*it);
    return true;
  }
  bool meets_right(IT p) const { return p->pos.x <= chop && chop <= p->pos.x + p->vec.x; }
  bool meets_left(IT p) const { return p->pos.x >= chop && chop >= p->pos.x + p->vec.x; }
  bool near(IT p) const { return p->pos.x - snap <= chop && chop <= p->pos.x + snap; }
  // Where p's segment meets the line: p itself when it is that close.
  FLOAT_POINT cell_edge_point(IT p) const {
    if (near(p) || p->vec.x == 0) return p->pos;
    return FLOAT_POINT{chop, p->pos.y + (chop - p->pos.x) * p->vec.y / p->vec.x};
  }
  // Two coincident points on the line: one ends this piece, one begins the next.
  IT insert_cell_edge_points(IT p) {
    if (near(p) || p->vec.x == 0) {
      ring.insert(std::next(p), *p);
      return p;
    }
    IT after = next(p);
    PT c;
    c.pos = cell_edge_point(p);
    c.vec = FLOAT_POINT{after->pos.x - c.pos.x, after->pos.y - c.pos.y};
    p->vec = FLOAT_POINT{c.pos.x - p->pos.x, c.pos.y - p->pos.y};  // p now ends at c
    IT at = ring.insert(std::next(p), c);
    ring.insert(std::next(at), c);
    return at;
  }
  // Keeps a piece from beginning and ending at one point.
  IT insert_offset_point(IT p) {
    IT after = next(p), before = prev(p);
    PT q;
    q.pos = FLOAT_POINT{p->pos.x, after->pos.y > before->pos.y ? p->pos.y + snap : p->pos.y - snap};
    q.vec = FLOAT_POINT{after->pos.x - q.pos.x, after->pos.y - q.pos.y};
    p->vec = FLOAT_POINT{q.pos.x - p->pos.x, q.pos.y - p->pos.y};
    return ring.insert(std::next(p), q);
  }
  // The run head..tail leaves the ring as a piece; both move past it.
  // False when tail is not reached from head (nothing moved).
  bool save_poly_fragment(IT* head, IT* tail, std::vector<std::unique_ptr<POLY_FRAGMENT>>* pieces) {
    if (ring.empty()) return false;
    size_t run = 1;
    for (IT it = *head; it != *tail; it = next(it))
      if (++run > ring.size()) return false;
    auto near_end = std::make_unique<POLY_FRAGMENT>();
    auto far_end = std::make_unique<POLY_FRAGMENT>();
    near_end->partner = far_end.get();
    far_end->partner = near_end.get();
    near_end->sort_y = (*head)->pos.y;
    far_end->sort_y = (*tail)->pos.y;
    pieces->reserve(pieces->size() + 2);
    IT after = next(*tail);
    // One node at a time: the run may wrap round the list's end, and an
    // iterator into the ring stays valid while the others move.
    IT it = *head;
    for (size_t k = 0; k < run; ++k) {
      IT following = next(it);
      near_end->polypts.splice(near_end->polypts.end(), ring, it);
      it = following;
    }
    pieces->push_back(std::move(near_end));
    pieces->push_back(std::move(far_end));
    *head = *tail = ring.empty() ? ring.end() : after;
    return true;
  }
};

// Cuts one outline's corners into pieces on both sides (the outline itself
// is not changed). *cut false: it does not cross the line in a way the
// search can follow; it then goes whole to one side.
void cut_poly_outline(const OUTLINE* outline, int16_t chop_x, POLY_FRAGMENT_LIST* left_frags,
                      POLY_FRAGMENT_LIST* right_frags, float tolerance, float snap, bool* cut) {
  *cut = false;
  CUTTER c;
  c.chop = chop_x;
  c.snap = snap;
  for (DLINK* e = outline->points.first(); e; e = e == outline->points.last ? nullptr : e->next) {
    const POLY_POINT* p = static_cast<const POLY_POINT*>(e);
    c.ring.push_back(PT{p->pos, p->vec});
  }
  if (c.ring.size() < 2) return;
  // Each crossing adds at most three corners; every search step is counted.
  c.step_limit = 16 * (c.ring.size() + 4);
  IT start = c.ring.begin();
  for (IT it = c.ring.begin(); it != c.ring.end(); ++it)
    if (it->pos.x < start->pos.x) start = it;
  if (start->pos.x >= chop_x - tolerance) return;
  PIECES pieces;
  IT head = start, work = start;
  bool first = true;
  auto give_up = [&] { check(false, "cut_poly_outline: crossings do not pair up"); };
  for (;;) {
    // Rightward crossing.
    if (!c.forward(&work)) return give_up();
    bool held = false, start_test = true;
    IT cand = work;
    float cand_y = 0;
    for (;;) {
      if (c.meets_right(work)) {
        cand_y = c.cell_edge_point(work).y;
        if (work->vec.x == 0 && work->vec.y < 0) break;
        cand = work;
        held = true;
      }
      if (work == start) break;
      if (work->pos.x >= chop_x + tolerance) {
        while (work->pos.x > chop_x && work != head)
          if (!c.backward(&work)) return give_up();
        start_test = false;
        break;
      }
      if (!c.forward(&work)) return give_up();
      if (held && c.meets_left(work)) {
        if (c.cell_edge_point(work).y < cand_y) {
          work = cand;
          break;
        }
        held = false;
      }
    }
    if (start_test && work == start) {
      if (first) return;  // nothing was taken out
      break;
    }
    if (work == head) work = c.insert_offset_point(work);
    work = c.insert_cell_edge_points(work);
    if (!first) {
      if (!c.save_poly_fragment(&head, &work, &pieces.left)) return give_up();
    } else {
      work = c.next(work);
      head = work;
    }
    // Leftward crossing.
    if (!c.forward(&work)) return give_up();
    held = false;
    for (;;) {
      if (c.meets_left(work)) {
        cand_y = c.cell_edge_point(work).y;
        if (work->vec.x == 0 && work->vec.y > 0) break;
        cand = work;
        held = true;
      }
      if (work == start || work->pos.x <= chop_x - tolerance) break;
      if (!c.forward(&work)) return give_up();
      if (held && c.meets_right(work)) {
        if (cand_y < c.cell_edge_point(work).y) {
          work = cand;
          break;
        }
        held = false;
      }
    }
    while (work->pos.x < chop_x && work != head)
      if (!c.backward(&work)) return give_up();
    if (work == head) work = c.insert_offset_point(work);
    work = c.insert_cell_edge_points(work);
    if (!c.save_poly_fragment(&head, &work, &pieces.right)) return give_up();
    first = false;
    if (c.ring.empty()) return give_up();
    if (work == start) break;
  }
  // The rest of the ring, round to the head, is the last left piece.
  if (!c.ring.empty()) {
    work = c.prev(head);
    if (!c.save_poly_fragment(&head, &work, &pieces.left)) return give_up();
  }
  pieces.give(left_frags, right_frags);
  *cut = true;
}

// Joins the piece of top's partner and bottom's piece along the line.
void join_poly_segments(POLY_FRAGMENT* bottom, POLY_FRAGMENT* top) {
  if (!bottom->polypts.empty()) {
    check(top->polypts.empty(), "top->polypts.empty()");
    POLY_FRAGMENT* piece = top->partner;
    if (piece->polypts.empty()) return;
    IT last = std::prev(piece->polypts.end());
    const FLOAT_POINT first = bottom->polypts.front().pos;  // before the other piece goes in front
    if (top != bottom->partner) bottom->polypts.splice(bottom->polypts.begin(), piece->polypts);
    last->vec = FLOAT_POINT{first.x - last->pos.x, first.y - last->pos.y};
  } else {
    check(!top->polypts.empty(), "!top->polypts.empty()");
    POLY_FRAGMENT* piece = bottom->partner;
    if (piece->polypts.empty() || top->polypts.empty()) return;
    IT last = std::prev(piece->polypts.end());
    const FLOAT_POINT first = top->polypts.front().pos;
    if (top != bottom->partner) piece->polypts.splice(piece->polypts.end(), top->polypts);
    last->vec = FLOAT_POINT{first.x - last->pos.x, first.y - last->pos.y};
  }
}

// Holes inside the new outline become its children, in list order.
void take_holes_inside(OUTLINE* outline, OUTLINE_LIST* holes) {
  std::vector<OUTLINE*> inside;
  for (SLINK* e = holes->first(); e; e = e == holes->last ? nullptr : e->next)
    if (*static_cast<OUTLINE*>(e) < *outline) inside.push_back(static_cast<OUTLINE*>(e));
  for (OUTLINE* h : inside) {
    SLINK_ITERATOR at(holes);
    while (at.data() != h) at.forward();
    at.extract();
    outline->children.append_element(h);
  }
}

// Pairs the pieces up from the bottom along the line into closed outlines.
void close_poly_fragments(POLY_FRAGMENT_LIST* frags, OUTLINE_LIST* holes, OUTLINE_LIST* dest) {
  auto& items = frags->items;
  while (!items.empty()) {
    std::unique_ptr<POLY_FRAGMENT> bottom(items.front());
    items.pop_front();
    if (items.empty()) {  // an unpaired end closes nothing
      check(false, "close_poly_fragments: unpaired piece");
      break;
    }
    std::unique_ptr<POLY_FRAGMENT> top(items.front());
    items.pop_front();
    bool lost = false;
    while (top.get() != bottom->partner) {
      auto at = items.begin();
      while (at != items.end() && *at != top->partner) ++at;
      if (at == items.end()) {
        lost = true;
        break;
      }
      join_poly_segments(bottom.get(), top.get());
      std::unique_ptr<POLY_FRAGMENT> partner(*at);
      at = items.erase(at);
      top.reset();
      if (items.empty()) {
        lost = true;
        break;
      }
      if (at == items.end()) at = items.begin();  // the list is walked round
      top.reset(*at);
      items.erase(at);
    }
    check(!lost, "close_poly_fragments: partner not in the list");
    if (lost) continue;
    join_poly_segments(bottom.get(), top.get());
    RING& points = bottom->polypts.empty() ? top->polypts : bottom->polypts;
    if (points.size() < 2) continue;
    auto outline = std::make_unique<OUTLINE>();
    for (const PT& p : points) {
      POLY_POINT* point = new POLY_POINT;
      point->pos = p.pos;
      point->vec = p.vec;
      outline->points.append_element(point);
    }
    outline->compute_bb();
    take_holes_inside(outline.get(), holes);
    dest->append_element(outline.release());
  }
  while (!holes->is_empty()) dest->append_element(take_first(holes));
}

}  // namespace

int split_poly_outline(OUTLINE** outline_ref, int16_t chop_x, OUTLINE_LIST* left_outlines,
                       OUTLINE_LIST* right_outlines, float tolerance, float snap) {
  if (!outline_ref || !*outline_ref || !left_outlines || !right_outlines) return VK_ERR_INVALID_PARAMETER;
  OUTLINE* outline = *outline_ref;
  const BOX16 box = outline->box;
  const bool right_centre = chop_x * 2 < box.left + box.right;
  auto place_whole = [&](OUTLINE_LIST* list) {
    list->append_element(outline);
    *outline_ref = nullptr;
    return 1;
  };
  if (right_centre ? box.left > chop_x - tolerance : chop_x + tolerance > box.right)
    return place_whole(right_centre ? right_outlines : left_outlines);
  try {
    POLY_FRAGMENT_LIST left_frags, right_frags;
    bool cut = false;
    cut_poly_outline(outline, chop_x, &left_frags, &right_frags, tolerance, snap, &cut);
    if (!cut) return place_whole(right_centre ? right_outlines : left_outlines);
    OUTLINE_LIST left_holes, right_holes, cut_holes;
    while (!outline->children.is_empty()) {
      OUTLINE* hole = static_cast<OUTLINE*>(take_first(&outline->children));
      const BOX16 hb = hole->box;
      if (hb.right < chop_x) {
        left_holes.append_element(hole);
      } else if (chop_x < hb.left) {
        right_holes.append_element(hole);
      } else {
        bool hole_cut = false;
        cut_holes.append_element(hole);  // released with the list once cut
        cut_poly_outline(hole, chop_x, &left_frags, &right_frags, tolerance, snap, &hole_cut);
        if (!hole_cut) {
          SLINK_ITERATOR it(&cut_holes);
          while (it.data() != hole) it.forward();
          it.extract();
          (chop_x * 2 < hb.left + hb.right ? right_holes : left_holes).append_element(hole);
        }
      }
    }
    OUTLINE_LIST left_made, right_made;
    close_poly_fragments(&left_frags, &left_holes, &left_made);
    close_poly_fragments(&right_frags, &right_holes, &right_made);
    check(left_holes.is_empty() && right_holes.is_empty(), "left_ch.empty() && right_ch.empty()");
    while (!left_made.is_empty()) left_outlines->append_element(take_first(&left_made));
    while (!right_made.is_empty()) right_outlines->append_element(take_first(&right_made));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  OUTLINE::destroyer(outline);
  *outline_ref = nullptr;
  return 1;
}

int chop_poly_blob(POLY_BLOB** blob, int16_t chop_x, OUTLINE_LIST* left_outlines, OUTLINE_LIST* right_outlines,
                   float tolerance, float snap) {
  if (!left_outlines || !right_outlines) return VK_ERR_INVALID_PARAMETER;
  OUTLINE_LIST fresh;
  int status = 1;
  while (status == 1 && !right_outlines->is_empty()) {
    OUTLINE* outline = static_cast<OUTLINE*>(take_first(right_outlines));
    status = split_poly_outline(&outline, chop_x, left_outlines, &fresh, tolerance, snap);
    if (outline) OUTLINE::destroyer(outline);
  }
  SLINK_ITERATOR(right_outlines).add_list_after(&fresh);
  if (blob && *blob) {
    while (status == 1 && !(*blob)->outlines.is_empty()) {
      OUTLINE* outline = static_cast<OUTLINE*>(take_first(&(*blob)->outlines));
      status = split_poly_outline(&outline, chop_x, left_outlines, right_outlines, tolerance, snap);
      if (outline) OUTLINE::destroyer(outline);
    }
    POLY_BLOB::destroyer(*blob);
    *blob = nullptr;
  }
  return status;
}
