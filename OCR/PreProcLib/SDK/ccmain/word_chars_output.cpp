#include "ccmain/word_chars_output.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_style.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "ccutil/engine_utilities.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"
#include "vkstatus.h"

namespace {

constexpr uint16_t kFixedPitchFlag = 0x100;
constexpr uint8_t kNoHeightClass = 255;

// Source-image placement of recognition-image points.
struct OUTPUT_MAPPING {
  float x_factor = 1.0f;
  float y_factor = 1.0f;
  int32_t border = 0;
  int32_t y0 = 0;
  int16_t column(float x) const { return static_cast<int16_t>(static_cast<int32_t>(x / x_factor) - border); }
  int16_t row(float y) const { return static_cast<int16_t>(y0 - static_cast<int32_t>(y / y_factor)); }
};

OUTPUT_MAPPING output_mapping(const sdk_instance* instance, const TEXT_BLOCK* block) {
  OUTPUT_MAPPING m;
  m.x_factor = instance->image_scale_x > 0.0f ? instance->image_scale_x : 1.0f;
  m.y_factor = instance->image_scale_y > 0.0f ? instance->image_scale_y : 1.0f;
  m.border = instance->engine && instance->engine->output_border_on ? instance->engine->output_border : 0;
  if (instance->script_class == 2 && instance->recognition_module_type == 0 && instance->page_image)
    m.y0 = instance->page_image->ysize - 1;
  else if (block)
    m.y0 = block->image_top + block->image_height - 1 - m.border;
  return m;
}

int32_t word_point_size(const sdk_instance* instance, const TEXT_ROW* row) {
  if (!row) return 0;
  float x_height = row->x_height, fixed = row->x_height_fixed;
  float ascender = row->ascender_rise, descender = row->descender_drop;
  float x = fixed > 0.0f ? fixed : x_height;
  if (fixed > 0.0f && x_height > 0.0f) {
    ascender = ascender * fixed / x_height;
    descender = descender * fixed / x_height;
  }
  float scale = instance->base_scale > 0.0f ? instance->base_scale : 1.0f;
  int32_t pixels = static_cast<int32_t>((x + ascender - descender) / scale);
  int32_t size = point_size_from_pixels(pixels, instance->resolution);
  if (size > 255) size = 255;
  if (size < 0) size = 0;
  return size;
}

// The word's own baseline when it has one, else the row's.
const QUAD_SPLINE* word_baseline(const WERD* source, const TEXT_ROW* row) {
  if (source && source->has_own_baseline && source->current_line_fit &&
      source->current_line_fit->spline.segment_count() > 0)
    return &source->current_line_fit->spline;
  return row ? &row->baseline : nullptr;
}

void baselines_at(const sdk_instance* instance, const QUAD_SPLINE* spline, const TEXT_BLOCK* block,
                  const OUTPUT_MAPPING& m, float left, int16_t* baseline, int16_t* deskewed) {
  float y = spline && spline->segment_count() > 0 ? static_cast<float>(spline->y(static_cast<double>(left))) : 0.0f;
  *baseline = static_cast<int16_t>(m.y0 - static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(y)) / m.y_factor));
  float y_turned = y;
  if (instance->deskew_baseline && block) {
    double g = instance->skew_gradient;
    double root = sqrt(1.0 + g * g);
    double bottom = block->outline.box.bottom;
    y_turned = static_cast<float>(bottom + floor((y - bottom) / root - (left - block->outline.box.left) * g / root + 0.5));
  }
  *deskewed = static_cast<int16_t>(m.y0 - static_cast<int32_t>(y_turned / m.y_factor));
}

uint8_t first_blanks(const sdk_instance* instance, const WERD* source) {
  uint8_t blanks = source ? source->blank_count : 0;
  if (blanks == 0 && instance->engine->mark_unrecognised && !(source && source->flag(W_FIRST_IN_ROW))) blanks = 1;
  return blanks;
}

