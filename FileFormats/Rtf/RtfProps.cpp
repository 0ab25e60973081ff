/*
 * Fills the property records with defaults, copies them, and converts page measurements between
 * twips and inches. Document settings come first: a section is initialised from them, and its
 * equal columns are then spread over the text width. Page set-up turns section or host sizes into
 * inches, and applying it writes them back to the section as twips. Paragraph and group states own
 * heap arrays, so their copies allocate and can fail, while the other records are flat and copied
 * byte for byte.
 */
#include "RtfProps.h"

#include <cstdlib>
#include <cstring>

#include "RtfMemory.h"
#include "vkstatus.h"

void RtfCharProps_Reset(RtfCharProps* props) {
  if (!props) return;
  // Clearing the whole record also zeroes the padding between fields, which the byte-wise
  // comparison in RtfCharProps_Equal depends on.
  std::memset(props, 0, sizeof *props);
  props->scaleX = 100;
  props->up = 6;
  props->down = 6;
  // RTF counts font sizes in half-points, so 24 is 12 points.
  props->fontSize = 24;
}

void RtfCharProps_Copy(RtfCharProps* to, const RtfCharProps* from) {
  // Copying bytes instead of fields carries the padding along, so a copy compares equal to its
  // source. The self-copy test is needed because memcpy must not be given overlapping blocks.
  if (to && from && to != from) std::memcpy(to, from, sizeof *to);
}

// Neither pointer may be null. Padding takes part in the comparison, so records that were not
// zero-filled can differ although their fields match.
bool RtfCharProps_Equal(const RtfCharProps* a, const RtfCharProps* b) {
  return std::memcmp(a, b, sizeof *a) == 0;
}

void RtfParaProps_FreeTabs(RtfParaProps* props) {
  if (!props) return;
  RtfMem_Free(props->tabs.stops, __LINE__);
  // Clearing pointer, count and capacity together keeps a later free or copy from reaching the
  // released array.
  props->tabs = RtfTabStops{};
}

// The record must already be valid or zero-filled, because its tab array is freed first; clearing
// the record before that would lose the pointer.
void RtfParaProps_Reset(RtfParaProps* props, int32_t widowControl) {
  if (!props) return;
  RtfParaProps_FreeTabs(props);
  std::memset(props, 0, sizeof *props);
  props->tableLevel = 1;
  props->widowControl = widowControl;
  props->alignment = 2;
  props->fontAlignment = 1;
  props->frameHRef = 2;
  props->frameHAlign = 4;
  props->frameVRef = 0;
  props->frameVAlign = 1;
  props->frameTextDist = -1;
}

int RtfParaProps_Copy(RtfParaProps* to, const RtfParaProps* from) {
  if (!to || !from || to == from) return VK_SUCCESS;
  RtfTabStop* stops = nullptr;
  int32_t capacity = 0;
  const int32_t count = from->tabs.count > 0 && from->tabs.stops ? from->tabs.count : 0;
  // The whole capacity is copied, not just the stops in use: 3 stops in an array of 8 give a new
  // array of 8 with count 3.
  if (from->tabs.stops && from->tabs.capacity > 0) {
    capacity = from->tabs.capacity;
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(RtfTabStop);
    stops = static_cast<RtfTabStop*>(RtfMem_Alloc(bytes, __LINE__));
    // Nothing in the destination has changed yet, so after a failed allocation it still holds its
    // old properties and tab stops.
    if (!stops) return RtfMem_Failed(bytes);
    std::memcpy(stops, from->tabs.stops, bytes);
  }
  RtfParaProps_FreeTabs(to);
  std::memcpy(to, from, sizeof *to);
  // The memcpy has just put the source's array pointer here. It must be replaced by the new array,
  // or both records would free the same memory.
  to->tabs.stops = stops;
  to->tabs.capacity = capacity;
  to->tabs.count = stops ? count : 0;
  return VK_SUCCESS;
}

void RtfRowProps_Copy(RtfRowProps* to, const RtfRowProps* from) {
  if (to && from && to != from) std::memcpy(to, from, sizeof *to);
}

void RtfCellProps_Copy(RtfCellProps* to, const RtfCellProps* from) {
  if (to && from && to != from) std::memcpy(to, from, sizeof *to);
}

void RtfSectionProps_Copy(RtfSectionProps* to, const RtfSectionProps* from) {
  if (to && from && to != from) std::memcpy(to, from, sizeof *to);
}

void RtfDocSettings_Reset(RtfDocSettings* s) {
  if (!s) return;
  std::memset(s, 0, sizeof *s);
  s->defaultTab = 720;
  // Letter paper: 12240 by 15840 twips is 8.5 by 11 inches at 1440 twips to the inch.
  s->paperWidth = 12240;
  s->paperHeight = 15840;
  s->marginLeft = s->marginRight = s->marginTop = s->marginBottom = 1440;
  s->pageNumberStart = 1;
  s->notes.footnoteStart = 1;
  s->notes.endnoteStart = 1;
  s->notes.footnoteNumbering = 0;
  s->notes.endnoteNumbering = 2;
  RtfCharProps_Reset(&s->charDefaults);
}

