/*
 * Turns the font configuration matched for each character into italic, bold and font votes, for a
 * word, then for its row and the page. vote_word_fonts has to have filled the words before
 * vote_page_fonts reads them: that one walks the page to gather totals, then walks it again to
 * overwrite words with too few votes. A font id of 255 with zero votes stands for no font. Leading
 * fonts are drawn from a histogram by take_font_vote_mode, called twice for a winner and a
 * runner-up.
 */
#include "ccmain/font_votes.h"

#include <stdlib.h>

#include <initializer_list>

#include "ccmain/control_utilities.h"
#include "ccmain/list_positions.h"
#include "ccstruct/page_result.h"
#include "ccstruct/statistics.h"
#include "classify/classifier.h"
#include "classify/intproto.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kItalicBit = 1, kBoldBit = 2;
constexpr int32_t kNoFontBuckets = 32;

// The font index of the first choice of the list with the character's id,
// or -1 when any link of the chain is missing or out of range.
int32_t font_of(const Classifier* recogniser, const BLOB_CHOICE_LIST* list, int32_t id) {
  if (!list || list->is_empty()) return -1;
  const BLOB_CHOICE* match = nullptr;
  const SLINK* first = list->first();
  const SLINK* p = first;
  do {
    const BLOB_CHOICE* c = static_cast<const BLOB_CHOICE*>(p);
    if (c->unichar_id == id) {
      match = c;
      break;
    }
    p = p->next;
  } while (p != first);
  if (!match) return -1;
  // The way to the font runs from character id to class, class to font set, the match's
  // configuration to an entry of that set, and the entry to a font index. Each index is checked
  // before use, so a gap on the way costs the character its vote and nothing more.
  const INTEGER_TEMPLATES* templates = recogniser->static_templates;
  if (!templates || id < 0 || id >= templates->class_count || id >= MAX_NUM_CLASSES) return -1;
  const INTEGER_CLASS* cls = templates->classes[id];
  if (!cls) return -1;
  int32_t set_id = cls->font_set_id;
  if (set_id < 0 || set_id >= recogniser->font_set_table.count) return -1;
  const FontSet& set = recogniser->font_set_table.entries[set_id];
  // Read as a signed byte, so a stored 255 becomes -1 and is turned away by the next test.
  int32_t config = static_cast<int8_t>(match->config);
  if (config < 0 || config >= set.size || !set.configs) return -1;
  int32_t font = set.configs[config];
  if (font < 0 || font >= recogniser->font_info_table.count) return -1;
  return font;
}

int8_t narrow(int32_t v) { return static_cast<int8_t>(v > 127 ? 127 : (v < -128 ? -128 : v)); }

// Both calls draw on the same histogram, so their order decides which font is first and which
// second. The null row held before the first word of a page is passed over.
void close_row(ROW_RES* row, HISTOGRAM* fonts) {
  if (!row) return;
  row->font_id = row->font_id2 = 255;
  row->font_votes = row->font_votes2 = 0;
  take_font_vote_mode(fonts, &row->font_id, &row->font_votes);
  take_font_vote_mode(fonts, &row->font_id2, &row->font_votes2);
}

// Enough votes means all characters or, in a word of four or more, at least three quarters of
// them, rounded down. With 8 characters m is 6, so 5 votes are short and 6 are not; with 3
// characters 2 votes are short.
bool short_of_votes(int32_t votes, int32_t length) {
  int32_t m = (3 * length) / 4;
  return votes != length && (length < 4 || votes < m);
}

}  // namespace

void take_font_vote_mode(HISTOGRAM* histogram, uint8_t* font_id, int8_t* votes) {
  if (!histogram || histogram->total() <= 0) {
    if (font_id) *font_id = 255;
    if (votes) *votes = 0;
    return;
  }
  int8_t value = 0, count = 0;
  take_histogram_mode(histogram, &value, &count);
  if (font_id) *font_id = static_cast<uint8_t>(value);
  if (votes) *votes = count;
}

