// OCR documents as ALTO: zones become text blocks, lines of words text
// lines, words strings and, on request, characters glyphs with variants.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AltoWriter.h"
#include "DocWrt/SafeSave.h"
#include "vkkrn.h"
#include "DocWrt/Wide2Utf8.h"

namespace {

// A fixed-width reading of one recognised character: its code, two alternative codes and a
// confidence held to 0..100.
struct CharacterView {
  uint32_t code, guess1, guess2, confidence;
};

// The guesses and the confidence lie inside the record's reserved bytes, at offsets 0, 4 and 12.
// They are copied with memcpy because those bytes need not be aligned for uint32_t. The cap at 100
// matters later: the digit formula in Word would go below '0' for larger values.
CharacterView View(const LdCharacterRecord& c) {
  CharacterView v{c.Code, 0, 0, 0};
  std::memcpy(&v.guess1, c.Reserved8 + 0, 4);
  std::memcpy(&v.guess2, c.Reserved8 + 4, 4);
  std::memcpy(&v.confidence, c.Reserved8 + 12, 4);
  if (v.confidence > 100) v.confidence = 100;
  return v;
}

// One word as an index range into the zone's characters, with first and last both inclusive. The
// text member serves only to tell whether the word has begun; the written content is built again
// from the records in Word.
struct AltoWordItem {
  std::wstring text;
  VK_RECT box;
  size_t first, last;
};

// XML cannot carry control characters; they become the replacement character.
uint32_t XmlSafe(uint32_t c) { return (c < 0x20 && c != 9 && c != 10 && c != 13) || c == 0xFFFE || c == 0xFFFF ? 0xFFFD : c; }

// Picks one of four name slots from the style bits: 0 is proportional serif, 1 proportional
// sans-serif, 2 fixed serif and 3 fixed sans-serif. The names lie one after another in blocks of
// LD_FONTNAME_CHARS, so a name that fills its block has no terminator and the loop bound ends it.
// A missing table or slot gives an empty name, and Style then leaves out FONTFAMILY.
std::string FontName(const LdPageRecord& page, uint32_t styles) {
  bool serif = styles & 0x10, proportional = styles & 0x20;
  uint32_t slot = proportional ? (serif ? 0 : 1) : (serif ? 2 : 3);
  std::string name;
  if (!page.pFontNames || slot >= page.nFontCount) return name;
  const uint32_t* wide = page.pFontNames + slot * LD_FONTNAME_CHARS;
  for (uint32_t i = 0; i < LD_FONTNAME_CHARS && wide[i]; ++i) AppendUtf8(name, XmlSafe(wide[i]));
  // AltoTextStyle::family holds 128 bytes, so 127 leaves room for the terminator.
  if (name.size() > 127) name.resize(127);
  return name;
}

// Turns a percentage into a fraction with two decimals: 87 gives "0.87", 5 gives "0.05" and 100
// gives "1.00".
std::string Confidence(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", value > 99 ? 1u : 0u, value % 100);
  return text;
}

// Writes one recognised page through the writer, going from zone to line to word to glyph. It
// keeps a reference to the page record, so the record must outlive it, and the writer must already
// have an open document.
class PageConverter {
 public:
  PageConverter(ALTOWriter* writer, const LdPageRecord& page) : w_(writer), page_(page) {}

