// The page loop with its first and second pass spread over the kernel
// thread pool: whole rows in groups, one worker instance and recogniser per
// group, batches of half the processor cores.
#include <new>
#include <vector>

#include "api/recognizer.h"
#include "ccmain/control_utilities.h"
#include "ccmain/instance_language_setup.h"
#include "ccmain/page_lists.h"
#include "ccmain/page_loop.h"
#include "ccmain/page_loop_shared.h"
#include "ccmain/recognition_steps.h"
#include "classify/template_match_cache.h"
#include "ccstruct/approximation_cache.h"
#include "ccstruct/page_result.h"
#include "ccutil/engine_hooks.h"
#include "Engine/preproc_instance.h"
#include "Engine/sdk_instance.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"

namespace {

struct PAGE_ITEM {
  WERD_RES* word;
  ROW_RES* row;
  BLOCK_RESULT* block;
};
typedef std::vector<PAGE_ITEM> PAGE_GROUP;

// Each worker writes its item's status after every word: a line of its own
// keeps the other workers' items out of it.
struct alignas(64) PAGE_WORK_ITEM {
  PAGE_GROUP* group = nullptr;
  sdk_instance* worker_instance = nullptr;
  Recognizer* worker_recogniser = nullptr;
  volatile int* remaining = nullptr;
  VKWaitEvent* done = nullptr;
  const BOX16* target = nullptr;
  PROGRESS_MONITOR* monitor = nullptr;
  int32_t item_count = 0;
  sdk_instance* main_instance = nullptr;
  int32_t status = 1;
};

// Progress under the main instance's lock; the stop answer is not used (a
// queued pass runs to its end). The batch count goes down under the same
// lock, so that two items finishing together report two steps, not one
// twice; then the event for the batch's last item.
void finish_work_item(PAGE_WORK_ITEM* item, int32_t top, int32_t span) {
  {
    sdk_instance* main = item->main_instance;
    VKReaderWriterLockItem hold = main->progress_lock.AcquireWriterLock(VK_INFINITE);
    PROGRESS_MONITOR* monitor = item->monitor;
    if (monitor) {
      monitor->alive = 1;
      // The count falls outside this lock too (a refused item's, on the
      // queueing thread): read it as the atomic it is.
      const int remaining = __atomic_load_n(item->remaining, __ATOMIC_RELAXED);
      monitor->progress = static_cast<int16_t>(top - (remaining * span) / item->item_count);
      if ((monitor->deadline == 0 || clock() <= monitor->deadline) && monitor->abort_check &&
          !main->progress_callback_off)
        monitor->abort_check(main, monitor->abort_context, main->dictionary_word_count, main->progress_context);
    }
  }
  // Counted down only once the lock is let go: with a refused item the
  // queueing thread may make the last count and end the page (and its
  // instance's lock) as soon as this one is made.
  const int left = VKThreadToolsUnmanaged::VKInterlockedDecrement(item->remaining);
  if (left == 0) item->done->Set();
}

int pass1_work_item(void* context) {
  auto* item = static_cast<PAGE_WORK_ITEM*>(context);
  sdk_instance* worker = item->worker_instance;
  const PAGE_PASS_STEPS& steps = page_steps(worker);
  for (const PAGE_ITEM& p : *item->group) {
    item->status = call_first_pass(steps, item->worker_recogniser, worker, p.word, p.row->row, p.block->block, 0,
                                   nullptr, nullptr, nullptr);
    if (item->status != 1) break;
    item->status = adaption_override(item->worker_recogniser, worker, p.word);
    if (item->status != 1) break;
  }
  // The words' second pass may run on another pool thread, and this one's
  // next item may be another page's, or none.
  clear_approximation_cache();
  finish_work_item(item, 80, 50);
  return 0;
}

int pass2_work_item(void* context) {
  auto* item = static_cast<PAGE_WORK_ITEM*>(context);
  sdk_instance* worker = item->worker_instance;
  const PAGE_PASS_STEPS& steps = page_steps(worker);
  for (const PAGE_ITEM& p : *item->group) {
    if (!inside_target(p.word, item->target)) continue;
    item->status = steps.run_word_second_pass ? steps.run_word_second_pass(item->worker_recogniser, worker, p.word,
                                                                           p.block->block, p.row->row)
                                              : VK_ERR_NOT_AVAILABLE;
    if (item->status != 1) break;
  }
  // The worker's last pass: its kept classifier matches are freed here, on
  // the thread that made them and beside the other workers, rather than one
  // worker after another in the calling thread's tear-down.
  drop_template_matches(worker);
  clear_approximation_cache();
  finish_work_item(item, 90, 10);
  return 0;
}

// Owns the groups, the work items with their workers and the event; the
// destructor is the tear-down every return after the grouping goes through.
struct THREADED_PAGE {
  std::vector<PAGE_GROUP*> groups;
  PAGE_WORK_ITEM* items = nullptr;
  int32_t item_count = 0;
  VKWaitEvent done;
  volatile int remaining = 0;

