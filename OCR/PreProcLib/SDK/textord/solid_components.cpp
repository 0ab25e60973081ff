/*
 * Finds large rejected blobs and long outlines that are mostly ink, flips their interior in the
 * page image and reports their rectangles; small blobs are erased by the same flip without a test
 * for solidity. An interior is found from the outline alone: vertical steps leave marks in a grid,
 * and the parity of the marks passed along a row tells inside from outside. BOX_LINES reads the
 * rows of a box, the flip works on these buffers, and the page changes only when they are written
 * back.
 */
#include "textord/solid_components.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kDefaultLineBytes = 12600;

int32_t box_width(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t box_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

// Marks every vertical step of the outline tree: flipping the parity of the
// pixels from the step's column to the right of the row.
template <typename COUNT>
void mark_steps(const CHAIN_OUTLINE_T<COUNT>& o, BOX16 box, int32_t row_width, uint8_t* marks) {
  if (o.steps && o.stepcount > 0) {
    int32_t x = o.start.x, y = o.start.y;
    for (COUNT i = 0; i < o.stepcount; ++i) {
      int code = o.step_code(i);
      if (code == 1 || code == 3) {
        // Step 1 goes down and step 3 up, so both name the pixel row they cross: from y = 5 down
        // and from y = 4 up are each row 4.
        int32_t row = (code == 1 ? y - 1 : y) - box.bottom;
        int32_t column = x - box.left;
        // Column row_width is allowed, since an edge on the right border lies one past the last
        // pixel. The exclusive or lets two steps along the same edge cancel out.
        if (row >= 0 && row < box_height(box) && column >= 0 && column <= row_width)
          marks[static_cast<int64_t>(row) * (row_width + 1) + column] ^= 1;
      }
      x += kChainSteps[code].x;
      y += kChainSteps[code].y;
    }
  }
  // Nested outlines mark the same grid, so a hole turns the parity back to outside.
  for_each_element<CHAIN_OUTLINE_T<COUNT>>(o.children,
                                           [&](CHAIN_OUTLINE_T<COUNT>* c) { mark_steps(*c, box, row_width, marks); });
}

// Flips the pixels of odd parity inside rect (all of the box when empty).
template <typename MARKER>
int flip_interior(MARKER mark, PIXEL_LINE* rows, BOX16 box, int32_t row_width, uint8_t white, const BOX16* rect) {
  int32_t height = box_height(box);
  if (height <= 0 || row_width <= 0) return 1;
  // One column more than there are pixels, for edges on the right border. The grid must start at
  // zero because marks are toggled, not set.
  uint8_t* marks = static_cast<uint8_t*>(calloc(static_cast<size_t>(height) * (row_width + 1), 1));
  if (!marks) return ENGINE_NO_MEMORY;
  mark(marks);
  for (int32_t r = 0; r < height; ++r) {
    int32_t y = box.bottom + r;
    if (rect && (y < rect->bottom || y >= rect->top)) continue;
    const uint8_t* m = marks + static_cast<int64_t>(r) * (row_width + 1);
    uint8_t* pixels = rows[r].pixels;
    uint8_t parity = 0;
    for (int32_t c = 0; c < row_width; ++c) {
      // Marks in columns 2 and 5 make pixels 2, 3 and 4 inside. The parity must run from column 0
      // even when rect starts further right, so rect limits only the flip.
      parity ^= m[c];
      int32_t x = box.left + c;
      // Swaps 0 and white; with white 255 a grey of 200 becomes 55. A second flip restores the
      // pixel.
      if (parity && (!rect || (x >= rect->left && x < rect->right))) pixels[c] ^= white;
    }
  }
  free(marks);
  return 1;
}

// Anything not pure white counts as ink, and the share is taken of the whole box, including what
// lies outside the outline.
bool mostly_ink(const PIXEL_LINE* rows, BOX16 box, uint8_t white) {
  int32_t w = box_width(box), h = box_height(box);
  if (w <= 0 || h <= 0) return false;
  int64_t ink = 0;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) ink += rows[r].pixels[c] != white;
  return ink >= kSolidInkFraction * static_cast<double>(w) * h;
}

