// Row batches parsed in order, ahead of their reader on a helper thread.
#include "XlsxRowBatches.h"

#include <atomic>
#include <new>
#include <system_error>

#include "XlsxUnZip.h"
#include "vkstatus.h"

namespace xlsx_row_batches_detail {

std::atomic<bool> parseAhead{true};

// Trees alive at once, the reader's included: the helper stays at most this
// many batches ahead, so the memory of a part's rows stays a few batches'.
constexpr size_t kBatchesAlive = 4;

// A part of fewer batches is parsed by its reader: starting a thread would
// cost about what it saves.
constexpr uint64_t kBatchesForAHelper = 4;

}  // namespace xlsx_row_batches_detail

void XlsxRowBatches_SetParseAhead(bool ahead) {
  xlsx_row_batches_detail::parseAhead.store(ahead, std::memory_order_relaxed);
}

XlsxRowBatches::XlsxRowBatches(uint8_t* text, uint64_t at, uint64_t end, uint64_t batchBytes)
    : text_(text), at_(at), end_(end), batchBytes_(batchBytes ? batchBytes : 1) {
  using namespace xlsx_row_batches_detail;
  if (!text_ || at_ >= end_) {
    finished_ = true;
    return;
  }
  if (!parseAhead.load(std::memory_order_relaxed) || (end_ - at_) / batchBytes_ < kBatchesForAHelper) return;
  try {
    helper_ = std::thread(&XlsxRowBatches::ParseAhead, this);
  } catch (const std::system_error&) {
    // Without a thread the reader parses each batch itself.
  }
}

XlsxRowBatches::~XlsxRowBatches() {
  if (!helper_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

// Called by the one party that parses: the helper when there is one.
std::unique_ptr<XlsxRowBatch> XlsxRowBatches::Parse(std::unique_ptr<XlsxRowBatch> batch) {
  const uint64_t stop = XlsxUnZip_RowBatchEnd(text_, at_, end_, batchBytes_);
  batch->complete = 1;
  // The options the whole part would have been parsed with.
  batch->status =
      XlsxUnZip_ParseRows(text_ + at_, stop - at_, pugi::parse_embed_pcdata, &batch->document, &batch->complete);
  batch->stop = stop;
  at_ = stop;
  // Past a batch not well formed nothing is read, as in the whole part.
  if (batch->status != VK_SUCCESS || !batch->complete || at_ >= end_) finished_ = true;
  return batch;
}

std::unique_ptr<XlsxRowBatch> XlsxRowBatches::Spare() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<XlsxRowBatch> batch = std::move(spare_.back());
      spare_.pop_back();
      return batch;
    }
  }
  return std::unique_ptr<XlsxRowBatch>(new (std::nothrow) XlsxRowBatch);
}

void XlsxRowBatches::ParseAhead() {
  using xlsx_row_batches_detail::kBatchesAlive;
  try {
    while (!finished_) {
      std::unique_ptr<XlsxRowBatch> batch;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [this] { return stopping_ || !spare_.empty() || made_ < kBatchesAlive; });
        if (stopping_) return;
        if (!spare_.empty()) {
          batch = std::move(spare_.back());
          spare_.pop_back();
        } else {
          ++made_;
        }
      }
      if (!batch) batch.reset(new XlsxRowBatch);
      batch = Parse(std::move(batch));
      {
        std::lock_guard<std::mutex> hold(mutex_);
        ready_.push_back(std::move(batch));
        helperDone_ = finished_;
      }
      changed_.notify_all();
    }
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> hold(mutex_);
    noMemory_ = helperDone_ = true;
  }
  changed_.notify_all();
}

std::unique_ptr<XlsxRowBatch> XlsxRowBatches::Next(int* status) {
  *status = VK_SUCCESS;
  if (!helper_.joinable()) {
    if (finished_) return nullptr;
    std::unique_ptr<XlsxRowBatch> batch = Spare();
    if (!batch) {
      *status = VK_ERR_NO_MEMORY;
      return nullptr;
    }
    return Parse(std::move(batch));
  }
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return !ready_.empty() || helperDone_; });
  if (ready_.empty()) {
    if (noMemory_) *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  std::unique_ptr<XlsxRowBatch> batch = std::move(ready_.front());
  ready_.pop_front();
  return batch;
}

void XlsxRowBatches::Recycle(std::unique_ptr<XlsxRowBatch> batch) {
  if (!batch) return;
  batch->document.reset();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    try {
      spare_.push_back(std::move(batch));
    } catch (const std::bad_alloc&) {
      // The batch goes; the helper makes another.
      if (made_) --made_;
    }
  }
  changed_.notify_all();
}
