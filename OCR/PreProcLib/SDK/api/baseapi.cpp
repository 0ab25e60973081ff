/*
 * Sets up a recogniser either for an engine's shared language data or for one instance, then takes
 * a page image in and turns it into a bitmap. Each initialiser works as a chain in which status 1
 * lets the next step run, and a failure drops the recogniser again. bound_instance_ remembers the
 * instance a recogniser was set up for, so that the later teardown reaches the right one. For a
 * page, AttachPageImage has to come before BinarizePage, which needs the thresholder.
 */
#include "api/baseapi.h"

#include <new>
#include <string.h>

#include "api/image_thresholder.h"
#include "api/recognizer.h"
#include "Engine/engine_files.h"
#include "ccmain/instance_language_setup.h"
#include "ccmain/language_setup.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccutil/engine_string.h"

namespace {

constexpr int32_t kLargePageSize = 16000;
constexpr int32_t kCjkTextSizeLimit = 32;

const char* text_of(const STRING* s) {
  const char* t = s ? const_cast<STRING*>(s)->string() : nullptr;
  return t ? t : "";
}

bool contains(const char* text, const char* part) { return strstr(text, part) != nullptr; }

}  // namespace

// End leaves page_results_ alone, so they are deleted here. A recogniser still held is ended
// against bound_instance_.
RecBaseAPI::~RecBaseAPI() {
  End(bound_instance_);
  delete page_results_;
}

void RecBaseAPI::free_string(STRING** text) {
  delete *text;
  *text = nullptr;
}

// Makes the string on first use and reuses it afterwards. Null text is stored as empty. After a
// failed assignment the string stays allocated, and the caller frees it.
int RecBaseAPI::copy_string(STRING** target, const char* text) {
  if (!*target) {
    *target = new (std::nothrow) STRING;
    if (!*target) return 2;
  }
  return (*target)->assign_text(text ? text : "") == 1 ? 1 : 2;
}

// Null means no name was stored; an empty string means an empty or null name was.
const char* RecBaseAPI::language_name() const { return lang_name_ ? text_of(lang_name_) : nullptr; }
const char* RecBaseAPI::language_data_file() const { return lang_data_file_ ? text_of(lang_data_file_) : nullptr; }

void RecBaseAPI::region(int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t* page_width,
                        int32_t* page_height) const {
  if (x) *x = rect_x_;
  if (y) *y = rect_y_;
  if (width) *width = rect_width_;
  if (height) *height = rect_height_;
  if (page_width) *page_width = page_width_;
  if (page_height) *page_height = page_height_;
}

// Overwrites recog_, so an earlier recogniser must be dropped first. When the allocation fails
// recog_ is null, but when its initialisation fails the object stays there for the caller to drop.
int RecBaseAPI::build_recognizer(sdk_instance* instance) {
  recog_ = new (std::nothrow) Recognizer;
  if (!recog_) return 2;
  return recog_->init_for_instance(instance);
}

// engine_wide picks the teardown: the language data for a recogniser made by InitShared, otherwise
// the instance's recognition. With no recogniser it does nothing, so failure paths may call it
// freely.
void RecBaseAPI::drop_recognizer(sdk_instance* instance, bool engine_wide) {
  if (!recog_) return;
  if (engine_wide)
    end_language_data(recog_);
  else
    end_instance_recognition(recog_, instance);
  delete recog_;
  recog_ = nullptr;
}

int RecBaseAPI::InitShared(sdk_engine* engine, const char* data_folder, const char* language) {
  if (!engine) return -13;
  if (recog_) {
    const char* wanted = language ? language : "";
    // A recogniser is kept when the request equals the name given last time or the recogniser's
    // own language text. Asking for "en" twice loads once; "ja" after "en" drops the first and
    // loads again.
    bool same = lang_name_ && (strcmp(text_of(lang_name_), wanted) == 0 || strcmp(text_of(&recog_->language), wanted) == 0);
    if (!same) drop_recognizer(nullptr, true);
  }
  int status = 1;
  if (!recog_) {
    status = build_recognizer(nullptr);
    if (status == 1) status = init_engine_language_data(recog_, engine, data_folder, language);
    if (status == 1) close_language_data_file(recog_);
    if (status != 1) drop_recognizer(nullptr, true);
  }
  if (status == 1) status = copy_string(&lang_data_file_, text_of(&engine->data_file_names[DATA_FILE_LANGUAGE]));
  if (status == 1) status = copy_string(&lang_name_, language);
  // Even a failed name copy undoes everything, including a recogniser kept from an earlier call,
  // so the next call starts afresh.
  if (status != 1) {
    drop_recognizer(nullptr, true);
    free_string(&lang_data_file_);
    free_string(&lang_name_);
  }
  return status;
}

