// Text records of the slide list and of text boxes, the paragraph and
// character exceptions, rulers, special info, the bullet extensions, the
// master styles and the resolution of each run's format. Every read stays
// inside the record it belongs to.
#include <algorithm>
#include <cstring>

#include "CompoundFileStream.h"
#include "PptPresentation.h"
#include "PptRecordWalk.h"
#include "vkstatus.h"

namespace {

// These mask bits share the single fontStyle field. One set bit is enough for the field to be in
// the record, and a merge takes or leaves the field as a whole.
constexpr uint32_t kCharStyleBits = 0x3CB7u;  // bits 0, 1, 2, 4, 5, 7, 9, 10-13

// Reads n bytes when they lie before end.
bool Take(CfbStream* s, uint64_t end, void* out, uint32_t n) {
  // The sum is made in 64 bits, so a large n cannot wrap past the test. A refused read leaves the
  // stream where it was, and n = 0 succeeds.
  if (CfbStream_Tell(s) + n > end) return false;
  return PptPrser_ReadBytes(s, out, n) == n;
}

// The width read from the file is the size of the destination's type. Changing the type of a
// struct field therefore shifts every field read after it.
template <typename T>
bool Field(CfbStream* s, uint64_t end, T* out) {
  return Take(s, end, out, sizeof *out);
}

// Reads a count and then 4 bytes per stop. The count is checked against the record before memory
// is asked for, so a false count cannot cause a large allocation. With keep unset the stops are
// only passed over, and count and tabs are not touched.
int32_t ReadTabs(CfbStream* s, uint64_t end, uint16_t* count, PptTabStop** tabs, bool keep) {
  uint16_t n = 0;
  if (!Field(s, end, &n)) return VK_ERR_FILE_READ;
  if (CfbStream_Tell(s) + 4ull * n > end) return VK_ERR_FILE_READ;
  if (!keep) {
    CfbStream_Seek(s, CfbStream_Tell(s) + 4ull * n);
    return VK_SUCCESS;
  }
  *count = 0;
  *tabs = nullptr;
  if (n == 0) return VK_SUCCESS;
  *tabs = static_cast<PptTabStop*>(PptAlloc(sizeof(PptTabStop) * n));
  if (!*tabs) return VK_ERR_NO_MEMORY;
  // On failure the count stays 0 but the array is already in *tabs, so the caller's structure owns
  // it and has to release it.
  if (!Take(s, end, *tabs, 4u * n)) return VK_ERR_FILE_READ;
  *count = n;
  return VK_SUCCESS;
}

// Never returns null: type 3, types above 8 and those outside the table share entry 4, and levels
// above 4 use level 4. Type 12 at level 7 gives styles[4][4].
PptStyleLevel* TableLevel(PptPresentation* p, uint32_t type, uint32_t level) {
  if (type > 8 || type == 3) type = 4;
  return &p->styles[type < kPptTextTypes ? type : 4][std::min<uint32_t>(level, 4)];
}

// Fills unset fields from the Environment's master style of the same type.
void EnvironmentFill(PptPresentation* p, PptParaFormat* para, PptCharFormat* chr) {
  // Relies on currentTextType and currentLevel, which the caller must set before reading a format.
  // A text of another type gets nothing from the Environment.
  if (!(p->environmentFlags & 2) || p->currentTextType != p->environmentStyleType) return;
  const auto& level = p->environmentStyle.levels[std::min(std::max(p->currentLevel, 0), 4)].style;
  if (para) PptParaFormat_Merge(&level.para, para, 1);
  if (chr) PptCharFormat_Merge(&level.chr, chr);
}

}  // namespace

// A borrowed array belongs to another format, so only the pointer is dropped. The fields are
// reset, which makes a second call harmless.
void PptParaFormat_FreeTabs(PptParaFormat* f) {
  if (!f) return;
  if (!f->tabsBorrowed) PptFree(f->tabs);
  f->tabs = nullptr;
  f->tabCount = 0;
  f->tabsBorrowed = 0;
}

void PptTextRuler_Free(PptTextRuler* r) {
  if (!r) return;
  PptFree(r->tabs);
  r->tabs = nullptr;
  r->tabCount = 0;
}

