// Redact annotations applied to a page: glyphs in the areas and images
// under quads leave the content, images under Rect areas are recorded for
// the engine to blank, black boxes are appended, links over the areas and
// the Redact annotations themselves are removed.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PdfContentFilter.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace redaction_detail {

// Steps by which GrowArray enlarges the image table, an entry's page list and its rectangle lists.
// An array holding 50 entries goes to 100 when the next one is added.
constexpr int kTableStep = 50, kPageStep = 5, kRectStep = 10;
constexpr int kMaxImageLookupDepth = 64;

// One Redact annotation's area: its quads, or its Rect when it has none.
struct RedactArea {
  // Selects which fields count: with quads set, tests use the individual quads and rect is only
  // their union; otherwise rect is the area itself.
  bool quads = false;
  fz_rect rect = fz_empty_rect;  // the Rect, or the union of the quads
  // An index range rather than pointers, because RedactPass::quads keeps growing while the areas
  // are collected and may move its storage.
  size_t first = 0, count = 0;   // quads in RedactPass::quads
};


// The areas' shapes (Rects and quads) bucketed in a grid over their
// union, so a glyph is tested against the few shapes near it: pages may
// carry very many Redact annotations.
struct AreaShape {
  bool quad;
  size_t index;  // into RedactPass::areas (Rect) or ::quads
  fz_rect box;
};
// BuildGrid puts a shape's index either in wide or in the cells its box touches, never in both.
// The cells are stored row by row, so column x of row y is cells[y * kCells + x].
struct AreaGrid {
  static constexpr int kCells = 64;
  static constexpr size_t kMaxCellsPerShape = 256;
  fz_rect bounds = fz_empty_rect;
  double cell_w = 0, cell_h = 0;
  std::vector<AreaShape> shapes;
  std::vector<std::vector<uint32_t>> cells;
  std::vector<uint32_t> wide;  // shapes over too many cells, or not finite
};

