// Readers of the document's \fonttbl, \colortbl, \stylesheet and \info
// groups. Each consumes its group and puts the final closing brace back for
// the read loop.
#include <cstring>

#include "RtfFilter.h"
#include "RtfGroupWalk.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "RtfStrings.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Size in bytes of the text buffer in RtfTranslator_ReadFontTable. The allocation there adds one
// byte, so a full run still has room behind it.
constexpr int32_t kMaxTableText = 4096;

// Copies at most 127 bytes and closes them with a zero, so a field needs 128 bytes. The recorded
// length is the caller's `length`, not the number of bytes copied: a run cut to `kept` still
// reports the size it was read with.
void StoreName(char* field, uint32_t* fieldLength, const char* text, int32_t length, int32_t kept) {
  int32_t n = kept < 127 ? kept : 127;
  std::memcpy(field, text, static_cast<size_t>(n));
  field[n] = 0;
  *fieldLength = static_cast<uint32_t>(length);
}
}  // namespace

int RtfFont_IsAvailable(vkdrw::Engine* engine, const RtfFont* font, double resolution);

// The table's opening brace is already consumed, hence depth 1 at the start. Each \f word appends
// a font to the document's list and makes it `entry`; the words and text that follow fill that
// entry until the next \f. Failures inside the loop leave it by break, not return, so that the
// text buffer is freed in one place.
int RtfTranslator_ReadFontTable(RtfDocument* document, RtfInputReader* reader) {
  RtfParserState* story = document->body;
  int32_t depth = 1;
  int32_t savedIgnorable[64] = {};
  bool altNext = false, panoseNext = false;
  RtfFont* entry = nullptr;
  char* text = static_cast<char*>(RtfMem_Alloc(kMaxTableText + 1, __LINE__));
  if (!text) return RtfMem_Failed(kMaxTableText + 1);
  int status = VK_SUCCESS;
  // Chooses between a font's two names, so it can only run once both have been read. That is why
  // it is called when the next \f begins and again after the loop. A document without a layout has
  // no engine to ask, and the choice is left alone.
  auto testEntry = [&]() {
    if (entry && entry->name[0] && entry->altName[0] && document->layout) {
      const double resolution = document->layout->layoutResolution > 0 ? document->layout->layoutResolution : 150;
      if (!RtfFont_IsAvailable(document->layout->engine, entry, resolution)) entry->useAltName = 1;
    }
  };
  for (;;) {
    uint8_t b = 0;
    status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) {
      status = RtfParser_EndOfInput(status);
      break;
    }
    if (b == '{') {
      // The flag is saved under the depth outside the new group, and the closing brace reads it
      // back after lowering the depth, so both use the same index. Groups opened at depth 64 or
      // more are counted but their flag is not saved.
      if (depth < 64) savedIgnorable[depth] = story->group.ignorable;
      ++depth;
    } else if (b == '}') {
      --depth;
      if (depth < 64 && depth >= 1) story->group.ignorable = savedIgnorable[depth];
      if (depth == 0) {
        // The brace goes back to the input because the caller's read loop closes the group itself.
        reader->Seek(-1, 1);
        break;
      }
      // A pending \falt or \panose ends with its group, so an empty one cannot claim the font's
      // main name that follows.
      altNext = panoseNext = false;
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepMode(reader, story, &token);
      if (status != VK_SUCCESS) break;
      const int id = token.keyword.id;
      if (token.literal || id == kRtfKw_Hex) continue;
      if (id == kRtfKw_f) {
        testEntry();
        auto* font = RtfMem_New<RtfFont>(__LINE__);
        if (!font) {
          status = RtfMem_Failed(sizeof(RtfFont));
          break;
        }
        // The font joins the document's list before its details are known, so the list already
        // holds it if a later step fails.
        font->number = static_cast<uint32_t>(token.param);
        if (document->lastFont) document->lastFont->next = font;
        else document->fonts = font;
        document->lastFont = font;
        ++document->fontCount;
        entry = font;
        status = Rtf_StatusCheck(document->statusRecord);
        if (status != VK_SUCCESS) break;
      } else if (id >= kRtfKw_None && entry && (id == kRtfKw_froman || id == kRtfKw_fswiss || id == kRtfKw_fmodern ||
                                                id == kRtfKw_fscript || id == kRtfKw_fdecor || id == kRtfKw_ftech ||
                                                id == kRtfKw_fbidi)) {
        entry->family = id == kRtfKw_froman ? 1 : id == kRtfKw_fswiss ? 2 : id == kRtfKw_fmodern ? 3
                        : id == kRtfKw_fscript ? 4 : id == kRtfKw_fdecor ? 5 : id == kRtfKw_ftech ? 6 : 7;
      } else if (id == kRtfKw_fcharset) {
        if (entry) entry->charset = static_cast<uint32_t>(token.param);
      } else if (id == kRtfKw_fprq) {
        if (entry) entry->pitch = static_cast<uint32_t>(token.param);
      } else if (id == kRtfKw_fbias) {
        if (entry) entry->bias = static_cast<uint32_t>(token.param);
      } else if (id == kRtfKw_falt) {
        altNext = true;
      } else if (id == kRtfKw_panose) {
        panoseNext = true;
      } else if (id == kRtfKw_Ignorable) {
        // The flag is set by the word reader.
      } else if (story->group.ignorable) {
        // The known words are tested before this branch, so \falt or \panose behind \* is still
        // read. Another word in such a group drops the rest of it.
        status = RtfTranslator_SkipGroup(document, reader);
        if (status != VK_SUCCESS) break;
      }
    } else if (b == '\r' || b == '\n') {
      continue;
    } else {
      // The byte just read is the first of the run, so it is put back for the text reader to see.
      reader->Seek(-1, 1);
      int32_t kept = 0;
      int64_t all = 0;
      status = RtfParser_ReadPlainText(reader, text, kMaxTableText, &kept, &all);
      if (status != VK_SUCCESS) break;
      const int32_t length = static_cast<int32_t>(all);
      // The name ends at the first parenthesis, and then one trailing blank or semicolon is
      // removed. "Symbol (Extra);" is cut to "Symbol " and then to "Symbol"; "Arial;" becomes
      // "Arial".
      for (int32_t i = 0; i < kept; ++i) {
        if (text[i] == '(') {
          kept = i;
          break;
        }
      }
      if (kept > 0 && (text[kept - 1] == ' ' || text[kept - 1] == ';')) --kept;
      // Text ahead of the first \f has no font to belong to and is dropped.
      if (!entry) continue;
      if (altNext) {
        StoreName(entry->altName, &entry->altNameLength, text, length, kept);
        altNext = false;
      } else if (panoseNext) {
        std::memcpy(entry->panose, text, static_cast<size_t>(kept < 10 ? kept : 10));
        panoseNext = false;
      } else if (!entry->name[0]) {
        // The first run that is not empty names the font; later runs do not replace it.
        StoreName(entry->name, &entry->nameLength, text, length, kept);
      }
    }
  }
  // The table's last entry is tested too.
  if (status == VK_SUCCESS) testEntry();
  RtfMem_Free(text, __LINE__);
  if (status != VK_SUCCESS) return status;
  return Rtf_StatusCheck(document->statusRecord);
}