  ~THREADED_PAGE() {
    for (PAGE_GROUP* g : groups) delete g;
    for (int32_t i = 0; items && i < item_count; ++i) {
      PAGE_WORK_ITEM& item = items[i];
      if (!item.worker_instance) continue;
      clear_page_lists(item.worker_instance);
      if (item.worker_recogniser) {
        end_instance_recognition(item.worker_recogniser, item.worker_instance);
        delete item.worker_recogniser;
      }
      delete item.worker_instance;
    }
    delete[] items;
  }
};

int make_groups(THREADED_PAGE* work, PAGE_RESULT_ITERATOR* it, double rows_per_group, sdk_instance* instance) {
  int32_t n = 0;
  double threshold = 0.0;
  ROW_RES* row = nullptr;
  instance->word_count = 0;
  try {
    for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
      ++instance->word_count;
      if (it->row != row) {
        row = it->row;
        if (!(n < threshold) || work->groups.empty()) {
          PAGE_GROUP* group = new (std::nothrow) PAGE_GROUP;
          if (!group) return ENGINE_NO_MEMORY;
          work->groups.push_back(group);
          threshold += rows_per_group;
        }
        ++n;
      }
      work->groups.back()->push_back(PAGE_ITEM{w, it->row, it->block});
    }
  } catch (...) {
    return ENGINE_NO_MEMORY;
  }
  return 1;
}

int make_workers(THREADED_PAGE* work, Recognizer* recogniser, sdk_instance* instance, PROGRESS_MONITOR* monitor,
                 const BOX16* target) {
  int32_t count = static_cast<int32_t>(work->groups.size());
  work->items = new (std::nothrow) PAGE_WORK_ITEM[size_t(count)];
  if (!work->items) return ENGINE_NO_MEMORY;
  work->item_count = count;
  if (work->done.Create(0, 0) != 1) return ENGINE_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    PAGE_WORK_ITEM& item = work->items[i];
    item.group = work->groups[size_t(i)];
    item.status = 1;
    item.main_instance = instance;
    item.remaining = &work->remaining;
    item.done = &work->done;
    item.target = target;
    item.monitor = monitor;
    item.item_count = count;
    item.worker_instance = new (std::nothrow) sdk_instance;
    if (!item.worker_instance) return ENGINE_NO_MEMORY;
    // The pipeline's instance set-up: the script class of the language data
    // and the engine's defaults, as the page's own instance has them.
    int status = sdk_instance_init(item.worker_instance, instance->engine);
    if (status != 1) return status;
    item.worker_recogniser = new (std::nothrow) Recognizer;
    if (!item.worker_recogniser) return ENGINE_NO_MEMORY;
    status = item.worker_recogniser->init_for_instance(item.worker_instance);
    if (status != 1) return status;
    copy_instance_settings(instance, item.worker_instance);
    if (!recogniser) return VK_ERR_INVALID_PARAMETER;
    status = recogniser->prepare_worker(item.worker_recogniser, item.worker_instance);
    if (status != 1) return status;
    install_recogniser_hooks(item.worker_recogniser, item.worker_instance);
  }
  return 1;
}

// Queues the items in batches and waits for each. A refused item counts as
// finished with the refusal as its status, so the wait never hangs on it.
int run_batches(THREADED_PAGE* work, const PAGE_PASS_STEPS& steps, int (*entry)(void*)) {
  int32_t cores = VKThreadToolsManaged::GetCoreCount();
  int32_t batch = cores > 1 ? cores / 2 : 1;
  if (batch < 1) batch = 1;
  int32_t count = work->item_count;
  work->remaining = batch < count ? batch : count;
  int32_t first_of_batch = 0;
  for (int32_t k = 1; k <= count; ++k) {
    PAGE_WORK_ITEM& item = work->items[k - 1];
    item.status = 1;
    int queued = steps.queue_user_work_item ? steps.queue_user_work_item(entry, &item, 0) : VK_ERR_NOT_AVAILABLE;
    if (queued != 1) {
      item.status = queued == VK_ERR_NO_MEMORY || queued == 0 ? ENGINE_NO_MEMORY : queued;
      if (VKThreadToolsUnmanaged::VKInterlockedDecrement(&work->remaining) == 0) work->done.Set();
    }
    if (k == count || k % batch == 0) {
      work->done.WaitOne(VK_INFINITE);
      for (int32_t i = first_of_batch; i < k; ++i)
        if (work->items[i].status != 1) return work->items[i].status;
      first_of_batch = k;
      int32_t left = count - k;
      work->remaining = batch < left ? batch : left;
    }
  }
  return 1;
}

}  // namespace

