/*
 * Examines the outline blobs of a word and reports whether their heights are uniform, their
 * bottoms aligned and its tall end blobs alike. The first pass gathers the height figures and also
 * splits blobs that are too wide, so it changes the word. The later steps walk the list afresh and
 * therefore see the pieces. Results go to `out`, except the mark for a single compact blob, which
 * is set on the word itself.
 */
#include "ccmain/word_shape_checks.h"

#include <stdlib.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/list_positions.h"
#include "ccmain/wide_blob_split.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kFieldDataKind = 3;
constexpr int kOwnFit = 4;  // the word's own (fifth) row hypothesis

int32_t height_of(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }
int32_t width_of(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }

// Decides by width against height, with looser limits for field data. With an x-height of 24, a
// blob 20 high and 24 wide (ratio 1.2) is split in field data only, while one 40 wide (ratio 2) is
// split in either case. The test for h > 9 comes first and also keeps a zero height out of the
// division.
bool wants_split(const sdk_instance* instance, bool field, const BOX16& box, float x_height) {
  if (box.null_box()) return false;
  float h = static_cast<float>(height_of(box)), w = static_cast<float>(width_of(box));
  if (h > 9 && h > 0.5f * x_height && w / h > 1.9f) return true;
  bool tall = h > 9 && h > 2.0f / 3.0f * x_height;
  if (field) return tall && (w / h > 1.15f || (instance->special_zone && w / h > 1.75f));
  return instance->special_zone && tall && w / h > 1.75f;
}

}  // namespace

int check_word_shapes(Classifier* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                      const TEXT_BLOCK* block, WORD_SHAPE_CHECKS* out) {
  if (!instance || !word || !word->source_word || !row || !out) return VK_ERR_INVALID_PARAMETER;
  *out = WORD_SHAPE_CHECKS();
  WERD* source = word->source_word;
  if (source->polygonal()) return VK_ERR_INVALID_PARAMETER;
  const bool field = sdk_get_recognition_mode(instance) == kFieldDataKind;

  // Wide blobs: the visit runs over the first N positions of the list as the
  // splits leave it.
  const int32_t n = source->blobs.length();
  int32_t lowest = 32767, highest = -32768, smallest = 32767, largest = -32768, sum = 0, visited = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Looked up by position on every round, because a split may have changed the list since the
    // last one.
    C_BLOB* blob = static_cast<C_BLOB*>(list_element_at(&source->blobs, i));
    if (!blob) break;
    ++visited;
    // Taken before a possible split, so the height figures describe the blob as it was found.
    BOX16 box = blob->bounding_box();
    int32_t h = height_of(box);
    if (box.bottom < lowest) lowest = box.bottom;
    if (box.bottom > highest) highest = box.bottom;
    if (h < smallest) smallest = h;
    if (h > largest) largest = h;
    sum += h;
    if (wants_split(instance, field, box, word->x_height)) {
      int status = split_wide_blob(recogniser, instance, word, row, block, blob);
      // Stops at once: splits already made stay in the word, and `out` keeps its defaults.
      if (status != 1) return status;
    }
  }
  int32_t average = visited > 0 ? sum / visited : 0;
  if (average > 9) {
    // Whole-number division: an average of 25 allows a spread of 2, so heights from 24 to 26 are
    // uniform and 24 to 27 are not. With an average of 9 or less both results keep their defaults.
    int32_t tolerance = average / 10;
    out->uniform_heights = largest - smallest <= tolerance;
    out->aligned_bottoms = highest - lowest <= tolerance;
  }

  // The first and last tall blobs.
  float t = 0.5f * row->x_height;
  // The larger of two limits decides what is tall: an x-height of 30 gives 15, a line size of 60
  // gives 20, so 20 applies.
  float own = source->line_fits[kOwnFit].line_size / 3.0f;
  if (own > t) t = own;
  bool any = false;
  int32_t low_h = 0, high_h = 0;
  BOX16 first_box, last_box;
  if (!source->blobs.is_empty()) {
    const SLINK* first = source->blobs.first();
    const SLINK* p = first;
    do {
      BOX16 box = static_cast<const C_BLOB*>(p)->bounding_box();
      int32_t h = height_of(box);
      // A blob with a null box has no height and counts only if the limit is not above 0.
      bool counts = box.null_box() ? t <= 0 : h >= t;
      if (counts) {
        if (!any) {
          low_h = high_h = h;
          first_box = box;
        }
        if (h < low_h) low_h = h;
        if (h > high_h) high_h = h;
        last_box = box;
        any = true;
      }
      p = p->next;
    } while (p != first);
  }
  // Tall blobs of nearly one height agree without a look at the ends: 30 and 33 pass, 30 and 34 do
  // not.
  if (!any || high_h - low_h <= low_h / 10) {
    out->ends_agree = true;
  } else {
    // Otherwise both ends must be at least twice as high as wide and match closely. Bottoms at 0
    // and 2 with tops at 42 and 40 are each within 2, yet the heights 42 and 38 differ by more
    // than 3 and fail.
    int32_t hf = height_of(first_box), wf = width_of(first_box);
    int32_t hl = height_of(last_box), wl = width_of(last_box);
    if (!first_box.null_box() && hf < 2 * wf)
      out->ends_agree = false;
    else if (!last_box.null_box() && hl < 2 * wl)
      out->ends_agree = false;
    else if (!(first_box.null_box() && last_box.null_box()) && abs(hf - hl) > 3)
      out->ends_agree = false;
    else
      out->ends_agree = abs(first_box.bottom - last_box.bottom) <= 2 && abs(first_box.top - last_box.top) <= 2;
  }

  // A single compact blob.
  out->blob_count = source->blobs.length();
  if (out->blob_count == 1) {
    const C_BLOB* blob = static_cast<const C_BLOB*>(source->blobs.first());
    // One outline without children means a single shape with no hole in it.
    if (blob->outlines.length() == 1 && blob->outlines.first_outline()->children.is_empty()) {
      BOX16 box = blob->bounding_box();
      int32_t h = height_of(box), w = width_of(box);
      if (!box.null_box() && h > instance->min_blob_size && w > instance->min_blob_size) {
        // Share of the box that the blob covers: 330 in a box 20 wide and 22 high gives 0.75, and
        // with a ratio of 1.1 the word is marked. The mark is only set here, never cleared.
        float fill = static_cast<float>(blob->area()) / (static_cast<float>(w) * static_cast<float>(h));
        float ratio = static_cast<float>(h) / static_cast<float>(w);
        if (fill > 0.67f && ratio < 1.5f && ratio > 0.66f) word->square_blob = 1;
      }
    }
  }
  return 1;
}
