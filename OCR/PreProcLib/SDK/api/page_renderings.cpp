/*
 * Walks a page result word by word and turns it into hOCR, plain text, box lines, marked text,
 * word confidences or per-character arrays. Words without a best choice are passed over in each
 * walk, so counts made in a first walk agree with what a second one writes. The text renderers
 * gather their output in a TEXT_OUT and learn of a failed allocation once, when hand_over makes
 * the caller's array. page_text_size sizes the plain text and is also the base of the limit that
 * render_box_text keeps to.
 */
#include "api/page_renderings.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/word_output.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccutil/engine_utilities.h"

namespace {

// A growing text that remembers a failed allocation instead of throwing.
class TEXT_OUT {
 public:
  TEXT_OUT() = default;
  ~TEXT_OUT() { free(data_); }
  TEXT_OUT(const TEXT_OUT&) = delete;
  TEXT_OUT& operator=(const TEXT_OUT&) = delete;

  // Room is kept for a closing zero byte behind the text. With 250 bytes held and 20 to add, 271
  // are needed, so a 256 byte buffer doubles to 512. Once failed_ is set, later adds do nothing,
  // so callers need not test each one.
  void add(const char* text, size_t n) {
    if (failed_ || n == 0) return;
    if (length_ + n + 1 > capacity_) {
      size_t capacity = capacity_ ? capacity_ : 256;
      while (capacity < length_ + n + 1) capacity *= 2;
      // The result goes to a separate pointer first: when realloc fails, data_ still owns the old
      // block and the destructor frees it.
      char* grown = static_cast<char*>(realloc(data_, capacity));
      if (!grown) {
        failed_ = true;
        return;
      }
      data_ = grown;
      capacity_ = capacity;
    }
    memcpy(data_ + length_, text, n);
    length_ += n;
    data_[length_] = '\0';
  }
  void add(const char* text) { add(text, strlen(text)); }
  void add(char c) { add(&c, 1); }
  void add_int(int64_t value) {
    char buffer[24];
    snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    add(buffer);
  }
  // Text of a mark-up attribute or element: the five XML specials escaped.
  void add_escaped(const char* text) {
    for (const char* p = text ? text : ""; *p; ++p) {
      switch (*p) {
        case '&': add("&amp;"); break;
        case '<': add("&lt;"); break;
        case '>': add("&gt;"); break;
        case '"': add("&quot;"); break;
        case '\'': add("&#39;"); break;
        default: add(*p);
      }
    }
  }
  void fail() { failed_ = true; }
  size_t length() const { return length_; }
  // A zero stands for the empty text, so render_marked_text can compare the last character without
  // testing the length.
  char last() const { return length_ ? data_[length_ - 1] : '\0'; }
  bool failed() const { return failed_; }
  // A new array of exactly size bytes (at least the text and its end).
  char* hand_over(size_t size = 0) const {
    if (failed_) return nullptr;
    if (size < length_ + 1) size = length_ + 1;
    // The buffer comes from realloc while callers free with delete[], so the text is copied into a
    // new[] array instead of giving data_ away.
    char* out = new (std::nothrow) char[size];
    if (!out) return nullptr;
    // Zeroing ends the text and clears the spare bytes. It also yields an empty string when
    // nothing was added and data_ is still null.
    memset(out, 0, size);
    if (length_) memcpy(out, data_, length_);
    return out;
  }

