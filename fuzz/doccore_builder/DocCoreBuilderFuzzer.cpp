// Reads the bytes as a sequence of document-builder calls with arbitrary
// records, against the real document core, whole and segmented (segment
// size 1). Every input must leave the resource tracker as it found it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DocBuilder.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"

namespace doccore_builder_fuzz {

// Hands out the input's bytes; zeros once they run out.
struct ByteFeed {
  // The feed borrows the input and copies as a plain value, so a copy taken before any read starts
  // again from the first byte.
  const uint8_t* data;
  size_t size;
  // Stays at or below size, since every read checks what is left first; the subtraction in take()
  // relies on this to avoid wrapping.
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t u8() { return at < size ? data[at++] : 0; }
  template <class T>
  T take() {
    // Zeroed first so a short tail still gives a defined value: with 3 bytes left, a double gets
    // those 3 and five zero bytes. At the end of the input it is all zeros.
    T value{};
    const size_t n = size - at < sizeof value ? size - at : sizeof value;
    std::memcpy(&value, data + at, n);
    at += n;
    return value;
  }
  // Gives -2 to 13, so negative, zero and slightly too large arguments all turn up often. Byte 18
  // gives 18 % 16 - 2 = 0; an exhausted feed gives -2.
  int32_t small() { return static_cast<int32_t>(u8() % 16) - 2; }
};

// Returns 1 for every chunk, the same value the other calls here use for success.
int Discard(DocCoreOutputRecord*, void*, uint64_t) { return 1; }

// The feed is taken by value, so the whole and the segmented pass replay the same calls from the
// same bytes.
void RunCalls(ByteFeed feed, DocCoreBuilder& b) {
  int marker = 1;
  if (b.BeginDocument(&marker) <= 0) return;
  int calls = 0;
  // Runs at most 3999 calls, which bounds the time of one input. A call that starts on the last
  // byte still completes, with zeros for its arguments.
  while (feed.more() && ++calls < 4000) {
    switch (feed.u8() % 22) {
      case 0: {
        DocBuilderPageSetup setup = feed.take<DocBuilderPageSetup>();
        b.SetSectionProps(&setup);
        break;
      }
      case 1: b.NewCellParagraph(b.GetCurrentTable(), feed.small(), feed.small()); break;
      case 2: {
        DocBuilderParagraph p = feed.take<DocBuilderParagraph>();
        b.SetParagraphProps(&p);
        break;
      }
      case 3: b.NewTextProps(); break;
      case 4: {
        DocBuilderTextProps t = feed.take<DocBuilderTextProps>();
        b.SetTextProps(&t);
        break;
      }
      case 5: b.ApplyTextProps(); break;
      case 6: {
        char text[24] = {};
        // Setting bit 0x20 means no character can be zero, so the text is 23 characters long and
        // the untouched last element ends it. 'A' (0x41) becomes 'a' (0x61), a zero byte becomes a
        // space.
        for (size_t i = 0; i + 1 < sizeof text; ++i) text[i] = static_cast<char>(feed.u8() | 0x20);
        b.AddText(text);
        break;
      }
      case 7: b.AddTab(); break;
      case 8: b.EndParagraph(); break;
      case 9: b.SelectList(feed.small(), feed.small()); break;
      case 10: b.BeginTable(feed.small(), feed.small()); break;
      case 11: b.BeginNestedTable(feed.small(), feed.small(), feed.small(), feed.small(), feed.small()); break;
      case 12: b.EndTable(); break;
      case 13: {
        // Braces evaluate left to right, so one byte gives the index and the next eight the size.
        // A small() of -2 turns into 4294967294 here.
        DocBuilderRowColumn r = {static_cast<uint32_t>(feed.small()), feed.take<double>()};
        if (feed.u8() & 1)
          b.SetColumnWidth(&r);
        else
          b.SetRowHeight(&r);
        break;
      }
      case 14: {
        DocBuilderTableProps t = feed.take<DocBuilderTableProps>();
        b.SetTableAlignment(&t);
        break;
      }
      case 15: b.MergeCells(feed.small(), feed.small(), feed.small(), feed.small()); break;
      case 16: {
        DocBuilderCellProps c = feed.take<DocBuilderCellProps>();
        // Raw record bytes can hold huge indexes; the remainder pulls them close to the small
        // tables requested above, yet still past them at times: 45 becomes 5.
        c.row %= 20;
        c.column %= 20;
        b.SetCellProps(&c);
        break;
      }
      case 17: (feed.u8() & 1 ? b.BeginHeader(feed.small()) : b.BeginFooter(feed.small())); break;
      case 18: b.EndMarginal(); break;
      case 19: b.AddPageBreak(); break;
      case 20: b.AddHorzLine(); break;
      case 21: {
        uint8_t bytes[32];
        // Length 0 to 31; zero is passed on below as a null pointer with size 0.
        const size_t n = feed.u8() % sizeof bytes;
        for (size_t i = 0; i < n; ++i) bytes[i] = feed.u8();
        DocBuilderImage image = {feed.take<double>(), 0, 1, 1, feed.small(), feed.small(), feed.u8() & 1,
                                 feed.u8() & 1, n ? bytes : nullptr, n};
        b.AddImage(&image);
        break;
      }
    }
  }
  // Reached with tables, headers or paragraphs possibly still open, because nothing above pairs
  // begin calls with end calls.
  b.EndDocument();
}

}  // namespace doccore_builder_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace doccore_builder_fuzz;
  // The process id keeps fuzzers running side by side from writing the same file.
  static const std::string path = "/tmp/fuzz-doccore-builder-" + std::to_string(getpid()) + ".json";
  const int64_t before = V_ResourceCount(0);
  DocCoreEngineObject* engine = nullptr;
  if (V_DC_CreateDocumentEngine(&engine) != 1) return 0;
  for (int segmented = 0; segmented < 2; ++segmented) {
    DocCoreOutputRecord record = {};
    record.uStructSize = sizeof record;
    record.Engine = engine;
    // The whole pass names a file and no callback, the segmented pass the reverse.
    record.OutputFile = segmented ? nullptr : path.c_str();
    record.ChunkSize = segmented ? 1 : 0;
    record.Callback = segmented ? &Discard : nullptr;
    DocCoreBuilder builder;
    if (builder.Bind(&record) != 1) std::abort();
    RunCalls(ByteFeed{data, size}, builder);
    builder.Release();
  }
  // Both builders are gone by now, each released and destroyed inside its loop pass, so none
  // outlives the engine it was bound to.
  V_DC_DestroyDocumentEngine(engine);
  std::remove(path.c_str());
  if (V_ResourceCount(0) != before) std::abort();
  return 0;
}