void RecBaseAPI::EndShared() {
  drop_recognizer(nullptr, true);
  free_string(&image_name_);
  free_string(&output_name_);
  free_string(&lang_data_file_);
  free_string(&lang_name_);
}

int RecBaseAPI::InitForLanguage(sdk_instance* instance, uint8_t mode_flag, int32_t kind, const char* language) {
  if (!instance || !language) return -13;
  // The old recogniser is ended against the instance it was bound to, which may differ from the
  // new one, so this precedes clearing bound_instance_.
  drop_recognizer(bound_instance_, false);
  bound_instance_ = nullptr;
  // The four special kinds leave the instance's language fields as they are.
  if (kind != MODE_CMC7 && kind != MODE_MICR && kind != MODE_MRZ && kind != MODE_FIELD) {
    bool cjk = contains(language, "ja") || contains(language, "ko") || contains(language, "zh-hans") ||
               contains(language, "zh-hant");
    instance->cjk_mode = cjk ? 1 : 0;
    // Substrings are tested in this order, so the first hit wins: "en,ja" gives 1, not 2.
    // "zh-hans" sets cjk_mode yet gets code 0.
    instance->language_code = contains(language, "ja")   ? 1
                              : contains(language, "ko") ? 3
                              : contains(language, "ru") ? 4
                              : contains(language, "en") ? 2
                                                         : 0;
    if (cjk) instance->text_size_limit = kCjkTextSizeLimit;
  }
  int status = build_recognizer(instance);
  if (!recog_) return 2;
  if (status == 1) {
    bound_instance_ = instance;
    status = sdk_set_recognition_mode(instance, kind);
  }
  if (status == 1) status = init_instance_language_data(recog_, instance, kind, language);
  // Repeated after the load so that the values the mode sets have the last word.
  if (status == 1) status = sdk_set_recognition_mode(instance, kind);
  if (status != 1) {
    drop_recognizer(instance, false);
    return status;
  }
  instance->mode_flag = instance->mode_flag_2 = mode_flag;
  return 1;
}

int RecBaseAPI::InitForSpecialMode(sdk_instance* instance, uint8_t mode_flag, int32_t kind, RecBaseAPI* shared) {
  if (!instance) return -13;
  drop_recognizer(bound_instance_, false);
  bound_instance_ = nullptr;
  int status = build_recognizer(instance);
  if (!recog_) return 2;
  if (status == 1) {
    bound_instance_ = instance;
    status = sdk_set_recognition_mode(instance, kind);
  }
  if (status == 1)
    status = load_special_language_data(recog_, instance, shared ? shared->recog_ : nullptr, kind);
  if (status == 1) status = sdk_set_recognition_mode(instance, kind);
  if (status != 1) {
    close_language_data_file(recog_);
    drop_recognizer(instance, false);
    return status;
  }
  instance->mode_flag = instance->mode_flag_2 = mode_flag;
  return 1;
}

int RecBaseAPI::InitForMode(sdk_instance* instance, uint8_t mode_flag, int32_t kind) {
  if (!instance || !instance->engine) return -13;
  drop_recognizer(bound_instance_, false);
  bound_instance_ = nullptr;
  int status = build_recognizer(instance);
  if (!recog_) return 2;
  if (status == 1) {
    bound_instance_ = instance;
    // The default width of 16 gives (1 << 16) - 1 = 65535.
    int32_t width = instance->engine->char_bit_width;
    // A width the mask cannot hold is cut to the widest the int takes.
    instance->char_mask = width >= 31 ? INT32_MAX : width <= 0 ? 0 : (1 << width) - 1;
    status = sdk_set_recognition_mode(instance, kind);
  }
  if (status != 1) {
    drop_recognizer(instance, false);
    return status;
  }
  instance->mode_flag = instance->mode_flag_2 = mode_flag;
  return 1;
}

// Keeps an existing recogniser and changes just its layout mode; no language data is loaded here.
int RecBaseAPI::InitRecognizer(sdk_instance* instance, int32_t layout_mode) {
  if (!recog_) {
    int status = build_recognizer(instance);
    if (!recog_) return 2;
    if (status != 1) {
      drop_recognizer(instance, false);
      return status;
    }
  }
  recog_->layout_mode_ = layout_mode;
  return 1;
}

