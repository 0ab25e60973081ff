// Extra operations of the API object that no other part of the engine
// calls: a rectangle of a raw image read as text, the page image cleared,
// the recognition passes run on a block list, the page's characters, and
// the dictionary and adapted-template accessors, language reloads, the
// configuration probe and the page bitmap written as a grey map.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "api/baseapi.h"
#include "api/image_thresholder.h"
#include "api/page_renderings.h"
#include "api/recognizer.h"
#include "ccmain/instance_language_setup.h"
#include "ccmain/plain_choice_words.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/page_result.h"
#include "ccstruct/pixel_line.h"
#include "ccutil/engine_string.h"
#include "vkstatus.h"

// Works on the single recogniser in recog_: reading text, running passes, looking up words and
// changing language. The two pass methods go through run_page_loop, which records a bad status on
// the instance and returns the page, while RecognizeWithMonitor calls the same engine entry and
// returns the status itself. ReloadDictionaries and ReinitLanguage build a recogniser when there
// is none; the simple accessors then answer with zero, null or false. bound_instance_ remembers
// whose state the recogniser carries, so a language change can end it for the right instance.
// DumpPageBitmap needs no recogniser, only the instance's page image.
char* RecBaseAPI::RecognizeRectText(sdk_instance* instance, PAGE_RESULT* page, const uint8_t* pixels,
                                    int32_t bytes_per_pixel, int32_t bytes_per_line, int32_t left, int32_t top,
                                    int32_t width, int32_t height, uint8_t flag) {
  if (!recog_ || width < 10 || height < 10 || bytes_per_line <= 0) return nullptr;
  // Zero bytes per pixel means one bit per pixel. The image width is then worked out from the line
  // length: 100 bytes at one bit give 800 pixels, and 302 bytes at 3 bytes per pixel give 2416 /
  // 24 = 100, the odd bytes being padding.
  int32_t pixel_bits = bytes_per_pixel > 0 ? bytes_per_pixel * 8 : 1;
  // The image is declared only as tall as the rectangle's lower edge: top 40 and height 20 attach
  // 60 rows. It has to be attached before the rectangle can be selected on it.
  if (AttachRawImage(pixels, bytes_per_line * 8 / pixel_bits, top + height, bytes_per_pixel, bytes_per_line) != 1)
    return nullptr;
  if (SelectRectangle(left, top, width, height) != 1) return nullptr;
  return BuildPageText(instance, page, flag);
}

// The thresholder's source, the page state and the instance's bitmap are cleared together so that
// none outlives the others. The page_image pointer itself stays set after destroy().
void RecBaseAPI::ClearImage(sdk_instance* instance) {
  if (page_thresholder_) page_thresholder_->Clear();
  (void)ResetPageState();
  if (instance && instance->page_image) instance->page_image->destroy();
}

// Returns the page even when the loop fails, so callers learn of a failure from the instance's
// error and not from the pointer. A page made here is not stored in page_results_; the returned
// pointer is the only hold on it. Without a recogniser or engine the given page comes back
// untouched, which for the first pass means null.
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

// The blocks matter only when page is null; otherwise the given page goes through the loop again.
PAGE_RESULT* RecBaseAPI::RecognizeSecondPass(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT* page) {
  return run_page_loop(instance, blocks, page, nullptr, 2);
}

// Runs the loop as pass 0 with the instance's own progress monitor, which the two pass methods
// leave out. It needs an existing page and builds none.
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
  // Both tests are needed: the call can succeed and still leave the code at 0 because no graph
  // accepted the word.
  return text_is_dictionary_word(recog_, word, false, &code) == 1 && code != 0;
}

void RecBaseAPI::ForgetAdaptedTemplates(sdk_instance* instance) {
  if (recog_) recog_->release_adapted_templates(instance);
}

// A failed build can leave a half set-up recogniser in recog_, so it is dropped before returning.
// A failed reload, by contrast, leaves the recogniser in place.
int RecBaseAPI::ReloadDictionaries(sdk_instance* instance, int32_t mode) {
  if (!instance) return -13;
  if (!recog_) {
    int status = build_recognizer(instance);
    if (!recog_) return 2;
    if (status != 1) {
      drop_recognizer(instance, false);
      return status;
    }
  }
  return reload_dictionaries(recog_, instance, mode);
}

