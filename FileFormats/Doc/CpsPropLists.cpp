// List numbers and bullets: counters advanced in document order, the label
// record of each numbered paragraph, its width and placement, and the list
// type the document-core output gives it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "CpsPropStory.h"
#include "DecrypterBinary.h"
#include "FIBPropStream.h"
#include "DocList.h"
#include "DocText.h"
#include "WordNumberText.h"

using namespace docread;

namespace {

// Counters from here on are written in decimal: roman and letter forms of
// such numbers would be unbounded in length.
constexpr int32_t kDecimalFrom = 4000;

void AppendAscii(std::u16string* out, const char* text) {
  for (; *text; ++text) out->push_back(static_cast<unsigned char>(*text));
}

// Letter forms repeat one letter instead of carrying: 26 gives Z, 27 gives AA, 52 gives ZZ and 53
// gives AAA, and a counter of 0 is written as Z. A negative counter, one from kDecimalFrom up, or
// any other nfc falls through to decimal.
void FormatCounter(int32_t nfc, int32_t c, std::u16string* out) {
  char buffer[128] = {};
  if ((nfc == 1 || nfc == 2) && c >= 0 && c < kDecimalFrom) {
    // The length passed is one short of the zeroed buffer, which leaves a terminator for
    // AppendAscii to stop at.
    DocxConv_FormatRomanNumber(c, nfc == 1, buffer, sizeof buffer - 1);
    AppendAscii(out, buffer);
    return;
  }
  if ((nfc == 3 || nfc == 4) && c >= 0 && c < kDecimalFrom) {
    const int letter = c == 0 ? 26 : (c - 1) % 26 + 1;
    const int repeat = c <= 26 ? 1 : (c + 25) / 26;
    for (int i = 0; i < repeat; ++i) out->push_back(static_cast<char16_t>((nfc == 3 ? 'A' : 'a') + letter - 1));
    return;
  }
  std::snprintf(buffer, sizeof buffer, "%d", c);
  AppendAscii(out, buffer);
}

// The bytes are copied into the string while the converter is still alive; a null result becomes
// an empty string.
std::string Utf8(const std::u16string& text) {
  OfficeDecrypter::UINT16ORWIDE_2_UTF8 converted(reinterpret_cast<const uint16_t*>(text.data()), text.size());
  return converted.Utf8() ? std::string(converted.Utf8(), converted.Length()) : std::string();
}

// Returns a pointer into the reader's own array, not a copy, so counters advanced through it carry
// over to the next paragraph. The first entry with a matching lsid wins.
DocList* FindList(DocReader* reader, int32_t lsid) {
  for (int32_t i = 0; reader->lists && i < reader->listCount; ++i)
    if (reader->lists[i].lsid == lsid) return &reader->lists[i];
  return nullptr;
}

// The measuring call takes a writable run, so it gets a copy and the label's stored run stays as
// it was built.
double Measure(DocReader* reader, const DocRunRecord& run, const std::string& text) {
  if (text.empty()) return 0;
  DocRunRecord copy = run;
  DrawTextSize size{};
  vkdrw::Engine* engine = reader->layout ? reader->layout->engine : nullptr;
  DocText_MeasureRun(engine, text.data(), static_cast<int32_t>(text.size()), &copy, &size, kDocLayoutDpi);
  return size.width;
}

}  // namespace