// The fields lie in the file in the order of these reads, not in the order of their mask bits: bit
// 7 comes before 4, 6 and 5. Moving one line misreads all that follow. f is zeroed without freeing
// anything, so it must not own tabs on entry.
int32_t PptPrser_ReadParaFormat(PptPresentation* p, CfbStream* s, int32_t readerMode, int32_t runMode,
                                PptParaFormat* f, uint64_t end) {
  std::memset(f, 0, sizeof *f);
  if (!Field(s, end, &f->masks)) return VK_ERR_FILE_READ;
  const uint32_t m = f->masks;
  bool ok = true;
  if (m & 0xF) {
    ok = Field(s, end, &f->bulletFlags);
    f->bulletFlagsPresent = 1;
    // Three states result: 1 when the flags switch the bullet on, 255 when they switch it off, and
    // 0 when the record says nothing and a style may decide.
    f->bulletState = (f->bulletFlags & 1) ? 1 : 255;
  }
  // A bullet value counts only if its own flag bit is set, or if the record has no flags at all.
  // With flags 0x0001 and mask bit 4, the font is read to keep the stream in step, but
  // bulletFontValid stays 0 and a merge can still supply the font.
  const auto grants = [&](uint32_t bit) { return !f->bulletFlagsPresent || (f->bulletFlags & (1u << bit)); };
  if (ok && (m & (1u << 7))) ok = Field(s, end, &f->bulletChar), f->bulletCharValid = grants(0) ? 1 : 0;
  if (ok && (m & (1u << 4))) ok = Field(s, end, &f->bulletFontRef), f->bulletFontValid = grants(1) ? 1 : 0;
  if (ok && (m & (1u << 6))) ok = Field(s, end, &f->bulletSize), f->bulletSizeValid = grants(3) ? 1 : 0;
  if (ok && (m & (1u << 5))) ok = Take(s, end, f->bulletColor, 4), f->bulletColorValid = grants(2) ? 1 : 0;
  if (ok && (m & (1u << 11))) ok = Field(s, end, &f->textAlignment);
  if (ok && (m & (1u << 12))) ok = Field(s, end, &f->lineSpacing);
  if (ok && (m & (1u << 13))) ok = Field(s, end, &f->spaceBefore);
  if (ok && (m & (1u << 14))) ok = Field(s, end, &f->spaceAfter);
  // Runs of text do not keep margins, indent or default tab size of their own. The values still
  // have to be read, because the next field starts behind them.
  int16_t skipped = 0;
  if (ok && (m & (1u << 8))) ok = Field(s, end, runMode ? &skipped : &f->leftMargin);
  if (ok && (m & (1u << 10))) ok = Field(s, end, runMode ? &skipped : &f->indent);
  if (ok && (m & (1u << 15))) ok = Field(s, end, runMode ? &skipped : &f->defaultTabSize);
  if (!ok) return VK_ERR_FILE_READ;
  if (m & (1u << 20)) {
    const int32_t status = ReadTabs(s, end, &f->tabCount, &f->tabs, !runMode);
    if (status != VK_SUCCESS) return status;
  }
  if (m & (1u << 16)) ok = Field(s, end, &f->fontAlign);
  if (ok && (m & (7u << 17))) ok = Field(s, end, &f->wrapFlags);
  if (ok && (m & (1u << 21))) ok = Field(s, end, &f->textDirection);
  if (!ok) return VK_ERR_FILE_READ;
  // Without this the skipped fields would look set, and the later merges would not fill them from
  // the styles.
  if (runMode) f->masks &= ~((1u << 8) | (1u << 10) | (1u << 15) | (1u << 20));
  if (readerMode == 2) EnvironmentFill(p, f, nullptr);
  return VK_SUCCESS;
}

// Works like the paragraph reader: the order of the reads is the order in the file, with the three
// further font references placed between fontRef and fontSize.
int32_t PptPrser_ReadCharFormat(PptPresentation* p, CfbStream* s, int32_t readerMode, PptCharFormat* f,
                                uint64_t end) {
  std::memset(f, 0, sizeof *f);
  if (!Field(s, end, &f->masks)) return VK_ERR_FILE_READ;
  const uint32_t m = f->masks;
  bool ok = true;
  if (m & kCharStyleBits) ok = Field(s, end, &f->fontStyle);
  if (ok && (m & (1u << 16))) ok = Field(s, end, &f->fontRef);
  if (ok && (m & (1u << 21))) ok = Field(s, end, &f->oldEAFontRef);
  if (ok && (m & (1u << 22))) ok = Field(s, end, &f->ansiFontRef);
  if (ok && (m & (1u << 23))) ok = Field(s, end, &f->symbolFontRef);
  if (ok && (m & (1u << 17))) ok = Field(s, end, &f->fontSize);
  if (ok && (m & (1u << 18))) ok = Take(s, end, f->color, 4);
  if (ok && (m & (1u << 19))) ok = Field(s, end, &f->position);
  if (!ok) return VK_ERR_FILE_READ;
  if (readerMode == 2) EnvironmentFill(p, nullptr, f);
  return VK_SUCCESS;
}

// The ruler owns its tabs, unlike a paragraph format, which may borrow them. It is zeroed without
// freeing, so it must hold none on entry.
int32_t PptPrser_ReadTextRuler(CfbStream* s, PptTextRuler* r, uint64_t end) {
  std::memset(r, 0, sizeof *r);
  if (!Field(s, end, &r->masks)) return VK_ERR_FILE_READ;
  const uint32_t m = r->masks;
  bool ok = true;
  if (m & 2) ok = Field(s, end, &r->cLevels);
  if (ok && (m & 1)) ok = Field(s, end, &r->defaultTabSize);
  if (!ok) return VK_ERR_FILE_READ;
  if (m & 4) {
    const int32_t status = ReadTabs(s, end, &r->tabCount, &r->tabs, true);
    if (status != VK_SUCCESS) return status;
  }
  for (int i = 0; ok && i < kPptMaxLevels; ++i) {
    // Margin and indent alternate level by level. Level 2, for example, is governed by bits 5 and
    // 10, and its indent comes before the margin of level 3.
    if (m & (1u << (3 + i))) ok = Field(s, end, &r->leftMargin[i]);
    if (ok && (m & (1u << (8 + i)))) ok = Field(s, end, &r->indent[i]);
  }
  return ok ? VK_SUCCESS : VK_ERR_FILE_READ;
}