void RtfSection_InitFromDocument(RtfSectionProps* section, const RtfDocSettings* s) {
  if (!section || !s) return;
  std::memset(section, 0, sizeof *section);
  section->breakKind = 2;
  section->notes = s->notes;
  section->charDefaults = s->charDefaults;
  section->lineNumberModulus = 1;
  section->lineNumberDistance = 360;
  section->lineNumberStart = 1;
  section->pageWidth = s->paperWidth;
  section->pageHeight = s->paperHeight;
  section->marginLeft = s->marginLeft;
  section->marginRight = s->marginRight;
  section->marginTop = s->marginTop;
  section->marginBottom = s->marginBottom;
  section->columnCount = 1;
  section->columnSpacing = 720;
  section->columnDefs[0].spaceAfter = 720;
  // The single column takes the whole text width; with the default settings that is 12240 - 1440 -
  // 1440 = 9360 twips.
  section->columnDefs[0].width = static_cast<int16_t>(s->paperWidth - s->marginRight - s->marginLeft);
  section->gutter = s->gutter;
  section->headerY = 720;
  section->footerY = 720;
  section->pageNumberStart = 1;
  section->pageNumberContinue = 1;
  section->verticalAlign = 1;
  section->evenColumns = 1;
  // From here on RtfTranslator_DocumentWord passes paper and margin changes on to this section.
  section->initialised = 1;
}

void RtfSection_SpreadColumns(RtfSectionProps* section) {
  if (!section || section->evenColumns != 1) return;
  // A count below one is one column; pagination refuses a fourteenth.
  const int32_t count = section->columnCount < 1 ? 1 : section->columnCount;
  // The width is divided by the full column count, but only as many definitions are written as the
  // array holds.
  const int32_t filled = count > kRtfMaxColumns ? kRtfMaxColumns : count;
  const double text = static_cast<double>(section->pageWidth) - section->marginLeft - section->marginRight;
  // The gaps between columns are taken off first: 9360 twips of text in two columns 720 apart
  // gives (9360 - 720) / 2 = 4320 each.
  const double width = (text - static_cast<double>(count - 1) * section->columnSpacing) / count;
  // Clamping comes before the cast because converting a double outside the int16_t range is
  // undefined.
  const int16_t w = static_cast<int16_t>(width < -32768.0 ? -32768.0 : (width > 32767.0 ? 32767.0 : width));
  for (int32_t i = 0; i < filled; ++i) {
    section->columnDefs[i].spaceAfter = section->columnSpacing;
    section->columnDefs[i].width = w;
  }
}

void RtfGroupState_FreeArrays(RtfGroupState* state) {
  if (!state) return;
  RtfParaProps_FreeTabs(&state->paraProps);
  RtfMem_Free(state->cells, __LINE__);
  state->cells = nullptr;
  state->cellCapacity = 0;
}

// Counts arrays by capacity, since RtfGroupState_Copy allocates them at full capacity, and leaves
// out the nested cells, which a copy does not take. The state must not be null.
int64_t RtfGroupState_Bytes(const RtfGroupState* state) {
  int64_t bytes = static_cast<int64_t>(sizeof(RtfGroupState));
  if (state->paraProps.tabs.stops) bytes += static_cast<int64_t>(state->paraProps.tabs.capacity) * sizeof(RtfTabStop);
  if (state->cells) bytes += static_cast<int64_t>(state->cellCapacity) * sizeof(RtfCellProps);
  return bytes;
}

int RtfGroupState_Copy(RtfGroupState* to, const RtfGroupState* from) {
  if (!to || !from) return VK_ERR_INVALID_PARAMETER;
  RtfCellProps* cells = nullptr;
  int32_t capacity = 0;
  if (from->cells && from->cellCapacity > 0) {
    // Every definition: \cell moves the index back to 0 while the row's
    // definitions stay in force until \row.
    const int32_t used = from->cellCapacity;
    capacity = used;
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(RtfCellProps);
    cells = static_cast<RtfCellProps*>(RtfMem_Alloc(bytes, __LINE__));
    if (!cells) return RtfMem_Failed(bytes);
    std::memcpy(cells, from->cells, static_cast<size_t>(used) * sizeof(RtfCellProps));
  }
  std::memcpy(to, from, sizeof *to);
  // The tab pointer copied above still belongs to the source. RtfParaProps_Copy frees the
  // destination's tabs first, so without this it would release the source's array.
  to->paraProps.tabs = RtfTabStops{};
  const int status = RtfParaProps_Copy(&to->paraProps, &from->paraProps);
  if (status != VK_SUCCESS) {
    RtfMem_Free(cells, __LINE__);
    // Drops the source's cell pointer left by the memcpy, so that freeing the failed copy cannot
    // release the source's cells.
    to->cells = nullptr;
    to->cellCapacity = 0;
    return status;
  }
  to->cells = cells;
  to->cellCapacity = capacity;
  // The nested cells stay with the source; the copy must not keep a second pointer to them.
  to->nestedCells = nullptr;
  to->nestedCellCount = 0;
  to->nestedCellCapacity = 0;
  std::memset(&to->nestedRowProps, 0, sizeof to->nestedRowProps);
  to->below = nullptr;
  return VK_SUCCESS;
}

