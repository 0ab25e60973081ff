/*
 * Writes a page's recognised text into an XML document that can hold several pages, replacing the
 * element with the same page number. OcrPageXml_Write opens the document, fills the page element
 * zone by zone and saves last, so a failure on the way returns before the save. WriteZone turns
 * the flat word list of a zone into nested paragraphs and lines, using the position flags of each
 * word's last character. Text passes through OcrText_AppendUtf8 before it becomes an attribute.
 */
#include "OcrPageXml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <pugixml.hpp>

#include "OcrLanguageManager.h"
#include "OcrPage.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "XmlHelper.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Opening the document and replacing the page element must use the same root name, so both take it
// from here.
const char kRoot[] = "pages";

// Frees a page's characters or a zone's words on every path.
struct CharactersHold {
  // The size member is filled in up front because the call that fills the record checks it.
  OcrPageCharactersRecord record = {sizeof(OcrPageCharactersRecord), nullptr, 0};
  ~CharactersHold() { OcrPage_FreePageCharacters(&record); }
};
struct WordsHold {
  OcrZoneWordsRecord record = {sizeof(OcrZoneWordsRecord), nullptr, 0};
  ~WordsHold() { OcrPage_FreeWords(&record); }
};

// False means that the attribute could not be added or set; callers pass this up as
// VK_ERR_FILE_WRITE.
bool SetInt(pugi::xml_node node, const char* name, int64_t value) {
  pugi::xml_attribute a = node.append_attribute(name);
  return a && a.set_value(static_cast<long long>(value));
}

bool SetText(pugi::xml_node node, const char* name, const char* text) {
  pugi::xml_attribute a = node.append_attribute(name);
  return a && a.set_value(text);
}

bool SetBox(pugi::xml_node node, const OcrRect& r) {
  return SetInt(node, "left", r.left) && SetInt(node, "top", r.top) && SetInt(node, "right", r.right) &&
         SetInt(node, "bottom", r.bottom);
}

// Adds a half and cuts off the fraction, so a sum of 10 over 4 characters is 2.5 and gives 3. A
// count of 0 gives 0 instead of a division by zero.
int32_t RoundedAverage(int64_t sum, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>(static_cast<double>(sum) / static_cast<double>(count) + 0.5);
}

// Never returns null, so the result can go straight into an attribute: an id of 0 or less, or one
// without a code, gives an empty string.
const char* LanguageCode(int32_t language) {
  const char* code = language > 0 ? OcrLanguage_Code(language) : nullptr;
  return code ? code : "";
}

bool WriteCharacter(pugi::xml_node word, const OcrCharacterRecord& c, uint32_t flags) {
  pugi::xml_node node = word.append_child("character");
  if (!node || !SetBox(node, c.Bounds) || !SetInt(node, "confidence", c.Confidence) ||
      !SetInt(node, "base", c.Base) || !SetInt(node, "actual_base", c.ActualBase))
    return false;
  if (flags & kPageXmlFontDetails) {
    // Room for any finite float in this format: at most a sign, 39 digits, the point and 6
    // decimals.
    char size[64];
    snprintf(size, sizeof(size), "%f", static_cast<double>(c.FontSize));
    static const struct {
      const char* name;
      uint32_t bit;
    } kStyles[] = {{"proportional", 0x20}, {"serif", 0x10}, {"bold", 0x1},
                   {"italic", 0x2},        {"underline", 0x4}, {"strikeout", 0x100}};
    if (!SetText(node, "font_size", size)) return false;
    for (const auto& style : kStyles)
      if (!SetText(node, style.name, (c.FontStyles & style.bit) ? "yes" : "no")) return false;
    if (!SetText(node, "language", LanguageCode(c.Language))) return false;
  }
  // A code of 0 comes back from the conversion as U+FFFD, so the C string below is not cut short
  // by it.
  std::string value;
  wchar_t code = static_cast<wchar_t>(c.Code);
  OcrText_AppendUtf8(value, &code, 1);
  return SetText(node, "value", value.c_str());
}