int vote_word_fonts(const Classifier* recogniser, const sdk_instance* instance, WERD_RES* word,
                    BLOB_CHOICE_LIST_CLIST* lists) {
  (void)instance;
  if (!recogniser || !word) return VK_ERR_INVALID_PARAMETER;
  int32_t font_count = recogniser->font_info_table.count;
  if (font_count <= 0 || recogniser->font_set_table.count <= 0) return 1;
  HISTOGRAM fonts;
  if (fonts.init(0, font_count) != 1) return 2;
  word->italic_votes = word->bold_votes = 0;
  const WORD_CHOICE* choice = word->best_choice;
  int32_t length = choice ? choice->length() : 0;
  // One font index per character, -1 for a character without a font, kept for the recount below.
  int32_t* font_at = length > 0 ? static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(length))) : nullptr;
  if (length > 0 && !font_at) return 2;
  int32_t italic = 0, bold = 0;
  for (int32_t i = 0; i < length; ++i) {
    const auto* list = static_cast<const BLOB_CHOICE_LIST*>(ptr_list_data_at(lists, i));
    font_at[i] = font_of(recogniser, list, choice->unichar_ids[i]);
    if (font_at[i] < 0) continue;
    uint32_t properties = recogniser->font_info_table.entries[font_at[i]].properties;
    italic += (properties & kItalicBit) ? 1 : 0;
    bold += (properties & kBoldBit) ? 1 : 0;
    fonts.add(font_at[i], 1);
  }
  word->italic_votes = narrow(italic);
  word->bold_votes = narrow(bold);
  word->font_id = word->font_id2 = 255;
  word->font_votes = word->font_votes2 = 0;
  if (fonts.total() > 0) {
    take_font_vote_mode(&fonts, &word->font_id, &word->font_votes);
    take_font_vote_mode(&fonts, &word->font_id2, &word->font_votes2);
  }
  // The first count took in characters of every font; the recount keeps those of the winning font,
  // so the word's face agrees with its font. With 3 characters in an italic font and 2 in a bold
  // one, 3 italic and 2 bold votes become 3 and 0.
  if (word->font_votes > 0) {
    italic = bold = 0;
    for (int32_t i = 0; i < length; ++i) {
      if (font_at[i] < 0 || font_at[i] != word->font_id) continue;
      uint32_t properties = recogniser->font_info_table.entries[font_at[i]].properties;
      italic += (properties & kItalicBit) ? 1 : 0;
      bold += (properties & kBoldBit) ? 1 : 0;
    }
    word->italic_votes = narrow(italic);
    word->bold_votes = narrow(bold);
  }
  free(font_at);
  return 1;
}

// Adds to what the caller already holds, so the totals have to be set beforehand; a null output is
// skipped. The words form a ring, and the walk ends on coming back to the first.
void sum_row_font_votes(const ROW_RES* row, HISTOGRAM* fonts, int8_t* italic, int8_t* bold) {
  if (!row || row->word_results.is_empty()) return;
  const SLINK* first = row->word_results.first();
  const SLINK* p = first;
  do {
    const WERD_RES* w = static_cast<const WERD_RES*>(p);
    if (italic) *italic = static_cast<int8_t>(*italic + w->italic_votes);
    if (bold) *bold = static_cast<int8_t>(*bold + w->bold_votes);
    if (fonts) {
      if (w->font_votes > 0) fonts->add(static_cast<int8_t>(w->font_id), w->font_votes);
      if (w->font_votes2 > 0) fonts->add(static_cast<int8_t>(w->font_id2), w->font_votes2);
    }
    p = p->next;
  } while (p != first);
}

int vote_page_fonts(const Classifier* recogniser, PAGE_RESULT_ITERATOR* page) {
  if (!recogniser || !page) return VK_ERR_INVALID_PARAMETER;
  int32_t buckets = recogniser->font_info_table.count > 0 ? recogniser->font_info_table.count : kNoFontBuckets;
  HISTOGRAM row_fonts, page_fonts;
  if (row_fonts.init(0, buckets) != 1 || page_fonts.init(0, buckets) != 1) return 2;
  int32_t page_italic = 0, page_bold = 0, page_voters = 0;
  ROW_RES* current = nullptr;
  for (WERD_RES* w = page->restart_page(); w; w = page->forward()) {
    if (page->row != current) {
      // A new row closes the one before it, and the histogram is cleared only afterwards because
      // the closing reads it. The last row has no successor and is closed after the loop.
      close_row(current, &row_fonts);
      row_fonts.clear();
      current = page->row;
      if (current) current->italic_votes = current->bold_votes = 0;
    }
    if (current) {
      current->italic_votes += w->italic_votes;
      current->bold_votes += w->bold_votes;
    }
    page_italic += w->italic_votes;
    page_bold += w->bold_votes;
    // A word's italic and bold votes are counted over the characters of
    // its most voted font.
    if (w->font_votes > 0) page_voters += w->font_votes;
    for (HISTOGRAM* h : {&row_fonts, &page_fonts}) {
      h->add(static_cast<int8_t>(w->font_id), w->font_votes);
      h->add(static_cast<int8_t>(w->font_id2), w->font_votes2);
    }
  }
  close_row(current, &row_fonts);
  uint8_t page_font = 255;
  int8_t page_votes = 0;
  take_font_vote_mode(&page_fonts, &page_font, &page_votes);
  // Words short of votes take a face only when most of the page's voting
  // characters were read in it: one stray vote must not turn a page.
  const int8_t italic = 2 * page_italic > page_voters ? 1 : -1;
  // With 50 voting characters, 26 bold ones give 52 > 50 and the answer 1; 25 give 50 and the
  // answer -1, as does a page without voters.
  const int8_t bold = 2 * page_bold > page_voters ? 1 : -1;
  // This walk changes the votes the first one summed, so it has to wait until the page totals are
  // complete.
  for (WERD_RES* w = page->restart_page(); w; w = page->forward()) {
    if (!w->best_choice) continue;
    int32_t length = w->best_choice->length();
    if (short_of_votes(abs(w->italic_votes), length)) w->italic_votes = italic;
    if (short_of_votes(abs(w->bold_votes), length)) w->bold_votes = bold;
    if (short_of_votes(w->font_votes, length)) {
      w->font_id = page_font;
      w->font_votes = page_votes;
    }
  }
  return 1;
}