void RtfPage_SetupFromSettings(RtfPageSetup* out, const RenderSettings* settings, UnitConvertFunction convert,
                               int32_t resolutionA, int32_t resolutionB, const RtfSectionProps* section) {
  if (!out) return;
  const int32_t fallback = resolutionA > resolutionB ? resolutionA : resolutionB;
  auto fromSection = [&]() {
    if (!section) return;
    // Twips to inches: 12240 / 1440.0 is 8.5.
    out->PageWidth = section->pageWidth / 1440.0;
    out->PageHeight = section->pageHeight / 1440.0;
    out->LeftMargin = section->marginLeft / 1440.0;
    out->TopMargin = section->marginTop / 1440.0;
    out->RightMargin = section->marginRight / 1440.0;
    out->BottomMargin = section->marginBottom / 1440.0;
  };
  if (!settings) {
    std::memset(out, 0, sizeof *out);
    out->uStructSize = VK_RENDERSETTINGS_SIZE;
    out->Unit = 1;
    fromSection();
    out->XResolution = out->YResolution = fallback;
    out->PageSizeMode = 1;
    return;
  }
  // One resolution serves both axes, the larger of the host's two; when that is zero, the larger
  // of the two passed in is used.
  int32_t d = settings->XResolution > settings->YResolution ? settings->XResolution : settings->YResolution;
  if (d == 0) d = fallback;
  *out = *settings;
  out->XResolution = out->YResolution = d;
  // Without a page size mode or a converter the host's sizes are not used, and the section
  // supplies them.
  if (settings->PageSizeMode == 0 || !convert) {
    out->Unit = 1;
    fromSection();
    return;
  }
  const int32_t unit = settings->Unit;
  // Converts from the host's unit to unit 1, inches, at resolution d; the first argument is 1 for
  // horizontal measures and 0 for vertical ones.
  out->PageWidth = convert(1, d, unit, d, 1, settings->PageWidth);
  out->PageHeight = convert(0, d, unit, d, 1, settings->PageHeight);
  out->LeftMargin = convert(1, d, unit, d, 1, settings->LeftMargin);
  out->TopMargin = convert(0, d, unit, d, 1, settings->TopMargin);
  out->RightMargin = convert(1, d, unit, d, 1, settings->RightMargin);
  out->BottomMargin = convert(0, d, unit, d, 1, settings->BottomMargin);
  out->Unit = 1;
}

namespace {
int32_t ToTwips(double inches) {
  const double t = inches * 1440.0;
  // Written as a negated comparison so that NaN also ends here instead of reaching the cast, which
  // would be undefined for it.
  if (!(t > -2147483648.0)) return INT32_MIN;
  if (t > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(t);
}
}  // namespace

// Expects inches, as RtfPage_SetupFromSettings leaves them. Column widths are not recomputed here;
// RtfSection_SpreadColumns does that from the new page width and margins.
void RtfSection_ApplyPageSetup(RtfSectionProps* section, const RtfPageSetup& setup) {
  if (!section) return;
  section->pageWidth = ToTwips(setup.PageWidth);
  section->pageHeight = ToTwips(setup.PageHeight);
  section->marginLeft = ToTwips(setup.LeftMargin);
  section->marginRight = ToTwips(setup.RightMargin);
  section->marginTop = ToTwips(setup.TopMargin);
  section->marginBottom = ToTwips(setup.BottomMargin);
}

int32_t RtfValue_Bool(const char* text) { return text && std::strtol(text, nullptr, 10) != 0 ? 1 : 0; }

uint32_t RtfValue_Color(const char* text) {
  const uint32_t value = text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
  // Keeps the low 24 bits and sets the top byte to FF, so "255" gives 0xFF0000FF and null text
  // gives 0xFF000000.
  return (value & 0x00FFFFFFu) | 0xFF000000u;
}

// Reads one character per call and shifts the earlier digits up: starting from 0, "4" and then "1"
// give 4 and then 4 * 16 + 1 = 65. A character that is not a hexadecimal digit adds a zero digit.
int RtfHex_AppendDigit(uint32_t* value, const char* text) {
  if (!value || !text) return 0;
  const char c = *text;
  uint32_t digit = 0;
  if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
  else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
  *value = *value * 16 + digit;
  return 1;
}