int32_t WriteZone(pugi::xml_node page, OcrPage* owner, const OcrPageCharactersRecord& characters, uint32_t index,
                  uint32_t flags) {
  // Zeroed first because the zone collection may have no entry at this index; the zone is then
  // written with the index as its id and zeros for the rest.
  OcrZoneRecord zone;
  memset(&zone, 0, sizeof(zone));
  OcrZoneEntry* entry = owner->Zones()->Entry(static_cast<int32_t>(index));
  if (entry)
    zone = entry->zone;
  else
    zone.Id = static_cast<int32_t>(index);
  // The name field may be full and without a terminator, so the copy has one byte more and starts
  // zeroed.
  char name[sizeof(zone.Name) + 1] = {};
  memcpy(name, zone.Name, strnlen(zone.Name, sizeof(zone.Name)));
  pugi::xml_node node = page.append_child("zone");
  if (!node || !SetInt(node, "id", zone.Id) || !SetText(node, "name", name) ||
      !SetText(node, "type", ZoneName(kZoneTypeNames, zone.ZoneType)) || !SetBox(node, zone.Bounds) ||
      !SetText(node, "language", LanguageCode(zone.Language)))
    return VK_ERR_FILE_WRITE;
  WordsHold words;
  int32_t status = OcrPage_GetZoneWords(&characters, index, &words.record);
  if (status != 1) return status;
  const OcrZoneCharactersRecord& list = characters.Zones[index];
  // Empty handles mean that no paragraph or line is open. Each is created when a word needs it, so
  // a zone without words gets neither.
  pugi::xml_node paragraph, line;
  OcrRect lineBox = {0, 0, 0, 0};
  int64_t lineSum = 0, lineCount = 0;
  std::string value;
  for (uint32_t w = 0; w < words.record.Count; ++w) {
    const OcrWordRecord& word = words.record.Words[w];
    if (!paragraph && !(paragraph = node.append_child("paragraph"))) return VK_ERR_FILE_WRITE;
    if (!line) {
      if (!(line = paragraph.append_child("line"))) return VK_ERR_FILE_WRITE;
      lineSum = lineCount = 0;
      lineBox = word.Bounds;
    }
    pugi::xml_node wordNode = line.append_child("word");
    if (!wordNode || !SetBox(wordNode, word.Bounds)) return VK_ERR_FILE_WRITE;
    int64_t sum = 0, count = 0;
    for (int32_t k = word.FirstCharacterIndex; k <= word.LastCharacterIndex; ++k) {
      sum += list.Characters[k].Base;
      ++count;
    }
    // The line's base is averaged over characters, not words: a one-character word at 10 and a
    // three-character word at 2 give 16 / 4 = 4, not 6.
    lineSum += sum;
    lineCount += count;
    if (!SetInt(wordNode, "base", RoundedAverage(sum, count))) return VK_ERR_FILE_WRITE;
    // Font details are written per character, so kPageXmlFontDetails has no effect without
    // kPageXmlCharacters.
    if (flags & kPageXmlCharacters) {
      for (int32_t k = word.FirstCharacterIndex; k <= word.LastCharacterIndex; ++k)
        if (!WriteCharacter(wordNode, list.Characters[k], flags)) return VK_ERR_FILE_WRITE;
    } else {
      value.clear();
      OcrText_AppendUtf8(value, word.Value, wcslen(word.Value));
      if (!SetText(wordNode, "value", value.c_str())) return VK_ERR_FILE_WRITE;
    }
    lineBox.left = std::min(lineBox.left, word.Bounds.left);
    lineBox.top = std::min(lineBox.top, word.Bounds.top);
    lineBox.right = std::max(lineBox.right, word.Bounds.right);
    lineBox.bottom = std::max(lineBox.bottom, word.Bounds.bottom);
    // The zone's last character closes the paragraph even if its flags do not say so.
    bool zoneEnd = word.LastCharacterIndex >= 0 && static_cast<uint32_t>(word.LastCharacterIndex) + 1 == list.Count;
    uint32_t positions = word.LastCharacterIndex >= 0 ? list.Characters[word.LastCharacterIndex].Positions : 0;
    bool paragraphEnds = zoneEnd || (positions & (0x2 | 0x8 | 0x10));
    // The end of a paragraph must also end the line: a line left open belongs to the old paragraph
    // and would draw the next paragraph's words into it.
    bool lineEnds = paragraphEnds || (positions & 0x1);
    if (lineEnds) {
      // The box and base are known only after the line's last word, so these attributes are added
      // after the child elements; in the XML they still appear in the line's opening tag.
      if (!SetBox(line, lineBox) || !SetInt(line, "base", RoundedAverage(lineSum, lineCount)))
        return VK_ERR_FILE_WRITE;
      line = pugi::xml_node();
    }
    if (paragraphEnds) paragraph = pugi::xml_node();
  }
  return 1;
}

}  // namespace

void OcrText_AppendUtf8(std::string& out, const wchar_t* text, size_t length) {
  // The kernel refuses what is not a character, so those become U+FFFD
  // first; with no surrogate left, nothing pairs up either.
  constexpr size_t kChunk = 1024;
  wchar_t units[kChunk];
  // UTF-8 needs at most 4 bytes for a code point, and the extra byte leaves room for a terminator.
  char bytes[kChunk * 4 + 1];
  for (size_t done = 0; done < length;) {
    // Long text goes through the fixed buffers in pieces: 2500 units are converted as 1024, 1024
    // and 452.
    size_t n = std::min(kChunk, length - done);
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = static_cast<uint32_t>(text[done + i]);
      units[i] = c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0 ? wchar_t(0xFFFD) : text[done + i];
    }
    int written = V_WideToUTF8(units, static_cast<int>(n), bytes, static_cast<int>(sizeof bytes));
    if (written > 0) out.append(bytes, static_cast<size_t>(written));
    done += n;
  }
}

int32_t OcrPageXml_Write(OcrPage* page, const char* fileName, uint32_t pageNumber, const OcrXmlWriteOptions* options,
                         uint32_t flags) {
  pugi::xml_document document;
  int32_t status = XmlHelper_OpenPagesDocument(document, fileName, options, kRoot);
  if (status != 1) return status;
  pugi::xml_node node = XmlHelper_ReplacePageElement(document, kRoot, "page", "page_number", pageNumber);
  if (!node) return VK_ERR_FILE_WRITE;
  const BITMAPHANDLE* bitmap = page->Image()->PageBitmap();
  if (!SetInt(node, "page_number", pageNumber) || !SetInt(node, "horizontal_resolution", bitmap->XResolution) ||
      !SetInt(node, "vertical_resolution", bitmap->YResolution) || !SetInt(node, "width", bitmap->Width) ||
      !SetInt(node, "height", bitmap->Height))
    return VK_ERR_FILE_WRITE;
  CharactersHold characters;
  // These are the page's characters as stored; the minimum-size filter of
  // OcrPage_GetFilteredCharacters is not applied, so small specks appear in the XML too.
  status = page->GetCharacters(&characters.record);
  if (status != 1) return status;
  for (uint32_t z = 0; z < characters.record.Count; ++z) {
    status = WriteZone(node, page, characters.record, z, flags);
    if (status != 1) return status;
  }
  return XmlHelper_SaveDocument(document, fileName, options);
}

}  // namespace vkocr