uint8_t confidence_of(const sdk_instance* instance, WERD_RES* word, int32_t i, bool space) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  int32_t value;
  if (s.word_confidence) {
    value = certainty_confidence(word->best_choice->certainty);
  } else if (s.accept_all_rejects) {
    value = space ? 60 : 100;
  } else {
    value = i < word->reject_map.length() && word->reject_map[static_cast<int16_t>(i)].rejected() ? 60 : 100;
  }
  return static_cast<uint8_t>(value > 100 ? 100 : value);
}

const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET* set, const char* text, int32_t length) {
  if (!set || length < 1) return nullptr;
  int id = set->unichar_to_id_len(text, length);
  return id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}

bool is_bracket(char c) { return c && strchr("()/[\\]{}", c) != nullptr; }

// Bold, italic and the other measurements of one character.
struct MEASURED_STYLE {
  CHAR_STYLE style;
  uint8_t serif = 0;
  uint8_t bits = 0;
};

int measure_style(sdk_instance* instance, WERD* source, const ROW_RES* row, POLY_BLOB* blob, int32_t size,
                  char first, MEASURED_STYLE* out) {
  const TEXT_ROW* text_row = row ? row->row : nullptr;
  if (source && source->italic_word) {
    BOX16 box = blob->bounding_box();
    const QUAD_SPLINE* spline = word_baseline(source, text_row);
    float base = spline && spline->segment_count() > 0 ? static_cast<float>(spline->y(static_cast<double>(box.left))) : 0.0f;
    blob->shear(0.11f, base);
  }
  // Letters whose flags are set here rather than measured: plain ones
  // are upright and serifless too.
  const bool plain = first && strchr("72Zz", first);
  const bool upright = plain || (first && strchr("0569Oo", first));
  const bool serifless = plain || (first && strchr("3569E", first));
  // Measured only where read.
  const bool italic_set = (source && source->italic_word) || upright;
  // Both measures start from the blob's outer box.
  const BOX16 outer = blob_outer_box(blob);
  int status = measure_char_style(instance, blob, size, text_row, &out->style, !italic_set, outer);
  if (status != 1) return status;
  if (!serifless) {
    status = detect_serifs(instance, blob, text_row, &out->serif, outer);
    if (status != 1) return status;
  }
  if (source && source->italic_word) out->style.italic = 1;
  if (upright) {
    out->style.italic = 0;
    out->style.has_stems = 0;
  }
  if (serifless) out->serif = 0;
  out->bits = static_cast<uint8_t>((out->style.italic == 1 ? 2 : 0) | (out->style.bold_score > 499 ? 1 : 0));
  if (plain) out->bits = 0;
  return 1;
}

// One marker record for a word that has no characters to show.
void output_whole_word(sdk_instance* instance, WERD_RES* word, const TEXT_BLOCK* block, const ROW_RES* row,
                       const OUTPUT_MAPPING& m, int32_t size) {
  const WERD* source = word->source_word;
  BOX16 box = source ? source->bounding_box() : BOX16(0, 0, 0, 0);
  RESBUF_CHAR_VALUES v;
  v.left = m.column(box.left);
  v.right = m.column(box.right);
  v.top = m.row(box.top);
  v.bottom = m.row(box.bottom);
  v.certainty = word->best_choice ? word->best_choice->certainty : 0.0f;
  v.proportional = word_spacing_class(word, row);
  v.confidence = 60;
  v.point_size = static_cast<uint8_t>(size);
  v.blanks = first_blanks(instance, source);
  v.style = static_cast<uint8_t>((word->word_italic ? 2 : 0) | (word->word_bold ? 1 : 0));
  v.kind = 1;
  v.line_end = source && source->flag(W_LAST_IN_ROW) ? 1 : 0;
  v.word_end = 1;
  v.marker = word->end_mark != 0;
  v.failed = word->failed != 0;
  baselines_at(instance, word_baseline(source, row ? row->row : nullptr), block, m, box.left, &v.baseline,
               &v.baseline_deskewed);
  v.block = block;
  v.row = row;
  v.joined_line = source ? source->joined_line : 0;
  resbuf_append_char(instance, static_cast<int16_t>(static_cast<uint8_t>(instance->engine->reject_marker[0])), v);
}

}  // namespace

