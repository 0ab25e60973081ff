// The text document builder: the document's text, one line per paragraph.
#include <cstring>
#include <new>
#include <vector>

#include "DocumentBuilder.h"
#include "DocxPackage.h"
#include "vkkrn.h"

namespace vkDocWrtBuilder_Text {

using namespace vkDocWrtBuilder;

class TextBuilder : public DocumnetBuilder {
 public:
  int SetUserData(void* data) override {
    user_ = data;
    return 1;
  }
  void* GetUserData() override { return user_; }
  int SetOutputFile(const char* path) override {
    if (path && std::strlen(path) < sizeof output_) std::strcpy(output_, path);
    return 1;
  }
  int SetKind(int32_t kind) override {
    kind_ = kind;
    mode_ = kind == 3 ? 0 : kind == 4 ? 2 : 1;
    return kind;
  }
  int GetKind() override { return kind_; }

  int BeginDocument(const PagePropsRecord*) override {
    // A later section goes on in the file already open.
    if (file_ != 0) return 1;
    VKRHANDLE handle = V_RedirectedOpenA(output_, 0x8241, 0666);
    if (handle == VK_INVALID_RHANDLE || handle == 0) return VK_ERR_FILE_CREATE;
    file_ = handle;
    return 1;
  }
  int EndDocument() override {
    if (file_ == 0) return 1;
    int closed = V_RedirectedClose(file_);
    file_ = 0;
    // Text that did not all arrive is no result: the file goes.
    if (closed < 0 || failed_) {
      vkdocx::RemoveOutputFile(output_);
      return VK_ERR_FILE_WRITE;
    }
    return 1;
  }
  int BeginParagraph() override { return Write("\r\n"); }
  int AddText(const char* const* text) override { return text ? Write(*text) : 1; }
  int AddTab() override { return Write("\t"); }
  int AddBreak() override { return Write("\r\n"); }

  int SetSectionProps(const SectionPropsRecord*) override { return 1; }
  int EndSection() override { return 1; }
  int BeginHeader(int) override { return 1; }
  int EndHeader() override { return 1; }
  int BeginFooter(int) override { return 1; }
  int EndFooter() override { return 1; }
  int SetParagraphProps(const ParagraphPropsRecord*) override { return 1; }
  int EndParagraph() override { return 1; }
  int BeginRun() override { return 1; }
  int BeginHyperlinkRun(const char*) override { return 1; }
  int SetRunProps(const RunPropsRecord*) override { return 1; }
  int AddImage(const ImageRecord*) override { return 1; }
  int EndRun() override { return 1; }
  int BeginTable() override { return 1; }
  int SetTableProps(const TablePropsRecord*) override { return 1; }
  int EndTable() override { return 1; }
  int BeginRow() override { return 1; }
  int EndRow() override { return 1; }
  int BeginCell() override { return 1; }
  int SetCellProps(const CellPropsRecord*) override { return 1; }
  int EndCell() override { return 1; }
  int SetLists(const ListTableRecord*) override { return 1; }
  int AddPageBreak() override { return 1; }
  int AddHorizontalLine() override { return 1; }

  // A file still open when the builder goes was never finished: it is
  // closed and removed rather than left behind as if it were complete.
  ~TextBuilder() override {
    if (file_ == 0) return;
    V_RedirectedClose(file_);
    vkdocx::RemoveOutputFile(output_);
  }

 private:
  int Write(const char* text) {
    if (!text || !*text) return 1;
    // Without an open file there is nowhere to write; nothing is lost twice.
    if (file_ == 0) return 1;
    const size_t length = std::strlen(text);
    if (mode_ != 2) {
      if (length > 0x7FFFFFFF) return VK_ERR_FILE_WRITE;
      int32_t written = V_RedirectedWrite(file_, text, static_cast<int32_t>(length));
      if (written == static_cast<int32_t>(length)) return static_cast<int>(length);
      failed_ = true;
      return VK_ERR_FILE_WRITE;
    }
    std::vector<wchar_t> wide(length + 1);
    int count = MultiByteToWideChar(65001, 0, text, static_cast<int>(length), wide.data(), static_cast<int>(length));
    if (count <= 0) return count < 0 ? count : VK_ERR_FORMAT;
    std::vector<uint8_t> units(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
      uint32_t c = static_cast<uint32_t>(wide[static_cast<size_t>(i)]);
      units[2 * i] = static_cast<uint8_t>(c & 0xFF);
      units[2 * i + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
    }
    int32_t written = V_RedirectedWrite(file_, units.data(), static_cast<int32_t>(units.size()));
    if (written == static_cast<int32_t>(units.size())) return written;
    failed_ = true;
    return VK_ERR_FILE_WRITE;
  }

  void* user_ = nullptr;
  char output_[1024] = {};
  int32_t kind_ = 0;
  int mode_ = 1;
  VKRHANDLE file_ = 0;
  bool failed_ = false;
};

}  // namespace vkDocWrtBuilder_Text

VK_API(int32_t) V_TextBuilder_Create(DocumentBuilder** builder) {
  try {
    return vkDocWrtBuilder::NewTrackedBuilder<vkDocWrtBuilder_Text::TextBuilder>(builder);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int32_t) V_TextBuilder_Destroy(DocumentBuilder* builder) {
  try {
    return vkDocWrtBuilder::DeleteTrackedBuilder(builder);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