// Each pointer is nulled once freed, so the destructor can run this again after an explicit call.
void RecBaseAPI::End(sdk_instance* instance) {
  delete page_thresholder_;
  page_thresholder_ = nullptr;
  drop_recognizer(instance, false);
  free_string(&image_name_);
  free_string(&output_name_);
  free_string(&lang_data_file_);
  free_string(&lang_name_);
  delete page_blocks_;  // its destructor destroys every block
  page_blocks_ = nullptr;
}

void RecBaseAPI::SetProgressMonitor(sdk_instance* instance, SDK_PROGRESS_CALLBACK callback, void* context,
                                    int32_t step, uint8_t callback_off) {
  if (!instance) return;
  sdk_set_progress_monitor(instance, callback, context, step, callback_off != 0);
}

void RecBaseAPI::FinishProgressMonitor(sdk_instance* instance, SDK_PROGRESS_CALLBACK callback, void* context,
                                       uint8_t final) {
  // Calls the callback passed in, not the stored one, and ignores its answer.
  if (!instance || !instance->progress.active || !final || !callback) return;
  callback(context, 100, final);
}

// The thresholder is kept from page to page, while the page state is cleared on each call. ready
// is written only on success.
int RecBaseAPI::PrepareThresholder(uint8_t* ready) {
  if (!page_thresholder_) {
    page_thresholder_ = new (std::nothrow) ImageThresholder;
    if (!page_thresholder_) return 2;
  }
  int status = ResetPageState();
  if (status != 1) return status;
  if (ready) *ready = 1;
  return 1;
}

int RecBaseAPI::AttachPageImage(const ENGINE_IMAGE_DESCRIPTOR* descriptor) {
  if (!descriptor) return -13;
  int status = PrepareThresholder(nullptr);
  if (status != 1) return status;
  page_thresholder_->SetImageDescriptor(descriptor);
  sdk_instance* instance = bound_instance_;
  // With no bound instance the descriptor is still handed over, and the resolution fields are
  // skipped.
  if (!instance) return 1;
  int32_t x = descriptor->x_resolution, y = descriptor->y_resolution;
  instance->x_resolution = x;
  instance->y_resolution = y;
  // Point sizes are worked out at the page's own resolution, the one the
  // page's later steps measure with.
  if (x > 0 || y > 0) instance->resolution = x > y ? x : y;
  // From 16000 pixels in either direction, unequal resolutions are not evened out.
  if (descriptor->width >= kLargePageSize || descriptor->height >= kLargePageSize) {
    instance->scale_x = instance->scale_y = 1.0f;
  } else if (x > y) {
    // The coarser axis is scaled up to the finer: 300 by 150 gives page_resolution 300 and scale_y
    // 2.0.
    instance->page_resolution = x;
    // A resolution of 0 gives no ratio: the scale stays as it was.
    if (y > 0) instance->scale_y = static_cast<float>(x) / static_cast<float>(y);
  } else {
    // Equal resolutions come here too, giving scale_x 1.0; 200 by 300 gives 1.5.
    instance->page_resolution = y;
    if (x > 0) instance->scale_x = static_cast<float>(y) / static_cast<float>(x);
  }
  return 1;
}

// An existing block list is emptied and reused, so 2 is possible only when the list has to be
// made.
int RecBaseAPI::ResetPageState() {
  is_binarized_ = false;
  delete page_results_;
  page_results_ = nullptr;
  if (page_blocks_) {
    page_blocks_->clear();
    return 1;
  }
  page_blocks_ = new (std::nothrow) TEXT_BLOCK_LIST;
  return page_blocks_ ? 1 : 2;
}

int RecBaseAPI::BinarizePage(sdk_instance* instance) {
  if (!instance || !page_thresholder_) return -13;
  // A page_image already present is written into and its ownership is unchanged. A new one is
  // allocated before the old owned bitmap is deleted, so running out of memory leaves the instance
  // as it was.
  if (!instance->page_image) {
    BITMAP_IMAGE* made = new (std::nothrow) BITMAP_IMAGE(instance);
    if (!made) return 2;
    delete instance->owned_page_image;
    instance->owned_page_image = instance->page_image = made;
  }
  int status = page_thresholder_->BinarizeToBitmap(instance, instance->page_image);
  // On failure the region members keep their earlier values and is_binarized_ is not set.
  if (status != 1) return status;
  page_thresholder_->GetRegionAndSize(&rect_x_, &rect_y_, &rect_width_, &rect_height_, &page_width_, &page_height_);
  is_binarized_ = true;
  return 1;
}