  int Convert() {
    double xr = page_.Info.nXResolution, yr = page_.Info.nYResolution;
    // ConvertX and ConvertY read these two fields, so they must be set before a zone is converted.
    w_->xResolution = xr;
    w_->yResolution = yr;
    // Zones and character lists are paired by index; the smaller count keeps both lookups in
    // range.
    uint32_t zones = std::min(page_.nZoneCount, page_.nCharListCount);
    if (!page_.pZones || !page_.pCharLists) zones = 0;
    std::vector<uint32_t> order(zones);
    for (uint32_t i = 0; i < zones; ++i) order[i] = i;
    // Only the index array is sorted, from top to bottom and then left to right, so each zone
    // keeps its own character list. The stable sort leaves zones with the same corner in page
    // order.
    if ((w_->Flags() & DOCWRT_ALTOXML_Sort) && zones > 1 && page_.nZoneCount == page_.nCharListCount)
      std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const VK_RECT& ra = page_.pZones[a].Zone.Bounds;
        const VK_RECT& rb = page_.pZones[b].Zone.Bounds;
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
      });
    int status = w_->BeginPage(w_->Convert(page_.Info.nWidth, xr), w_->Convert(page_.Info.nHeight, yr), nullptr);
    for (uint32_t i = 0; i < zones && status == VK_SUCCESS; ++i)
      status = Zone(page_.pZones[order[i]], page_.pCharLists[order[i]]);
    // The page is ended even after a failure, so that the writer holds no nodes of a half-written
    // page. The first error wins over the result of EndPage.
    int end = w_->EndPage();
    return status != VK_SUCCESS ? status : end;
  }

 private:
  // The block geometry is passed as whole numbers, with halves going up: 12.5 becomes 13.
  uint32_t Rounded(double v) { return static_cast<uint32_t>(v + 0.5); }

  int Zone(const LdZoneItem& zone, const LdCharacterList& list) {
    const VK_RECT& b = zone.Zone.Bounds;
    int status = w_->BeginTextBlock(Rounded(w_->ConvertX(std::abs(b.right - b.left))),
                                    Rounded(w_->ConvertY(std::abs(b.bottom - b.top))), Rounded(w_->ConvertX(b.left)),
                                    Rounded(w_->ConvertY(b.top)), AltoLanguageCode(zone.Zone.Language));
    if (status != VK_SUCCESS) return status;
    const LdCharacterRecord* chars = list.Characters;
    uint32_t count = chars ? list.Count : 0;
    // Words: characters up to one that ends a word; trailing ones belong to none.
    std::vector<AltoWordItem> words;
    // The inverted box makes the first character's bounds win every min and max. The word is set
    // back to the same state after each push.
    AltoWordItem word{L"", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
      const LdCharacterRecord& c = chars[i];
      if (word.text.empty()) word.first = i;
      word.text += static_cast<wchar_t>(c.Code);
      word.box.left = std::min(word.box.left, c.Bounds.left);
      word.box.top = std::min(word.box.top, c.Bounds.top);
      word.box.right = std::max(word.box.right, c.Bounds.right);
      word.box.bottom = std::max(word.box.bottom, c.Bounds.bottom);
      // Bit 4 marks the last character of a word and so closes the range.
      if (c.Positions & 4) {
        word.last = i;
        words.push_back(word);
        word = AltoWordItem{L"", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, 0, 0};
      }
    }
    // Second pass: words start..k form a line once word k ends in a character with one of the 0x2B
    // bits, or is the last word. With words 0 to 4 and such a bit on word 2, the lines are 0..2
    // and 3..4.
    size_t start = 0;
    for (size_t k = 0; k < words.size() && status == VK_SUCCESS; ++k) {
      bool ends = (chars[words[k].last].Positions & 0x2B) != 0 || k + 1 == words.size();
      if (!ends) continue;
      VK_RECT box = words[start].box;
      for (size_t j = start + 1; j <= k; ++j) {
        box.left = std::min(box.left, words[j].box.left);
        box.top = std::min(box.top, words[j].box.top);
        box.right = std::max(box.right, words[j].box.right);
        box.bottom = std::max(box.bottom, words[j].box.bottom);
      }
      AltoBox line{w_->ConvertX(box.left), w_->ConvertY(box.top), w_->ConvertX(std::abs(box.right - box.left)),
                   w_->ConvertY(std::abs(box.bottom - box.top))};
      // The line box is already known, so it is written here and CloseTextLine gets null; passing
      // it a box as well would append the same attributes twice.
      status = w_->TextLine(line);
      for (size_t j = start; j <= k && status == VK_SUCCESS; ++j) status = Word(words[j], chars);
      w_->CloseTextLine(nullptr);
      start = k + 1;
    }
    return status;
  }

  // Writes one String with its style and confidences and, if asked for, its glyphs. The whole word
  // takes the style of its first character.
  int Word(const AltoWordItem& word, const LdCharacterRecord* chars) {
    if (word.last < word.first) return VK_ERR_INVALID_PARAMETER;
    const LdCharacterRecord& first = chars[word.first];
    const AltoTextStyle* style = nullptr;
    if (!w_->PlainText()) {
      AltoTextStyle values;
      // Zeroing first leaves the family terminated, as strncpy is given one byte less than the
      // field.
      std::memset(&values, 0, sizeof values);
      std::string family = FontName(page_, first.FontStyles);
      std::strncpy(values.family, family.c_str(), sizeof values.family - 1);
      values.type = (first.FontStyles & 0x10) ? 0 : 1;
      values.width = (first.FontStyles & 0x20) ? 0 : 1;
      values.size = first.FontSize;
      uint32_t s = first.FontStyles;
      // The source bits are mapped to the writer's own: 1 and 2 stay, 4 becomes 0x20, 0x40 becomes
      // 4 and 0x80 becomes 8. Source styles 0x41 therefore give flags 5, bold superscript.
      values.flags = (s & 1 ? 1u : 0u) | (s & 2 ? 2u : 0u) | (s & 4 ? 0x20u : 0u) | (s & 0x40 ? 4u : 0u) |
                     (s & 0x80 ? 8u : 0u);
      int status = w_->Style(values, &style);
      if (status != VK_SUCCESS) return status;
    }
    const VK_RECT& b = word.box;
    AltoBox box{w_->ConvertX(b.left), w_->ConvertY(b.top), w_->ConvertX(std::abs(b.right - b.left)),
                w_->ConvertY(std::abs(b.bottom - b.top))};
    std::string content;
    // A word is only as certain as its weakest character: 98, 91 and 60 give a WC of "0.60".
    uint32_t lowest = 100;
    std::string cc;
    for (size_t i = word.first; i <= word.last; ++i) {
      CharacterView v = View(chars[i]);
      AppendUtf8(content, XmlSafe(v.code));
      lowest = std::min(lowest, v.confidence);
      // CC runs the other way from the percentage: 0 is sure and 9 is unsure. Confidences 91 to
      // 100 give 0, 90 gives 1, 55 gives 4 and 1 gives 9. Zero needs its own case, since the
      // formula would yield 10, which is not one digit.
      uint32_t digit = v.confidence == 0 ? 9 : 10 - (v.confidence + 9) / 10;
      cc += static_cast<char>('0' + digit);
    }
    std::string wc = Confidence(lowest);
    pugi::xml_node node;
    int status = w_->String(style ? style->id : nullptr, content.data(), content.size(), wc.c_str(), cc.c_str(), box,
                            0, &node);
    if (status != VK_SUCCESS) return status;
    // Either flag brings out the glyphs; the variants inside them need their own flag.
    if (!(w_->Flags() & (DOCWRT_ALTOXML_ShowGlyphInfo | DOCWRT_ALTOXML_ShowGlyphVariants))) return VK_SUCCESS;
    std::string id = node.attribute("ID").value();
    char number[64];
    for (size_t i = word.first; i <= word.last; ++i) {
      const LdCharacterRecord& c = chars[i];
      CharacterView v = View(c);
      pugi::xml_node glyph = node.append_child("Glyph");
      if (!glyph) return VK_ERR_NO_MEMORY;
      // Glyph IDs extend the String's ID and count from 1, for example ST3_G1 for the first
      // character of ST3.
      std::string glyphId = id + "_G" + std::to_string(i - word.first + 1);
      glyph.append_attribute("ID") = glyphId.c_str();
      std::string one;
      AppendUtf8(one, XmlSafe(v.code));
      glyph.append_attribute("CONTENT") = one.c_str();
      const std::pair<const char*, double> values[] = {
          {"HPOS", w_->ConvertX(c.Bounds.left)},
          {"VPOS", w_->ConvertY(c.Bounds.top)},
          {"HEIGHT", w_->ConvertY(c.Bounds.bottom - c.Bounds.top)},
          {"WIDTH", w_->ConvertX(c.Bounds.right - c.Bounds.left)}};
      for (const auto& value : values) {
        std::snprintf(number, sizeof number, "%0.1f", value.second);
        glyph.append_attribute(value.first) = number;
      }
      std::snprintf(number, sizeof number, "%u.%02u", v.confidence / 100, v.confidence % 100);
      glyph.append_attribute("GC") = number;
      if (w_->Flags() & DOCWRT_ALTOXML_ShowGlyphVariants)
        for (uint32_t guess : {v.guess1, v.guess2})
          if (guess != 0) {
            std::string alternative;
            AppendUtf8(alternative, XmlSafe(guess));
            glyph.append_child("Variant").append_attribute("CONTENT") = alternative.c_str();
          }
    }
    return VK_SUCCESS;
  }

  ALTOWriter* w_;
  const LdPageRecord& page_;
};

}  // namespace