// The line buffers of a box: read, worked on, written back.
class BOX_LINES {
 public:
  BOX_LINES(sdk_instance* instance, BOX16 analysis_box, BOX16 box, int32_t width)
      : image_(instance->page_image), box_(box), width_(width), count_(box_height(box)) {
    row_base_ = image_ ? image_->ysize - analysis_box.top - analysis_box.bottom : 0;
  }
  ~BOX_LINES() { delete[] lines_; }
  // Must succeed before the buffers are used or written. For a box without height it succeeds and
  // lines() stays null.
  int read() {
    if (!image_) return VK_ERR_INVALID_PARAMETER;
    if (count_ <= 0) return 1;
    lines_ = new (std::nothrow) PIXEL_LINE[static_cast<size_t>(count_)];
    if (!lines_) return ENGINE_NO_MEMORY;
    for (int32_t i = 0; i < count_; ++i) {
      int status = lines_[i].reserve(width_ > 0 ? width_ : kDefaultLineBytes);
      if (status == 1) status = image_->get_line(box_.left, row_base_ + box_.bottom + i, width_, &lines_[i], 0);
      if (status != 1) return status;
    }
    return 1;
  }
  int write() {
    for (int32_t i = 0; i < count_; ++i) {
      int status = image_->put_line(box_.left, row_base_ + box_.bottom + i, width_, &lines_[i], 0);
      if (status != 1) return status;
    }
    return 1;
  }
  PIXEL_LINE* lines() { return lines_; }
  // Reads through image_, so it may be called only after read() has returned 1, which rules out a
  // missing image.
  uint8_t white() const { return white_value(image_->bpp); }

 private:
  BITMAP_IMAGE* image_;
  BOX16 box_;
  int32_t width_;
  int32_t count_;
  int32_t row_base_ = 0;
  PIXEL_LINE* lines_ = nullptr;
};

// A failure before the write leaves the page as it was; a failing write may leave some of the rows
// changed. cleared becomes true only when the thing was solid and all its rows were written.
template <typename T>
int clear_if_solid(sdk_instance* instance, BOX16 analysis_box, const T* thing, BOX16 box, bool* cleared) {
  *cleared = false;
  if (box.null_box()) return 1;
  BOX_LINES lines(instance, analysis_box, box, box_width(box));
  int status = lines.read();
  if (status != 1) return status;
  BOX16* parts = nullptr;
  int32_t part_count = 0;
  bool solid = find_solid_parts(thing, lines.lines(), box, lines.white(), &parts, &part_count);
  if (solid) {
    // Solid with no parts means the whole interior; otherwise only the listed rectangles are
    // flipped, up to the first failure.
    if (part_count == 0) {
      status = invert_interior(thing, lines.lines(), box, box_width(box), lines.white());
    } else {
      for (int32_t i = 0; i < part_count && status == 1; ++i)
        status = invert_interior_in_rect(thing, lines.lines(), box, box_width(box), lines.white(), parts[i]);
    }
  }
  // The parts are released with free, so a find_solid_parts that returns any must get them from
  // malloc.
  free(parts);
  if (status == 1) status = lines.write();
  if (status == 1) *cleared = solid;
  return status;
}

// Turns y around so that rows count down from the top of the analysis box: with its top at 900, a
// box from 650 to 700 is reported as 200 to 250. Columns stay as they are.
ENGINE_RECT report_rect(BOX16 analysis_box, BOX16 box) {
  ENGINE_RECT r;
  r.left = box.left;
  r.right = box.right;
  r.top = analysis_box.top - box.top;
  r.bottom = analysis_box.top - box.bottom;
  return r;
}

// Shared edges count as inside, so two equal boxes each lie inside the other.
bool inside(const BOX16& k, const BOX16& j) {
  return k.left >= j.left && k.left <= j.right && k.bottom >= j.bottom && k.bottom <= j.top && j.left <= k.right &&
         k.right <= j.right && k.top <= j.top;
}