bool FiniteRect(fz_rect r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Maps a coordinate to a column or row between 0 and 63. The negated comparison also sends NaN to
// 0. With origin 0 and size 10, the value 25 gives cell 2, while 640, the far edge of the bounds,
// gives 64 and is clamped to 63. A size of zero, as when the shapes have no extent on that axis,
// puts everything in cell 0.
int CellOf(double v, double origin, double size) {
  double c = size > 0 ? (v - origin) / size : 0;
  if (!(c >= 0)) c = 0;
  if (c > AreaGrid::kCells - 1) c = AreaGrid::kCells - 1;
  return int(c);
}

// Works in two passes because the cell size depends on the union of the boxes. Boxes that are not
// finite stay out of the union, since one of them would make the cell size useless for the rest.
void BuildGrid(AreaGrid* g) {
  for (const AreaShape& s : g->shapes)
    if (FiniteRect(s.box)) g->bounds = fz_union_rect(g->bounds, s.box);
  g->cells.assign(size_t(AreaGrid::kCells) * AreaGrid::kCells, {});
  g->cell_w = (double(g->bounds.x1) - g->bounds.x0) / AreaGrid::kCells;
  g->cell_h = (double(g->bounds.y1) - g->bounds.y0) / AreaGrid::kCells;
  for (uint32_t i = 0; i < g->shapes.size(); ++i) {
    const fz_rect b = g->shapes[i].box;
    if (!FiniteRect(b) || !std::isfinite(g->cell_w) || !std::isfinite(g->cell_h)) {
      g->wide.push_back(i);
      continue;
    }
    const int cx0 = CellOf(b.x0, g->bounds.x0, g->cell_w), cx1 = CellOf(b.x1, g->bounds.x0, g->cell_w);
    const int cy0 = CellOf(b.y0, g->bounds.y0, g->cell_h), cy1 = CellOf(b.y1, g->bounds.y0, g->cell_h);
    // A large shape is listed once in wide instead of in hundreds of cells, which bounds the
    // memory per shape. A box spanning 16 by 16 cells makes 256 entries and still goes in the
    // cells; 17 by 17 makes 289 and goes to wide.
    if (size_t(cx1 - cx0 + 1) * size_t(cy1 - cy0 + 1) > AreaGrid::kMaxCellsPerShape) {
      g->wide.push_back(i);
      continue;
    }
    for (int y = cy0; y <= cy1; ++y)
      for (int x = cx0; x <= cx1; ++x) g->cells[size_t(y) * AreaGrid::kCells + x].push_back(i);
  }
}

// State shared by the filter callbacks, which receive it as their opaque pointer. quad_boxes runs
// parallel to quads: entry k is the bounding box of quad k. options may be null.
struct RedactPass {
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  const VRedactOptions* options = nullptr;
  std::vector<RedactArea> areas;
  std::vector<fz_quad> quads;
  std::vector<fz_rect> quad_boxes;
  AreaGrid grid;
};

thread_local int t_fail_growth_after = 0;

// Counts down to one simulated refusal: with the counter at 3, two growths pass, the third is
// refused, and the counter then rests at 0, where nothing is refused.
bool GrowthRefused() {
  if (t_fail_growth_after <= 0) return false;
  return --t_fail_growth_after == 0;
}

// Kernel blocks grown by a step; false (block kept) when refused.
template <typename T>
bool GrowArray(T** block, int* capacity, int step, int used) {
  // Memory is touched only when the array is full, so this can be called before every append. The
  // refusals below come before the block or the capacity changes, so the caller still owns a valid
  // array.
  if (used < *capacity) return true;
  if (GrowthRefused()) return false;
  const size_t old_size = size_t(*capacity) * sizeof(T);
  const size_t new_size = size_t(*capacity + step) * sizeof(T);
  void* grown = *block ? V_LocalReallocInit(*block, old_size, new_size, __LINE__, __FILE__)
                       : V_LocalAllocInit(size_t(*capacity + step), sizeof(T), __LINE__, __FILE__);
  if (!grown) return false;
  *block = static_cast<T*>(grown);
  *capacity += step;
  return true;
}

// Reads past the end of QuadPoints give 0, so an array whose length is not a multiple of eight
// still yields a last quad: with 10 numbers, the second quad has its first point from the array
// and its other three at the origin.
float QuadNumber(fz_context* ctx, pdf_obj* qp, int i, int n) { return i < n ? pdf_array_get_real(ctx, qp, i) : 0; }

// Gathers the areas from the page's Redact annotations, then from the caller's extra rectangles,
// and builds the grid last, once the shapes are complete. The geometry is copied out, so the
// annotations can be deleted later without affecting the pass.
void CollectAreas(fz_context* ctx, pdf_page* page, RedactPass* pass) {
  for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) {
    pdf_obj* obj = pdf_annot_obj(ctx, a);
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Redact))) continue;
    RedactArea area;
    pdf_obj* qp = pdf_dict_get(ctx, obj, PDF_NAME(QuadPoints));
    const int n = pdf_array_len(ctx, qp);
    if (n > 0) {
      area.quads = true;
      area.first = pass->quads.size();
      for (int i = 0; i < n; i += 8) {
        fz_quad q;
        // QuadPoints order: P1 upper left, P2 upper right, P3 lower left, P4 lower right.
        q.ul = fz_make_point(QuadNumber(ctx, qp, i, n), QuadNumber(ctx, qp, i + 1, n));
        q.ur = fz_make_point(QuadNumber(ctx, qp, i + 2, n), QuadNumber(ctx, qp, i + 3, n));
        q.ll = fz_make_point(QuadNumber(ctx, qp, i + 4, n), QuadNumber(ctx, qp, i + 5, n));
        q.lr = fz_make_point(QuadNumber(ctx, qp, i + 6, n), QuadNumber(ctx, qp, i + 7, n));
        pass->quads.push_back(q);
        pass->quad_boxes.push_back(fz_rect_from_quad(q));
        area.rect = fz_union_rect(area.rect, pass->quad_boxes.back());
      }
      area.count = pass->quads.size() - area.first;
    } else {
      area.rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));  // normalised by the reader
    }
    pass->areas.push_back(area);
  }
  const VRedactOptions* o = pass->options;
  for (size_t i = 0; o && o->extra && i < o->extra_count; ++i) {
    RedactArea area;
    const fz_rect r = o->extra[i];
    // Extra rectangles may come with their corners in either order; the overlap tests need x0 <=
    // x1 and y0 <= y1.
    area.rect = fz_make_rect(fz_min(r.x0, r.x1), fz_min(r.y0, r.y1), fz_max(r.x0, r.x1), fz_max(r.y0, r.y1));
    pass->areas.push_back(area);
  }
  // An area with quads enters the grid quad by quad and not by its union, so a glyph lying between
  // two quads of one annotation is not matched.
  for (size_t i = 0; i < pass->areas.size(); ++i)
    if (!pass->areas[i].quads) pass->grid.shapes.push_back(AreaShape{false, i, pass->areas[i].rect});
  for (size_t i = 0; i < pass->quads.size(); ++i) pass->grid.shapes.push_back(AreaShape{true, i, pass->quad_boxes[i]});
  BuildGrid(&pass->grid);
}

