// The API object's output and extra operations: the page operation that
// segments, optionally diverts into a training mode and recognises the
// page, the text renderings over its page result, and small accessors.
#include <new>

#include "Engine/sdk_instance.h"
#include "api/baseapi.h"
#include "api/image_thresholder.h"
#include "api/page_renderings.h"
#include "api/recognizer.h"
#include "ccmain/ambiguity_training.h"
#include "ccmain/box_application.h"
#include "ccmain/box_training_samples.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "vkstatus.h"

namespace {

// Lets an unset STRING, or one without characters, be passed on as a C string without a null check
// at each use.
const char* string_text(STRING* text) { return text && text->string() ? text->string() : ""; }

}  // namespace

// Answers 0 on success and -1 on failure, not the 1 that most methods here use. The result is left
// in page_results_, which this object keeps; callers such as the renderings pick it up from there.
int RecBaseAPI::RecognizePage(sdk_instance* instance, SDK_PROGRESS_MONITOR* monitor, const BOX16* zone,
                              uint8_t flag) {
  if (!instance || !instance->engine || !recog_ || !page_thresholder_ || page_thresholder_->HasNoImage()) return -1;
  // An earlier page result has to be reset first, because page_results_ is overwritten further
  // down without being deleted.
  if (page_results_ && ResetPageState() != 1) return -1;
  if (SegmentWholePage(instance, zone, flag) != 1 || !page_blocks_) return -1;
  // This runs between segmentation and the building of the page result, so that the result is
  // built over the blocks as the box file leaves them. Its status is deliberately ignored.
  if (recog_->box_apply_on_) {
    STRING empty;
    (void)apply_box_file(recog_, instance, image_name_ ? image_name_ : &empty, page_blocks_);
  }
  // The lists are set again for each page, so a change to either one between two pages takes
  // effect on the next call. An unset list is passed as an empty string.
  recog_->char_set.set_black_and_whitelist(string_text(&recog_->char_blacklist_),
                                           string_text(&recog_->char_whitelist_));
  page_results_ = new (std::nothrow) PAGE_RESULT;
  if (!page_results_) return -1;
  (void)page_results_->init(page_blocks_);
  // The pointer is cleared along with the delete; otherwise the next call would take the freed
  // result for an earlier page, and a rendering could read it.
  if (instance->page_blocked) {
    delete page_results_;
    page_results_ = nullptr;
    return -1;
  }
  // The two training modes end the call before the recognition loop and still answer 0, so
  // page_results_ then exists but its words have not been through the loop. If both modes are on,
  // box training wins.
  if (recog_->box_train_on_) {
    STRING empty;
    write_box_training_samples(recog_, instance, output_name_ ? output_name_ : &empty, page_blocks_);
    return 0;
  }
  if (recog_->ambig_train_on_) {
    STRING empty;
    STRING* image = image_name_ ? image_name_ : &empty;
    FILE* out = open_ambiguity_output(instance, image);
    if (out) {
      (void)train_page_ambiguities(recog_, instance, image, page_results_, out);
      sdk_fclose(out, __LINE__, __FILE__);
    }
    return 0;
  }
  // Without loaded templates the loop is skipped and the call still answers 0. The loop is taken
  // from the engine's entry table; an empty slot is recorded on the instance as
  // VK_ERR_NOT_AVAILABLE, and not returned.
  if (recog_->inttemp_loaded()) {
    auto loop = instance->engine->pass_entries.page_loop;
    int status = loop ? loop(recog_, instance, page_results_, monitor, 0, 0) : VK_ERR_NOT_AVAILABLE;
    // The page result stands whatever the loop answered; its failure is recorded.
    if (status != 1) sdk_set_instance_error(instance, status, nullptr);
  }
  return 0;
}

// The page result a rendering works on: the one given, or the page's own
// after RecognizePage; none when the page could not be recognised.
#define RENDERED_PAGE(instance, page, flag)                                              \
  do {                                                                                   \
    if (!recog_) return {};                                                              \
    if (!page) {                                                                         \
      if (RecognizePage(instance, nullptr, nullptr, flag) == -1) return {};              \
      page = page_results_;                                                              \
    }                                                                                    \
    if (!page) return {};                                                                \
  } while (0)

namespace {

// The six numbers share one type, so the compiler cannot catch a swap: the rectangle comes first
// as x, y, width and height, then the page's width and height.
PAGE_RENDER_FRAME frame_of(STRING* image_name, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t page_width, int32_t page_height) {
  PAGE_RENDER_FRAME frame;
  frame.image_name = string_text(image_name);
  frame.rect_x = x;
  frame.rect_y = y;
  frame.rect_width = width;
  frame.rect_height = height;
  frame.page_width = page_width;
  frame.page_height = page_height;
  return frame;
}

}  // namespace

char* RecBaseAPI::BuildHocrPage(sdk_instance* instance, PAGE_RESULT* page, int32_t page_number, uint8_t flag) {
  RENDERED_PAGE(instance, page, flag);
  return render_hocr_page(
      frame_of(image_name_, rect_x_, rect_y_, rect_width_, rect_height_, page_width_, page_height_), page,
      page_number);
}

