// The one pattern by which every symbol table is read.
#pragma once

#include "dxf.h"

namespace vfdxf {

// Reads the header, then one entry per entryName record until ENDTAB, the only way to succeed.
// readGroup gets the groups that the common reader leaves, and finish gets each completed entry.
template <typename Entry, typename GroupFn, typename FinishFn>
int ReadTable(DxfReader* reader, DxfTable<Entry>* table, const char* entryName, GroupFn readGroup,
              FinishFn finish) {
  DxfLineReader* lr = &reader->lineReader;
  int32_t code = 0;
  for (;;) {  // the table header
    int st = ReadCode(lr, &code);
    if (st != kOk) return st;
    if (code == 0) break;
    if (code == 5) st = ReadTextValue(lr, code, &table->texts, &table->handle);
    else if (code == 100) st = ReadTextValue(lr, code, &table->texts, &table->subclass);
    else st = ReadValue(lr, code, nullptr, 0);
    if (st != kOk) return st;
  }
  // The code 0 that ended the header belongs to the first record, so it goes back for ReadGroup to
  // read along with its text.
  int st = PushBack(lr);
  DxfGroup g;
  while (st == kOk) {
    st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    if (g.code != 0) return VK_ERR_FORMAT;
    if (SameText(g.text, "ENDTAB")) return kOk;
    if (!SameText(g.text, entryName)) return VK_ERR_FORMAT;
    try {
      table->entries.emplace_back();
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    // The reference holds because entries doesn't grow again until this entry is finished.
    Entry& entry = table->entries.back();
    for (;;) {
      st = ReadCode(lr, &code);
      if (st != kOk) return st;
      if (code == 0) break;
      bool handled = false;
      st = ReadCommonTableGroup(lr, code, &table->texts, &entry.common, &handled);
      if (st == kOk && !handled) st = readGroup(entry, code);
      if (st != kOk) return st;
    }
    st = PushBack(lr);
    if (st != kOk) return st;
    // The map keeps an index, which stays valid while entries grows.
    try {
      // Lookups by name take the first entry of a name.
      table->byName.emplace(LowerName(table->texts.Get(entry.name)), table->entries.size() - 1);
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    st = finish(entry);
  }
  return st;
}

}  // namespace vfdxf
