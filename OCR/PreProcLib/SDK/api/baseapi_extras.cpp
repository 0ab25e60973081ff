// Extra operations of the API object that no other part of the engine
// calls: a rectangle of a raw image read as text, the page image cleared,
// the recognition passes run on a block list, the page's characters, and
// the dictionary and adapted-template accessors.
#include <new>

#include "Engine/sdk_instance.h"
#include "api/baseapi.h"
#include "api/image_thresholder.h"
#include "api/page_renderings.h"
#include "api/recognizer.h"
#include "ccmain/plain_choice_words.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/page_result.h"
#include "vkstatus.h"

char* RecBaseAPI::RecognizeRectText(sdk_instance* instance, PAGE_RESULT* page, const uint8_t* pixels,
                                    int32_t bytes_per_pixel, int32_t bytes_per_line, int32_t left, int32_t top,
                                    int32_t width, int32_t height, uint8_t flag) {
  if (!recog_ || width < 10 || height < 10 || bytes_per_line <= 0) return nullptr;
  int32_t pixel_bits = bytes_per_pixel > 0 ? bytes_per_pixel * 8 : 1;
  if (AttachRawImage(pixels, bytes_per_line * 8 / pixel_bits, top + height, bytes_per_pixel, bytes_per_line) != 1)
    return nullptr;
  if (SelectRectangle(left, top, width, height) != 1) return nullptr;
  return BuildPageText(instance, page, flag);
}

void RecBaseAPI::ClearImage(sdk_instance* instance) {
  if (page_thresholder_) page_thresholder_->Clear();
  (void)ResetPageState();
  if (instance && instance->page_image) instance->page_image->destroy();
}

PAGE_RESULT* RecBaseAPI::run_page_loop(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT* page,
                                       SDK_PROGRESS_MONITOR* monitor, int32_t pass) {
  if (!recog_ || !instance || !instance->engine) return page;
  if (!page) {
    if (!blocks) return nullptr;
    page = new (std::nothrow) PAGE_RESULT;
    if (!page) return nullptr;
    (void)page->init(blocks);
  }
  auto loop = instance->engine->pass_entries.page_loop;
  int status = loop ? loop(recog_, instance, page, monitor, 0, pass) : VK_ERR_NOT_AVAILABLE;
  if (status != 1) sdk_set_instance_error(instance, status, nullptr);
  return page;
}

PAGE_RESULT* RecBaseAPI::RecognizeFirstPass(sdk_instance* instance, TEXT_BLOCK_LIST* blocks) {
  return run_page_loop(instance, blocks, nullptr, nullptr, 1);
}

PAGE_RESULT* RecBaseAPI::RecognizeSecondPass(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT* page) {
  return run_page_loop(instance, blocks, page, nullptr, 2);
}

int RecBaseAPI::RecognizeWithMonitor(sdk_instance* instance, PAGE_RESULT* page) {
  if (!recog_ || !instance || !instance->engine || !page) return -13;
  auto loop = instance->engine->pass_entries.page_loop;
  return loop ? loop(recog_, instance, page, &instance->progress, 0, 0) : VK_ERR_NOT_AVAILABLE;
}

int32_t RecBaseAPI::ExtractCharacters(PAGE_RESULT* page, PAGE_CHARACTERS* characters) {
  return extract_page_characters(page, characters);
}

int32_t RecBaseAPI::GetDictionaryCount() const { return recog_ ? recog_->dict.graph_count() : 0; }

Dawg* RecBaseAPI::GetDictionary(int32_t index) const {
  if (!recog_ || index < 0 || index >= recog_->dict.graph_count()) return nullptr;
  return recog_->dict.graph_at(index);
}

bool RecBaseAPI::IsDictionaryWord(const char* word) const {
  if (!recog_ || !word) return false;
  int32_t code = 0;  // the accepting graph's origin code, 0 for none
  return text_is_dictionary_word(recog_, word, false, &code) == 1 && code != 0;
}

void RecBaseAPI::ForgetAdaptedTemplates(sdk_instance* instance) {
  if (recog_) recog_->release_adapted_templates(instance);
}