 private:
  char* data_ = nullptr;
  size_t length_ = 0, capacity_ = 0;
  bool failed_ = false;
};

// A word without a source word counts as not ending its row.
bool ends_line(const WERD_RES* word) { return word->source_word && word->source_word->flag(W_LAST_IN_ROW); }

const char* choice_text(WORD_CHOICE* choice) {
  const char* text = choice->text.string();
  return text ? text : "";
}

// Byte length of character i of a choice, from its lengths (or 1 each).
int32_t char_bytes(WORD_CHOICE* choice, int32_t i) {
  // Lengths are read as unsigned bytes, and 0 is a possible result, so callers test the value
  // against the remaining text before they use it.
  const char* lengths = choice->unichar_lengths.string();
  if (lengths && choice->unichar_lengths.length() > i) return static_cast<uint8_t>(lengths[i]);
  return 1;
}

int32_t rejected_count(WERD_RES* word) {
  int32_t n = 0;
  for (int16_t i = 0; i < word->reject_map.length(); ++i)
    if (word->reject_map[i].rejected()) ++n;
  return n;
}

// Callers leave the quote of the id attribute open before this call, so the box text has to follow
// it directly. A failed conversion fails the whole output, and the renderer then returns null.
void add_bbox(TEXT_OUT* out, const BOX16& box, int32_t page_height) {
  STRING text;
  if (hocr_write_bbox(box.left, box.bottom, box.right, box.top, page_height, &text) != 1) {
    out->fail();
    return;
  }
  out->add(text.string());
}

// The thresholds scale with d, the height of the current row's letters. With d 30, baselines more
// than 60 apart start a new paragraph whatever the side edges do.
bool new_paragraph(const TEXT_ROW* previous, const TEXT_ROW* current, const BOX16& block) {
  int32_t d = static_cast<int32_t>(current->x_height + current->ascender_rise);
  if (abs(current->box.bottom - previous->box.bottom) > 2 * d) return true;
  int32_t dl = current->box.left - previous->box.left;
  int32_t dr = current->box.right - previous->box.right;
  // Edges that move by like amounts in opposite directions belong to centred lines: with d 30, dl
  // 40 and dr -40 sum to 0 and the paragraph goes on, though each move alone exceeds d.
  if (abs(dl + dr) < d) return false;
  if (abs(dl) > d) return true;
  // The right edge counts only when both rows stop more than d short of the block's right side. A
  // short last row after a full one therefore stays in its paragraph.
  return abs(dr) > d && previous->box.right < block.right - d && current->box.right < block.right - d;
}

}  // namespace

char* render_hocr_page(const PAGE_RENDER_FRAME& frame, PAGE_RESULT* page, int32_t page_number) {
  if (!page) return nullptr;
  TEXT_OUT out;
  out.add("<div class='ocr_page' id='page_");
  out.add_int(page_number);
  out.add("' title='image \"");
  out.add_escaped(frame.image_name);
  out.add("\"; bbox ");
  out.add_int(frame.rect_x);
  out.add(' ');
  out.add_int(frame.rect_y);
  out.add(' ');
  out.add_int(frame.rect_width);
  out.add(' ');
  out.add_int(frame.rect_height);
  out.add("'>\n");
  int32_t blocks = 0, lines = 0, words = 0;
  BLOCK_RESULT* open_block = nullptr;
  ROW_RES* open_row = nullptr;
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* word = it.word; word; word = it.forward()) {
    if (!word->best_choice || !word->source_word || !it.row || !it.block) continue;
    if (it.block != open_block) {
      // Closes the line, the paragraph and the block together, the innermost first.
      if (open_block) out.add("</span>\n</p>\n</div>\n");
      out.add("<div class='ocr_carea' id='block_");
      out.add_int(page_number);
      out.add('_');
      out.add_int(++blocks);
      add_bbox(&out, it.block->block->outline.box, frame.page_height);
      out.add("\n<p class='ocr_par'>\n");
      open_block = it.block;
      // The last line of the previous block was closed with that block. Clearing open_row keeps
      // the next test from closing it again and from comparing rows of two blocks.
      open_row = nullptr;
    }
    if (it.row != open_row) {
      if (open_row) {
        out.add("</span>\n");
        if (new_paragraph(open_row->row, it.row->row, it.block->block->outline.box))
          out.add("</p>\n<p class='ocr_par'>\n");
      }
      out.add("<span class='ocr_line' id='line_");
      out.add_int(page_number);
      out.add('_');
      out.add_int(++lines);
      add_bbox(&out, it.row->row->box, frame.page_height);
      open_row = it.row;
    }
    ++words;
    out.add("<span class='ocr_word' id='word_");
    out.add_int(page_number);
    out.add('_');
    out.add_int(words);
    add_bbox(&out, word->source_word->bounding_box(), frame.page_height);
    out.add("<span class='xocr_word' id='xword_");
    out.add_int(page_number);
    out.add('_');
    // Both spans of a word carry the same number, which runs on through the page and does not
    // restart with a line or block.
    out.add_int(words);
    out.add("' title=\"x_wconf ");
    // The cast cuts towards zero: a certainty of -3.7 is written as -3.
    out.add_int(static_cast<int64_t>(word->best_choice->certainty));
    out.add("\">");
    if (word->bold_votes > 0) out.add("<strong>");
    if (word->italic_votes > 0) out.add("<em>");
    out.add_escaped(choice_text(word->best_choice));
    if (word->italic_votes > 0) out.add("</em>");
    if (word->bold_votes > 0) out.add("</strong>");
    out.add("</span></span>");
    if (!ends_line(word)) out.add(' ');
  }
  // Only what was opened is closed: a page without words stays well formed.
  if (open_block) out.add("</span>\n</p>\n</div>\n");
  out.add("</div>\n");
  return out.hand_over();
}