// size, when given, receives the number of bytes consumed, mask included. It is not set on
// failure.
int32_t PptPrser_ReadSpecialInfo(CfbStream* s, PptSpecialInfo* out, uint32_t* size, uint64_t end) {
  std::memset(out, 0, sizeof *out);
  const uint64_t start = CfbStream_Tell(s);
  if (!Field(s, end, &out->masks)) return VK_ERR_FILE_READ;
  const uint32_t m = out->masks;
  bool ok = true;
  if (m & 1) ok = Field(s, end, &out->spellInfo);
  if (ok && (m & 2)) ok = Field(s, end, &out->lang);
  if (ok && (m & 4)) ok = Field(s, end, &out->altLang);
  if (ok && (m & 0x40)) ok = Field(s, end, &out->bidi);
  uint32_t pp10 = 0;
  // Read only to move past it; the value is not kept.
  if (ok && (m & 0x20)) ok = Field(s, end, &pp10);
  if (ok && (m & 0x200)) {
    ok = Field(s, end, &out->smartTagCount);
    // Of the tags only the number is kept. The seek itself has no bound, so the room is tested
    // first: 3 tags need 12 bytes.
    if (ok && CfbStream_Tell(s) + 4ull * out->smartTagCount > end) ok = false;
    if (ok) CfbStream_Seek(s, CfbStream_Tell(s) + 4ull * out->smartTagCount);
  }
  if (!ok) return VK_ERR_FILE_READ;
  if (size) *size = static_cast<uint32_t>(CfbStream_Tell(s) - start);
  return VK_SUCCESS;
}

// A run has three parts in a row: paragraph extension, character extension and special info. The
// masks of all three are present even when they are zero.
int32_t PptPrser_ReadStyleTextProp9Run(CfbStream* s, PptBulletExtRun* out, uint32_t* size, uint64_t end) {
  std::memset(out, 0, sizeof *out);
  const uint64_t start = CfbStream_Tell(s);
  if (!Field(s, end, &out->pf9Masks)) return VK_ERR_FILE_READ;
  bool ok = true;
  if (out->pf9Masks & (1u << 23)) ok = Field(s, end, &out->bulletBlipRef);
  // Bit 25 is read before bit 24. Bit 24 stands for two fields, the scheme and the start number.
  if (ok && (out->pf9Masks & (1u << 25))) ok = Field(s, end, &out->fBulletHasAutoNumber);
  if (ok && (out->pf9Masks & (1u << 24))) ok = Field(s, end, &out->scheme) && Field(s, end, &out->startNumber);
  if (ok) ok = Field(s, end, &out->cf9Masks);
  if (ok && (out->cf9Masks & (1u << 20))) ok = Take(s, end, out->cf9Extra, 4);
  if (!ok) return VK_ERR_FILE_READ;
  const int32_t status = PptPrser_ReadSpecialInfo(s, &out->info, nullptr, end);
  if (status != VK_SUCCESS) return status;
  if (size) *size = static_cast<uint32_t>(CfbStream_Tell(s) - start);
  return VK_SUCCESS;
}

namespace {

// A merge takes a field the source has and the destination lacks, with the
// source's mask bits of it.
bool TakeBits(uint32_t sm, uint32_t* dm, uint32_t bits) {
  // One bit set in the destination blocks the whole group. If it has bit 17 and the source bit 18
  // of the group 7 << 17, nothing is taken, because both describe the same wrapFlags field.
  if (!(sm & bits) || (*dm & bits)) return false;
  *dm |= sm & bits;
  return true;
}

}  // namespace