// Converts the OCR pages of a document file to one ALTO file, written through SafeSave's path. A
// document without OCR pages still gives a file, because Finish adds an empty page. Exceptions are
// turned into an error code so that none crosses the C interface.
extern "C" VK_EXPORT int V_ConvertToAltoXml(DocumentWriterLD* object, const char* fileName,
                                            DOCWRTALTOXMLOPTIONS* options) {
  if (!object || !fileName) return VK_ERR_NULL_POINTER;
  try {
    // Nothing in an OCR conversion is measured: no drawing engine is needed.
    ALTOWriter writer(false);
    uint32_t count = object->GetPageCount();
    SafeSave output;
    int status = output.Begin(fileName);
    if (status != VK_SUCCESS) return status;
    status = writer.BeginDocument(output.Path(), options, true);
    if (status != VK_SUCCESS) return status;
    for (uint32_t i = 1; i <= count && status == VK_SUCCESS; ++i) {
      LdEntryInfo info;
      status = object->GetEntryInfo(static_cast<int32_t>(i), &info);
      // Other kinds of entry are skipped. On an error, continue leads to the loop condition, which
      // then ends the loop.
      if (status != VK_SUCCESS || info.nKind != LD_ENTRY_OCRPAGE) continue;
      LdPageRecord page;
      std::memset(&page, 0, sizeof page);
      // The size is filled in after the memset, which would otherwise clear it.
      page.Info.uStructSize = sizeof page;
      status = object->ReadPage(static_cast<int32_t>(i), &page, 0);
      if (status != VK_SUCCESS) break;
      status = PageConverter(&writer, page).Convert();
      object->FreePage(&page);
    }
    if (status != VK_SUCCESS) {
      // Closes the output without writing the tree, and the first error is returned instead of
      // reaching output.Finish.
      writer.Finish(false);
      return status;
    }
    // The writer has to save and close the file first; its status then goes to SafeSave.
    return output.Finish(writer.Finish(true));
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
