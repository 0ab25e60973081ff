// Test helpers: RTF bytes as a memory-redirected file, a parse of them into
// a document, and the body's paragraphs as text.
#ifndef VK_RTF_TESTS_RTFTESTSUPPORT_H
#define VK_RTF_TESTS_RTFTESTSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "RtfModel.h"
#include "RtfParser.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace rtf_test {

// The bytes under a unique redirected name for the object's life.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes) : bytes_(bytes) {
    static const uint8_t kEmpty = 0;
    V_GetUniqueRedirectFileNameA(name_);
    V_StartRedirectToBuffer(&redirect_, name_, VK_RTB_INITIAL_DATA | VK_RTB_WRITE | VK_RTB_GROW,
                            bytes_.empty() ? &kEmpty : reinterpret_cast<const uint8_t*>(bytes_.data()), static_cast<int64_t>(bytes_.size()),
                            static_cast<int64_t>(bytes_.size()));
  }
  ~MemoryFile() {
    if (redirect_) V_StopRedirectToBuffer(redirect_, nullptr, nullptr, nullptr);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const char* name() const { return name_; }
  VKRHANDLE Open() const { return V_RedirectedOpenA(name_, 0, 256); }

 private:
  std::string bytes_;
  char name_[64] = {0};
  VKRHANDLE redirect_ = 0;
};

// A parsed document, freed with the object.
struct Parsed {
  RtfDocument* document = nullptr;
  int status = 0;
  Parsed() = default;
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  Parsed(Parsed&& other) noexcept : document(other.document), status(other.status) { other.document = nullptr; }
  ~Parsed() { RtfDocument_Free(document); }
};

inline Parsed Parse(const std::string& rtf, int32_t infoOnly = 0) {
  Parsed parsed;
  MemoryFile file(rtf);
  const VKRHANDLE handle = file.Open();
  parsed.document = RtfDocument_New();
  parsed.document->infoOnly = infoOnly;
  parsed.status = RtfParser_ParseFile(handle, parsed.document);
  V_RedirectedClose(handle);
  return parsed;
}

// The runs of a paragraph joined: text as it is, a tab as '\t', a line
// break as '\n'.
inline std::string ParagraphText(const RtfParagraph* paragraph) {
  std::string text;
  for (int32_t i = 0; i < paragraph->runCount; ++i) {
    const RtfRun& run = paragraph->runs[i];
    if (run.kind == kRtfRunText && run.text) text.append(run.text->utf8, run.text->length);
    else if (run.kind == kRtfRunTab) text += '\t';
    else if (run.kind == kRtfRunLineBreak) text += '\n';
  }
  return text;
}

// Paragraph texts of a row's cells in reading order, nested rows included.
inline void RowParagraphs(const RtfTableRow* row, std::vector<std::string>* out) {
  for (int32_t c = 0; c < row->cellCount; ++c) {
    const RtfTableCell& cell = row->cells[c];
    for (int32_t i = 0; i < cell.itemCount; ++i) {
      if (cell.items[i].kind == kRtfItemParagraph) out->push_back(ParagraphText(cell.items[i].paragraph));
      else if (cell.items[i].kind == kRtfItemRow) RowParagraphs(cell.items[i].row, out);
    }
  }
}

// The body's items: paragraph texts, and "<page>", "<column>", "<section>"
// for breaks.
inline std::vector<std::string> BodyItems(const RtfDocument* document) {
  std::vector<std::string> items;
  const RtfParserState* body = document->body;
  for (int32_t i = 0; body && i < body->itemCount; ++i) {
    const RtfContentItem& item = body->items[i];
    if (item.kind == kRtfItemParagraph) {
      items.push_back(ParagraphText(item.paragraph));
    } else if (item.kind == kRtfItemBreak) {
      static const char* kNames[] = {"<page>", "<column>", "<section>"};
      const int32_t kind = *item.breakKind;
      items.push_back(kind >= 0 && kind <= 2 ? kNames[kind] : "<break>");
    } else {
      items.push_back("<row>");
    }
  }
  return items;
}

// Paragraph texts only (those of table cells in reading order), without a
// trailing empty paragraph that the end of the file stores.
inline std::vector<std::string> BodyParagraphs(const RtfDocument* document) {
  std::vector<std::string> out;
  const RtfParserState* body = document->body;
  for (int32_t i = 0; body && i < body->itemCount; ++i) {
    const RtfContentItem& item = body->items[i];
    if (item.kind == kRtfItemParagraph) out.push_back(ParagraphText(item.paragraph));
    else if (item.kind == kRtfItemRow) RowParagraphs(item.row, &out);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Each space-separated word of a drawn run with its left edge from the
// run's origin, as the engine measures the text before it.
template <class Engine, class Font, class Each>
void ForEachDrawnWord(Engine* engine, const char* t, int32_t n, Font* f, Each each) {
  for (int32_t i = 0; i < n;) {
    while (i < n && t[i] == ' ') ++i;
    int32_t j = i;
    while (j < n && t[j] != ' ') ++j;
    if (j > i) {
      double size[2] = {0, 0};
      if (i > 0) engine->MeasureString(t, i, f, size);
      each(size[0], std::string(t + i, static_cast<size_t>(j - i)));
    }
    i = j;
  }
}

}  // namespace rtf_test

#endif