// The destination always wins, so sources have to be merged from the most specific to the most
// general. Merging the same source twice changes nothing.
void PptParaFormat_Merge(const PptParaFormat* src, PptParaFormat* dst, int32_t withBullets) {
  const uint32_t sm = src->masks;
  uint32_t& dm = dst->masks;
  const auto take = [&](uint32_t bits) { return TakeBits(sm, &dm, bits); };
  if (take(1u << 11)) dst->textAlignment = src->textAlignment;
  if (take(1u << 12)) dst->lineSpacing = src->lineSpacing;
  if (take(1u << 13)) dst->spaceBefore = src->spaceBefore;
  if (take(1u << 14)) dst->spaceAfter = src->spaceAfter;
  if (take(1u << 8)) dst->leftMargin = src->leftMargin;
  if (take(1u << 10)) dst->indent = src->indent;
  if (take(1u << 15)) dst->defaultTabSize = src->defaultTabSize;
  if (take(1u << 20)) {
    if (!dst->tabsBorrowed) PptFree(dst->tabs);
    // The pointer is shared, not copied. The format that owns the array must stay alive for as
    // long as the destination's tabs are read.
    dst->tabs = src->tabs;
    dst->tabCount = src->tabCount;
    dst->tabsBorrowed = 1;  // the source keeps the array
  }
  if (take(1u << 16)) dst->fontAlign = src->fontAlign;
  if (take(7u << 17)) dst->wrapFlags = src->wrapFlags;
  if (take(1u << 21)) dst->textDirection = src->textDirection;
  if (!withBullets) return;
  // Bullet values are judged by their valid fields and not by the mask. A value that was read but
  // not granted has its mask bit set, and TakeBits would then refuse the inherited one.
  if (!dst->bulletFlagsPresent && src->bulletFlagsPresent) {
    dst->bulletFlags = src->bulletFlags;
    dst->bulletFlagsPresent = 1;
    dst->bulletState = src->bulletState;
    dm |= sm & 0xF;
  }
  if (!dst->bulletCharValid && src->bulletCharValid) dst->bulletChar = src->bulletChar, dst->bulletCharValid = 1, dm |= sm & (1u << 7);
  if (!dst->bulletFontValid && src->bulletFontValid) dst->bulletFontRef = src->bulletFontRef, dst->bulletFontValid = 1, dm |= sm & (1u << 4);
  if (!dst->bulletSizeValid && src->bulletSizeValid) dst->bulletSize = src->bulletSize, dst->bulletSizeValid = 1, dm |= sm & (1u << 6);
  if (!dst->bulletColorValid && src->bulletColorValid) {
    std::memcpy(dst->bulletColor, src->bulletColor, 4);
    dst->bulletColorValid = 1;
    dm |= sm & (1u << 5);
  }
}

// fontStyle moves as one unit: a destination with only style bit 0 set keeps its own field and
// does not receive bit 1 from the source.
void PptCharFormat_Merge(const PptCharFormat* src, PptCharFormat* dst) {
  const uint32_t sm = src->masks;
  uint32_t& dm = dst->masks;
  const auto take = [&](uint32_t bits) { return TakeBits(sm, &dm, bits); };
  if (take(kCharStyleBits)) dst->fontStyle = src->fontStyle;
  if (take(1u << 16)) dst->fontRef = src->fontRef;
  if (take(1u << 21)) dst->oldEAFontRef = src->oldEAFontRef;
  if (take(1u << 22)) dst->ansiFontRef = src->ansiFontRef;
  if (take(1u << 23)) dst->symbolFontRef = src->symbolFontRef;
  if (take(1u << 17)) dst->fontSize = src->fontSize;
  if (take(1u << 18)) std::memcpy(dst->color, src->color, 4);
  if (take(1u << 19)) dst->position = src->position;
}

void PptParaFormat_MergeIf(const PptParaFormat* src, PptParaFormat* dst, int32_t withBullets) {
  if (src && dst) PptParaFormat_Merge(src, dst, withBullets);
}

void PptCharFormat_MergeIf(const PptCharFormat* src, PptCharFormat* dst) {
  if (src && dst) PptCharFormat_Merge(src, dst);
}

namespace {

// A copy that never owns the source's tab array.
PptParaFormat Borrowed(const PptParaFormat& f) {
  // Freeing the tabs of such a copy leaves the array alone. The copy is usable only while the
  // array's owner lives.
  PptParaFormat copy = f;
  if (copy.tabs) copy.tabsBorrowed = 1;
  return copy;
}

// The master style of the requested type whose levels reach level.
const PptStyleLevel* MasterLevel(const PptPresentation* p, uint32_t type, uint32_t level) {
  if (!p->master.styles) return nullptr;
  const PptStyleLevel* found = nullptr;
  for (int32_t i = 0; i < p->master.styleCount; ++i) {
    const PptMasterTextStyle& st = p->master.styles[i];
    // A style with one level answers only for level 0. The search runs on after a hit, so the last
    // matching style is returned, or null if there is none.
    if (st.header.Instance() == type && st.cLevels > level) found = &st.levels[level].style;
  }
  return found;
}

}  // namespace

