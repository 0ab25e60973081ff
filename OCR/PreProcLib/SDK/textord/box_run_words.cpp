/*
 * Turns boxes of a row in progress into finished words. Boxes are pulled off the row one at a
 * time, and their blobs move into local lists, where a joined box extends the blob before it. The
 * lists then go to a new word, which gets flags for its place in the row. Boxes already taken are
 * gone even when a later step fails, so a caller cannot retry with the same boxes.
 */
#include "textord/box_run_words.h"

#include <math.h>

#include <new>

#include "ccstruct/poly_blob.h"
#include "vkstatus.h"

namespace {

// Moves every element of from to the end of to.
void append_all(SLINK_LIST* to, SLINK_LIST* from) {
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

// Takes the box's blob and deletes the box; an outline-coded blob beside a
// polygonal one stays with its maker.
void consume_box(BLOBNBOX* box, bool joined, PBLOB_LIST* polygons, C_BLOB_LIST* outlines) {
  take_box_blob(box, joined, polygons, outlines);
  // Cleared before the deletion, so that it cannot reach a blob now owned by a list or by its
  // maker.
  box->polygon_blob = nullptr;
  box->outline_blob = nullptr;
  BLOBNBOX::destroyer(box);
}

}  // namespace

void take_box_blob(BLOBNBOX* box, bool joined, PBLOB_LIST* polygons, C_BLOB_LIST* outlines) {
  if (box->polygon_blob) {
    POLY_BLOB* blob = box->polygon_blob;
    POLY_BLOB* last = static_cast<POLY_BLOB*>(polygons->last);
    // Boxes A, B and C with only B joined give two blobs, A with B's outlines added, and C. The
    // blob emptied by the merge is deleted.
    if (joined && last) {
      append_all(&last->outlines, &blob->outlines);
      POLY_BLOB::destroyer(blob);
    } else {
      polygons->append_element(blob);
    }
    box->polygon_blob = nullptr;
  } else if (box->outline_blob) {
    C_BLOB* blob = box->outline_blob;
    C_BLOB* last = static_cast<C_BLOB*>(outlines->last);
    if (joined && last) {
      append_all(&last->outlines, &blob->outlines);
      C_BLOB::destroyer(blob);
    } else {
      outlines->append_element(blob);
    }
    box->outline_blob = nullptr;
  }
}

int16_t truncate_to_int16(float v) {
  // Written as a negated test so that NaN, which fails the comparison, comes in here and is told
  // apart by v != v.
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

int make_word_from_box_run(BLOBNBOX_IT* it, int32_t count, bool start_of_row, bool fuzzy_space,
                           bool fuzzy_non_space, uint8_t blanks, WERD** out) {
  if (!it || !out || !it->list()) return VK_ERR_INVALID_PARAMETER;
  PBLOB_LIST polygons;
  C_BLOB_LIST outlines;
  bool row_ended = it->empty();
  for (int32_t i = 0; i < count && !it->empty() && it->data(); ++i) {
    // Read before the extraction, which changes the list. Stopping at the row's last box keeps the
    // iterator from going round to the row's first box.
    bool was_last = it->at_last();
    BLOBNBOX* box = static_cast<BLOBNBOX*>(it->extract());
    consume_box(box, box->joined != 0, &polygons, &outlines);
    it->forward();
    if (was_last || it->empty()) {
      row_ended = true;
      break;
    }
  }
  WERD* word = new (std::nothrow) WERD;
  if (!word) return 2;
  uint8_t blank_count = blanks == 0 ? 1 : blanks;
  // One polygonal blob is enough to make the whole word polygonal.
  int status = polygons.is_empty() ? word->init(&outlines, blank_count, nullptr, 1)
                                   : word->init_polygonal(&polygons, blank_count, nullptr, 1);
  if (status != 1) {
    WERD::destroyer(word);
    return status;
  }
  if (start_of_row) word->set_flag(W_FIRST_IN_ROW, true);
  // The doubtful space wins when both flags are passed.
  if (fuzzy_space)
    word->set_flag(W_FUZZY_SPACE, true);
  else if (fuzzy_non_space)
    word->set_flag(W_FUZZY_NON_SPACE, true);
  if (row_ended) word->set_flag(W_LAST_IN_ROW, true);
  *out = word;
  return 1;
}

int make_real_words(bool single_blob, TO_ROW_LIST* rows, TEXT_ROW_LIST* text_rows) {
  if (!rows || !text_rows) return VK_ERR_INVALID_PARAMETER;
  TO_ROW* row = rows->first_row();
  if (!row) return 1;  // nothing on the block to make a word of
  C_BLOB_LIST blobs;
  PBLOB_LIST unused;
  bool started = false;
  SLINK_ITERATOR it(&row->blob_list);
  while (!it.empty()) {
    BLOBNBOX* box = static_cast<BLOBNBOX*>(it.extract());
    it.forward();
    // The first blob starts the word even when row making marked it joined.
    bool joined = started && (single_blob || box->joined);
    C_BLOB* blob = box->outline_blob;
    // This word is outline-coded: a polygonal blob of the box stays with
    // whoever made it.
    box->polygon_blob = nullptr;
    consume_box(box, joined, &unused, &blobs);
    // A box without an outline blob adds nothing, so it does not count as the start and the next
    // one may still begin the word.
    if (blob) started = true;
  }
  TEXT_ROW* text_row = new (std::nothrow) TEXT_ROW;
  if (!text_row) return 2;
  int status = text_row->init_from_row(row, truncate_to_int16(row->kerning), truncate_to_int16(row->spacing));
  if (status != 1) {
    TEXT_ROW::destroyer(text_row);
    return status;
  }
  WERD* word = new (std::nothrow) WERD;
  if (!word) {
    TEXT_ROW::destroyer(text_row);
    return 2;
  }
  status = word->init(&blobs, 0, nullptr, 0);
  if (status != 1) {
    WERD::destroyer(word);
    TEXT_ROW::destroyer(text_row);
    return status;
  }
  word->set_flag(W_FIRST_IN_ROW, true);
  word->set_flag(W_LAST_IN_ROW, true);
  text_row->words.append_element(word);
  if (text_rows->is_empty()) {
    text_rows->append_element(text_row);
  } else {
    SLINK_ITERATOR rit(text_rows);
    rit.add_after_then_move(text_row);
  }
  return 1;
}