int32_t point_size_from_pixels(int32_t pixels, int32_t resolution) {
  if (resolution <= 0) resolution = 300;
  return static_cast<int32_t>(pixels * 72.0 / resolution + 0.4);
}

int32_t point_size_keep_close(int32_t pixels, int32_t resolution, int32_t previous) {
  int32_t size = point_size_from_pixels(pixels, resolution);
  return size - previous >= 2 || previous - size >= 2 ? size : previous;
}

uint8_t word_spacing_class(const WERD_RES* word, const ROW_RES* row) {
  if (word->spacing_votes > 2) return word->spacing_class;
  if (row && row->spacing_votes > 8) return row->spacing_class;
  return word->source_word && word->source_word->flag(kFixedPitchFlag) ? 0 : 1;
}

void blob_height_classes(const SLINK_LIST* blobs, uint8_t* classes, int32_t* tops, int32_t* bottoms) {
  int32_t i = 0;
  for_each_element<POLY_BLOB>(*const_cast<SLINK_LIST*>(blobs), [&](POLY_BLOB* blob) {
    BOX16 box = blob->bounding_box();
    tops[i] = box.top;
    bottoms[i] = box.bottom;
    classes[i] = static_cast<uint8_t>((box.bottom < 50 ? 2 : 0) | (box.top > 210 ? 1 : 0));
    ++i;
  });
}

void word_height_classes(int32_t n, const uint8_t* kinds, const uint8_t* upper, const uint8_t* brackets,
                         const int32_t* tops, const int32_t* bottoms, uint8_t* classes) {
  int32_t letters = 0, uppers = 0, digits = 0, bracket_count = 0, plain = 0;
  for (int32_t i = 0; i < n; ++i) {
    letters += kinds[i] == 1;
    uppers += kinds[i] == 1 && upper[i];
    digits += kinds[i] == 2;
    bracket_count += brackets[i] != 0;
    plain += classes[i] == 0;
  }
  if (plain == n && digits + bracket_count + letters == plain && uppers == letters) {
    // Only capitals, digits and brackets of one height: nothing to correct.
    for (int32_t i = 0; i < n; ++i) classes[i] = kNoHeightClass;
    return;
  }
  if (!(letters > n / 2 && n > 2)) return;
  if (uppers > n / 2 || (letters != 1 && uppers > letters / 2)) {
    double sum = 0;
    int32_t lowest = 0, count = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (kinds[i] != 1 || !upper[i]) continue;
      sum += tops[i];
      if (count == 0 || tops[i] < lowest) lowest = tops[i];
      ++count;
    }
    double mean = count ? sum / count : 0.0;
    int32_t limit = (static_cast<int32_t>(mean * 0.85) + lowest) / 2;
    for (int32_t i = 0; i < n; ++i) classes[i] = tops[i] >= limit ? 1 : 0;
    return;
  }
  int32_t sum = 0, count = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t height = tops[i] - bottoms[i];
    if ((kinds[i] == 1 && upper[i]) || bottoms[i] <= 59 || height < 80 || height > 135) continue;
    sum += height;
    ++count;
  }
  int32_t h = count ? sum / count : 256;
  int32_t first_height = tops[0] - bottoms[0];
  classes[0] = tops[0] > 224 || (bottoms[0] > 60 && first_height > h * 12 / 10) ? 1 : 0;
  bool first_seen = false;
  for (int32_t i = 1; i < n; ++i) {
    if (kinds[i] == 0) continue;
    if (!first_seen) {
      first_seen = true;
      continue;
    }
    if (bottoms[i] < 55 || tops[i] - bottoms[i] < h * 13 / 10) classes[i] = 0;
  }
}

