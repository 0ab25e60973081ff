// The rows a worksheet part's split left as text, parsed a batch at a time
// and handed out in the part's order. A part of several batches is parsed on
// helper threads a few batches ahead of its reader: each batch is parsed in
// place in its own stretch of the text, so no two threads touch the same
// bytes, and the reader stores the cells alone, in order.
#ifndef VK_XLX_XLSXROWBATCHES_H
#define VK_XLX_XLSXROWBATCHES_H

#include <locale.h>
#include <pugixml.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the sheet reader takes of a c element: the first attribute and child
// of each name it reads (as attribute() and child() find them), in one walk.
struct XlsxBatchCell {
  pugi::xml_node_struct* element = nullptr;
  const char* reference = "";  // leading blanks skipped
  int32_t style = 0;
  pugi::xml_attribute t;
  pugi::xml_node v, is, f;
  bool numberRead = false;  // v as a number, for a cell whose type may be one
  double number = 0;
};

struct XlsxRowBatch {
  pugi::xml_document document;
  int status = 0;         // XlsxUnZip_ParseRows's
  int32_t complete = 1;   // 0: not well formed, the last batch handed out
  uint64_t stop = 0;      // where its text ends
  // The batch's c elements in document order, when its preparer read them.
  std::vector<XlsxBatchCell> cells;
};

// Run on a batch parsed well by the helper that parsed it (a batch its
// reader parses goes without cells); may throw std::bad_alloc (the batch
// then goes without its cells).
using XlsxRowBatchPrepare = void (*)(XlsxRowBatch* batch);

// Whether parts are parsed ahead on helper threads (on by default); the
// tests compare both ways.
void XlsxRowBatches_SetParseAhead(bool ahead);

class XlsxRowBatches {
 public:
  // The rows in text[at, end), about batchBytes at a time.
  XlsxRowBatches(uint8_t* text, uint64_t at, uint64_t end, uint64_t batchBytes, XlsxRowBatchPrepare prepare = nullptr);
  ~XlsxRowBatches();  // stops the helpers before the text may go
  XlsxRowBatches(const XlsxRowBatches&) = delete;
  XlsxRowBatches& operator=(const XlsxRowBatches&) = delete;

  // The next batch in order, null after the last (the first one not well
  // formed is the last), or without memory (*status then says so).
  std::unique_ptr<XlsxRowBatch> Next(int* status);
  // A batch read: its tree is emptied and reused.
  void Recycle(std::unique_ptr<XlsxRowBatch> batch);
  bool ParsedAhead() const { return !helpers_.empty(); }

 private:
  struct Claim {
    size_t number;
    uint64_t at, stop;
    std::unique_ptr<XlsxRowBatch> batch;
  };
  enum class Claimed { kYes, kWait, kNone };
  // Under mutex_: the next stretch of text and a batch for it; a helper
  // waits while the batches claimed and not yet handed out are at the bound.
  Claimed ClaimNext(bool bounded, Claim* claim);
  // prepare: run prepare_ on a batch parsed well (a helper's batch only).
  void Parse(Claim* claim, bool prepare) const;
  void ParseAhead();

  uint8_t* text_;
  const uint64_t end_, batchBytes_;
  const XlsxRowBatchPrepare prepare_;
  locale_t callerLocale_ = LC_GLOBAL_LOCALE;  // the helpers'
  std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_.
  uint64_t at_;                // where the next claim starts
  size_t claimed_ = 0;         // batches handed to parsers
  size_t delivered_ = 0;       // batches handed to the reader
  size_t damaged_ = SIZE_MAX;  // the first batch not parsed well
  std::map<size_t, std::unique_ptr<XlsxRowBatch>> ready_;
  std::vector<std::unique_ptr<XlsxRowBatch>> spare_;
  bool stopping_ = false, noMemory_ = false;
  std::vector<std::thread> helpers_;
};

#endif