// True only for an overlap with positive width and height: boxes spanning 0 to 10 and 10 to 20
// share an edge and do not meet.
bool Meets(fz_rect a, fz_rect b) {
  const fz_rect i = fz_intersect_rect(a, b);
  return i.x1 > i.x0 && i.y1 > i.y0;
}

// 1 when the shape takes the glyph: its origin inside a quad, or more
// than half of its box inside a Rect.
bool ShapeTakesGlyph(const RedactPass& pass, const AreaShape& shape, fz_rect box, float area, fz_point origin) {
  if (shape.quad) return fz_is_point_inside_quad(origin, pass.quads[shape.index]) != 0;
  // A 10 by 10 glyph box has area 100: an overlap of 5 by 10 is exactly half and leaves the glyph,
  // 6 by 10 takes it. A box without area is never taken by a Rect, and the test on area also
  // rejects NaN.
  const fz_rect in = fz_intersect_rect(box, pass.areas[shape.index].rect);
  return in.x1 > in.x0 && in.y1 > in.y0 && area > 0 && (in.x1 - in.x0) * (in.y1 - in.y0) > 0.5f * area;
}

// Returns 1 to remove the glyph and 0 to keep it. The wide shapes are tried first because no cell
// lists them; then only the cells under the glyph are searched. A shape listed in several of those
// cells may be tested more than once, which does not change the answer.
int GlyphTest(fz_context*, void* opaque, int*, int, fz_matrix trm, fz_matrix, fz_rect bbox) {
  auto* pass = static_cast<RedactPass*>(opaque);
  const AreaGrid& g = pass->grid;
  const fz_rect box = fz_transform_rect(bbox, trm);
  const fz_point origin = fz_make_point(trm.e, trm.f);
  const float area = (box.x1 - box.x0) * (box.y1 - box.y0);
  for (uint32_t i : g.wide)
    if (ShapeTakesGlyph(*pass, g.shapes[i], box, area, origin)) return 1;
  // Cells the box or the origin falls in.
  fz_rect probe = fz_include_point_in_rect(box, origin);
  // Cells cannot be worked out from numbers that are not finite, so the grid is bypassed and the
  // shapes are tested one after another.
  if (!FiniteRect(probe) || !std::isfinite(g.cell_w) || !std::isfinite(g.cell_h)) {
    for (const AreaShape& s : g.shapes)
      if (ShapeTakesGlyph(*pass, s, box, area, origin)) return 1;
    return 0;
  }
  probe = fz_intersect_rect(probe, g.bounds);
  // A glyph without width or height gives an empty probe even when it lies among the areas, hence
  // the second check on its origin before giving up.
  if (fz_is_empty_rect(probe) && !fz_is_point_inside_rect(origin, g.bounds)) return 0;
  const int cx0 = CellOf(probe.x0, g.bounds.x0, g.cell_w), cx1 = CellOf(probe.x1, g.bounds.x0, g.cell_w);
  const int cy0 = CellOf(probe.y0, g.bounds.y0, g.cell_h), cy1 = CellOf(probe.y1, g.bounds.y0, g.cell_h);
  for (int y = cy0; y <= cy1; ++y)
    for (int x = cx0; x <= cx1; ++x)
      for (uint32_t i : g.cells[size_t(y) * AreaGrid::kCells + x])
        if (ShapeTakesGlyph(*pass, g.shapes[i], box, area, origin)) return 1;
  return 0;
}