// Call once per list paragraph, in document order, because each call moves the counters. Returns 1
// when a number was recorded, 0 when the paragraph has no usable list, 2 for ilvl 12, and
// otherwise an error status. The record becomes reader->lastListNumber, which
// CpsProp_AttachListLabel reads next.
int32_t CpsProp_AdvanceListCounters(DocReader* reader, DocPap* pap, const DocChp* markChp, int32_t value) {
  if (!reader || !pap) return VK_ERR_INVALID_PARAMETER;
  if (pap->ilvl == 12) return 2;
  const DocListOverrides& o = reader->overrides;
  const int32_t ilfo = pap->ilfo;
  if (ilfo < 1 || ilfo > o.lfoMac || !o.lfos || !o.data) return 0;
  // ilfo counts from 1 and the entries are 16 bytes apart, so ilfo 3 reads its lsid at offset 32.
  DocList* list = FindList(reader, static_cast<int32_t>(U32(o.lfos + 16 * (ilfo - 1))));
  if (!list) return 0;
  const int32_t level = list->simple ? 0 : pap->ilvl;
  if (level < 0 || level >= kDocListLevels) return 0;
  int32_t status = VK_SUCCESS;
  auto* number = static_cast<DocListNumber*>(Alloc(sizeof(DocListNumber), &status));
  if (!number) return status;
  PropPars_InitChp(&number->chp);
  (reader->lastListNumber ? reader->lastListNumber->next : reader->listNumbers) = number;
  // The record is linked before it is filled, so the early returns below leave it reachable from
  // the reader.
  reader->lastListNumber = number;
  number->ilfo = static_cast<int16_t>(ilfo);
  number->level = static_cast<uint8_t>(level);
  number->simple = list->simple;
  DocListLevel* lvl = &list->levels[level];
  int32_t start = lvl->iStartAt;
  const DocLfoData& data = o.data[ilfo - 1];
  DocLfoLevel* over = nullptr;
  for (int32_t k = 0; data.levels && k < data.count; ++k)
    if (data.levels[k].ilvl() == level) over = &data.levels[k];
  if (over) {
    // With formatting, lvl moves to the override's own level, and the text, number format and
    // counter used below come from there; otherwise the list's level stays in use and only the
    // start value can change.
    if (over->formatting()) lvl = &over->level;
    if (over->iStartAt >= 1 && over->iStartAt <= 32766) {
      start = over->iStartAt;
      // The start value goes into the counter once per override. Without the applied flag every
      // paragraph of the list would show the start number again.
      if (!over->applied) {
        lvl->counter = start;
        over->applied = 1;
      }
    }
  }
  number->nfc = lvl->nfc;
  if (level + 1 < kDocListLevels) number->nextLevelDecimal = list->levels[level + 1].nfc == 0;
  if (lvl->cch && lvl->text) {
    number->text = static_cast<uint16_t*>(Alloc(2 * (static_cast<size_t>(lvl->cch) + 1), &status));
    if (!number->text) return status;
    std::memcpy(number->text, lvl->text, 2u * lvl->cch);
    number->textLength = lvl->cch;
  }
  if (lvl->nfc != 255 && lvl->nfc != 23) {
    if (lvl->ilvlRestartLim != 0 && pap->ilvl < lvl->ilvlRestartLim) lvl->counter = start;
    std::memcpy(number->rgbxchNums, lvl->rgbxchNums, 9);
    for (int k = 0; k < 9 && lvl->rgbxchNums[k]; ++k) {
      // Positions count from 1. A text of {0, '.', 1} has its placeholders at positions 1 and 3,
      // and the unit found there is the level whose number is shown.
      const uint8_t position = lvl->rgbxchNums[k];
      // A placeholder past the number text, or naming a level above 8, stands for nothing.
      if (position > lvl->cch || !lvl->text) continue;
      const uint16_t u = lvl->text[position - 1];
      if (u >= kDocListLevels) continue;
      // A placeholder shows its own level's format; legal numbering shows the others in decimal.
      const bool legal = (lvl->lvlf[5] & 0x04) != 0;
      number->legal = legal;
      number->placeholderNfc[k] = u == level ? lvl->nfc : legal ? 0 : list->levels[u].nfc;
      if (u == level) {
        // A number on this level sends all deeper levels back to their restart value, so sub-items
        // begin anew under the next item.
        for (int d = level + 1; d < kDocListLevels; ++d) list->levels[d].counter = list->levels[d].restart;
        // The counter holds the next number to give out: it is recorded first and advanced
        // afterwards, stopping at INT32_MAX instead of overflowing.
        number->counters[k] = lvl->counter;
        if (lvl->counter < INT32_MAX) ++lvl->counter;
        // When the list's first number is on a deeper level, the level above counts as already
        // used. If that one starts at 1, its counter becomes 2, and later sub-items still show 1
        // for it.
        if (!list->used && u > 0 && list->levels[u - 1].counter < INT32_MAX) ++list->levels[u - 1].counter;
      } else {
        // Since a counter is one ahead of the last number given, a parent at 4 with start 1 shows
        // 3. A parent still at its start has given none and shows the start itself.
        const DocListLevel& other = list->levels[u];
        // Start values come from the file: the one before the lowest is itself.
        number->counters[k] =
            other.counter == other.iStartAt || other.counter == INT32_MIN ? other.counter : other.counter - 1;
      }
    }
  }
  number->paragraphValue = value;
  const uint16_t linked = list->rgistdPara[level];
  // The level's linked style is the base for the number's formatting, and the paragraph mark's
  // properties serve when there is no usable one. The level's own chpx is applied on top of
  // either.
  if (linked != kDocNoLinkedStyle && linked < reader->styleCount && reader->styles && reader->styles[linked].chp) {
    status = PropPars_CopyChp(&number->chp, reader->styles[linked].chp);
  } else if (markChp) {
    status = PropPars_CopyChp(&number->chp, markChp);
    number->chp.kul = 0;
  }
  // Set before the status check, because the counters have already moved even if copying the
  // formatting failed.
  list->used = 1;
  if (status != VK_SUCCESS) return status;
  if (lvl->chpx && (status = PropPars_ApplyChpSprms(lvl->chpx, lvl->cbGrpprlChpx, &number->chp)) != VK_SUCCESS)
    return status;
  number->ixchFollow = lvl->ixchFollow;
  number->jc = lvl->jc;
  // A failure here is not reported: the lock fields then keep their values and the result is still
  // 1.
  if (lvl->papx && PropPars_ApplyPapSprms(lvl->papx, lvl->cbGrpprlPapx, pap) == VK_SUCCESS) {
    pap->lockDxaLeft80 = pap->lockDxaLeft = pap->lockDxaLeft1_80 = 0;
    pap->lockDxaRight80 = pap->lockDxaRight = pap->lockDxaLeft1 = 0;
  }
  return 1;
}

