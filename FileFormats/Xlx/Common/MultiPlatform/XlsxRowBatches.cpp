// Row batches parsed in order, ahead of their reader on helper threads.
#include "XlsxRowBatches.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

#include "XlsxUnZip.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"

namespace xlsx_row_batches_detail {

std::atomic<bool> parseAhead{true};

// Parsing a batch costs about what storing its cells does: two helpers keep
// ahead of the reader when one of them is slowed by other work; never more
// than the cores the reader leaves.
constexpr size_t kHelpers = 2;

// Trees parsed or being parsed at once besides the reader's: the memory of
// a part's rows stays a few batches'.
constexpr size_t kBatchesAhead = 2;

// A part of fewer batches is parsed by its reader: starting threads would
// cost about what they save.
constexpr uint64_t kBatchesForHelpers = 4;

bool ParsedWell(const XlsxRowBatch& batch) { return batch.status == VK_SUCCESS && batch.complete; }

}  // namespace xlsx_row_batches_detail

void XlsxRowBatches_SetParseAhead(bool ahead) {
  xlsx_row_batches_detail::parseAhead.store(ahead, std::memory_order_relaxed);
}

XlsxRowBatches::XlsxRowBatches(uint8_t* text, uint64_t at, uint64_t end, uint64_t batchBytes,
                               XlsxRowBatchPrepare prepare)
    : text_(text), end_(end), batchBytes_(batchBytes ? batchBytes : 1), prepare_(prepare), at_(at) {
  using namespace xlsx_row_batches_detail;
  if (!text_ || at_ >= end_) {
    at_ = end_;
    return;
  }
  if (!parseAhead.load(std::memory_order_relaxed) || (end_ - at_) / batchBytes_ < kBatchesForHelpers) return;
  const int cores = VKThreadToolsManaged::GetCoreCount();
  const size_t helpers = cores > 1 ? std::min(kHelpers, static_cast<size_t>(cores - 1)) : 0;
  if (!helpers) return;
  // Numbers are read as the caller's thread reads them.
  callerLocale_ = uselocale(static_cast<locale_t>(0));
  try {
    helpers_.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) helpers_.emplace_back(&XlsxRowBatches::ParseAhead, this);
  } catch (const std::exception&) {
    // Fewer helpers, or none: then the reader parses each batch itself.
  }
}

XlsxRowBatches::~XlsxRowBatches() {
  if (helpers_.empty()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

XlsxRowBatches::Claimed XlsxRowBatches::ClaimNext(bool bounded, Claim* claim) {
  // Past a batch not parsed well nothing is read, as in the whole part.
  if (stopping_ || noMemory_ || at_ >= end_ || damaged_ != SIZE_MAX) return Claimed::kNone;
  // Claimed and not yet handed to the reader: being parsed, or ready.
  if (bounded && claimed_ - delivered_ >= xlsx_row_batches_detail::kBatchesAhead) return Claimed::kWait;
  std::unique_ptr<XlsxRowBatch> batch;
  if (!spare_.empty()) {
    batch = std::move(spare_.back());
    spare_.pop_back();
  } else {
    batch.reset(new (std::nothrow) XlsxRowBatch);
    if (!batch) {
      noMemory_ = true;
      return Claimed::kNone;
    }
  }
  claim->number = claimed_++;
  claim->at = at_;
  claim->stop = XlsxUnZip_RowBatchEnd(text_, at_, end_, batchBytes_);
  claim->batch = std::move(batch);
  at_ = claim->stop;
  return Claimed::kYes;
}

// Each batch's text is its parser's alone.
void XlsxRowBatches::Parse(Claim* claim, bool prepare) const {
  XlsxRowBatch& batch = *claim->batch;
  batch.complete = 1;
  // The options the whole part would have been parsed with.
  batch.status = XlsxUnZip_ParseRows(text_ + claim->at, claim->stop - claim->at, pugi::parse_embed_pcdata,
                                     &batch.document, &batch.complete);
  batch.stop = claim->stop;
  batch.cells.clear();
  if (prepare && prepare_ && batch.status == VK_SUCCESS) {
    try {
      prepare_(&batch);
    } catch (const std::bad_alloc&) {
      batch.cells.clear();  // its reader walks the elements itself
    }
  }
}

void XlsxRowBatches::ParseAhead() {
  const locale_t previous = uselocale(callerLocale_);
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    Claim claim;
    Claimed claimed = Claimed::kNone;
    changed_.wait(hold, [&] { return (claimed = ClaimNext(true, &claim)) != Claimed::kWait; });
    if (claimed == Claimed::kNone) break;
    hold.unlock();
    Parse(&claim, true);
    hold.lock();
    if (!xlsx_row_batches_detail::ParsedWell(*claim.batch) && claim.number < damaged_) damaged_ = claim.number;
    try {
      ready_.emplace(claim.number, std::move(claim.batch));
    } catch (const std::bad_alloc&) {
      noMemory_ = true;
    }
    changed_.notify_all();
  }
  hold.unlock();
  changed_.notify_all();
  uselocale(previous);
}

std::unique_ptr<XlsxRowBatch> XlsxRowBatches::Next(int* status) {
  *status = VK_SUCCESS;
  std::unique_lock<std::mutex> hold(mutex_);
  if (damaged_ != SIZE_MAX && delivered_ > damaged_) return nullptr;
  if (helpers_.empty()) {
    Claim claim;
    if (ClaimNext(false, &claim) != Claimed::kYes) {
      if (noMemory_) *status = VK_ERR_NO_MEMORY;
      return nullptr;
    }
    hold.unlock();
    Parse(&claim, false);  // its reader walks its rows once
    hold.lock();
    if (!xlsx_row_batches_detail::ParsedWell(*claim.batch)) damaged_ = claim.number;
    ++delivered_;
    return std::move(claim.batch);
  }
  changed_.wait(hold, [this] {
    return ready_.count(delivered_) || noMemory_ || (at_ >= end_ && delivered_ == claimed_);
  });
  const auto found = ready_.find(delivered_);
  if (found == ready_.end()) {
    if (noMemory_) *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  std::unique_ptr<XlsxRowBatch> batch = std::move(found->second);
  ready_.erase(found);
  ++delivered_;
  changed_.notify_all();
  return batch;
}

void XlsxRowBatches::Recycle(std::unique_ptr<XlsxRowBatch> batch) {
  if (!batch) return;
  batch->document.reset();
  batch->cells.clear();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    try {
      spare_.push_back(std::move(batch));
    } catch (const std::bad_alloc&) {
      // The batch goes; another is made.
    }
  }
}