// The image object the interpreter loaded this image from: it keeps the
// images it loads in the store, keyed by their object.
pdf_obj* FindImageObject(fz_context* ctx, pdf_obj* resources, fz_image* image, int depth) {
  // Marking the dictionaries stops cycles; this limit bounds the recursion on long chains of
  // nested resources that never repeat.
  if (depth > kMaxImageLookupDepth) return nullptr;
  pdf_obj* found = nullptr;
  const pdf_obj* keys[2] = {PDF_NAME(XObject), PDF_NAME(Pattern)};
  for (const pdf_obj* key : keys) {
    pdf_obj* dict = pdf_dict_get(ctx, resources, const_cast<pdf_obj*>(key));
    // An already marked dictionary is being walked further up the recursion, as when a form's
    // resources lead back to themselves. The mark has to be cleared on errors too, or later walks
    // would skip this dictionary.
    if (!pdf_is_dict(ctx, dict) || pdf_mark_obj(ctx, dict)) continue;
    fz_try(ctx) {
      for (int i = 0, n = pdf_dict_len(ctx, dict); i < n && !found; ++i) {
        pdf_obj* x = pdf_dict_get_val(ctx, dict, i);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Image))) {
          // The store lookup returns its own reference, dropped below once the pointers are
          // compared. The object returned by this function is borrowed from the resources and must
          // not be dropped by the caller.
          auto* stored = static_cast<fz_image*>(pdf_find_item(ctx, fz_drop_image_imp, x));
          if (stored) {
            if (stored == image) found = x;
            fz_drop_image(ctx, stored);
          }
        } else {
          // Anything that is not an image, such as a form or a tiling pattern, may carry its own
          // Resources with images inside.
          found = FindImageObject(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), image, depth + 1);
        }
      }
    }
    fz_always(ctx) pdf_unmark_obj(ctx, dict);
    fz_catch(ctx) fz_rethrow(ctx);
    if (found) break;
  }
  return found;
}

