/*
 * Filters a recognised page's characters by size, stores replacements for them and turns them into
 * text. For text, OcrPage_GetText fetches the filtered characters first and uses them to choose a
 * route. A zone that runs in reading order is written character by character. A request for a page
 * of several zones, or for a zone out of order that holds all the characters, sends the page
 * through the plain-text writer, whose output is captured in memory and decoded. Functions report
 * success as 1.
 */
#include "OcrPageText.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "OcrDocumentManager.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrPageExport.h"
#include "OcrUtf8.h"
#include "OcrSettingManager.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkocr {

int32_t OcrPage_GetFilteredCharacters(OcrPage* page, OcrPageCharactersRecord* record) {
  if (!page || !record) return VK_ERR_INVALID_PARAMETER;
  OcrPageCharactersRecord all = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  int32_t status = page->GetCharacters(record);  // checks engine and size, clears the record
  if (status != 1 || !record->Count) return status;
  all = *record;
  // The caller's record stays empty while the zones are worked on in the local copy, and gets them
  // back only once filtering is done.
  record->Zones = nullptr;
  record->Count = 0;

  OcrSettingManager* settings = page->Engine()->GetSettingManager();
  // The statuses of these reads are not checked, so 0 is the starting value for both. With either
  // minimum at 0, a box whose sides are not reversed passes.
  int32_t minimumWidth = 0, minimumHeight = 0;
  settings->GetIntegerValue("Recognition.CharacterFilter.MinimumPixelWidth", &minimumWidth);
  settings->GetIntegerValue("Recognition.CharacterFilter.MinimumPixelHeight", &minimumHeight);
  char* exclude = nullptr;
  settings->GetStringValue("Recognition.CharacterFilter.MinimumPixelSizeExcludeCharacters", &exclude);
  std::string excluded = exclude ? exclude : "";
  if (exclude) OCR_FREE(exclude);
  const BITMAPHANDLE* bitmap = page->Image()->PageBitmap();
  // The minimums are pixel counts, so a low resolution on either axis shrinks them to two thirds
  // in whole numbers: 10 becomes 20 / 3 = 6.
  if (std::min(bitmap->XResolution, bitmap->YResolution) < 97) {
    minimumWidth = 2 * minimumWidth / 3;
    minimumHeight = 2 * minimumHeight / 3;
  }
  // Codes above one byte never match the narrow exclusion list.
  auto passes = [&](const OcrCharacterRecord& c) {
    // One side that is large enough saves a character: with both minimums at 6, a 2 by 12 stroke
    // stays, while a 2 by 3 speck goes unless its code is in the exclusion list.
    return c.Bounds.right - c.Bounds.left >= minimumWidth || c.Bounds.bottom - c.Bounds.top >= minimumHeight ||
           (c.Code > 0 && c.Code < 256 && excluded.find(static_cast<char>(c.Code)) != std::string::npos);
  };
  for (uint32_t z = 0; z < all.Count; ++z) {
    OcrZoneCharactersRecord& zone = all.Zones[z];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < zone.Count; ++i) {
      if (passes(zone.Characters[i])) {
        // Kept characters move down within the same array; kept never exceeds i, so no unread
        // character is overwritten.
        zone.Characters[kept++] = zone.Characters[i];
      } else if (kept > 0) {
        // A dropped character may carry the end of a line or zone. Its flags go to the last kept
        // character, so the break survives: if a speck after "B" has 0x1, "B" now ends the line.
        zone.Characters[kept - 1].Positions |= zone.Characters[i].Positions;
      }
    }
    zone.Count = kept;
    // An emptied zone stays in the list with a null array, so the zones after it keep their
    // indexes.
    if (!kept && zone.Characters) {
      OCR_FREE(zone.Characters);
      zone.Characters = nullptr;
    }
  }
  *record = all;
  return 1;
}

