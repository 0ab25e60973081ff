// Text renderings of a recognised page: hOCR mark-up, plain text, character
// box lines, marked text and word confidences. Each walks the page result
// word by word; coordinates inside the engine grow upwards and are turned
// as each format needs. Results are new character (or int32) arrays that
// the caller frees as arrays; none when out of memory.
#ifndef ENGINE_PAGE_RENDERINGS_H
#define ENGINE_PAGE_RENDERINGS_H

#include <stdint.h>

struct PAGE_RESULT;
struct sdk_instance;

// Where the recognised region sits in the image, and the image's name.
struct PAGE_RENDER_FRAME {
  const char* image_name = nullptr;  // none: the empty name
  int32_t rect_x = 0, rect_y = 0, rect_width = 0, rect_height = 0;
  int32_t page_width = 0, page_height = 0;
};

char* render_hocr_page(const PAGE_RENDER_FRAME& frame, PAGE_RESULT* page, int32_t page_number);
char* render_page_text(PAGE_RESULT* page);
// 1 with the text in *out, 0 when nothing was done (*out none).
int render_box_text(sdk_instance* instance, const PAGE_RENDER_FRAME& frame, PAGE_RESULT* page, int32_t page_number,
                    char** out);
char* render_marked_text(sdk_instance* instance, PAGE_RESULT* page);
// One value a word, 5 x certainty + 100 held to 0..100, then -1.
int32_t* word_confidence_list(PAGE_RESULT* page);
int32_t mean_word_confidence(PAGE_RESULT* page);
// The size of the plain text: 2, and for every word with a best choice its
// text bytes, 1 and its rejected characters; *char_count (may be none):
// the characters plus one a word.
int32_t page_text_size(PAGE_RESULT* page, int32_t* char_count);

// Every character of the page with a separating " " (empty box) before each
// word after the first: the entry count, and new arrays (freed as arrays)
// of all entry bytes and per entry its byte count, confidence (5 x the
// word's certainty + 100, at least 0) and box, each character's blob box
// mapped from the normalised word onto the word's page box. 0 with no
// arrays for a page without characters or when out of memory.
struct PAGE_CHARACTERS {
  char* text = nullptr;
  int32_t* lengths = nullptr;
  float* confidences = nullptr;
  int32_t* left = nullptr;
  int32_t* bottom = nullptr;
  int32_t* right = nullptr;
  int32_t* top = nullptr;
};
int32_t extract_page_characters(PAGE_RESULT* page, PAGE_CHARACTERS* out);
void free_page_characters(PAGE_CHARACTERS* characters);

#endif