bool SameRect(const VRedactPixelRect& a, const VRedactPixelRect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Converting a double outside the range of int is undefined, so NaN becomes 0 and large values are
// clamped before the cast.
int Truncate(double v) {
  if (!(v == v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return int(v);
}

// Takes the two x values first and then the two y values, whereas the result is laid out x0, y0,
// x1, y1. Either pair may come reversed.
VRedactPixelRect MakePixelRect(double x0, double x1, double y0, double y1) {
  if (y0 > y1) std::swap(y0, y1);
  if (x0 > x1) std::swap(x0, x1);
  return VRedactPixelRect{Truncate(x0), Truncate(y0), Truncate(x1), Truncate(y1)};
}

// Adds what one Rect area covers of the image; false when the table
// could not grow.
bool Record(fz_context* ctx, VRedactImageTable* table, pdf_document* doc, pdf_obj* ref, const double box[4],
            const VRedactPixelRect& pixels, const VRedactPixelRect* mask) {
  const int num = pdf_to_num(ctx, ref), gen = pdf_to_gen(ctx, ref);
  VRedactImageEntry* e = nullptr;
  // Entries are keyed by object and generation number, so an image drawn several times or on
  // several pages has one entry that gathers its pages and rectangles. The box stored is that of
  // the placement recorded first.
  for (int i = 0; i < table->count && !e; ++i)
    if (table->entries[i].image_num == num && table->entries[i].image_gen == gen) e = &table->entries[i];
  if (!e) {
    if (!GrowArray(&table->entries, &table->capacity, kTableStep, table->count)) return false;
    e = &table->entries[table->count];
    *e = VRedactImageEntry{};
    e->image_num = num;
    e->image_gen = gen;
    e->mask_num = e->mask_gen = 0;
    for (int k = 0; k < 4; ++k) e->box[k] = box[k];
    e->compression = image_compression_code(ctx, doc, num, gen);
    // SMask takes precedence over Mask. A mask that is a direct object, such as an array of colour
    // key ranges, still sets has_mask but leaves mask_num and mask_gen at 0.
    pdf_obj* m = pdf_dict_get(ctx, ref, PDF_NAME(SMask));
    if (pdf_is_null(ctx, m)) m = pdf_dict_get(ctx, ref, PDF_NAME(Mask));
    const bool image_mask = pdf_dict_get_bool(ctx, ref, PDF_NAME(ImageMask));
    e->has_mask = (!pdf_is_null(ctx, m) || image_mask) ? 1 : 0;
    if (pdf_is_indirect(ctx, m)) {
      e->mask_num = pdf_to_num(ctx, m);
      e->mask_gen = pdf_to_gen(ctx, m);
    }
    // Counted only once it is filled in: the dictionary reads above can raise an error, and the
    // half-filled slot then stays outside count and is reset at its next use.
    ++table->count;
  }
  bool listed = false;
  for (int i = 0; i < e->page_count; ++i) listed = listed || e->pages[i] == table->current_page;
  if (!listed) {
    const int old_capacity = e->page_capacity;
    if (!GrowArray(&e->pages, &e->page_capacity, kPageStep, e->page_count)) return false;
    // Page slots not yet used read as -1.
    for (int i = old_capacity; i < e->page_capacity; ++i) e->pages[i] = -1;
    e->pages[e->page_count++] = table->current_page;
  }
  for (int i = 0; i < e->rect_count; ++i)
    if (SameRect(e->rects[i], pixels)) return true;
  if (e->rect_count == e->rect_capacity) {
    // Both lists grow from copies of the capacity, and the new value is stored only when both have
    // succeeded. rect_capacity therefore never exceeds what either list can hold. With a capacity
    // of 10, the eleventh rectangle takes both to 20.
    int capacity = e->rect_capacity;
    if (!GrowArray(&e->rects, &capacity, kRectStep, e->rect_count)) return false;
    if (e->has_mask) {
      int mask_capacity = e->rect_capacity;
      if (!GrowArray(&e->mask_rects, &mask_capacity, kRectStep, e->rect_count)) return false;
    }
    e->rect_capacity = capacity;
  }
  e->rects[e->rect_count] = pixels;
  // Kept in step with rects: index k in both lists describes the same area. An empty rectangle
  // fills the place when the mask has no pixels to blank.
  if (e->mask_rects) e->mask_rects[e->rect_count] = mask ? *mask : VRedactPixelRect{0, 0, 0, 0};
  ++e->rect_count;
  return true;
}

// Frees what was recorded and leaves state at -1, which makes ImageTest remove images under Rect
// areas from then on instead of recording them.
void StopRecording(VRedactImageTable* table) {
  redact_image_table_free(table->capacity, table->entries);
  table->entries = nullptr;
  table->count = table->capacity = 0;
  table->state = -1;
}

// Returns 1 to remove the image from the content and 0 to keep it. A quad removes any image its
// bounding box meets; a Rect keeps the image and records the covered pixels in the table.
int ImageTest(fz_context* ctx, void* opaque, fz_matrix ctm, const char*, fz_image* image) {
  auto* pass = static_cast<RedactPass*>(opaque);
  const fz_rect placed = fz_transform_rect(fz_unit_rect, ctm);
  const bool finite = std::isfinite(ctm.a) && std::isfinite(ctm.b) && std::isfinite(ctm.c) && std::isfinite(ctm.d) &&
                      std::isfinite(ctm.e) && std::isfinite(ctm.f);
  // Where a matrix of NaN or infinities draws cannot be told: drop it.
  if (!finite) return 1;
  for (size_t i = 0; i < pass->quad_boxes.size(); ++i)
    if (Meets(pass->quad_boxes[i], placed)) return 1;
  const double minx = placed.x0, miny = placed.y0;
  const double bw = placed.x1 - placed.x0, bh = placed.y1 - placed.y0;
  VRedactImageTable* table = pass->options ? pass->options->table : nullptr;
  pdf_obj* ref = nullptr;
  bool looked = false;
  for (const RedactArea& a : pass->areas) {
    if (a.quads) continue;
    const fz_rect in = fz_intersect_rect(a.rect, placed);
    // Beyond skipping areas that miss the image, this guarantees that bw and bh are positive for
    // the divisions below.
    if (!(in.x1 > in.x0 && in.y1 > in.y0)) continue;
    // Pixels it cannot record (no table, recording stopped, an inline
    // image) would stay readable: the image goes instead.
    if (!table || table->state < 0) return 1;
    // The walk through the resources is done at most once per call, and only when a Rect area
    // really covers the image. The flag also remembers a search that found nothing.
    if (!looked) {
      ref = FindImageObject(ctx, pdf_page_resources(ctx, pass->page), image, 0);
      looked = true;
    }
    if (!ref) return 1;
    const double W = image->w, H = image->h;
    const double sx = W / bw, sy = H / bh;
    VRedactPixelRect px;
    // Image rows count from the top while page y grows upwards. A negative d draws the image
    // upside down, so the two directions agree and no flip is needed.
    if (ctm.d < 0) {
      px = MakePixelRect(sx * (in.x0 - minx), sx * (in.x1 - minx), sy * (in.y0 - miny), sy * (in.y1 - miny));
    } else if (ctm.b < 0) {
      // For a quarter turn with negative b, image columns run down the page and rows run against
      // x. The page's y therefore gives the columns, scaled by W / bh, and its x gives the rows,
      // scaled by H / bw.
      px = MakePixelRect(W - (in.y1 - miny) * W / bh, W - (in.y0 - miny) * W / bh, H - (in.x1 - minx) * H / bw,
                         H - (in.x0 - minx) * H / bw);
    } else {
      // Example: a 200 by 200 image placed at 0 to 100 on both axes has a scale of 2. An area
      // covering x 10 to 30 and y 80 to 100 gives columns 20 to 60 and rows 0 to 40, the top of
      // the image.
      px = MakePixelRect(sx * (in.x0 - minx), sx * (in.x1 - minx), H - sy * (in.y1 - miny), H - sy * (in.y0 - miny));
    }
    VRedactPixelRect mask_px{};
    const VRedactPixelRect* mask = nullptr;
    pdf_obj* m = pdf_dict_get(ctx, ref, PDF_NAME(SMask));
    if (pdf_is_null(ctx, m)) m = pdf_dict_get(ctx, ref, PDF_NAME(Mask));
    // The mask can have a resolution of its own, so its rectangle is computed from its own Width
    // and Height. A colour key array is not a stream and has no pixels, so mask stays null.
    const double mw = pdf_dict_get_int(ctx, m, PDF_NAME(Width)), mh = pdf_dict_get_int(ctx, m, PDF_NAME(Height));
    if (pdf_is_stream(ctx, m) && mw > 0 && mh > 0) {
      const double y0 = (in.y0 - miny) * mh / bh, y1 = (in.y1 - miny) * mh / bh;
      mask_px = ctm.d < 0 ? MakePixelRect((in.x0 - minx) * mw / bw, (in.x1 - minx) * mw / bw, y0, y1)
                          : MakePixelRect((in.x0 - minx) * mw / bw, (in.x1 - minx) * mw / bw, mh - y1, mh - y0);
      mask = &mask_px;
    }
    const double box[4] = {minx, miny, bw, bh};
    // Entries already recorded are gone with the table, so their pixels
    // would stay readable: the page fails (and the engine saves nothing).
    if (!Record(ctx, table, pass->doc, ref, box, px, mask)) {
      StopRecording(table);
      fz_throw(ctx, FZ_ERROR_MEMORY, "cannot record the redacted image");
    }
  }
  return 0;
}

// Appends to the page content one filled black shape per Rect area and one per quad, including the
// caller's extra rectangles.
void PaintBoxes(fz_context* ctx, fz_buffer* buf, void* opaque, VContentFilterOptions*) {
  auto* pass = static_cast<RedactPass*>(opaque);
  fz_append_string(ctx, buf, "0 g\n");
  for (const RedactArea& a : pass->areas) {
    if (!a.quads) {
      const fz_rect r = a.rect;
      fz_append_printf(ctx, buf, "%g %g m\n%g %g l\n%g %g l\n%g %g l\nf\n", r.x0, r.y0, r.x1, r.y0, r.x1, r.y1, r.x0,
                       r.y1);
      continue;
    }
    for (size_t i = a.first; i < a.first + a.count; ++i) {
      const fz_quad& q = pass->quads[i];
      // The corners go round the outline: lower left, lower right, upper right, upper left.
      // Following the QuadPoints order instead would make the edges cross.
      fz_append_printf(ctx, buf, "%g %g m\n%g %g l\n%g %g l\n%g %g l\nf\n", q.ll.x, q.ll.y, q.lr.x, q.lr.y, q.ur.x,
                       q.ur.y, q.ul.x, q.ul.y);
    }
  }
}

// Tests a link's Rect against the individual quad boxes, not their union, so a link lying between
// two quads of one annotation stays.
void RemoveLinks(fz_context* ctx, pdf_page* page, const RedactPass& pass) {
  pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx, annots);) {
    pdf_obj* a = pdf_array_get(ctx, annots, i);
    bool drop = false;
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Link))) {
      const fz_rect r = pdf_dict_get_rect(ctx, a, PDF_NAME(Rect));
      for (const RedactArea& area : pass.areas) {
        if (area.quads) {
          for (size_t k = area.first; k < area.first + area.count && !drop; ++k) drop = Meets(pass.quad_boxes[k], r);
        } else {
          drop = Meets(area.rect, r);
        }
        if (drop) break;
      }
    }
    // After a deletion the next annotation moves into index i, so i advances only when nothing was
    // removed.
    if (drop)
      pdf_array_delete(ctx, annots, i);
    else
      ++i;
  }
}

