// Word binary documents from outside. The first byte picks the road: 0 a
// whole compound file through the stream copies (1 the same with the
// password "Secret-42" offered), 2 the two streams alone: four bytes give the
// WordDocument stream's length, that many bytes are it, the rest is the table
// stream. Everything the table readers build (FIB, piece table, CHPX and
// PAPX pages with the run map, style sheet, font table) is read, walked and
// freed; nothing may stay allocated and no stream copy may stay behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FIBProp.h"
#include "TempFileStream.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

void ReadTables(DocReader& reader) {
  if (FIBProp_ReadFib(&reader) == VK_SUCCESS) {
    FIBProp_ReadStyleSheet(&reader);
    FIBProp_ReadPieceTable(&reader);
    if (FIBProp_ReadChpxBinTable(&reader) == VK_SUCCESS)
      for (const DocRun* run = reader.runs; run; run = run->next) {
        DocChpxRecord chpx;
        FIBProp_ReadChpx(&reader, run, &chpx);
        if (chpx.length > kDocMaxGrpprl) std::abort();
        if (DocReader_FindRun(&reader, run->fcFirst) == nullptr && run->fcFirst < run->fcLim) std::abort();
      }
    if (FIBProp_ReadPapxBinTable(&reader) == VK_SUCCESS && reader.papx)
      for (int i = 0; i < 10000 && FIBProp_ReadNextPapx(&reader, &reader.papxTable, reader.papx) == VK_SUCCESS; ++i)
        if (reader.papx->length > kDocMaxGrpprl) std::abort();
    FIBProp_ReadFontTable(&reader);
    for (int32_t i = 0; i < reader.styleCount; ++i) {
      DocChp chp;
      PropPars_InitChp(&chp);
      FIBProp_ApplyCharStyle(&reader, static_cast<uint32_t>(i), &chp);
      PropPars_FreeChp(&chp);
    }
  }
}

bool Exists(const char* path) { return path[0] && access(path, F_OK) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t road = data[0] % 3;
  ++data;
  --size;
  const int64_t blocks = V_GetMemoryBlockCount();
  if (road < 2) {
    TempFileStream file(data, size);
    DocLayout layout;
    DocReader reader;
    PasswordSource passwords{};
    passwords.Password = road == 1 ? "Secret-42" : nullptr;
    reader.passwords = &passwords;
    reader.layout = &layout;
    if (DocRead_OpenStreams(file.handle(), &reader) == VK_SUCCESS) ReadTables(reader);
    const std::string copies[] = {reader.tablePath, reader.wordPath, reader.summaryPath, reader.docSummaryPath,
                                  reader.dataPath};
    DocReader_Free(&reader, 0);
    DocLayout_FreeData(&layout);
    for (const std::string& copy : copies)
      if (Exists(copy.c_str())) std::abort();
  } else if (size >= 4) {
    uint32_t wordSize = 0;
    std::memcpy(&wordSize, data, 4);
    data += 4;
    size -= 4;
    if (wordSize > size) wordSize = static_cast<uint32_t>(size);
    TempFileStream word(data, wordSize), table(data + wordSize, size - wordSize);
    DocLayout layout;
    DocReader reader;
    reader.layout = &layout;
    reader.wordStream = word.handle();
    reader.tableStream = table.handle();
    ReadTables(reader);
    DocReader_FreeTables(&reader);
  }
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