int RtfTranslator_ReadColorTable(RtfDocument* document, RtfInputReader* reader) {
  // The first table with entries wins. A further one is still consumed, so the input stays in
  // step, but its colours are not used.
  if (document->colors && document->colorCount > 0) return RtfTranslator_SkipGroup(document, reader);
  RtfMem_Free(document->colors, __LINE__);
  document->colors = nullptr;
  document->colorCount = 0;
  int32_t capacity = 32;
  document->colors = static_cast<RtfColor*>(RtfMem_Alloc(sizeof(RtfColor) * capacity, __LINE__));
  if (!document->colors) return RtfMem_Failed(sizeof(RtfColor) * capacity);
  bool seen = false;
  // Component words write into the entry at `colorCount`, which is still open until its semicolon.
  // The reference is taken anew on each call because growing the array can move it.
  auto onWord = [&](const RtfToken& token) -> int {
    RtfColor& entry = document->colors[document->colorCount];
    if (!token.hasParam) return VK_SUCCESS;
    if (token.keyword.id == kRtfKw_red) entry.red = token.param, seen = true;
    else if (token.keyword.id == kRtfKw_green) entry.green = token.param, seen = true;
    else if (token.keyword.id == kRtfKw_blue) entry.blue = token.param, seen = true;
    return VK_SUCCESS;
  };
  auto onByte = [&](uint8_t b) -> int {
    if (b != ';') return VK_SUCCESS;
    RtfColor& entry = document->colors[document->colorCount];
    // Red sits in the lowest byte and each component is cut to 8 bits: 255, 128, 0 gives 0x0080FF,
    // and 0xFF0080FF with the top byte set.
    entry.rgba = static_cast<uint32_t>(entry.red & 0xFF) | static_cast<uint32_t>(entry.green & 0xFF) << 8 |
                 static_cast<uint32_t>(entry.blue & 0xFF) << 16;
    // `seen` stays set once a component word has appeared, so the top byte remains zero only for
    // entries closed before the first such word, such as a leading lone semicolon.
    if (seen) entry.rgba |= 0xFF000000u;
    ++document->colorCount;
    // Growth comes right after the count rises, so `colorCount` stays below `capacity` and the
    // next word has an entry to write to.
    if (document->colorCount >= capacity) {
      // Doubling keeps long tables linear; the entry behind stays zero.
      const int64_t grown = static_cast<int64_t>(capacity) * 2;
      // Capacity doubles from 32 up to 16777216 entries; a table that fills those ends with a
      // format error.
      if (grown > (1 << 24)) return VK_ERR_FORMAT;
      auto* bigger = static_cast<RtfColor*>(RtfMem_Realloc(document->colors, sizeof(RtfColor) * grown, __LINE__));
      if (!bigger) return RtfMem_Failed(sizeof(RtfColor) * grown);
      // Only the new part is cleared, entries 32 to 63 on the first growth. A component the file
      // doesn't name is then taken as zero.
      std::memset(bigger + capacity, 0, sizeof(RtfColor) * (grown - capacity));
      document->colors = bigger;
      capacity = static_cast<int32_t>(grown);
    }
    return VK_SUCCESS;
  };
  return RtfTranslator_ReadGroupWords(document, reader, onWord, onByte);
}