// n is the number of characters the runs have to cover. Values set in the record come first, then
// in reader mode 2 the Environment's, then those of the style table, the master and, for some
// types, table type 1. Each stage fills only what is still unset.
int32_t PptPrser_ReadStyleTextProp(PptPresentation* p, CfbStream* s, uint32_t n, int32_t readerMode,
                                   PptTextEntry* entry, uint32_t textType, uint64_t end) {
  int32_t status;
  // Paragraph runs, bounded by the atom.
  for (uint64_t covered = 0; covered < n;) {
    uint32_t count = 0;
    uint16_t level = 0;
    if (!Field(s, end, &count) || !Field(s, end, &level)) return VK_ERR_FILE_READ;
    // A run of zero characters would not advance covered, and the loop could go on for as long as
    // the atom has data. A last run longer than needed is accepted: with n = 11, runs of 6 and 8
    // end the loop at 14.
    if (count == 0) return VK_ERR_FILE_READ;
    PptParaRun* run;
    // The run joins the entry before its format is read, so PptTextRecordList_Free also reaches a
    // run whose read fails.
    if ((status = PptAppendZeroed(&entry->paraRuns, &entry->paraRunCount, &run)) != VK_SUCCESS) return status;
    run->count = count;
    run->indentLevel = std::min<uint16_t>(level, 4);
    if ((status = PptPrser_ReadParaFormat(p, s, readerMode, 1, &run->format, end)) != VK_SUCCESS) return status;
    // Taken before the table and master styles are merged in, so wrap bits that come from those
    // are not reported here.
    run->wrapPresent = (run->format.masks & (7u << 17)) ? 1 : 0;
    // Type 6 shares the table row of type 0, but the master is still searched with the original
    // type.
    const uint32_t baseType = textType == 6 ? 0 : textType;
    PptParaFormat base = Borrowed(TableLevel(p, baseType, run->indentLevel)->para);
    if (const PptStyleLevel* m = MasterLevel(p, textType, run->indentLevel)) PptParaFormat_Merge(&m->para, &base, 1);
    if (textType == 7) PptParaFormat_Merge(&TableLevel(p, 1, run->indentLevel)->para, &base, 1);
    // base is a local copy, yet its tabs point at an array held by a style. The run borrows that
    // same array, so it does not depend on base.
    PptParaFormat_Merge(&base, &run->format, 1);
    covered += count;
  }
  // Character runs, each based on the paragraph run it starts in.
  uint32_t para = 0;
  // Example: with paragraphs of 5 and 7 characters and character runs of 8 and 4, the first run
  // starts at 0 and uses paragraph 0. The second starts at 8, which is past 5, so para moves to 1
  // and paraEnd to 12.
  uint64_t paraEnd = entry->paraRunCount ? entry->paraRuns[0].count : 0;
  for (uint64_t covered = 0; covered < n;) {
    uint32_t count = 0;
    if (!Field(s, end, &count)) return VK_ERR_FILE_READ;
    if (count == 0) return VK_ERR_FILE_READ;
    PptCharRun* run;
    if ((status = PptAppendZeroed(&entry->charRuns, &entry->charRunCount, &run)) != VK_SUCCESS) return status;
    run->count = count;
    if ((status = PptPrser_ReadCharFormat(p, s, readerMode, &run->format, end)) != VK_SUCCESS) return status;
    while (para + 1 < entry->paraRunCount && covered >= paraEnd) paraEnd += entry->paraRuns[++para].count;
    const uint32_t level = entry->paraRunCount ? entry->paraRuns[para].indentLevel : 0;
    PptCharFormat base = TableLevel(p, textType == 6 ? 0 : textType, level)->chr;
    if (const PptStyleLevel* m = MasterLevel(p, textType, level)) PptCharFormat_Merge(&m->chr, &base);
    // Type 5 falls back on type 1 for characters only; the paragraph loop above does this for type
    // 7 alone.
    if (textType == 5 || textType == 7) PptCharFormat_Merge(&TableLevel(p, 1, level)->chr, &base);
    PptCharFormat_Merge(&base, &run->format);
    covered += count;
  }
  return VK_SUCCESS;
}

// style->header must be filled in beforehand, since its instance is the text type. Each level
// inherits what it leaves unset from the level before it, so the levels have to be read in
// ascending order.
int32_t PptPrser_ReadMasterStyle(PptPresentation* p, CfbStream* s, int32_t readerMode, PptMasterTextStyle* style,
                                 uint64_t end) {
  if (!Field(s, end, &style->cLevels)) return VK_ERR_FILE_READ;
  const uint32_t type = style->header.Instance();
  // A count of 0 still reads one level, and a count above the array size is cut to it.
  const int32_t levels = std::min<int32_t>(std::max<int32_t>(style->cLevels, 1), kPptMaxLevels);
  int32_t status;
  for (int32_t i = 0; i < levels; ++i) {
    auto& level = style->levels[i];
    // From type 5 on, each level is preceded by its own level number; the lower types have none.
    if (type >= 5 && !Field(s, end, &level.level)) return VK_ERR_FILE_READ;
    // Lets the Environment fill pick the matching level during the two reads below.
    p->currentLevel = i;
    PptParaFormat para;
    PptCharFormat chr;
    if ((status = PptPrser_ReadParaFormat(p, s, readerMode, 0, &para, end)) != VK_SUCCESS) return status;
    if ((status = PptPrser_ReadCharFormat(p, s, readerMode, &chr, end)) != VK_SUCCESS) {
      // The tabs are not yet stored in the style, so nothing else would free them.
      PptParaFormat_FreeTabs(&para);
      return status;
    }
    if (i > 0) {
      // The previous level has already taken over values from its own predecessor, so a value set
      // only at level 0 reaches every later level that does not replace it.
      PptParaFormat previous = Borrowed(style->levels[i - 1].style.para);
      PptParaFormat_Merge(&previous, &para, 1);
      PptCharFormat_Merge(&style->levels[i - 1].style.chr, &chr);
    }
    PptParaFormat_FreeTabs(&level.style.para);
    // The assignment hands the tab array over to the level. The local para must not be freed after
    // this.
    level.style.para = para;
    level.style.wrapPresent = (para.masks & (7u << 17)) ? 1 : 0;
    level.style.chr = chr;
    // While readingMaster is set, types 3, 4 and those above 8 stay out of the shared table. All
    // of them map to row 4 there and would mix.
    if (type <= 2 || (type >= 5 && type <= 8) || !p->readingMaster) {
      PptStyleLevel* table = TableLevel(p, type, static_cast<uint32_t>(i));
      PptParaFormat copy = Borrowed(para);
      // Only fields still unset in the table are filled, so the style read first prevails. The
      // table borrows the tab array, which is a block of its own and stays in place when the array
      // of styles grows.
      PptParaFormat_Merge(&copy, &table->para, 1);
      PptCharFormat_Merge(&chr, &table->chr);
      table->wrapPresent |= level.style.wrapPresent;
    }
  }
  return VK_SUCCESS;
}