// The library's deletion searches Annots for each annotation: with many
// Redact annotations that is quadratic, so Annots loses them in one pass
// first and the deletion then finds nothing there to remove.
void DeleteRedacts(fz_context* ctx, pdf_page* page, std::vector<pdf_annot*>* found) {
  // The list belongs to the caller because an error jump out of this function would skip the
  // destructor of a local vector. It is filled before any deletion, since deleting while walking
  // would cut the chain being followed.
  std::vector<pdf_annot*>& redacts = *found;
  for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a))
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, pdf_annot_obj(ctx, a), PDF_NAME(Subtype)), PDF_NAME(Redact)))
      redacts.push_back(a);
  pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
  if (pdf_is_array(ctx, annots)) {
    pdf_obj* kept = pdf_new_array(ctx, page->doc, pdf_array_len(ctx, annots));
    fz_try(ctx) {
      for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
        pdf_obj* a = pdf_array_get(ctx, annots, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Redact))) pdf_array_push(ctx, kept, a);
      }
      // The dictionary takes its own reference to the new array, so the local one is dropped
      // whether or not this succeeds.
      pdf_dict_put(ctx, page->obj, PDF_NAME(Annots), kept);
    }
    fz_always(ctx) pdf_drop_obj(ctx, kept);
    fz_catch(ctx) fz_rethrow(ctx);
  }
  // In list order: each is then found at the head of the page's list.
  for (pdf_annot* a : redacts) pdf_delete_annot(ctx, page, a);
}

}  // namespace redaction_detail