char* RecBaseAPI::BuildPageText(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag) {
  RENDERED_PAGE(instance, page, flag);
  return render_page_text(page);
}

int RecBaseAPI::BuildBoxText(sdk_instance* instance, PAGE_RESULT* page, char** text, int32_t page_number,
                             uint8_t flag) {
  // The output pointer is checked and cleared before the macro can return, so a failed recognition
  // gives 0 together with a null text.
  if (!text) return 0;
  *text = nullptr;
  RENDERED_PAGE(instance, page, flag);
  return render_box_text(instance,
                         frame_of(image_name_, rect_x_, rect_y_, rect_width_, rect_height_, page_width_, page_height_),
                         page, page_number, text);
}

char* RecBaseAPI::BuildMarkedText(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag) {
  RENDERED_PAGE(instance, page, flag);
  return render_marked_text(instance, page);
}

int32_t* RecBaseAPI::WordConfidenceList(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag) {
  RENDERED_PAGE(instance, page, flag);
  return word_confidence_list(page);
}

// A result of 0 also stands for a page that could not be recognised, so the value alone does not
// tell the two cases apart.
int32_t RecBaseAPI::MeanConfidence(sdk_instance* instance, PAGE_RESULT* page, uint8_t flag) {
  RENDERED_PAGE(instance, page, flag);
  return mean_word_confidence(page);
}

#undef RENDERED_PAGE

// Being const, this never starts a recognition as the renderings do: a null page gives 0 and
// leaves *count untouched.
int32_t RecBaseAPI::GetTextSize(PAGE_RESULT* page, int32_t* count) const {
  if (!recog_ || !page) return 0;
  return page_text_size(page, count);
}

// The rows are not copied. The thresholder keeps the caller's pointer, so the pixels must stay
// valid until the page has been binarized. Attaching an image also sets the region back to the
// full image, so SelectRectangle has to come afterwards. Zero bytes per pixel is accepted and
// means one bit per pixel.
int RecBaseAPI::AttachRawImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel,
                               int32_t bytes_per_line) {
  if (!pixels || width <= 0 || height <= 0 || bytes_per_pixel < 0 || bytes_per_line <= 0) return -13;
  // This must succeed first, as page_thresholder_ is used below without a null check.
  int status = PrepareThresholder(nullptr);
  if (status != 1) return status;
  page_thresholder_->SetRawImage(pixels, width, height, bytes_per_pixel, bytes_per_line);
  return 1;
}

// Without a thresholder this does nothing and answers 1. The rectangle is not checked here; for
// raw rows, one that leaves the image makes the later binarization fail with -13. The page state
// is reset because it was derived from the previous region.
int RecBaseAPI::SelectRectangle(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!page_thresholder_) return 1;
  page_thresholder_->SetRegion(left, top, width, height);
  return ResetPageState();
}

// Reports the selected region, or zeros while there is no thresholder. Any of the four pointers
// may be null.
void RecBaseAPI::QueryBinarizedSizes(int32_t* left, int32_t* top, int32_t* width, int32_t* height) const {
  int32_t values[4] = {0, 0, 0, 0};
  if (page_thresholder_) page_thresholder_->GetRegionAndSize(&values[0], &values[1], &values[2], &values[3], nullptr,
                                                             nullptr);
  if (left) *left = values[0];
  if (top) *top = values[1];
  if (width) *width = values[2];
  if (height) *height = values[3];
}

int RecBaseAPI::SetImageName(const char* text) { return copy_string(&image_name_, text); }
int RecBaseAPI::SetTrainingOutputName(const char* text) { return copy_string(&output_name_, text); }

int32_t RecBaseAPI::GetLayoutMode() const { return recog_ ? recog_->layout_mode_ : 2; }

// The text is either the recogniser's own string or a literal, so the caller must not free it.
const char* RecBaseAPI::GetLanguage() const { return recog_ ? string_text(&recog_->language) : ""; }

// Answers 1 only if the first block has exactly one row; further blocks are not looked at, and on
// 0 the outputs stay unwritten. The slope is the rise of the baseline from x = 0 to x = 1, and the
// offset is cut towards zero. With heights 12.7 and 12.75 the offset is 12 and the slope about
// 0.05.
int RecBaseAPI::GetSingleRowBaseline(TEXT_BLOCK_LIST* blocks, int32_t* offset, float* slope) const {
  if (!blocks || blocks->length() < 1 || !offset || !slope) return 0;
  TEXT_BLOCK* block = blocks->first_block();
  if (block->rows.length() != 1) return 0;
  const QUAD_SPLINE& baseline = block->rows.first_row()->baseline;
  double at0 = baseline.y(0.0);
  *offset = static_cast<int32_t>(at0);
  *slope = static_cast<float>(baseline.y(1.0) - at0);
  return 1;
}

void RecBaseAPI::FreeBlockList(TEXT_BLOCK_LIST* blocks) { delete blocks; }