// A header atom opens an entry, and the extension atoms behind it add their runs to the latest
// one. An extension atom before any header has no entry to go to and is ignored.
int32_t PptPrser_ReadOutlineTextProps(PptPresentation* p, CfbStream* s, uint32_t length) {
  const uint64_t end = CfbStream_Tell(s) + length;
  if (end > CfbStream::Size(s)) return VK_ERR_FILE_READ;
  return PptPrser_ForEachChild(s, end, [&](const PptRecordHeader& h, uint64_t childEnd) -> int32_t {
    int32_t status;
    if (h.recType == kPptOutlineTextPropsHeaderExAtom) {
      PptOutlineTextProps* e;
      if ((status = PptAppendZeroed(&p->outline, &p->outlineCount, &e)) != VK_SUCCESS) return status;
      e->header = h;
      if (!Take(s, childEnd, e->data, std::min<uint32_t>(h.recLen, 16))) return VK_ERR_FILE_READ;
    } else if (h.recType == kPptStyleTextProp9Atom && p->outlineCount) {
      PptOutlineTextProps& e = p->outline[p->outlineCount - 1];
      e.prop9Header = h;
      // Each pass either consumes at least the masks or fails, so the loop ends even on damaged
      // data.
      while (CfbStream_Tell(s) < childEnd) {
        PptBulletExtRun* run;
        if ((status = PptAppendZeroed(&e.runs, &e.runCount, &run)) != VK_SUCCESS) return status;
        if ((status = PptPrser_ReadStyleTextProp9Run(s, run, nullptr, childEnd)) != VK_SUCCESS) return status;
      }
    }
    return VK_SUCCESS;
  });
}

// Gives text without a style atom one paragraph run and one character run, each covering all
// charCount characters, with formats from level 0 of the style table.
int32_t PptPrser_DefaultRuns(PptPresentation* p, uint32_t charCount, uint32_t textType, PptTextEntry* entry) {
  PptParaRun* para;
  PptCharRun* chr;
  int32_t status;
  if ((status = PptAppendZeroed(&entry->paraRuns, &entry->paraRunCount, &para)) != VK_SUCCESS) return status;
  if ((status = PptAppendZeroed(&entry->charRuns, &entry->charRunCount, &chr)) != VK_SUCCESS) return status;
  para->count = chr->count = charCount;
  if (textType == 5) {
    para->format = Borrowed(TableLevel(p, 5, 0)->para);
    if (!para->format.masks) {
      // The mask bits have to be set along with the values, because a merge regards a field
      // without its bit as missing and would replace it.
      para->format.masks |= (1u << 11) | (7u << 17);
      para->format.textAlignment = 1;
      para->format.wrapFlags = 1;
    }
    const PptStyleLevel* body = TableLevel(p, 1, 0);
    // Characters of type 5 come from type 1 and, if that row is empty, from the presentation's
    // default format.
    chr->format = body->chr.masks ? body->chr : p->defaultChar;
  } else if (textType == 6) {
    const PptStyleLevel* title = TableLevel(p, 0, 0);
    para->format = Borrowed(title->para);
    if (!title->para.masks) {
      para->format.masks |= 1u << 11;
      para->format.textAlignment = 1;
    }
    chr->format = title->chr;
    // Used only when the title row sets nothing at all. A row with even one mask bit is taken as
    // it is, without these defaults.
    if (!title->chr.masks) {
      chr->format.masks = (1u << 17) | (1u << 18);
      chr->format.fontSize = 36;
      const uint8_t colour[4] = {0x00, 0x33, 0x66, 0xFE};
      std::memcpy(chr->format.color, colour, 4);
    }
  } else {
    const PptStyleLevel* level = TableLevel(p, textType, 0);
    para->format = Borrowed(level->para);
    chr->format = level->chr;
  }
  return VK_SUCCESS;
}

// Copes with partly read entries, since new ones are zeroed and PptFree ignores null. Tabs go
// before the run array that points to them, and borrowed ones are left to their owner. The list
// can be filled again afterwards.
void PptTextRecordList_Free(PptTextRecordList* list) {
  if (!list) return;
  for (uint32_t i = 0; list->entries && i < list->count; ++i) {
    PptTextEntry& e = list->entries[i];
    PptFree(e.chars);
    PptFree(e.bytes);
    for (uint32_t k = 0; e.paraRuns && k < e.paraRunCount; ++k) PptParaFormat_FreeTabs(&e.paraRuns[k].format);
    PptFree(e.paraRuns);
    PptFree(e.charRuns);
    PptTextRuler_Free(&e.ruler);
    PptFree(e.specialRuns);
    PptFree(e.bulletRuns);
    PptFree(e.raw);
  }
  PptFree(list->entries);
  list->entries = nullptr;
  list->count = list->capacity = 0;
}

