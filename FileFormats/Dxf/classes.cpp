// The CLASSES section: kept, read by nothing else.
#include "dxf.h"

namespace vfdxf {

// Collects the CLASS records up to ENDSEC, one store entry for each, with their texts in the
// store's shared text pool. The outer loop expects a code 0 group each time, which holds because
// the inner loop stops at the next code 0 and pushes it back.
int ReadClassesSection(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfClassStore* store = reader->classes;
  DxfGroup g;
  for (;;) {
    int st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    if (g.code != 0) return VK_ERR_FORMAT;
    if (SameText(g.text, "ENDSEC")) return kOk;
    if (!SameText(g.text, "CLASS")) return VK_ERR_FORMAT;
    try {
      store->classes.emplace_back();
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    DxfClass& c = store->classes.back();
    int32_t code = 0;
    for (;;) {
      st = ReadCode(lr, &code);
      if (st != kOk) return st;
      if (code == 0) break;
      switch (code) {
        case 1: st = ReadTextValue(lr, code, &store->texts, &c.recordName); break;
        case 2: st = ReadTextValue(lr, code, &store->texts, &c.className); break;
        case 3: st = ReadTextValue(lr, code, &store->texts, &c.appName); break;
        case 90: st = ReadValue(lr, code, &c.proxyFlags, sizeof(c.proxyFlags)); break;
        case 280: st = ReadValue(lr, code, &c.wasProxy, sizeof(c.wasProxy)); break;
        case 281: st = ReadValue(lr, code, &c.isEntity, sizeof(c.isEntity)); break;
        // Unknown codes still have a value line, which must be consumed to stay in step.
        default: st = ReadValue(lr, code, nullptr, 0); break;
      }
      if (st != kOk) return st;
    }
    // Without this the next ReadGroup would take the record's name for a group code.
    st = PushBack(lr);
    if (st != kOk) return st;
  }
}

}  // namespace vfdxf