int32_t OcrPage_SetCharacters(OcrPage* page, const OcrPageCharactersRecord* record) {
  if (!page || !record) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  if (record->uStructSize != sizeof(OcrPageCharactersRecord)) return VK_ERR_RECORD_SIZE;
  if (!page->IsRecognized()) return VK_ERR_INVALID_PARAMETER;
  if (record->Count && !record->Zones) return VK_ERR_INVALID_PARAMETER;
  // All zones are checked before anything is stored, so a bad record is refused with the page's
  // characters unchanged. A null array is accepted for a zone with a count of 0.
  for (uint32_t z = 0; z < record->Count; ++z)
    if (record->Zones[z].uStructSize != sizeof(OcrZoneCharactersRecord) ||
        (record->Zones[z].Count && !record->Zones[z].Characters))
      return VK_ERR_INVALID_PARAMETER;
  status = page->StoreCharacters(record);
  if (status != 1) return status;
  // The page's own copy: mark every zone's end.
  OcrPageCharactersRecord& stored = page->StoredCharacters();
  for (uint32_t z = 0; z < stored.Count; ++z)
    if (stored.Zones[z].Count) stored.Zones[z].Characters[stored.Zones[z].Count - 1].Positions |= 0xD;
  return 1;
}

namespace {

// Characters laid out left to right and top to bottom can be written one by one.
bool InReadingOrder(const OcrZoneCharactersRecord& zone) {
  for (uint32_t i = 1; i < zone.Count; ++i) {
    const OcrCharacterRecord& a = zone.Characters[i - 1];
    const OcrCharacterRecord& b = zone.Characters[i];
    // The next character lies wholly above the previous one, so the text has jumped back up, as at
    // the top of a second column.
    if (b.Bounds.bottom < a.Bounds.top) return false;
    // A step to the left is normal at a line's end, so it counts as disorder only if the baselines
    // nearly agree. Two characters 20 high give 40 / 10 = 4: baselines 3 apart are one line
    // running backwards, 25 apart are a new line.
    const int32_t heights = (a.Bounds.bottom - a.Bounds.top) + (b.Bounds.bottom - b.Bounds.top);
    if (b.Bounds.right < a.Bounds.left && std::abs((a.Bounds.top + a.Base) - (b.Bounds.top + b.Base)) < heights / 10)
      return false;
  }
  return true;
}

// Grows *text to hold the old characters, the new ones and a terminator. With 5 old and 3 new, 9
// are allocated and copying starts at index 5, over the old terminator. A null *text counts as
// empty whatever *length says, and *text and *length are updated only on success.
int32_t Append(wchar_t** text, int32_t* length, const std::wstring& more) {
  if (more.empty()) return 1;
  const size_t old = *text ? static_cast<size_t>(*length) : 0;
  const size_t total = old + more.size();
  auto* grown = static_cast<wchar_t*>(
      V_LocalReallocInit(*text, *text ? (old + 1) * sizeof(wchar_t) : 0, (total + 1) * sizeof(wchar_t), __LINE__, __FILE__));
  if (!grown) return VK_ERR_NO_MEMORY;
  memcpy(grown + old, more.data(), more.size() * sizeof(wchar_t));
  grown[total] = L'\0';
  *text = grown;
  *length = static_cast<int32_t>(total);
  return 1;
}

int32_t SimpleText(const OcrZoneCharactersRecord& zone, wchar_t** text, int32_t* length) {
  std::wstring out;
  for (uint32_t i = 0; i < zone.Count; ++i) {
    const OcrCharacterRecord& c = zone.Characters[i];
    // LeadingSpaces is used as a yes or no here: three leading spaces still give one.
    if (c.LeadingSpaces) out += L' ';
    out += static_cast<wchar_t>(c.Code);
    // Either flag gives a break, and a character with both gives just one.
    if (c.Positions & (1 | 8)) out += L"\r\n";
  }
  return Append(text, length, out);
}

// The page through the plain-text writer, captured in memory.
int32_t WriterText(OcrPage* page, wchar_t** text, int32_t* length) {
  OcrDocumentManager* documents = page->Engine()->GetDocumentManager();
  alignas(8) uint8_t options[kOptionsStorageBytes] = {};
  uint32_t size = DocWriterBridge_OptionsSize(5);
  // The structure's size goes into its first four bytes before the options are requested.
  memcpy(options, &size, 4);
  int32_t status = documents->GetFormatOptions(5, options);
  if (status != 1) return status;
  DocPageExportData data;
  status = OcrPage_ExportForDocument(page, &data, true);
  if (status != 1) return status;
  char name[64] = {};
  if (V_GetUniqueRedirectFileNameA(name) != 1) return VK_ERR_NO_MEMORY;
  if (V_StartSaveRedirectMemory(name) != 1) return VK_ERR_NO_MEMORY;
  status = DocWriterBridge_WriteSinglePage(data.page, name, 5, options);
  VKHANDLE memory = nullptr;
  int64_t bytes = 0;
  // The redirection is stopped even if the write failed; the status is examined only after the
  // captured memory has been released.
  V_StopRedirectMemory(name, &memory, &bytes);
  DocWriterBridge_FreeOptions(5, options);
  std::wstring wide;
  if (status == 1 && memory) {
    const char* start = static_cast<const char*>(memory);
    size_t count = static_cast<size_t>(bytes);
    if (count > 3 && memcmp(start, "\xEF\xBB\xBF", 3) == 0) {
      start += 3;
      count -= 3;
    }
    if (!OcrText_DecodeUtf8(start, count, &wide)) status = VK_ERR_FILE_READ;
  }
  if (memory) V_GlobalFree(memory);
  if (status != 1) return status;
  auto* out = static_cast<wchar_t*>(OCR_ALLOC_ZERO(wide.size() + 1, sizeof(wchar_t)));
  if (!out) return VK_ERR_NO_MEMORY;
  memcpy(out, wide.data(), wide.size() * sizeof(wchar_t));
  *text = out;
  *length = static_cast<int32_t>(wide.size());
  return 1;
}

}  // namespace