// Works without a reader too: the font count is then 0, so the font choice and both font steps at
// the end are skipped.
int32_t CpsProp_BuildLabelRunRecord(DocReader* reader, DocListLabel* label, const DocChp* chp) {
  if (!label || !chp) return VK_ERR_INVALID_PARAMETER;
  DocRunRecord& run = label->run;
  std::memset(&run, 0, sizeof run);
  const int32_t status = CpsProp_BuildRunRecord(reader, &run, chp);
  // A status of 1 is accepted here as well as VK_SUCCESS; other values end the build.
  if (status != VK_SUCCESS && status != 1) return status;
  const int32_t fontCount = reader ? reader->fontCount : 0;
  if (chp->idctHint == 1 && chp->fComplexScripts != 1 && chp->rgFtc1 >= 0 && chp->rgFtc1 < fontCount)
    run.fontIndex = chp->rgFtc1;
  run.shading = DocShading{};
  run.baselineOffset = 0;
  run.size = chp->fComplexScripts == 1 || chp->idctHint == 2 ? chp->hpsBi : chp->hps;
  if (reader && run.fontIndex >= 0 && run.fontIndex < fontCount) {
    DocList_MapBulletFont(reader, &reader->fonts[run.fontIndex], label);
    // The label's own face: without it the number is drawn in the engine's
    // default face. A face that cannot be named leaves the default.
    DocList_PrepareLabel(reader, &reader->fonts[run.fontIndex], label);
  }
  return VK_SUCCESS;
}