namespace rdx = redaction_detail;

void v_redact_fail_table_growth_after(int n) { rdx::t_fail_growth_after = n; }

// Overwrites the table without freeing anything, so a table already in use must be released first.
// A capacity of 0 is valid: state becomes 1 and the first image recorded allocates the entries.
int redact_image_table_init(VRedactImageTable* table, int capacity) {
  if (!table || capacity < 0) return VK_ERR_INVALID_PARAMETER;
  *table = VRedactImageTable{};
  if (capacity > 0) {
    table->entries =
        static_cast<VRedactImageEntry*>(V_LocalAllocInit(size_t(capacity), sizeof(VRedactImageEntry), __LINE__, __FILE__));
    if (!table->entries) {
      table->state = -1;
      return VK_ERR_NO_MEMORY;
    }
  }
  table->capacity = capacity;
  table->state = 1;
  return VK_SUCCESS;
}

// Walks the whole capacity and not just the entries in use, so unused slots must hold null
// pointers. Passing a smaller number would leak the lists of the entries beyond it.
void redact_image_table_free(int capacity, VRedactImageEntry* entries) {
  if (!entries) return;
  for (int i = 0; i < capacity; ++i) {
    if (entries[i].pages) V_LocalFree(entries[i].pages, __LINE__, __FILE__);
    if (entries[i].rects) V_LocalFree(entries[i].rects, __LINE__, __FILE__);
    if (entries[i].mask_rects) V_LocalFree(entries[i].mask_rects, __LINE__, __FILE__);
  }
  V_LocalFree(entries, __LINE__, __FILE__);
}