// The elements whose box's larger side reaches min_size, less those inside
// another, cleared when solid.
template <typename T, typename LIST, typename BOX_OF>
int clear_solid_list(sdk_instance* instance, BOX16 analysis_box, int32_t min_size, GenericVector<ENGINE_RECT>* rects,
                     LIST* list, BOX_OF box_of) {
  // Also avoids a malloc of 0 bytes, whose null result would be taken for lack of memory.
  if (list->is_empty()) return 1;
  int32_t n = list->length();
  const T** items = static_cast<const T**>(malloc(sizeof(T*) * static_cast<size_t>(n)));
  BOX16* boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(n)));
  if (!items || !boxes) {
    free(items);
    free(boxes);
    return ENGINE_NO_MEMORY;
  }
  int32_t count = 0;
  for_each_element<T>(*list, [&](T* t) {
    BOX16 b = box_of(t);
    int32_t w = box_width(b), h = box_height(b);
    if ((w > h ? w : h) >= min_size) {
      items[count] = t;
      boxes[count++] = b;
    }
  });
  // Nested boxes are dropped before anything is cleared, because the page changes in place and an
  // inner one would be judged on pixels its container had already flipped. Of two equal boxes the
  // first in the list stays.
  for (int32_t j = 0; j < count; ++j) {
    if (!items[j]) continue;
    for (int32_t k = 0; k < count; ++k) {
      if (k == j || !items[k]) continue;
      if (inside(boxes[k], boxes[j])) {
        items[k] = nullptr;
      } else if (inside(boxes[j], boxes[k])) {
        items[j] = nullptr;
        // Item j is gone, so it must not drop others. Those it dropped before lie inside its
        // container as well.
        break;
      }
    }
  }
  int status = 1;
  for (int32_t i = 0; i < count && status == 1; ++i) {
    if (!items[i]) continue;
    bool cleared = false;
    status = clear_if_solid(instance, analysis_box, items[i], boxes[i], &cleared);
    // The page is already changed here, so if the list can't grow, the failure comes with a
    // cleared component that isn't reported.
    if (status == 1 && cleared) status = rects->push_back(report_rect(analysis_box, boxes[i]));
  }
  free(items);
  free(boxes);
  return status;
}

}  // namespace

// The blob only selects the overload; the verdict rests on the pixels. No parts are returned, so a
// solid blob is flipped as a whole.
bool find_solid_parts(const C_BLOB*, const PIXEL_LINE* rows, BOX16 box, uint8_t white, BOX16** parts,
                      int32_t* part_count) {
  *parts = nullptr;
  *part_count = 0;
  return mostly_ink(rows, box, white);
}

bool find_solid_parts(const LONG_CHAIN_OUTLINE*, const PIXEL_LINE* rows, BOX16 box, uint8_t white, BOX16** parts,
                      int32_t* part_count) {
  *parts = nullptr;
  *part_count = 0;
  return mostly_ink(rows, box, white);
}

int invert_interior(const C_BLOB* blob, PIXEL_LINE* rows, BOX16 box, int32_t row_width, uint8_t white) {
  // A default box is null, which flip_interior_in_rect's caller side turns into no limit at all.
  return invert_interior_in_rect(blob, rows, box, row_width, white, BOX16());
}

int invert_interior_in_rect(const C_BLOB* blob, PIXEL_LINE* rows, BOX16 box, int32_t row_width, uint8_t white,
                            BOX16 rect) {
  // All outlines of the blob share one grid, so the parity is that of the blob as a whole.
  auto mark = [&](uint8_t* marks) {
    for_each_element<CHAIN_OUTLINE>(blob->outlines, [&](CHAIN_OUTLINE* o) { mark_steps(*o, box, row_width, marks); });
  };
  return flip_interior(mark, rows, box, row_width, white, rect.null_box() ? nullptr : &rect);
}