// Copies the reader's latest number into a label on the paragraph's first character. It must
// follow that paragraph's own successful counter advance, before the next one, since it takes
// whichever number is last.
int32_t CpsProp_AttachListLabel(DocReader* reader, DocCharRecord* first) {
  if (!reader || !first || !first->extra) return VK_ERR_INVALID_PARAMETER;
  const DocListNumber* number = reader->lastListNumber;
  if (!number) return VK_SUCCESS;
  int32_t status = VK_SUCCESS;
  CpsProp_FreeListLabel(first->extra->listLabel);
  first->extra->listLabel = nullptr;
  auto* record = static_cast<DocListLabelRecord*>(Alloc(sizeof(DocListLabelRecord), &status));
  if (!record) return status;
  // The character points at the label inside the record, and CpsProp_LabelRecord leads back from
  // it to the record. Attaching before filling means that after a failed step the label still
  // belongs to the character, and a later attach frees it.
  first->extra->listLabel = &record->label;
  DocListLabel& label = record->label;
  label.numberFormat = number->nfc;
  record->level = number->level;
  record->ilfo = number->ilfo;
  record->simple = number->simple;
  record->nextLevelDecimal = number->nextLevelDecimal;
  std::memcpy(label.placeholders, number->rgbxchNums, 9);
  std::memcpy(label.numbers, number->counters, sizeof label.numbers);
  for (int k = 0; k < kDocLabelPlaceholders; ++k) label.levelFormats[k] = number->placeholderNfc[k];
  label.levelFormatsSet = 1;
  label.legal = number->legal;
  if (number->textLength) {
    // The label gets its own copy of the text, so freeing the label does not touch the number
    // record's buffer.
    label.levelText = static_cast<uint16_t*>(Alloc(2 * (static_cast<size_t>(number->textLength) + 1), &status));
    if (!label.levelText) return status;
    std::memcpy(label.levelText, number->text, 2u * number->textLength);
    label.textLength = number->textLength;
  }
  if ((status = CpsProp_BuildLabelRunRecord(reader, &label, &number->chp)) != VK_SUCCESS) return status;
  record->ixchFollow = number->ixchFollow;
  label.alignment = number->jc;
  return Doc_CallStatusCallback(reader->status);
}

// Returns the full length even if capacity cut the copy short, so a call with null and 0 gives the
// size to allocate. No terminator is written. Text {0, '.', 1} with placeholders {1, 3}, numbers
// {2, 3} and formats {0, 4} gives "2.c".
int32_t CpsProp_FormatListLabel(const DocListLabel* label, uint16_t* out, int32_t capacity) {
  if (!label || (!out && capacity > 0)) return 0;
  std::u16string text;
  const uint16_t* level = label->levelText;
  if (label->numberFormat == 23) {
    text.assign(reinterpret_cast<const char16_t*>(level), level ? label->textLength : 0);
  } else if (label->numberFormat != 255) {
    for (int32_t i = 0; level && i < label->textLength; ++i) {
      int placeholder = -1;
      for (int k = 0; k < kDocLabelPlaceholders && label->placeholders[k]; ++k)
        if (label->placeholders[k] == i + 1 && level[i] < kDocListLevels) placeholder = k;
      if (placeholder >= 0) {
        const int32_t format = label->levelFormatsSet ? label->levelFormats[placeholder] : label->numberFormat;
        FormatCounter(format, label->numbers[placeholder], &text);
      } else {
        // A unit with no matching placeholder is copied literally, even when its value is below
        // kDocListLevels.
        text.push_back(static_cast<char16_t>(level[i]));
      }
    }
  }
  const int32_t n = static_cast<int32_t>(text.size()) < capacity ? static_cast<int32_t>(text.size()) : capacity;
  if (n > 0) std::memcpy(out, text.data(), 2u * static_cast<uint32_t>(n));
  return static_cast<int32_t>(text.size());
}

double CpsProp_ListLabelWidth(DocReader* reader, const DocStory* story, int32_t index) {
  if (!reader || !story || index < 0 || index >= story->charCount) return 0;
  const DocListLabel* label = DocChar_Extra(story->chars[index]).listLabel;
  if (!label || label->numberFormat == 255) return 0;
  const int32_t length = CpsProp_FormatListLabel(label, nullptr, 0);
  // For an empty label the capacity is 0, so nothing is written and Measure returns 0.
  std::u16string text(static_cast<size_t>(length), u'\0');
  CpsProp_FormatListLabel(label, reinterpret_cast<uint16_t*>(&text[0]), length);
  return Measure(reader, label->run, Utf8(text));
}