int32_t page_text_size(PAGE_RESULT* page, int32_t* char_count) {
  // The 2 covers the closing line feed of render_page_text and the zero byte. Words "ab" and "cd"
  // with one rejected character give 2 + 3 + 4 = 9, and chars becomes 3 + 3 = 6.
  int32_t size = 2, chars = 0;
  if (page) {
    PAGE_RESULT_ITERATOR it(page);
    for (WERD_RES* word = it.word; word; word = it.forward()) {
      if (!word->best_choice) continue;
      size += word->best_choice->text.length() + 1 + rejected_count(word);
      chars += word->best_choice->length() + 1;
    }
  }
  if (char_count) *char_count = chars;
  return size;
}

char* render_page_text(PAGE_RESULT* page) {
  if (!page) return nullptr;
  TEXT_OUT out;
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* word = it.word; word; word = it.forward()) {
    if (!word->best_choice) continue;
    out.add(choice_text(word->best_choice));
    out.add(ends_line(word) ? '\n' : ' ');
  }
  out.add('\n');
  // Each word wrote its bytes and one separator, both counted in the size, so the array exceeds
  // the text only by the number of rejected characters.
  return out.hand_over(static_cast<size_t>(page_text_size(page, nullptr)));
}

int render_box_text(sdk_instance* instance, const PAGE_RENDER_FRAME& frame, PAGE_RESULT* page, int32_t page_number,
                    char** out_text) {
  if (!out_text) return 0;
  *out_text = nullptr;
  if (!instance || !page) return 0;
  int32_t chars = 0;
  // Each counted character adds 31 bytes for its box line. A page of one word with 3 single-byte
  // characters, none rejected, gives 6 + 31 * 4 + 130 = 260.
  int64_t size = int64_t(page_text_size(page, &chars)) + 31 * int64_t(chars) + 130;
  TEXT_OUT out;
  // Lifts a height within the region to one on the page, both counted upwards, while rect_y counts
  // from the top. Page height 1000, rect_y 100 and rect_height 300 give 600, so a bottom of 20 is
  // written as 620.
  const int32_t y_offset = frame.page_height - frame.rect_height - frame.rect_y;
  bool full = false;
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* word = it.word; word && !full; word = it.forward()) {
    if (!word->best_choice || !word->outword) continue;
    // The coordinates are turned back on a copy, so outword keeps its normalised form, from which
    // extract_page_characters maps.
    WERD* copy = new (std::nothrow) WERD;
    if (!copy) return 0;
    // This assignment returns a status, and a value other than 1 gives up the whole rendering with
    // *out_text still null.
    if ((*copy = *word->outword) != 1) {
      delete copy;
      return 0;
    }
    copy->baseline_denormalise(instance, &word->denorm);
    const BOX16 word_box = copy->bounding_box();
    const char* text = choice_text(word->best_choice);
    const int32_t text_length = word->best_choice->text.length();
    int32_t at = 0, i = 0;
    for (const SLINK* p = copy->blobs.first(); p && i < word->best_choice->length() && !full; ++i) {
      BOX16 box = static_cast<const POLY_BLOB*>(p)->bounding_box();
      // Characters of a failed word, or with a box that leaves the page, get the box of the whole
      // word. The test comes before the region's offsets are added.
      if (word->failed || box.left < 0 || box.bottom < 0 || box.right > frame.page_width || box.top > frame.page_height)
        box = word_box;
      int32_t n = char_bytes(word->best_choice, i);
      // A byte count that does not fit the text ends this word only; the walk goes on with the
      // next one.
      if (n < 1 || at + n > text_length) break;
      char line[160];
      int used = 0;
      // Blanks separate the fields of a box line, so a blank within the character itself is
      // written as '~'.
      for (int32_t k = 0; k < n; ++k) line[used++] = text[at + k] == ' ' ? '~' : text[at + k];
      used += snprintf(line + used, sizeof line - used, " %d %d %d %d %d\n", box.left + frame.rect_x,
                       box.bottom + y_offset, box.right + frame.rect_x, box.top + y_offset, page_number);
      if (int64_t(out.length()) + used + 1 > size) {
        full = true;  // never past the array the text was sized for
        break;
      }
      out.add(line, static_cast<size_t>(used));
      at += n;
      // The blob list is a ring whose last element points to the first, so coming round again is
      // turned into null to end the loop.
      p = p->next == copy->blobs.first() ? nullptr : p->next;
    }
    delete copy;
    // No further word is started with 129 bytes or fewer left. The lines written so far are still
    // returned, with status 1.
    if (int64_t(out.length()) + 129 >= size) full = true;
  }
  char* text = out.hand_over(static_cast<size_t>(size));
  if (!text) return 0;
  *out_text = text;
  return 1;
}

