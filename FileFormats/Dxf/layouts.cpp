// The layout pre-scan: the LAYOUT objects of the file, found before the
// BLOCKS section is read, and the layout count the host pages by.
#include <cstring>
#include <strings.h>

#include "dxf.h"

namespace vfdxf {

int ScanLayouts(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  // The scan reads on to the end and then puts everything back.
  const DxfLineReader saved = *lr;
  const int64_t position = V_RedirectedSeek(lr->file, 0, VK_SEEK_CUR);
  reader->layouts.clear();
  reader->layoutCount = reader->paperLayoutCount = 0;
  int st = kOk;
  while (st == kOk) {
    // Code and value lines only: nothing but LAYOUT records is parsed.
    int32_t groupCode = 0;
    st = ReadCode(lr, &groupCode);
    if (st == kOk) st = ReadLine(lr);
    if (st != kOk) break;
    if (groupCode != 0) continue;
    if (SameText(lr->text, "EOF")) break;
    if (lr->text[0] == 0 && lr->bufferLeft == 0 && lr->fileLeft <= 0 && !lr->pushedBack) break;
    if (!SameText(lr->text, "LAYOUT")) continue;
    try {
      reader->layouts.emplace_back();
    } catch (...) {
      st = VK_ERR_NO_MEMORY;
      break;
    }
    DxfLayout& l = reader->layouts.back();
    int32_t code = 0;
    for (;;) {
      st = ReadCode(lr, &code);
      if (st != kOk || code == 0) break;
      char text[kLineMax] = {};
      switch (code) {
        case 1:
          st = ReadValue(lr, code, text, sizeof(text));
          l.name = text;
          break;
        case 330:
          st = ReadValue(lr, code, text, sizeof(text));
          l.blockRecord = text;
          break;
        case 70: st = ReadValue(lr, code, &l.flags, sizeof(l.flags)); break;
        case 71: st = ReadValue(lr, code, &l.tabOrder, sizeof(l.tabOrder)); break;
        default: st = ReadValue(lr, code, nullptr, 0); break;
      }
      if (st != kOk) break;
    }
    if (st == kOk) st = PushBack(lr);
    if (!SameText(l.name.c_str(), "Model")) reader->paperLayoutCount++;
  }
  reader->layoutCount = (int32_t)reader->layouts.size();
  if (position >= 0) V_RedirectedSeek(lr->file, position, VK_SEEK_SET);
  *lr = saved;
  return st;
}

}  // namespace vfdxf

// The number of layouts of a file (0 when it has no BLOCKS section).
extern "C" VK_EXPORT int V_VecGetLayoutCountA(const char* fileName, int32_t* count) {
  using namespace vfdxf;
  if (!fileName || !count) return VK_ERR_INVALID_PARAMETER;
  try {
    const VKRHANDLE file = V_RedirectedOpenA(fileName, 0x8000, 0x100);
    if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
    DxfReader reader;
    InitReader(&reader);
    reader.infoOnly = 1;
    OpenLineReader(&reader.lineReader, file);
    DxfLineReader* lr = &reader.lineReader;
    int st = kOk;
    DxfGroup g;
    *count = 0;
    while (st == kOk) {
      st = ReadGroup(lr, &g);
      if (st != kOk) break;
      if (g.text[0] == 0 && lr->bufferLeft == 0 && lr->fileLeft <= 0 && !lr->pushedBack) break;
      if (g.code == 0 && SameText(g.text, "EOF")) break;
      if (g.code == 0 && SameText(g.text, "SECTION")) {
        st = ReadGroup(lr, &g);
        if (st == kOk && g.code == 999) st = ReadGroup(lr, &g);
        if (st == kOk && g.code == 2 && SameText(g.text, "BLOCKS")) {
          st = ScanLayouts(&reader);
          *count = reader.layoutCount;
          break;
        }
      }
    }
    ReleaseReader(&reader);
    V_RedirectedClose(file);
    return st;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