// With the same two names and a live recogniser only the adapted templates are released, and mode
// goes unused. Otherwise the old recogniser goes, the new names are stored, and a fresh one is
// built and loaded.
int RecBaseAPI::ReinitLanguage(sdk_instance* instance, const char* data_file, const char* language, int32_t mode) {
  if (!instance || !data_file || !language) return -13;
  bool same = lang_data_file_ && lang_name_ && strcmp(language_data_file(), data_file) == 0 &&
              strcmp(language_name(), language) == 0;
  if (!same && recog_) {
    // The state belongs to the instance the recogniser was bound to, which may not be the
    // caller's.
    drop_recognizer(bound_instance_ ? bound_instance_ : instance, false);
    bound_instance_ = nullptr;
  }
  int status = copy_string(&lang_data_file_, data_file);
  if (status == 1) status = copy_string(&lang_name_, language);
  if (status != 1) return status;
  // Still set here only when both names matched, since a mismatch has dropped it above.
  if (recog_) {
    recog_->release_adapted_templates(instance);
    return 1;
  }
  status = build_recognizer(instance);
  if (!recog_) return 2;
  if (status == 1) {
    bound_instance_ = instance;
    status = reinit_language_data(recog_, instance, mode);
  }
  // After a failure the names stay stored but recog_ is gone, so a repeat with the same names
  // skips this shortcut and builds again.
  if (status != 1) {
    drop_recognizer(instance, false);
    bound_instance_ = nullptr;
  }
  return status;
}

int RecBaseAPI::LoadConfigFile(const char* name, uint8_t) const {
  if (!name) return -13;
  if (!recog_) return 0;
  // Configuration folders sit beside the language data.
  try {
    std::string directory = lang_data_file_ ? language_data_file() : "";
    // Keeps everything up to and including the last slash: "data/lang/x.bin" becomes "data/lang/",
    // and a bare file name becomes an empty folder.
    size_t slash = directory.rfind('/');
    directory.resize(slash == std::string::npos ? 0 : slash + 1);
    return probe_config_file(directory.c_str(), name);
  } catch (const std::bad_alloc&) {
    return 2;
  }
}

int RecBaseAPI::DumpPageBitmap(sdk_instance* instance, const char* file_name) const {
  if (!instance || !file_name) return -13;
  BITMAP_IMAGE* image = instance->page_image;
  if (!image || image->xsize < 1 || image->ysize < 1) return VK_ERR_EMPTY_BITMAP;
  int32_t width = image->xsize, height = image->ysize;
  std::vector<uint8_t> row;
  PIXEL_LINE line;
  try {
    // Sized before the file is opened, so running out of memory leaves no file behind.
    row.resize(static_cast<size_t>(width));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  FILE* file = sdk_fopen(file_name, "wb", __LINE__, __FILE__);
  if (!file) return VK_ERR_FILE_NOT_OPENED;
  // A binary grey map has a short text header and then one byte per pixel: a 640 by 480 page
  // writes "P5 640 480 255" and 307200 bytes.
  int status = fprintf(file, "P5 %d %d 255\n", width, height) > 0 ? 1 : VK_ERR_FILE_WRITE;
  // The file's first row is the image's top row: the engine's last.
  for (int32_t y = height - 1; status == 1 && y >= 0; --y) {
    status = image->get_line(0, y, width, &line, 0);
    if (status != 1) break;
    // Only the first byte of each pixel is tested, stepping by bytespp: with 3 bytes per pixel, x
    // = 2 reads byte 6. Any non-zero value becomes white.
    for (int32_t x = 0; x < width; ++x) row[static_cast<size_t>(x)] = line.pixels[x * image->bytespp] ? 255 : 0;
    if (fwrite(row.data(), 1, row.size(), file) != row.size()) status = VK_ERR_FILE_WRITE;
  }
  // fwrite may only have filled a buffer, so a full disk can first show here, while the status can
  // still lead to the file's removal.
  if (status == 1 && fflush(file) != 0) status = VK_ERR_FILE_WRITE;
  sdk_fclose(file, __LINE__, __FILE__);
  // A half-written map must not look like a good one.
  if (status != 1) remove(file_name);
  return status;
}