char* render_marked_text(sdk_instance* instance, PAGE_RESULT* page) {
  if (!instance || !page) return nullptr;
  TEXT_OUT out;
  PAGE_RESULT_ITERATOR it(page);
  // The blank between words is held back until the next word writes something, so no line ends
  // with a separator.
  bool need_space = false;
  for (WERD_RES* word = it.word; word; word = it.forward()) {
    if (!word->best_choice) continue;
    const bool line_end = ends_line(word);
    if (word->garbage_mode != 0) {
      // A run of garbage words on one line shrinks to a single '~', and a word of mode 3 writes
      // nothing at all.
      if (word->garbage_mode != 3 && out.last() != '~') {
        if (need_space) out.add(' ');
        out.add('~');
      }
    } else {
      (void)mark_word_suspects(instance, word);
      if (need_space) out.add(' ');
      const char* text = choice_text(word->best_choice);
      const int32_t text_length = word->best_choice->text.length();
      for (int32_t i = 0, at = 0; i < word->best_choice->length(); ++i) {
        int32_t n = char_bytes(word->best_choice, i);
        if (n < 1 || at + n > text_length) break;
        // The mark goes ahead of its character. Characters past the end of the reject map count as
        // accepted.
        if (i < word->reject_map.length() && word->reject_map[static_cast<int16_t>(i)].rejected()) out.add('^');
        uint32_t code = CHAR_CODE::first_uni(text + at);
        char byte;
        switch (code) {
          case ' ': case '~': byte = '~'; break;
          case 8364: byte = static_cast<char>(162); break;
          case 8220: case 8221: byte = '"'; break;
          case 8216: case 8217: byte = '\''; break;
          case 8226: byte = static_cast<char>(183); break;
          case 8212: byte = '-'; break;
          // Each character becomes one byte: code 233 is written as byte 233, while an unlisted
          // code such as 960 becomes '~'. A blank also turns into '~' above, which leaves real
          // blanks to separate words.
          default: byte = code < 256 ? static_cast<char>(code) : '~';
        }
        out.add(byte);
        at += n;
      }
    }
    if (line_end) out.add('\n');
    // This looks at the text and not just at the word, so a garbage word that wrote nothing at the
    // start of a line asks for no blank.
    need_space = !line_end && out.length() > 0 && out.last() != '\n';
  }
  out.add('\n');
  return out.hand_over();
}

int32_t* word_confidence_list(PAGE_RESULT* page) {
  if (!page) return nullptr;
  int32_t n = 0;
  PAGE_RESULT_ITERATOR counter(page);
  for (WERD_RES* word = counter.word; word; word = counter.forward())
    if (word->best_choice) ++n;
  int32_t* list = new (std::nothrow) int32_t[n + 1];
  if (!list) return nullptr;
  int32_t i = 0;
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* word = it.word; word && i < n; word = it.forward()) {
    if (!word->best_choice) continue;
    list[i++] = certainty_confidence(word->best_choice->certainty);
  }
  // The end mark lies outside the range of the confidences. A page without words yields a list
  // holding just this mark, not null.
  list[i] = -1;
  return list;
}

int32_t mean_word_confidence(PAGE_RESULT* page) {
  int32_t* list = word_confidence_list(page);
  if (!list) return 0;
  int64_t sum = 0;
  int32_t n = 0;
  for (; list[n] >= 0; ++n) sum += list[n];
  delete[] list;
  // The division drops the fraction: 90 and 85 give 175 / 2 = 87. An empty list gives 0 instead of
  // a division by zero.
  return n ? static_cast<int32_t>(sum / n) : 0;
}

// Also takes a partly filled set, as after a failed allocation, because delete[] ignores null. The
// fields are null afterwards, so a second call frees nothing twice.
void free_page_characters(PAGE_CHARACTERS* c) {
  if (!c) return;
  delete[] c->text;
  delete[] c->lengths;
  delete[] c->confidences;
  delete[] c->left;
  delete[] c->bottom;
  delete[] c->right;
  delete[] c->top;
  *c = PAGE_CHARACTERS();
}

namespace {

int32_t map_coordinate(int32_t value, int32_t from_low, int32_t from_extent, int32_t to_low, int32_t to_extent) {
  // A source without extent has no scale and would divide by zero, so the value is only shifted.
  if (from_extent <= 0) return value - from_low + to_low;
  // For example, 30 in a range from 10 with extent 40, mapped to a range from 100 with extent 80,
  // gives 100 + 20 * 80 / 40 = 140. Halves are rounded away from zero.
  double mapped = to_low + double(value - from_low) * to_extent / from_extent;
  return static_cast<int32_t>(mapped < 0 ? mapped - 0.5 : mapped + 0.5);
}

}  // namespace

