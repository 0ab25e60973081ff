/*
 * Holds an engine's font names and writer options, and creates its documents. Startup fills both
 * tables with defaults and Shutdown empties them; the destructor calls Shutdown too. Languages map
 * to one of five font sets, and formats map to a slot in a table of raw option records whose first
 * four bytes hold the record's size. Getters and setters work on copies, while FontSet and
 * StoredOptions hand out the stored data itself, which a later set or Shutdown can free or change.
 */
#include "OcrDocumentManager.h"

#include <cstring>

#include "OcrDocWriterBridge.h"
#include "OcrDocument.h"
#include "OcrEngine.h"
#include "OcrLanguageManager.h"
#include "OcrMemory.h"
#include "StringHelper.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Sets in order: default, Japanese, Chinese, Korean, Thai. Slots 0-3 are the
// faces character measuring picks by style.
const char* const kDefaultFonts[kFontSetCount][kFontSlotCount] = {
    {"Times New Roman", "Arial", "Courier New", "Roboto Mono", "DejaVu Serif", "Arial", "DejaVu Serif", "Verdana",
     "Courier New", "Roboto Mono", "Crimson Text", "PT Sans Narrow", "Courier New", "Roboto Mono"},
    {"MS PMincho", "MS PGothic", "MS Gothic", "SimSun", "MS Gothic", "SimSun", "MS PMincho", "MS PGothic",
     "MS Gothic", "SimSun", "MS PMincho", "MS PGothic", "MS Gothic", "SimSun"},
    {"SimSun", "SimHei", "Hei Simplified", "SimSun", "Hei Simplified", "SimSun", "SimSun", "SimHei",
     "Hei Simplified", "SimSun", "SimSun", "SimHei", "Hei Simplified", "SimSun"},
    {"Gungsuh", "Gulim", "Dotum", "Gungsuh", "Dotum", "Gungsuh", "Gungsuh", "Gulim", "Dotum", "Gungsuh", "Gungsuh",
     "Gulim", "Dotum", "Gungsuh"},
    {"Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai",
     "Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai",
     "Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai", "Droid Sans Thai"},
};

// The position in this list is the row in options_. Formats 0 to 13 sit at their own number, and
// 4096 sits at 14.
const int32_t kOptionFormats[kOptionsFormatCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 4096};
const uint32_t kVorkOcrFlags = 0xA0000000u;

}  // namespace

// Two codes share set 2, and a language without a set of its own falls to set 0, so the result is
// always a valid row of fonts_.
int32_t OcrDocumentManager_SetIndex(int32_t language) {
  switch (language) {
    case 29: return 1;
    case 31: case 32: return 2;
    case 30: return 3;
    case 46: return 4;
    default: return 0;
  }
}

int32_t OcrDocumentManager::OptionsIndex(int32_t format) {
  for (int32_t i = 0; i < kOptionsFormatCount; ++i)
    if (kOptionFormats[i] == format) return i;
  return -1;
}

// On failure Shutdown frees the names copied so far, so a failed start leaves no font names
// behind.
int32_t OcrDocumentManager::Startup() {
  for (int32_t set = 0; set < kFontSetCount; ++set)
    for (int32_t slot = 0; slot < kFontSlotCount; ++slot) {
      int32_t status = StringHelper_Duplicate(kDefaultFonts[set][slot], &fonts_[set][slot]);
      if (status != 1) {
        Shutdown();
        return status;
      }
    }
  memset(options_, 0, sizeof(options_));
  for (int32_t i = 0; i < kOptionsFormatCount; ++i) {
    uint32_t size = DocWriterBridge_OptionsSize(kOptionFormats[i]);
    // The size goes in before the writer fills the record. GetFormatOptions later reads it back to
    // check the caller's record.
    memcpy(options_[i], &size, 4);
    int32_t status = DocWriterBridge_DefaultOptions(kOptionFormats[i], options_[i]);
    if (status != 1) {
      Shutdown();
      return status;
    }
  }
  // Set only once every record is filled, because Shutdown takes it as leave to free them all.
  optionsReady_ = 1;
  // Formats 1-9 sit at their own index in the table.
  for (int32_t format : {1, 2, 3, 4, 5, 7, 8, 9}) {
    const int32_t offset = DocWriterBridge_OptionsFlagsOffset(format);
    uint8_t* record = options_[format];
    uint32_t flags;
    memcpy(&flags, record + offset, 4);
    // Added to the writer's default flags, not put in their place: 0x00000001 would become
    // 0xA0000001.
    flags |= kVorkOcrFlags;
    memcpy(record + offset, &flags, 4);
  }
  return 1;
}

// Can be called repeatedly: names are nulled and optionsReady_ is cleared, so the destructor finds
// nothing left after an explicit call.
int32_t OcrDocumentManager::Shutdown() {
  for (auto& set : fonts_)
    for (auto& name : set) {
      if (name) OCR_FREE(name);
      name = nullptr;
    }
  if (optionsReady_) {
    for (int32_t i = 0; i < kOptionsFormatCount; ++i) DocWriterBridge_FreeOptions(kOptionFormats[i], options_[i]);
    optionsReady_ = 0;
  }
  return 1;
}

