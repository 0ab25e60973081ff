// Intermediate OCR document reader fuzz target: open the bytes as a
// "VORKOCRDocument" file, read every entry of every kind, append the
// document to a fresh one and read that back; then the whole-file
// operations: file information, a saved copy, the JSON export and a
// conversion back to the intermediate format.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vkdocwrt.h"

namespace {

// The process id keeps fuzzers running side by side out of each other's files. Within one process
// the paths are the same for every input, so each run has to remove what it wrote.
std::string ScratchPath(const char* tag) {
  return std::string("/tmp/fuzz_ocrdoc_") + std::to_string(getpid()) + "_" + tag;
}

// Entries are numbered from 1, and the kind reported by GetEntryInfo picks the matching read and
// free pair. An entry without info is skipped, and at most 64 are read, so a huge page count
// cannot stall a run.
void ReadAll(DocumentWriterLD* doc) {
  LdFileHeader header;
  if (doc->GetHeader(&header) != 1) return;
  uint32_t count = doc->GetPageCount();
  for (uint32_t i = 1; i <= count && i <= 64; ++i) {
    LdEntryInfo info;
    if (doc->GetEntryInfo(static_cast<int32_t>(i), &info) != 1) continue;
    switch (info.nKind) {
      case LD_ENTRY_OCRPAGE: {
        LdPageRecord page;
        // The status is ignored and FreePage follows a failed read as well, so ReadPage must leave
        // the record fit to free either way. The same record is then reused for the second read
        // mode.
        doc->ReadPage(static_cast<int32_t>(i), &page, 0);
        doc->FreePage(&page);
        doc->ReadPage(static_cast<int32_t>(i), &page, 1);
        doc->FreePage(&page);
        break;
      }
      case LD_ENTRY_SVGPAGE: {
        LdSvgEntry entry;
        doc->ReadEntry1(i, &entry);
        doc->FreeEntry1(&entry);
        break;
      }
      case LD_ENTRY_RASTERPAGE: {
        LdRasterEntry entry;
        doc->ReadEntry3(i, &entry);
        doc->FreeEntry3(&entry);
        break;
      }
      default: {
        LdEntryInfo entry;
        doc->ReadEntry2(i, &entry);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = ScratchPath("in");
  std::string joined = ScratchPath("joined");
  std::string copy = ScratchPath("copy");
  std::string json = ScratchPath("json");
  std::string converted = ScratchPath("converted");
  FILE* file = std::fopen(input.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  DocumentWriterLD* doc = nullptr;
  DocumentWriterLD* target = nullptr;
  if (V_DocWriter_CreateLDObject(&doc) == 1 && V_DocWriter_CreateLDObject(&target) == 1) {
    doc->SetMaxMemory(64);
    if (doc->Open(input.c_str(), 1, 0) == 1) {
      ReadAll(doc);
      // The joined file is read back only once the append succeeded.
      if (target->Open(joined.c_str(), 0, 0) == 1 && target->Append(doc) == 1) ReadAll(target);
      V_SaveToLD(doc, copy.c_str());
      V_SaveToJSON(doc, json.c_str(), nullptr);
    }
  }
  // These two calls take the path, not the open document, so they also run on input that Open
  // refused.
  DOCWRTVKDFILEINFO info = {sizeof info, 0, 0};
  V_DocWriterGetVkdFileInfo(input.c_str(), &info);
  V_DocWriterConvertA(input.c_str(), converted.c_str(), DOCUMENTFORMAT_VKD, nullptr, nullptr, nullptr);
  if (target) V_DocWriter_DestroyLDObject(target);
  if (doc) V_DocWriter_DestroyLDObject(doc);
  // Nothing returns early once the input is written, so this cleanup is always reached; removing a
  // file that was never created merely fails.
  std::remove(input.c_str());
  std::remove(joined.c_str());
  std::remove(copy.c_str());
  std::remove(json.c_str());
  std::remove(converted.c_str());
  return 0;
}