int invert_interior(const LONG_CHAIN_OUTLINE* outline, PIXEL_LINE* rows, BOX16 box, int32_t row_width,
                    uint8_t white) {
  return invert_interior_in_rect(outline, rows, box, row_width, white, BOX16());
}

int invert_interior_in_rect(const LONG_CHAIN_OUTLINE* outline, PIXEL_LINE* rows, BOX16 box, int32_t row_width,
                            uint8_t white, BOX16 rect) {
  auto mark = [&](uint8_t* marks) { mark_steps(*outline, box, row_width, marks); };
  return flip_interior(mark, rows, box, row_width, white, rect.null_box() ? nullptr : &rect);
}

int clear_blob_if_solid(sdk_instance* instance, BOX16 analysis_box, const C_BLOB* blob, bool* cleared) {
  if (!instance || !blob || !cleared) return VK_ERR_INVALID_PARAMETER;
  return clear_if_solid(instance, analysis_box, blob, blob->bounding_box(), cleared);
}

int clear_long_outline_if_solid(sdk_instance* instance, BOX16 analysis_box, const LONG_CHAIN_OUTLINE* outline,
                                bool* cleared) {
  if (!instance || !outline || !cleared) return VK_ERR_INVALID_PARAMETER;
  return clear_if_solid(instance, analysis_box, outline, outline->box, cleared);
}

int clear_solid_rejected_blobs(sdk_instance* instance, BOX16 analysis_box, int32_t min_size,
                               GenericVector<ENGINE_RECT>* rects) {
  return clear_solid_list<C_BLOB>(instance, analysis_box, min_size, rects, &instance->rejected_blobs,
                                  [](const C_BLOB* b) { return b->bounding_box(); });
}

int clear_solid_long_outlines(sdk_instance* instance, BOX16 analysis_box, int32_t min_size,
                              GenericVector<ENGINE_RECT>* rects) {
  return clear_solid_list<LONG_CHAIN_OUTLINE>(instance, analysis_box, min_size, rects, &instance->long_outlines,
                                              [](const LONG_CHAIN_OUTLINE* o) { return o->box; });
}

// Old rectangles are dropped first, then both passes append to the same list. Long outlines are
// judged on the page as the rejected blobs left it. On failure rects keeps what was reported up to
// then.
int collect_solid_components(sdk_instance* instance, BOX16 analysis_box, int32_t min_size,
                             GenericVector<ENGINE_RECT>* rects) {
  if (!instance || !rects || !instance->page_image) return VK_ERR_INVALID_PARAMETER;
  rects->clear();
  int status = clear_solid_rejected_blobs(instance, analysis_box, min_size, rects);
  if (status == 1) status = clear_solid_long_outlines(instance, analysis_box, min_size, rects);
  return status;
}

int erase_blob_from_page(sdk_instance* instance, BOX16 analysis_box, const C_BLOB* blob) {
  if (!instance || !blob || !instance->page_image) return VK_ERR_INVALID_PARAMETER;
  BOX16 box = blob->bounding_box();
  if (box.null_box()) return 1;
  // One pixel past the box, but never past the image: a blob on the right
  // edge is erased like any other.
  int32_t width = box_width(box) + 1;
  // For an image 1000 wide, a box from 990 to 1000 asks for 11 columns and gets 10.
  if (box.left + width > instance->page_image->xsize) width = instance->page_image->xsize - box.left;
  BOX_LINES lines(instance, analysis_box, box, width);
  int status = lines.read();
  if (status == 1) status = invert_interior(blob, lines.lines(), box, width, lines.white());
  if (status == 1) status = lines.write();
  return status;
}

// The list itself stays as it is. Since the flip undoes itself, a second call with the same
// analysis box would bring the blobs back.
int erase_small_blobs(sdk_instance* instance, BOX16 analysis_box) {
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  int status = 1;
  for_each_element<C_BLOB>(instance->small_blobs, [&](C_BLOB* blob) {
    if (status == 1) status = erase_blob_from_page(instance, analysis_box, blob);
  });
  return status;
}
