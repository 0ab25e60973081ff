// Helpers of the PPT reader tests: the fixtures of make_ppt_fixtures.py
// with their facts, presentations written record by record, and the host
// records a plug-in call takes.
#ifndef VK_PPT_TEST_SUPPORT_H
#define VK_PPT_TEST_SUPPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "PptPresentation.h"
#include "vkfil.h"

#include "PptFixtures.h"

// Records by hand.
Bytes PptAtom(uint16_t type, uint16_t instance, const Bytes& data);
Bytes PptContainer(uint16_t type, uint16_t instance, const std::vector<Bytes>& children);
Bytes PptLe32(uint32_t v);
Bytes PptLe16(uint16_t v);
Bytes PptCat(const std::vector<Bytes>& parts);

struct PptSynthOptions {
  int32_t slides = 2;
  int32_t width = 5760, height = 4320;
  bool currentUser = true;
  // Replaces each slide's Drawing data (empty: a small group of one shape).
  Bytes drawing;
  // Extra Document children before the EndDocumentAtom.
  Bytes documentExtra;
  // Text records after each SlidePersistAtom of the slide list.
  Bytes slideText;
  // Each slide's SlideAtom masterIdRef, and children after its SlideAtom.
  uint32_t masterIdRef = 0;
  Bytes slideExtra;
  // Persist objects after the slides: ids slides + 2, slides + 3, ...
  std::vector<Bytes> objects;
  // The "Pictures" stream, when not empty.
  Bytes pictures;
};
// A whole compound file: a Document (persist 1), its slides (2 ...), one
// persist directory and one user edit.
Bytes PptTest_BuildDeck(const PptSynthOptions& options);
// BuildDeck's file written to path; false when it could not be written.
bool PptTest_WriteDeck(const PptSynthOptions& options, const std::string& path);
// The bytes of the "PowerPoint Document" stream BuildDeck writes.
Bytes PptTest_BuildDocumentStream(const PptSynthOptions& options, uint32_t* editOffset);
Bytes PptTest_BuildFile(const Bytes& document, uint32_t editOffset, bool currentUser = true,
                        const Bytes& pictures = {});

// A presentation over bytes (a memory-redirected file) or a path.
struct PptOpened {
  explicit PptOpened(const Bytes& bytes, int32_t page = 1);
  explicit PptOpened(const std::string& path, int32_t page = 1);
  ~PptOpened();
  PptOpened(const PptOpened&) = delete;
  PptOpened& operator=(const PptOpened&) = delete;
  // fltLoad's reading: streams, directory, Document, every slide, master.
  int32_t Load();
  MemoryFile* memory = nullptr;
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  bool ownsHandle = false;
  PptPresentation p{};
};

// A stream of the given bytes inside a compound file, for the record readers.
struct PptStreamOver {
  explicit PptStreamOver(const Bytes& data);
  ~PptStreamOver();
  OpenedCfb* cfb = nullptr;
  CfbStream* stream = nullptr;
};

// The rows a load delivers.
struct PptRows {
  int32_t count = 0;
  int32_t width = 0;
  std::vector<uint32_t> flags;
  std::vector<uint8_t> pixels;  // BGR rows, width * 3 bytes each
  static int Collect(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t, int32_t count,
                     void* user);
};

// Host records of one plug-in call.
struct PptCall {
  PptRows rows;
  FilterFileInfo info{};
  FilterLoadOptions options{};
  FilterDataSlot slot{};
  FilterInfoRecord record{};
  FilterLoadRecord load{};
  PasswordSource password{};
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  std::string path;
  explicit PptCall(const std::string& path, int32_t dpi = 96, int32_t page = 1, const char* password = nullptr);
  ~PptCall();
  int Info();
  int Load();
  void FreeSlot();
};

std::vector<std::string> PptTest_TempFiles();

#endif