int output_word_chars(sdk_instance* instance, WERD_RES* word, const TEXT_BLOCK* block, const ROW_RES* row,
                      STRING* text, STRING* lengths, const CHAR_CODE_SET* charset) {
  if (!instance || !instance->engine || !word || !text || !lengths) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  const char marker = s.reject_marker[0];
  const OUTPUT_MAPPING m = output_mapping(instance, block);
  const TEXT_ROW* text_row = row ? row->row : nullptr;
  WERD* source = word->source_word;
  const int32_t size = word_point_size(instance, text_row);

  if (source && source->flag(W_FIRST_IN_ROW) && ocrshell_result_count(instance) <= 127) {
    if (resbuf_send_text(instance, 1) != RESBUF_OK) return 1;  // the reader is gone: the word is left out
  }

  const int32_t n = lengths->length();
  if (n == 0) {
    if (s.mark_unrecognised) output_whole_word(instance, word, block, row, m, size);
    return 1;
  }
  if (!word->outword || !word->best_choice) return 1;

  WERD* working = nullptr;
  int status = word->outword->clone(&working);
  if (status != 1) return status;
  struct WORD_HOLDER {
    WERD* w;
    ~WORD_HOLDER() { delete_werd(w); }
  } holder{working};

  try {
    std::vector<POLY_BLOB*> blobs;
    for_each_element<POLY_BLOB>(working->blobs, [&](POLY_BLOB* b) { blobs.push_back(b); });
    const int32_t blob_count = static_cast<int32_t>(blobs.size());
    std::vector<BLOB_CHOICE_LIST*> choice_lists;
    if (word->best_choice->blob_choices) {
      PTR_ITERATOR it(word->best_choice->blob_choices);
      for (int32_t i = 0; i < word->best_choice->blob_choices->length(); ++i) {
        choice_lists.push_back(static_cast<BLOB_CHOICE_LIST*>(it.data()));
        it.forward();
      }
    }
    const char* bytes = text->string();
    const char* lens = lengths->string();

    // Height classes in normalised units, before the blobs go back to the image.
    std::vector<uint8_t> classes;
    bool modal = instance->recognition_mode >= 1 && instance->recognition_mode <= 4;
    if (!choice_lists.empty() && static_cast<int32_t>(choice_lists.size()) == blob_count && !modal) {
      classes.assign(static_cast<size_t>(blob_count), 0);
      std::vector<int32_t> tops(static_cast<size_t>(blob_count)), bottoms(static_cast<size_t>(blob_count));
      std::vector<uint8_t> kinds(static_cast<size_t>(blob_count)), upper(static_cast<size_t>(blob_count)),
          brackets(static_cast<size_t>(blob_count));
      blob_height_classes(&working->blobs, classes.data(), tops.data(), bottoms.data());
      int32_t chars = n < blob_count ? n : blob_count;
      int32_t offset = 0;
      for (int32_t i = 0; i < chars; ++i) {
        int32_t len = static_cast<uint8_t>(lens[i]);
        const CHAR_CODE_SLOT* slot = slot_of(charset, bytes + offset, len);
        if (slot && slot->is_alpha) {
          kinds[i] = 1;
          upper[i] = slot->is_upper;
        } else if (slot && slot->is_digit) {
          kinds[i] = 2;
        } else {
          brackets[i] = is_bracket(bytes[offset]);
        }
        offset += len;
      }
      word_height_classes(chars, kinds.data(), upper.data(), brackets.data(), tops.data(), bottoms.data(),
                          classes.data());
    }

    working->baseline_denormalise(instance, &word->denorm);
    uint8_t rotated = 0;
    if (source && source->vertical && blob_count > 0) {
      BOX16 box = blobs[0]->bounding_box_recomputed();
      FLOAT_POINT centre{(box.left + box.right) / 2.0f, (box.bottom + box.top) / 2.0f};
      blobs[0]->rotate_about(FLOAT_POINT{0.0f, -1.0f}, centre);
      rotated = 1;
    }

    const bool measure = instance->recognize_font_attributes && instance->recognition_mode != 4 &&
                         instance->recognition_mode != 1 && !instance->wide_script;
    const uint8_t spacing = word_spacing_class(word, row);
    const QUAD_SPLINE* baseline = word_baseline(source, text_row);
    const bool ends_line = source && source->flag(W_LAST_IN_ROW);
    uint8_t blanks = first_blanks(instance, source);
    int32_t offset = 0;
    for (int32_t i = 0; i < n && i < blob_count; ++i) {
      const int32_t len = static_cast<uint8_t>(lens[i]);
      const char* ch = bytes + offset;
      const bool space = len == 1 && ch[0] == ' ';
      POLY_BLOB* blob = blobs[static_cast<size_t>(i)];
      BOX16 box = blob->bounding_box_recomputed();
      if (instance->script_class == 5 && instance->page_image) {
        int32_t w = static_cast<int32_t>(instance->page_image->xsize * m.x_factor);
        int32_t h = static_cast<int32_t>(instance->page_image->ysize * m.y_factor);
        auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
        box.left = static_cast<int16_t>(clamp(box.left, 0, w - 2));
        box.bottom = static_cast<int16_t>(clamp(box.bottom, 0, h - 2));
        box.right = static_cast<int16_t>(clamp(box.right, box.left + 1, w - 1 > box.left + 1 ? w - 1 : box.left + 1));
        box.top = static_cast<int16_t>(clamp(box.top, box.bottom + 1, h - 1 > box.bottom + 1 ? h - 1 : box.bottom + 1));
      }
      MEASURED_STYLE style;
      if (measure) {
        status = measure_style(instance, source, row, blob, size, ch[0], &style);
        if (status != 1) return status;
      }

      RESBUF_CHAR_VALUES v;
      v.left = m.column(box.left);
      v.right = m.column(box.right);
      v.top = m.row(box.top);
      v.bottom = m.row(box.bottom);
      v.certainty = word->best_choice->certainty;
      v.proportional = spacing;
      v.confidence = confidence_of(instance, word, i, space);
      v.point_size = static_cast<uint8_t>(size);
      v.blanks = blanks;
      v.style = style.bits;
      v.kind = 1;
      v.sub_bit = 0;
      bool last = i == n - 1 || i == blob_count - 1;
      v.word_end = last ? 1 : 0;
      bool line_end = last && ends_line;
      if (!line_end && ends_line && s.accept_all_rejects) {
        line_end = true;  // only spaces follow in a line-ending word
        for (int32_t j = i + 1, o = offset + len; j < n; o += static_cast<uint8_t>(lens[j]), ++j)
          if (!(static_cast<uint8_t>(lens[j]) == 1 && bytes[o] == ' ')) line_end = false;
      }
      v.line_end = line_end ? 1 : 0;
      v.marker = false;
      v.failed = word->failed != 0;
      baselines_at(instance, baseline, block, m, box.left, &v.baseline, &v.baseline_deskewed);
      v.block = block;
      v.row = row;
      v.joined_line = source ? source->joined_line : 0;

      if (s.accept_all_rejects && space && !s.mark_unrecognised) {
        // an accepted space is not shown
      } else if (space || len == 15) {
        resbuf_append_char(instance, static_cast<int16_t>(static_cast<uint8_t>(marker)), v);
      } else {
        RESBUF_RECOGNISED_VALUES r;
        r.text = ch;
        r.text_length = len;
        r.stroke_width = style.style.stroke_width;
        r.reference_height = style.style.reference_height;
        r.choices = i < static_cast<int32_t>(choice_lists.size()) ? choice_lists[static_cast<size_t>(i)] : nullptr;
        r.word_tag = source ? source->creator_tag : 0;
        r.charset = charset;
        r.best_choice = word->best_choice;
        r.bullet_word = word->bullet_word != 0;
        r.height_class = classes.empty() ? kNoHeightClass : classes[static_cast<size_t>(i)];
        r.rotated = rotated;
        r.serif = style.serif;
        r.bold_score = style.style.bold_score;
        r.stroke_exact = style.style.stroke_exact;
        r.has_stems = style.style.has_stems;
        r.blob_tag = blob->cell_mark;
        resbuf_append_recognised_char(instance, v, r);
      }
      blanks = 0;
      offset += len;
    }
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}