int recognize_page_words_threaded(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page,
                                  PROGRESS_MONITOR* monitor, const BOX16* target, uint16_t passes) {
  if (!instance || !instance->engine || !page) return VK_ERR_INVALID_PARAMETER;
  // The page's blobs die with it: what the calling thread kept of them goes too.
  APPROXIMATIONS_DROPPED dropped;
  // The way is chosen before the set-up so that a page handed to the serial
  // loop is set up once (a second set-up would lose the saved mode bits).
  if (!monitor || passes >= kPageSkipFirstPass) {
    if (!monitor && passes < kPageSkipFirstPass) instance->word_count = 1;
    return recognize_page_words(recogniser, instance, page, monitor, target, passes);
  }
  PAGE_RESULT_ITERATOR it(page);
  int32_t rows = 0;
  int status = count_and_refit(recogniser, instance, &it, monitor, &rows);
  if (status != 1) return status;
  if (instance->word_count == 0) return 1;
  int32_t groups = rows / 15;
  double rows_per_group;
  if (groups > 20) {
    if (instance->word_count < 200) return recognize_page_words(recogniser, instance, page, monitor, target, passes);
    rows_per_group = rows / 20.0;
  } else {
    if (groups <= 1 || instance->word_count < 200)
      return recognize_page_words(recogniser, instance, page, monitor, target, passes);
    rows_per_group = static_cast<double>(rows) / groups;
  }
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  const PAGE_PASS_STEPS& steps = s.page_pass_steps;
  int32_t saved_mode_bits = 0;
  setup_page_loop(instance, &saved_mode_bits);

  THREADED_PAGE work;
  status = make_groups(&work, &it, rows_per_group, instance);
  if (status != 1) return status;
  status = reset_page_state(instance, &it);
  if (status != 1) return status;
  status = make_workers(&work, recogniser, instance, monitor, target);
  if (status != 1) return status;

  stage_hook_noop(7);
  status = run_batches(&work, steps, &pass1_work_item);
  if (status != 1) return status;
  bool collect = (s.char_adapt_after_pass1 || s.char_adapt_after_final_pass || s.char_adapt_before_pass1) &&
                 page_adaption(s).char_adaption_mode != 0;
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
    if (collect) {
      status = steps.gather_char_samples ? steps.gather_char_samples(recogniser, instance, w,
                                                                       instance->char_cluster_list,
                                                                       instance->char_waiting_samples)
                                         : VK_ERR_NOT_AVAILABLE;
      if (status != 1) return status;
    }
    if (w->best_choice && w->best_choice->permuter == 8) ++instance->dictionary_word_count;
  }
  if (s.char_adapt_before_pass1) instance->adaption_mode_bits = saved_mode_bits;
  status = adaption_after_first_pass(recogniser, instance, &it, monitor);
  if (status != 1) return status;

  // Page confidence by words only, with no East Asian value.
  instance->page_confidence = 100;
  bool confident = true;
  if (instance->auto_second_pass && instance->word_count >= 10) {
    int32_t dictionary_words = 0;
    for (WERD_RES* w = it.restart_page(); w; w = it.forward())
      if (w->best_choice && w->best_choice->permuter >= 5 && w->best_choice->permuter <= 9 &&
          w->best_choice->length() > 2)
        ++dictionary_words;
    float rate = static_cast<float>(dictionary_words) / static_cast<float>(instance->word_count);
    instance->page_confidence = confidence_from_rate(rate);
    confident = rate >= 0.3f;
  }
  instance->second_pass_score = instance->page_confidence;
  if (!confident || instance->pass_recognition_mode == 2)
    return output_without_passes(recogniser, instance, &it, target);
  if (passes == kPageFirstPassOnly) return 1;

  stage_hook_noop(8);
  status = run_batches(&work, steps, &pass2_work_item);
  if (status != 1) return status;
  if (page_adaption(s).em_adaption_mode > 0 || (s.char_adaption_enabled && page_adaption(s).char_adaption_mode != 0)) {
    for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
      status = collect_after_second_pass(recogniser, instance, w);
      if (status != 1) return status;
    }
  }
  return finish_page(recogniser, instance, page, &it, monitor, target, passes);
}