int32_t OcrPage_GetText(OcrPage* page, int32_t zone, wchar_t** text, int32_t* length) {
  if (!page || !text || !length) return VK_ERR_INVALID_PARAMETER;
  uint32_t zoneCount = static_cast<uint32_t>(page->Zones()->Size());
  // The comparison is signed because -1 means the whole page and would become a huge number if
  // unsigned.
  if (zone >= static_cast<int32_t>(zoneCount) || zone < -1) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  if (!page->IsRecognized()) {
    *text = nullptr;
    *length = 0;
    return 1;
  }
  OcrPageCharactersRecord characters = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  status = OcrPage_GetFilteredCharacters(page, &characters);
  if (status != 1) return status;
  uint32_t total = 0;
  for (uint32_t z = 0; z < characters.Count; ++z) total += characters.Zones[z].Count;
  // The filter can empty every zone of a recognised page, so the character total is tested too; no
  // text is a success with a null pointer.
  if (!characters.Count || !total) {
    OcrPage_FreePageCharacters(&characters);
    *text = nullptr;
    *length = 0;
    return 1;
  }
  if (zone == -1 && characters.Count > 1) {
    OcrPage_FreePageCharacters(&characters);
    return WriterText(page, text, length);
  }
  const uint32_t index = zone == -1 ? 0 : static_cast<uint32_t>(zone);
  // The range check above used the page's zones, but the character list can be shorter. Such a
  // zone succeeds and leaves *text and *length alone.
  if (index >= characters.Count) {
    OcrPage_FreePageCharacters(&characters);
    return 1;
  }
  const OcrZoneCharactersRecord& list = characters.Zones[index];
  // The writer renders the whole page, so it may replace direct output only if this zone holds all
  // of the page's characters; otherwise text of other zones would come along.
  if (list.Count >= 2 && !InReadingOrder(list) && list.Count == total) {
    OcrPage_FreePageCharacters(&characters);
    return WriterText(page, text, length);
  }
  // The list points into the characters record, so the record is freed only after the text has
  // been built.
  status = SimpleText(list, text, length);
  OcrPage_FreePageCharacters(&characters);
  return status;
}

}  // namespace vkocr