// The output pointer is written only on success. A document that fails to open is deleted here,
// which also releases whatever Open had already created.
int32_t OcrDocumentManager::CreateDocument(OcrDocument** document, int32_t flags, const char* fileName) {
  if (!engine_ || !document) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  OcrDocument* created = NewTracked<OcrDocument>(__LINE__, __FILE__, this);
  if (!created) return VK_ERR_NO_MEMORY;
  status = created->Open(flags, fileName);
  if (status != 1) {
    DeleteTracked(__LINE__, __FILE__, created);
    return status;
  }
  *document = created;
  return 1;
}

// The names stay the manager's. Without an engine, language 0 stays 0 and gives the default set.
const char* const* OcrDocumentManager::FontSet(int32_t language) const {
  if (language == 0 && engine_) language = engine_->GetPrimaryLanguage();
  return fonts_[OcrDocumentManager_SetIndex(language)];
}

int32_t OcrDocumentManager::GetFontName(int32_t language, int32_t slot, char* buffer, uint32_t size) const {
  if (!buffer || size == 0 || slot < 0 || slot >= kFontSlotCount) return VK_ERR_INVALID_PARAMETER;
  // Emptied before the remaining checks, so any later error leaves the caller with an empty
  // string.
  buffer[0] = '\0';
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  if (language == 0) language = engine_->GetPrimaryLanguage();
  // The primary language may itself be 0; the support check is then skipped and the default set is
  // used.
  if (language != 0 && engine_->GetLanguageManager()->IsLanguageSupported(language) != 1) return VK_ERR_OCR_LANGUAGE;
  const char* name = FontSet(language)[slot];
  // A slot is null before Startup and after Shutdown.
  if (!name) return VK_ERR_OCR_NOT_STARTED;
  size_t length = strlen(name);
  // The terminator needs room too: "Arial" has 5 characters and needs a size of 6.
  if (length >= size) return VK_ERR_BUFFER_TOO_SMALL;
  memcpy(buffer, name, length + 1);
  return 1;
}

// The name is stored for the whole set, so setting it for language 31 changes it for 32 as well.
// Language 0 is refused here, although GetFontName accepts it.
int32_t OcrDocumentManager::SetFontName(int32_t language, int32_t slot, const char* name) {
  if (!name || slot < 0 || slot >= kFontSlotCount) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  if (language == 0 || engine_->GetLanguageManager()->IsLanguageSupported(language) != 1) return VK_ERR_OCR_LANGUAGE;
  char* copy = nullptr;
  // Copied before the old name is freed, so a failed copy keeps the old name, and name may even
  // point at the stored string.
  status = StringHelper_Duplicate(name, &copy);
  if (status != 1) return status;
  char*& stored = fonts_[OcrDocumentManager_SetIndex(language)][slot];
  if (stored) OCR_FREE(stored);
  stored = copy;
  return 1;
}

// Returns the live record, not a copy. Changes through it affect later saves, and its contents are
// freed by SetFormatOptions and Shutdown.
void* OcrDocumentManager::StoredOptions(int32_t format) {
  int32_t index = OptionsIndex(format);
  return index >= 0 && optionsReady_ ? options_[index] : nullptr;
}

// The caller gets a record of its own: strings inside are copied, so freeing
// them (V_DocWriterFreeOptions) never touches the stored record.
int32_t OcrDocumentManager::GetFormatOptions(int32_t format, void* record) const {
  if (!record || format == -1) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  int32_t index = OptionsIndex(format);
  if (index < 0 || !optionsReady_) return VK_ERR_INVALID_PARAMETER;
  uint32_t stored, given;
  memcpy(&stored, options_[index], 4);
  memcpy(&given, record, 4);
  // The caller must put the record's size in its first four bytes beforehand; a record of another
  // size is left untouched.
  if (given != stored) return VK_ERR_RECORD_SIZE;
  // Everything after the size is cleared, so the writer does not meet leftover pointers in the
  // caller's memory.
  memset(static_cast<uint8_t*>(record) + 4, 0, given - 4);
  return DocWriterBridge_CopyOptions(format, options_[index], record);
}

int32_t OcrDocumentManager::SetFormatOptions(int32_t format, const void* record) {
  if (!record || format == -1) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  int32_t index = OptionsIndex(format);
  if (index < 0 || !optionsReady_) return VK_ERR_INVALID_PARAMETER;
  // The new record is built in a scratch copy, so a failed copy leaves the stored options as they
  // were. It is aligned to 8 like the stored rows.
  alignas(8) uint8_t copy[kOptionsStorageBytes] = {};
  // A PDF record keeps the caller's form (short or with creator fields).
  uint32_t size = DocWriterBridge_OptionsSize(format);
  // The size kept here is also the one GetFormatOptions will then ask for. Other formats get the
  // fixed size, whatever the caller's record says.
  if (format == 1) memcpy(&size, record, 4);
  // A size taken from the caller could exceed the 292 bytes of a row.
  if (size > kOptionsStorageBytes) return VK_ERR_INVALID_PARAMETER;
  memcpy(copy, &size, 4);
  status = DocWriterBridge_CopyOptions(format, record, copy);
  if (status != 1) return status;
  DocWriterBridge_FreeOptions(format, options_[index]);
  // A plain byte copy moves the strings to the stored record, so the scratch copy must not be
  // freed.
  memcpy(options_[index], copy, sizeof(copy));
  return 1;
}

}  // namespace vkocr