// block counts from 0. A block runs from one text header atom up to the next or to the end of the
// list: with headers at 0 and 4 in a list of 7, block 1 gives first = 4 and count = 3. If there
// are too few blocks, the outputs are not changed.
int32_t PptTextRecordList_SelectBlock(const PptTextRecordList* list, uint32_t block, uint32_t* first,
                                      uint32_t* count) {
  if (!list || !first || !count) return VK_ERR_INVALID_PARAMETER;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < list->count; ++i) {
    if (list->entries[i].header.recType != kPptTextHeaderAtom) continue;
    if (seen++ != block) continue;
    uint32_t j = i + 1;
    while (j < list->count && list->entries[j].header.recType != kPptTextHeaderAtom) ++j;
    *first = i;
    *count = j - i;
    return VK_SUCCESS;
  }
  return VK_ERR_FORMAT;
}

namespace {

// Capacity goes 8, 16, 32 and so on. Growing may move the array, so a pointer from an earlier call
// must not be used after this one.
int32_t NewEntry(PptTextRecordList* list, PptTextEntry** out) {
  if (list->count == list->capacity) {
    const uint32_t grown = list->capacity ? list->capacity * 2 : 8;
    auto* bigger = static_cast<PptTextEntry*>(
        PptGrow(list->entries, sizeof(PptTextEntry) * list->capacity, sizeof(PptTextEntry) * grown));
    if (!bigger) return VK_ERR_NO_MEMORY;
    list->entries = bigger;
    list->capacity = grown;
  }
  *out = &list->entries[list->count++];
  std::memset(*out, 0, sizeof **out);
  return VK_SUCCESS;
}

}  // namespace