// Fills pair, if given, with the line's start in two scales, then sets how far the label pushes
// the text. pair is filled even when the character has no label.
int32_t CpsProp_PlaceListLabel(DocReader* reader, DocStory* story, int32_t index, double pair[2]) {
  if (!reader || !story || index < 0 || index >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  DocCharRecord& c = story->chars[index];
  const int32_t p = c.paragraph >= 0 && c.paragraph < story->paraCount ? c.paragraph : 0;
  const DocParaRecord& para = story->paras[p];
  int32_t startTwips = para.leftIndent + (para.firstLineKind == 1 ? para.firstLineIndent : 0);
  if (pair) {
    pair[0] = Doc_HorizontalFromTwips(reader->units, startTwips);
    pair[1] = startTwips / kDocTwipsPerPixel;
  }
  if (!c.listParagraph || !DocChar_Extra(c).listLabel) return VK_SUCCESS;
  DocListLabelRecord* label = CpsProp_LabelRecord(DocChar_Extra(c).listLabel);
  const double w = CpsProp_ListLabelWidth(reader, story, index);
  // advance and advanceFine are the same distance in two scales, 2.56 fine units to one of the
  // other; every path below must set both.
  const double wFine = w * 2.56;
  // Any nonzero ixchFollow ends here with the label plus one space; tab stops matter only for
  // zero.
  if (label->ixchFollow != 0) {
    const double space = Measure(reader, label->label.run, " ");
    label->advance = w + space;
    label->advanceFine = wFine + space * 2.56;
    return VK_SUCCESS;
  }
  label->advance = w;
  label->advanceFine = wFine;
  if (!pair) return VK_SUCCESS;
  const double end = pair[0] + wFine;
  for (int32_t i = 0; para.tabs && i < para.tabCount; ++i) {
    const double stop = para.tabs[i].position / kDocTwipsPerFineUnit;
    // Takes the first stop in array order at or past the label's end, which is the nearest one
    // only if the stops are in ascending order.
    if (stop >= end) {
      label->advanceFine = stop - pair[0];
      label->advance = label->advanceFine / 2.56;
      return VK_SUCCESS;
    }
  }
  // A default tab below one unit (1 to 9 twips) or negative is taken as 720 twips.
  int32_t d = reader->layout ? reader->layout->defaultTab : 720;
  if (d < 10) d = 720;
  const int64_t unit = static_cast<int64_t>(d / kDocTwipsPerFineUnit);
  const int64_t e = static_cast<int64_t>(end);
  // With a unit of 100, an end at 230 leaves a gap of 70. An end exactly at 200 gives 100, so the
  // text moves on a whole stop, whereas a paragraph tab at that spot would be taken.
  const double gap = static_cast<double>(unit - e % unit);
  label->advanceFine = wFine + gap;
  label->advance = label->advanceFine / 2.56;
  // The hanging indent is the label's stop only while the label ends short
  // of it; a longer label goes on to the next default stop.
  if (para.firstLineKind == 2) {
    const double hanging = para.firstLineIndent / kDocTwipsPerFineUnit;
    // With a hanging indent of 50, a label 20 wide whose default stop lies at 70 is pulled back to
    // 50.
    if (label->advanceFine > hanging && wFine < hanging) {
      label->advanceFine = hanging;
      label->advance = hanging / 2.56;
    }
  }
  return VK_SUCCESS;
}

// The label must be one held in a DocListLabelRecord, because the decimal case reads fields of the
// surrounding record.
int32_t CpsProp_DocCoreListType(DocReader*, const DocListLabel* label) {
  if (!label) return 0;
  const uint16_t* text = label->levelText;
  if (label->numberFormat == 23) {
    if (!text || label->textLength == 0) return 6;
    switch (text[0]) {
      case 0xF071: return 8;
      case 0xF076: return 7;
      case 0xF0AB: return 10;
      case 0xF0E0: return 9;
      case 0xF0D8: return 11;
      default: return 6;
    }
  }
  const int32_t nfc = label->numberFormat;
  if (nfc == 1 || nfc == 2) return 4;
  if (nfc == 3 || nfc == 4) return 3;
  if (nfc == 22) return 5;
  if (nfc != 0) return 0;
  if (text && label->textLength > 0) {
    // Looks at the unit right after a leading number: text {0, ')'} with its first placeholder at
    // 1 is checked at index 1 and gives 1. This test comes before the multilevel one, so it wins
    // when both hold.
    const int32_t at = label->placeholders[0] != 1 ? 0 : 1;
    if (at < label->textLength && text[at] == ')') return 1;
  }
  const DocListLabelRecord* record = CpsProp_LabelRecord(label);
  if (!record->simple && record->nextLevelDecimal) return 2;
  return 0;
}


