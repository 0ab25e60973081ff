// The rows a worksheet part's split left as text, parsed a batch at a time
// and handed out in the part's order. A part of several batches is parsed on
// a helper thread a few batches ahead of its reader: each batch is parsed in
// place in its own stretch of the text, so the two never touch the same
// bytes, and the reader stores the cells alone, in order.
#ifndef VK_XLX_XLSXROWBATCHES_H
#define VK_XLX_XLSXROWBATCHES_H

#include <pugixml.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct XlsxRowBatch {
  pugi::xml_document document;
  int status = 0;         // XlsxUnZip_ParseRows's
  int32_t complete = 1;   // 0: not well formed, the last batch handed out
  uint64_t stop = 0;      // where its text ends
};

// Whether parts are parsed ahead on a helper thread (on by default); the
// tests compare both ways.
void XlsxRowBatches_SetParseAhead(bool ahead);

class XlsxRowBatches {
 public:
  // The rows in text[at, end), about batchBytes at a time.
  XlsxRowBatches(uint8_t* text, uint64_t at, uint64_t end, uint64_t batchBytes);
  ~XlsxRowBatches();  // stops the helper before the text may go
  XlsxRowBatches(const XlsxRowBatches&) = delete;
  XlsxRowBatches& operator=(const XlsxRowBatches&) = delete;

  // The next batch in order, null after the last (or without memory:
  // *status then says so).
  std::unique_ptr<XlsxRowBatch> Next(int* status);
  // A batch read: its tree is emptied and reused.
  void Recycle(std::unique_ptr<XlsxRowBatch> batch);
  bool ParsedAhead() const { return helper_.joinable(); }

 private:
  std::unique_ptr<XlsxRowBatch> Parse(std::unique_ptr<XlsxRowBatch> batch);
  std::unique_ptr<XlsxRowBatch> Spare();
  void ParseAhead();

  uint8_t* text_;
  uint64_t at_, end_, batchBytes_;
  bool finished_ = false;  // the last batch is parsed
  // Shared with the helper, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<XlsxRowBatch>> ready_;
  std::vector<std::unique_ptr<XlsxRowBatch>> spare_;
  size_t made_ = 0;
  bool stopping_ = false, noMemory_ = false, helperDone_ = false;
  std::thread helper_;
};

#endif