// In slide list mode the persist atom of every slide is kept, but the other records only for the
// requested page. Otherwise all records are kept. On failure the list holds what was read so far
// and still has to be freed.
int32_t PptPrser_CollectTextRecords(PptPresentation* p, CfbStream* s, int32_t slideListMode, PptTextRecordList* list,
                                    int32_t* flag, uint32_t length, int32_t depth) {
  // Nested tag containers recurse, so the limit keeps a deeply nested file from using up the
  // stack.
  if (depth > kPptMaxDepth) return VK_ERR_FORMAT;
  const uint64_t end = CfbStream_Tell(s) + length;
  if (end > CfbStream::Size(s)) return VK_ERR_FILE_READ;
  int32_t status;
  // -1 means that no text has been met since the last header. A style atom is then not decoded,
  // because the length it has to cover is unknown.
  int64_t charCount = -1;
  uint32_t textType = 4;
  uint32_t slideCounter = 0;
  if (slideListMode) {
    // The page is clamped once, against the pages the list holds (slides
    // whose persist id the directory knows), before the text is collected.
    const uint64_t start = CfbStream_Tell(s);
    uint32_t pages = 0;
    status = PptPrser_ForEachChild(s, end, [&](const PptRecordHeader& h, uint64_t childEnd) -> int32_t {
      uint32_t id = 0;
      if (h.recType == kPptSlidePersistAtom && h.recLen >= 4 && Field(s, childEnd, &id) &&
          PptPrser_FindPersistOffset(p, id) >= 0)
        ++pages;
      return VK_SUCCESS;
    });
    if (status != VK_SUCCESS) return status;
    CfbStream_Seek(s, start);
    // Page 9 of a list with 5 becomes 5. If no page can be resolved, the upper limit is not
    // applied.
    if (p->requestedPage < 1) p->requestedPage = 1;
    if (pages && static_cast<uint32_t>(p->requestedPage) > pages) p->requestedPage = static_cast<int32_t>(pages);
  }
  // In slide list mode records ahead of the first persist atom belong to no slide and are passed
  // over.
  bool keep = !slideListMode;
  while (CfbStream_Tell(s) + 8 <= end) {
    PptRecordHeader h;
    if ((status = PptPrser_ReadHeader(s, &h)) != VK_SUCCESS) return status;
    const uint64_t childEnd = CfbStream_Tell(s) + h.recLen;
    if (childEnd > end) return VK_ERR_FILE_READ;
    if (slideListMode && h.recType == kPptSlidePersistAtom) {
      PptTextEntry* e;
      if ((status = NewEntry(list, &e)) != VK_SUCCESS) return status;
      e->header = h;
      e->raw = static_cast<uint8_t*>(PptAlloc(h.recLen));
      if (!e->raw) return VK_ERR_NO_MEMORY;
      if (!Take(s, childEnd, e->raw, h.recLen)) return VK_ERR_FILE_READ;
      uint32_t id = 0;
      if (h.recLen >= 4) std::memcpy(&id, e->raw, 4);
      keep = false;
      // Only slides with a known offset are numbered, as in the count above, so the page clamped
      // there is reached here.
      if (h.recLen >= 4 && PptPrser_FindPersistOffset(p, id) >= 0)
        keep = static_cast<int32_t>(++slideCounter) == p->requestedPage;
      if (keep) {
        p->slidePersistHeader = h;
        std::memcpy(p->slidePersist, e->raw, std::min<uint32_t>(h.recLen, 20));
        p->hasSlidePersist = 1;
      }
      charCount = -1;
      // No seek is needed, as the whole atom was just read and the stream stands at its end.
      continue;
    }
    if (!keep) {
      CfbStream_Seek(s, childEnd);
      continue;
    }
    if (h.recType == kPptProgTags || h.recType == kPptProgBinaryTag || h.recType == kPptBinaryTagDataBlob) {
      // The container's children stand in its place.
      if ((status = PptPrser_CollectTextRecords(p, s, 0, list, flag, h.recLen, depth + 1)) != VK_SUCCESS)
        return status;
      CfbStream_Seek(s, childEnd);
      continue;
    }
    PptTextEntry* e;
    if ((status = NewEntry(list, &e)) != VK_SUCCESS) return status;
    e->header = h;
    e->textType = textType;
    switch (h.recType) {
      case kPptTextCharsAtom:
        e->chars = static_cast<uint16_t*>(PptAlloc((h.recLen / 2 + 1) * 2u));
        if (!e->chars) return VK_ERR_NO_MEMORY;
        if (!Take(s, childEnd, e->chars, h.recLen)) return VK_ERR_FILE_READ;
        e->charCount = h.recLen / 2;
        charCount = e->charCount;
        break;
      case kPptTextBytesAtom:
        e->bytes = static_cast<char*>(PptAlloc(static_cast<size_t>(h.recLen) + 1));
        if (!e->bytes) return VK_ERR_NO_MEMORY;
        if (!Take(s, childEnd, e->bytes, h.recLen)) return VK_ERR_FILE_READ;
        // The count stops at the first zero byte, so it can be smaller than recLen.
        e->charCount = static_cast<uint32_t>(std::strlen(e->bytes));
        charCount = e->charCount;
        break;
      case kPptStyleTextPropAtom:
        if (charCount >= 0) {
          // The runs also cover the closing paragraph mark, which the text atom does not hold: 10
          // characters need runs for 11.
          status = PptPrser_ReadStyleTextProp(p, s, static_cast<uint32_t>(charCount) + 1, 2, e, textType, childEnd);
          if (status != VK_SUCCESS) return status;
        }
        break;
      case kPptTextRulerAtom:
        if ((status = PptPrser_ReadTextRuler(s, &e->ruler, childEnd)) != VK_SUCCESS) return status;
        break;
      case kPptTextSpecialInfoAtom:
        // A remainder of fewer than four bytes cannot hold a count and is passed over by the seek
        // below.
        while (CfbStream_Tell(s) + 4 <= childEnd) {
          PptSpecialInfoRun* run;
          if ((status = PptAppendZeroed(&e->specialRuns, &e->specialRunCount, &run)) != VK_SUCCESS) return status;
          if (!Field(s, childEnd, &run->count)) return VK_ERR_FILE_READ;
          if ((status = PptPrser_ReadSpecialInfo(s, &run->info, nullptr, childEnd)) != VK_SUCCESS) return status;
        }
        break;
      case kPptStyleTextProp9Atom:
        while (CfbStream_Tell(s) < childEnd) {
          PptBulletExtRun* run;
          if ((status = PptAppendZeroed(&e->bulletRuns, &e->bulletRunCount, &run)) != VK_SUCCESS) return status;
          if ((status = PptPrser_ReadStyleTextProp9Run(s, run, nullptr, childEnd)) != VK_SUCCESS) return status;
        }
        break;
      default:
        if (h.recType == kPptTextHeaderAtom && h.recLen >= 4) {
          e->raw = static_cast<uint8_t*>(PptAlloc(h.recLen));
          if (!e->raw) return VK_ERR_NO_MEMORY;
          if (!Take(s, childEnd, e->raw, h.recLen)) return VK_ERR_FILE_READ;
          // The type applies to this entry and to those that follow, up to the next header.
          // Resetting charCount keeps a style atom from using the length of the previous text. A
          // header atom shorter than four bytes is stored raw and leaves the type as it was.
          std::memcpy(&textType, e->raw, 4);
          e->textType = textType;
          charCount = -1;
          break;
        }
        // The flag is only ever raised here, so the caller has to clear it before the first call.
        if ((h.recType == kPptMasterTextPropAtom || h.recType == kPptPlaceholderAtom) && flag) *flag = 1;
        e->raw = static_cast<uint8_t*>(PptAlloc(h.recLen));
        if (!e->raw) return VK_ERR_NO_MEMORY;
        if (!Take(s, childEnd, e->raw, h.recLen)) return VK_ERR_FILE_READ;
        break;
    }
    CfbStream_Seek(s, childEnd);
  }
  // Up to seven bytes may remain, too few for a header. Passing over them lets the caller go on
  // right behind the container.
  CfbStream_Seek(s, end);
  return VK_SUCCESS;
}