int RtfTranslator_ReadInfo(RtfDocument* document, RtfInputReader* reader) {
  // One generic callback serves for both words and bytes, so the group is walked to its end and
  // nothing is stored.
  auto none = [](auto) -> int { return VK_SUCCESS; };
  return RtfTranslator_ReadGroupWords(document, reader, none, none);
}

namespace {
int AppendStyleToken(RtfStyle* style, const RtfToken& token) {
  if (style->tokenCount >= style->tokenCapacity) {
    // Doubling, so a long style costs linear time; a style's words beyond
    // the cap are dropped. A small start: a sheet of many short styles
    // would otherwise hold far more memory than the file's bytes.
    constexpr int32_t kMaxStyleTokens = 100000;
    if (style->tokenCapacity >= kMaxStyleTokens) return VK_SUCCESS;
    int32_t grown = style->tokenCapacity ? style->tokenCapacity * 2 : 8;
    // Capacity runs 8, 16 and so on to 65536; the next doubling, 131072, is lowered to 100000. At
    // that size further words return success without being stored.
    if (grown > kMaxStyleTokens) grown = kMaxStyleTokens;
    auto* bigger = static_cast<RtfToken*>(RtfMem_Realloc(style->tokens, sizeof(RtfToken) * grown, __LINE__));
    if (!bigger) return RtfMem_Failed(sizeof(RtfToken) * grown);
    style->tokens = bigger;
    style->tokenCapacity = grown;
  }
  style->tokens[style->tokenCount++] = token;
  return VK_SUCCESS;
}

// Adds one run of bytes to the style's name, less one closing semicolon. A name can arrive in
// several runs, since a backslash or brace ends the run before it, so this appends rather than
// replaces. A run of just ";" adds nothing.
int AppendStyleName(RtfDocument* document, RtfStyle* style, const uint8_t* bytes, int32_t length) {
  if (length > 0 && bytes[length - 1] == ';') --length;
  if (length <= 0) return VK_SUCCESS;
  const int32_t codePage = document->codePage > 0 ? document->codePage : 1252;
  size_t utf8Length = 0;
  char* utf8 = RtfText_DecodeBytes(codePage, bytes, static_cast<size_t>(length), &utf8Length);
  if (!utf8) return RtfMem_Failed(static_cast<size_t>(length) * 4);
  RtfTextHolder holder{style->name};
  const int status = RtfText_Append(&holder, utf8);
  // The append may change the holder's pointer, so it is written back before the status is
  // returned.
  style->name = holder.text;
  RtfStr_Free(utf8);
  return status;
}
}  // namespace