// Leaves state as it was and clears the pointer and counts, so a second release does nothing.
void redact_image_table_release(VRedactImageTable* table) {
  if (!table) return;
  redact_image_table_free(table->capacity, table->entries);
  table->entries = nullptr;
  table->count = table->capacity = 0;
}

int image_compression_code(fz_context* ctx, pdf_document* doc, int num, int gen) {
  pdf_obj* ref = pdf_new_indirect(ctx, doc, num, gen);
  int code = -1;
  fz_try(ctx) {
    pdf_obj* f = pdf_dict_get(ctx, ref, PDF_NAME(Filter));
    // Filters are listed in decoding order, so the last one is the encoding applied directly to
    // the image: ASCII85Decode followed by DCTDecode gives 21. Without a filter, or with one not
    // in the table, the result is -1.
    if (pdf_is_array(ctx, f)) f = pdf_array_get(ctx, f, pdf_array_len(ctx, f) - 1);
    static const struct {
      const char* name;
      int code;
    } kCodes[] = {{"RunLengthDecode", 382}, {"CCITTFaxDecode", 68}, {"DCTDecode", 21}, {"FlateDecode", 381},
                  {"JBIG2Decode", 183},     {"JPXDecode", 323},     {"LZWDecode", 178}};
    if (pdf_is_name(ctx, f))
      for (const auto& c : kCodes)
        if (!strcmp(pdf_to_name(ctx, f), c.name)) code = c.code;
  }
  fz_always(ctx) pdf_drop_obj(ctx, ref);
  fz_catch(ctx) fz_rethrow(ctx);
  return code;
}

// Returns 1 when the page was redacted and 0 when it had no areas or an argument was null; in that
// case the content is not rewritten. Library errors are raised again to the caller, which must
// have its own fz_try around the call. Extra rectangles alone are enough to start the work.
int redact_filter_page_contents(fz_context* ctx, pdf_document* doc, pdf_page* page, const VRedactOptions* options) {
  if (!ctx || !doc || !page) return 0;
  int result = 0;
  bool raised = false;
  {
    // The pass holds C++ containers: an error jump must not leave this
    // scope before they are released, so it is caught here and re-raised
    // after.
    rdx::RedactPass pass;
    pass.doc = doc;
    pass.page = page;
    pass.options = options;
    std::vector<pdf_annot*> redacts;
    fz_try(ctx) {
      rdx::CollectAreas(ctx, page, &pass);
      if (!pass.areas.empty()) {
        const bool keep_images = options && options->keep_images;
        const bool no_boxes = options && options->no_boxes;
        VContentFilterOptions filter;
        filter.opaque = &pass;
        filter.text_filter = rdx::GlyphTest;
        // With keep_images set, images are neither removed nor recorded, although glyphs are still
        // removed and boxes still painted.
        filter.image_filter = keep_images ? nullptr : rdx::ImageTest;
        filter.end_page = no_boxes ? nullptr : rdx::PaintBoxes;
        filter.recurse = 0;
        filter.instance_forms = 1;
        filter.sanitize = 1;
        filter.ascii = 1;
        content_filter_page(ctx, doc, page, &filter);
        // The annotations go only after the content has been filtered. If the filter raises an
        // error, this step is not reached and the Redact annotations are still on the page.
        rdx::RemoveLinks(ctx, page, pass);
        rdx::DeleteRedacts(ctx, page, &redacts);
        result = 1;
      }
    }
    fz_catch(ctx) raised = true;
  }
  // Raised here, after the block has closed, so the destructors of pass and redacts have already
  // run.
  if (raised) fz_rethrow(ctx);
  return result;
}
