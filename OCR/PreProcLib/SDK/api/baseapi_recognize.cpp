// Recognition operations of the engine API: a page result over the layout's
// blocks, then the page loop.
#include <new>

#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/page_loop.h"
#include "ccmain/recognition_steps.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"

// Shared body of the public recognition calls. On success the caller owns the new page result; on
// any later failure it is deleted here and *out stays null. The blocks are handed to the result's
// init, and the build kind decides which of index and percentage are read.
int RecBaseAPI::recognize_blocks(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PageBuild build, int32_t index,
                                 int32_t percentage, bool threaded, PAGE_RESULT** out) {
  if (!out) return 11;
  *out = nullptr;
  PAGE_RESULT* page = new (std::nothrow) PAGE_RESULT;
  if (!page) return ENGINE_NO_MEMORY;
  int status;
  switch (build) {
    case PageBuild::kWhole:
      status = page->init(blocks);
      break;
    case PageBuild::kBlock:
      status = page->init_for_block(blocks, index);
      break;
    // Handles PageBuild::kBlockRows, the one kind that uses the percentage.
    default:
      status = page->init_for_block_rows(blocks, index, percentage);
      break;
  }
  if (status == 1) {
    // The hooks are installed for this call's recogniser and instance, before either loop runs,
    // and not at all when the page result could not be set up.
    install_recogniser_hooks(recog_, instance);
    PROGRESS_MONITOR* monitor = instance ? instance->progress_monitor : nullptr;
    status = threaded ? recognize_page_words_threaded(recog_, instance, page, monitor, nullptr, kPageAllPasses)
                      : recognize_page_words(recog_, instance, page, monitor, nullptr, kPageAllPasses);
  }
  if (status != 1) {
    delete page;
    return status;
  }
  *out = page;
  return 1;
}

// A whole-page build reads neither index nor percentage, so both are passed as -1.
int RecBaseAPI::Recognize(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT** out) {
  return recognize_blocks(instance, blocks, PageBuild::kWhole, -1, -1, false, out);
}

int RecBaseAPI::RecognizeThreaded(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, PAGE_RESULT** out) {
  return recognize_blocks(instance, blocks, PageBuild::kWhole, -1, -1, true, out);
}

// An index of -1 selects all blocks, which makes the call the same as Recognize.
int RecBaseAPI::RecognizeBlock(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, int32_t index, PAGE_RESULT** out) {
  return recognize_blocks(instance, blocks, index == -1 ? PageBuild::kWhole : PageBuild::kBlock, index, -1, false,
                          out);
}

// There is no shortcut for -1 here, unlike in RecognizeBlock: the index goes to
// init_for_block_rows as given.
int RecBaseAPI::RecognizeBlockRows(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, int32_t index,
                                   int32_t percentage, PAGE_RESULT** out) {
  return recognize_blocks(instance, blocks, PageBuild::kBlockRows, index, percentage, false, out);
}
