// The two roads by which the DOC fuzz targets hand their bytes to the reader:
// a whole compound file, or the WordDocument, table and Data streams alone
// (two 32-bit sizes split the bytes). `work(reader, layout)` runs on what was
// opened; everything is freed after it.
#ifndef VK_FUZZ_DOCFUZZINPUT_H
#define VK_FUZZ_DOCFUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CpsPropStory.h"
#include "FIBProp.h"
#include "FIBPropTables.h"
#include "TempFileStream.h"
#include "vkfil.h"

template <typename F>
void FuzzDocWholeFile(const uint8_t* data, size_t size, F work) {
  TempFileStream file(data, size);
  DocLayout layout{};
  DocReader reader{};
  PasswordSource passwords{};
  reader.passwords = &passwords;
  reader.layout = &layout;
  if (DocRead_OpenStreams(file.handle(), &reader) == VK_SUCCESS) work(reader, layout);
  FIBProp_FreeLayoutTables(&layout);
  CpsProp_FreeGlyphCache(&reader);
  DocReader_Free(&reader, 0);
  DocLayout_FreeData(&layout);
}

template <typename F>
void FuzzDocStreams(const uint8_t* data, size_t size, F work) {
  if (size < 8) return;
  uint32_t wordSize = 0, tableSize = 0;
  std::memcpy(&wordSize, data, 4);
  if (wordSize > size - 4) wordSize = static_cast<uint32_t>(size - 4);
  const uint8_t* rest = data + 4 + wordSize;
  size_t left = size - 4 - wordSize;
  if (left >= 4) {
    std::memcpy(&tableSize, rest, 4);
    rest += 4;
    left -= 4;
  }
  if (tableSize > left) tableSize = static_cast<uint32_t>(left);
  TempFileStream word(data + 4, wordSize), table(rest, tableSize), dataStream(rest + tableSize, left - tableSize);
  DocLayout layout{};
  DocReader reader{};
  reader.layout = &layout;
  reader.wordStream = word.handle();
  reader.tableStream = table.handle();
  reader.dataStream = dataStream.handle();
  work(reader, layout);
  FIBProp_FreeLayoutTables(&layout);
  CpsProp_FreeGlyphCache(&reader);
  DocReader_FreeTables(&reader);
}

#endif