// Bytes collect in `text` and pass to the current style's name at the next brace or backslash. An
// opening brace starts a new style; control words either set one of its fields or go to its token
// list, in file order.
int RtfTranslator_ReadStyleSheet(RtfDocument* document, RtfInputReader* reader) {
  RtfParserState* story = document->body;
  int32_t depth = 1;
  RtfStyle* style = nullptr;
  uint8_t text[512];
  int32_t textLength = 0;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '\t' || b == '\r' || b == '\n') continue;
    if (b == '{' || b == '}' || b == '\\') {
      // This must come before the brace is handled: the pending bytes belong to the style that was
      // current, and an opening brace changes `style`.
      if (style && textLength) {
        status = AppendStyleName(document, style, text, textLength);
        if (status != VK_SUCCESS) return status;
      }
      textLength = 0;
    }
    if (b == '{') {
      auto* next = RtfMem_New<RtfStyle>(__LINE__);
      if (!next) return RtfMem_Failed(sizeof(RtfStyle));
      RtfStyle_Init(next);
      if (document->lastStyle) document->lastStyle->next = next;
      else document->styles = next;
      document->lastStyle = next;
      ++document->styleCount;
      style = next;
      status = Rtf_StatusCheck(document->statusRecord);
      if (status != VK_SUCCESS) return status;
      ++depth;
    } else if (b == '}') {
      if (--depth == 0) {
        reader->Seek(-1, 1);
        break;
      }
    } else if (b == '\\') {
      RtfToken token;
      const int32_t ignorable = story->group.ignorable;
      const int32_t mode = story->group.dataMode;
      status = RtfParser_ReadControlWord(reader, story, &token);
      // The flag is put back after every word, so \* does not mark the group here and the words
      // behind it are still stored.
      story->group.ignorable = ignorable;
      if (status != VK_SUCCESS) return status;
      if (token.keyword.id == kRtfKw_Hex) {
        // The two hex digits are read right here, so the mode from before the word is restored. In
        // "caf\'e9;" the run "caf" is appended first, then byte 0xE9 starts the next run.
        story->group.dataMode = mode;
        uint8_t byte = 0;
        status = RtfParser_ReadHexPair(reader, &byte);
        if (status != VK_SUCCESS) return status;
        if (textLength < static_cast<int32_t>(sizeof text)) text[textLength++] = byte;
        continue;
      }
      // An escaped character such as \{ is part of the name. Bytes past the 512 that a run can
      // hold are dropped.
      if (token.literal) {
        if (textLength < static_cast<int32_t>(sizeof text)) text[textLength++] = static_cast<uint8_t>(token.text[0]);
        continue;
      }
      if (!style) continue;
      // The links to other styles and the priority are kept in 16 bits, while `number` takes the
      // whole parameter.
      const int16_t p = static_cast<int16_t>(token.param);
      switch (token.keyword.id) {
        // The word that carries the number also gives the kind: 0 paragraph, 1 character, 2 table,
        // 3 section.
        case kRtfKw_s: style->number = token.param; style->kind = 0; break;
        case kRtfKw_cs: style->number = token.param; style->kind = 1; break;
        case kRtfKw_ts: style->number = token.param; style->kind = 2; break;
        case kRtfKw_ds: style->number = token.param; style->kind = 3; break;
        case kRtfKw_additive: style->additive = 1; break;
        case kRtfKw_sbasedon: style->basedOn = p; break;
        case kRtfKw_snext: style->nextStyle = p; break;
        case kRtfKw_slink: style->link = p; break;
        case kRtfKw_spriority: style->priority = p; break;
        case kRtfKw_Ignorable: break;
        default:
          // This word is matched by its spelling, and must be caught before the append below,
          // which would store it as formatting.
          if (std::strcmp(token.text, "slocked") == 0) {
            style->locked = 1;
            break;
          }
          status = AppendStyleToken(style, token);
          if (status != VK_SUCCESS) return status;
      }
    } else if (textLength < static_cast<int32_t>(sizeof text)) {
      text[textLength++] = b;
    }
  }
  return Rtf_StatusCheck(document->statusRecord);
}