int32_t extract_page_characters(PAGE_RESULT* page, PAGE_CHARACTERS* out) {
  if (!out) return 0;
  *out = PAGE_CHARACTERS();
  if (!page) return 0;
  // The first walk only counts, with the separators included: words "ab" and "c" make 4 entries
  // and, at one byte each, 4 bytes. The second walk must put exactly one entry for each one
  // counted here.
  int64_t entries = 0, bytes = 0;
  bool first = true;
  PAGE_RESULT_ITERATOR counter(page);
  for (WERD_RES* word = counter.word; word; word = counter.forward()) {
    if (!word->best_choice) continue;
    if (!first) {
      ++entries;
      ++bytes;
    }
    first = false;
    entries += word->best_choice->length();
    bytes += word->best_choice->text.length();
  }
  // The upper bound keeps the entry count within the int32_t that is returned.
  if (entries == 0 || entries > INT32_MAX / 4) return 0;
  PAGE_CHARACTERS c;
  c.text = new (std::nothrow) char[bytes + 1];
  c.lengths = new (std::nothrow) int32_t[entries];
  c.confidences = new (std::nothrow) float[entries];
  c.left = new (std::nothrow) int32_t[entries];
  c.bottom = new (std::nothrow) int32_t[entries];
  c.right = new (std::nothrow) int32_t[entries];
  c.top = new (std::nothrow) int32_t[entries];
  if (!c.text || !c.lengths || !c.confidences || !c.left || !c.bottom || !c.right || !c.top) {
    free_page_characters(&c);
    return 0;
  }
  int64_t n = 0, at_text = 0;
  first = true;
  // Appends one entry to all the arrays at once, so that index n means the same character in each
  // of them.
  auto put = [&](const char* bytes_in, int32_t length, float confidence, const BOX16& box) {
    memcpy(c.text + at_text, bytes_in, static_cast<size_t>(length));
    at_text += length;
    c.lengths[n] = length;
    c.confidences[n] = confidence;
    c.left[n] = box.left;
    c.bottom[n] = box.bottom;
    c.right[n] = box.right;
    c.top[n] = box.top;
    ++n;
  };
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* word = it.word; word; word = it.forward()) {
    WORD_CHOICE* choice = word->best_choice;
    if (!choice) continue;
    if (!first) put(" ", 1, 0.0f, BOX16());
    first = false;
    // A certainty of -4 gives 80, and -20 or less gives 0. All characters of a word share its
    // value.
    float confidence = 5.0f * choice->certainty + 100.0f;
    if (confidence < 0) confidence = 0;
    const BOX16 page_box = word->source_word ? word->source_word->bounding_box() : BOX16();
    const BOX16 blob_union = word->outword ? word->outword->bounding_box() : BOX16();
    const SLINK* blob = word->outword ? word->outword->blobs.first() : nullptr;
    const char* text = choice_text(choice);
    const int32_t text_length = choice->text.length();
    for (int32_t i = 0, at = 0; i < choice->length(); ++i) {
      int32_t length = char_bytes(choice, i);
      // A character whose bytes do not fit keeps its entry with length 0. Dropping it would break
      // the agreement with the counted entries.
      if (length < 1 || at + length > text_length) length = 0;
      BOX16 box;
      if (blob) {
        BOX16 b = static_cast<const POLY_BLOB*>(blob)->bounding_box();
        int32_t fw = blob_union.right - blob_union.left, fh = blob_union.top - blob_union.bottom;
        int32_t tw = page_box.right - page_box.left, th = page_box.top - page_box.bottom;
        // Right and top are mapped from the same low corner and extent as left and bottom, so the
        // blob union's edges land on the edges of the page box.
        box = BOX16(int16_t(map_coordinate(b.left, blob_union.left, fw, page_box.left, tw)),
                    int16_t(map_coordinate(b.bottom, blob_union.bottom, fh, page_box.bottom, th)),
                    int16_t(map_coordinate(b.right, blob_union.left, fw, page_box.left, tw)),
                    int16_t(map_coordinate(b.top, blob_union.bottom, fh, page_box.bottom, th)));
        blob = blob->next == word->outword->blobs.first() ? nullptr : blob->next;
      }
      put(text + at, length, confidence, box);
      at += length;
    }
  }
  c.text[at_text] = '\0';
  *out = c;
  return static_cast<int32_t>(n);
}
