/*
 * Answers small questions about histograms, float arrays and word choices, and equips a second
 * recogniser instance with the settings of the first. The counting helpers keep no state between
 * calls and read the choice, extent table or histogram they are given. The two worker functions
 * belong together: the worker's language data is loaded for the mode found in its own instance, so
 * the settings have to be copied before prepare_worker runs.
 */
#include "ccmain/control_utilities.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/instance_language_setup.h"
#include "ccstruct/choices.h"
#include "ccstruct/statistics.h"
#include "vkstatus.h"

void take_histogram_mode(HISTOGRAM* histogram, int8_t* value, int8_t* count) {
  if (!histogram) return;
  int8_t narrowed = static_cast<int8_t>(histogram->mode());
  int32_t pile = histogram->pile_count(narrowed);
  // The taken amount has to fit a signed byte. A pile of 300 reports 127 and keeps 173, so a later
  // call can return the same value again.
  int32_t taken = pile > 126 ? 127 : pile;
  if (value) *value = narrowed;
  if (count) *count = static_cast<int8_t>(taken);
  histogram->add(narrowed, -taken);
}

// Compares every pair, each value also counting itself. For 10, 11, 12.4 and 30, the value 11 has
// three within reach; with a fraction of 0.5 that beats 2 and 11 is returned. With 0.75 the three
// do not exceed 3, and the result is 0.
float dominant_value(const float* values, int32_t count, float fraction) {
  if (!values || count <= 0) return 0.0f;
  int32_t best = 0, best_count = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t near = 0;
    for (int32_t j = 0; j < count; ++j)
      if (fabsf(values[j] - values[i]) <= 1.5f) ++near;
    if (near > best_count) {
      best_count = near;
      best = i;
    }
  }
  return best_count > fraction * count ? values[best] : 0.0f;
}

int32_t count_listed_chars(const WORD_CHOICE* choice) {
  if (!choice) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < choice->length(); ++i)
    for (int32_t id : kSizeOnlyCaseIds)
      if (choice->unichar_ids[i] == id) {
        ++n;
        break;
      }
  return n;
}

int32_t count_height_consistent_chars(const sdk_instance* instance, const WORD_CHOICE* choice) {
  if (!instance || !choice) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < choice->length(); ++i) {
    int32_t id = choice->unichar_ids[i];
    if (id < 0 || id >= kCharExtentCount) continue;
    const CHAR_EXTENT& e = instance->char_extents.entries[id];
    // An entry whose top is not above its bottom gives no height to compare with, so its character
    // is left out.
    if (e.top <= e.bottom) continue;
    int32_t bottom = choice->value_b[i], top = choice->value_c[i];
    int32_t expected = e.top - e.bottom, height = top - bottom;
    // The height test is needed beside the edge tests, since edges moving apart add up. Against an
    // extent of 64 to 192, a character from 40 to 220 passes both edges (24 and 28) but is 52 too
    // tall.
    if (abs(e.top - top) <= 31 && abs(e.bottom - bottom) <= 31 && abs(expected - height) < 32) ++n;
  }
  return n;
}

void copy_instance_settings(const sdk_instance* main, sdk_instance* worker) {
  if (!main || !worker || main == worker) return;
  worker->special_pass = main->special_pass;
  worker->special_zone = main->special_zone;
  worker->chop_enabled = main->chop_enabled;
  worker->accept_string_output = main->accept_string_output;
  worker->adaption_mode_bits = main->adaption_mode_bits;
  worker->minimal_accept_adaption = main->minimal_accept_adaption;
  worker->minimal_accept_companion = main->minimal_accept_companion;
  worker->pass_recognition_mode = main->pass_recognition_mode;
  worker->output_extra_step = main->output_extra_step;
  worker->minimal_rejection = main->minimal_rejection;
  worker->discard_noise_like = main->discard_noise_like;
  worker->layout_scale = main->layout_scale;
  worker->layout_scale_x = main->layout_scale_x;
  worker->layout_scale_y = main->layout_scale_y;
  // Through the setter, so the worker takes the mode's data-file name too.
  sdk_set_recognition_mode(worker, main->recognition_mode);
  worker->auto_second_pass = main->auto_second_pass;
  worker->not_table_zone = main->not_table_zone;
  worker->row_making = main->row_making;
}

int Recognizer::prepare_worker(Recognizer* worker, sdk_instance* worker_instance) {
  if (!worker || !worker_instance) return VK_ERR_INVALID_PARAMETER;
  return load_special_language_data(worker, worker_instance, this, worker_instance->recognition_mode);
}

void count_dotted_punctuation(const sdk_instance* instance, PTR_ITERATOR* positions, int32_t* count) {
  if (!instance || !positions || !count) return;
  positions->move_to_first();
  if (positions->empty()) return;
  const CHAR_ID_TABLE& ids = instance->char_ids;
  while (!positions->at_last()) {
    const auto* list = static_cast<const BLOB_CHOICE_LIST*>(positions->data());
    const BLOB_CHOICE* top = list ? list->first_choice() : nullptr;
    // The sign test keeps a negative id from matching a mark whose table entry is negative too.
    if (top && top->unichar_id >= 0 &&
        (top->unichar_id == ids.semicolon || top->unichar_id == ids.colon || top->unichar_id == ids.full_stop))
      ++*count;
    positions->forward();
  }
  positions->move_to_first();
}
