/*
 * Collects positioned text pieces, sorts them into reading order, joins neighbours of matching
 * look into runs, and answers questions about line ends, widths and spacing. Init sets the
 * resolution and line weight, AddItem appends pieces while tracking line widths, and Organize
 * replaces the array with the joined runs. The line queries depend on bEndsLine, which comes from
 * the added items or from MarkLineEnds. Each entry owns its text in kernel memory, and the public
 * items handed out only borrow that pointer.
 */
#include "TxtOrg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "vkkrn.h"

namespace {

bool SameText(const wchar_t* a, const wchar_t* b) {
  // Null matches only null, not an empty text.
  if (!a || !b) return a == b;
  return std::wcscmp(a, b) == 0;
}

size_t TextLength(const wchar_t* text) { return text ? std::wcslen(text) : 0; }

bool IsSingleSpace(const wchar_t* text) { return text && text[0] == L' ' && text[1] == 0; }

bool FontsMatchButFace(const LOGFONT& a, const LOGFONT& b) {
  // Compares everything ahead of lfFaceName, the last member of LOGFONT; faces are left to
  // SameFace, which stops at the terminator and so ignores bytes behind it.
  return std::memcmp(&a, &b, offsetof(LOGFONT, lfFaceName)) == 0;
}

bool SameFace(const LOGFONT& a, const LOGFONT& b) {
  return std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

// Character of a glyph index of the subset fonts the system writes.
wchar_t GlyphCharacter(uint16_t glyph) {
  if (glyph <= 4) return L' ';
  // Glyphs 5 to 98 lie 28 below their character codes: glyph 37 gives 65, 'A'. Glyph 68 would give
  // the backtick and becomes an apostrophe instead.
  if (glyph <= 98) return glyph == 68 ? L'\'' : static_cast<wchar_t>(glyph + 28);
  if (glyph > 226) return L' ';
  switch (glyph) {
    case 136: case 137: case 143: case 144: case 147: case 149: case 150: case 153: case 154: case 155: case 156:
    case 157: case 160: case 165: case 166: case 167: case 168: case 169: case 173: case 180: case 186: case 190:
    case 191: case 192: case 195: case 198: case 211: case 216:
      return L' ';
    case 170: case 171: case 181: case 182: return L'"';
    case 142: case 172: case 183: case 184: return L'\'';
    case 179: return L'-';
    case 189: return L'/';
    case 193: return static_cast<wchar_t>(0xF001);
    case 194: return static_cast<wchar_t>(0xF002);
    case 196: return L'.';
    case 197: return L',';
    case 199: return L'%';
    case 217: return L'^';
    case 218: return L'~';
    // Unlisted glyphs from 99 to 216 show as a question mark, those from 219 to 226 as a blank.
    default: return glyph >= 219 ? L' ' : L'?';
  }
}

// A shallow copy: pszText still belongs to the entry. The block, the closed mark and the two
// running extents stay internal.
void ToPublic(const TxtOrgEntry& from, TxtOrgItem* to) {
  to->dX = from.dX;
  to->dY = from.dY;
  to->nLineY = from.nLineY;
  to->nUser1 = from.nUser1;
  to->pszText = from.pszText;
  to->bConverted = from.bConverted;
  std::memcpy(to->szFaceName, from.szFaceName, sizeof to->szFaceName);
  to->Font = from.Font;
  to->Pen = from.Pen;
  to->Brush = from.Brush;
  to->dWidth = from.dWidth;
  to->dMaxGap = from.dMaxGap;
  to->dScale = from.dScale;
  to->nTag = from.nTag;
  to->bEndsLine = from.bEndsLine;
  to->nUser2 = from.nUser2;
  to->nUser3 = from.nUser3;
  to->dUser4 = from.dUser4;
}

// Appends piece to the text at *text (kernel memory), with a space first when asked.
bool AppendText(wchar_t** text, const wchar_t* piece, bool space) {
  size_t have = TextLength(*text);
  size_t add = TextLength(piece);
  // The two extra places hold the optional blank and the terminator.
  auto* joined = static_cast<wchar_t*>(V_LocalAlloc(have + add + 2, sizeof(wchar_t), VK_SRC));
  if (!joined) return false;
  size_t at = 0;
  if (have) std::wmemcpy(joined, *text, have);
  at = have;
  if (space) joined[at++] = L' ';
  if (add) std::wmemcpy(joined + at, piece, add);
  joined[at + add] = 0;
  // The old text is freed only once the joined one is complete, so a failed allocation leaves
  // *text usable.
  TxtOrg::FreeText(*text);
  *text = joined;
  return true;
}

}  // namespace

// A null text yields an empty copy, so a null result can only mean that memory ran out.
wchar_t* TxtOrg::NewText(const wchar_t* text) {
  size_t length = TextLength(text);
  auto* copy = static_cast<wchar_t*>(V_LocalAlloc(length + 1, sizeof(wchar_t), VK_SRC));
  if (!copy) return nullptr;
  if (length) std::wmemcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

void TxtOrg::FreeText(wchar_t* text) {
  if (text) V_LocalFree(text, VK_SRC);
}

int IsAsciiText(const wchar_t* text) {
  if (!text) return 1;
  for (; *text; ++text)
    if (static_cast<uint32_t>(*text) >= 128) return 0;
  return 1;
}

// Font height in points; an organiser set up without a resolution counts units as points.
double TxtOrg::Points(int32_t fontHeight) const {
  // At 300 units per inch a height of 50 is 12 points.
  return nYResolution != 0 ? fontHeight * (72.0 / nYResolution) : static_cast<double>(fontHeight);
}

// Half the font height, in points, is the tolerance for treating two pieces as being on one line.
double TxtOrg::HalfHeight(const TxtOrgEntry& item) const { return Points(item.Font.lfHeight) / 10.0 * 5.0; }

int TxtOrg::Init(uint32_t xResolution, int32_t yResolution, uint32_t lineWeight) {
  // Only the count is reset: Items and Capacity stay for reuse, and texts still held are not
  // released here.
  Count = 0;
  nXResolution = xResolution;
  nYResolution = yResolution;
  nLineWeight = lineWeight;
  nBlock = 0;
  return VK_SUCCESS;
}

// Pass 0 for freeTexts when the texts have been freed or now belong to another array, as on
// Organize's failure path.
void TxtOrg::Free(int freeTexts) {
  if (Items) {
    if (freeTexts)
      for (uint32_t i = 0; i < Count; ++i) FreeText(Items[i].pszText);
    V_LocalFree(Items, VK_SRC);
  }
  Items = nullptr;
  Count = 0;
  Capacity = 0;
  nBlock = 0;
}

// Once the item is stored, its text belongs to the organiser. With merge set, a piece equal in
// position, height, face and text to an earlier one is not added; its text is freed and the
// caller's pointer cleared.
int TxtOrg::AddItem(TxtOrgItem* item, int merge) {
  if (!item) return VK_ERR_INVALID_PARAMETER;
  if (merge) {
    for (uint32_t i = 0; i < Count; ++i) {
      TxtOrgEntry& found = Items[i];
      // Position first: it rules out nearly every earlier item cheaply.
      if (found.dX != item->dX || found.dY != item->dY || found.Font.lfHeight != item->Font.lfHeight ||
          !SameText(found.pszText, item->pszText) || !SameFace(found.Font, item->Font))
        continue;
      // The same text drawn again in another colour takes over the later look but keeps the stored
      // text.
      if (found.Pen.lopnColor != item->Pen.lopnColor) {
        found.dX = item->dX;
        found.dY = item->dY;
        found.nLineY = item->nLineY;
        found.Font = item->Font;
        found.Pen = item->Pen;
        found.Brush = item->Brush;
      }
      FreeText(item->pszText);
      item->pszText = nullptr;
      return VK_SUCCESS;
    }
  }
  if (Count == Capacity) {
    // Grown by doubling: a page adds its runs one at a time.
    uint32_t capacity = Capacity ? Capacity * 2 : 16;
    auto* grown = static_cast<TxtOrgEntry*>(
        V_LocalReallocInit(Items, Capacity * sizeof(TxtOrgEntry), capacity * sizeof(TxtOrgEntry), VK_SRC));
    if (!grown) {
      // Running out of memory empties the whole organiser. The new item's text was not stored yet,
      // so this does not free it.
      Free(1);
      return VK_ERR_NO_MEMORY;
    }
    Items = grown;
    Capacity = capacity;
  }
  TxtOrgEntry& entry = Items[Count];
  // Zeroing matters for dRunExtent: a piece that does not continue a run keeps 0 there, which
  // tells the next piece to start from dWidth.
  std::memset(&entry, 0, sizeof entry);
  entry.nTag = item->nTag;
  entry.dX = item->dX;
  entry.dY = item->dY;
  entry.nLineY = item->nLineY;
  entry.nUser1 = item->nUser1;
  entry.pszText = item->pszText;
  entry.bConverted = item->bConverted;
  std::memcpy(entry.szFaceName, item->szFaceName, sizeof entry.szFaceName);
  entry.Font = item->Font;
  entry.Pen = item->Pen;
  entry.Brush = item->Brush;
  entry.dWidth = item->dWidth;
  entry.dMaxGap = item->dMaxGap;
  // Scales below 1 are raised to 1.
  entry.dScale = std::max(1.0, item->dScale);
  entry.bEndsLine = item->bEndsLine;
  entry.nUser2 = item->nUser2;
  entry.nUser3 = item->nUser3;
  entry.dUser4 = item->dUser4;
  entry.nBlock = nBlock;

  TxtOrgEntry* previous = Count > 0 ? &Items[Count - 1] : nullptr;
  if (!previous || previous->bClosed) {
    entry.dLineExtent = entry.dRunExtent = entry.dWidth;
  } else {
    double half = HalfHeight(*previous);
    // The piece continues the line if either vertical measure differs by less than half the
    // previous font height.
    if (!previous->bEndsLine && (half > entry.dY - previous->dY || half > entry.nLineY - previous->nLineY)) {
      double run = entry.dWidth + (previous->dRunExtent != 0 ? previous->dRunExtent : previous->dWidth);
      double gap = entry.dX - previous->dX - previous->dWidth;
      // A gap counts only up to dMaxGap. A piece 40 wide at 0, followed by one 30 wide at 45 with
      // dMaxGap 3, makes a run of 73, not 75.
      if (gap > 0) run += std::min(gap, entry.dMaxGap);
      entry.dRunExtent = run;
      if (previous->dLineExtent < run) previous->dLineExtent = run;
    }
    // The widest run so far is carried forward, so the entry that ends the line holds the extent
    // GetLineEndGap reads. The previous entry must be updated first for the new run to be
    // included.
    entry.dLineExtent = std::max(entry.dWidth, previous->dLineExtent);
  }
  if (entry.bEndsLine) {
    // A closed entry makes the next piece start its extents afresh. MarkLineEnds sets bEndsLine
    // without closing, since it works on entries already added.
    entry.bClosed = 1;
    if (!previous || previous->bEndsLine)
      entry.dLineExtent = entry.dWidth;
    else if (entry.dLineExtent == 0)
      entry.dLineExtent = previous->dLineExtent;
  }
  ++Count;
  return VK_SUCCESS;
}

int TxtOrg::CompareItems(const TxtOrgEntry& a, const TxtOrgEntry& b) const {
  // Zones keep their reading order; lines are only rebuilt within one.
  if (a.nBlock != b.nBlock) return a.nBlock > b.nBlock ? 1 : -1;
  double keyA = a.dX;
  double keyB = b.dX;
  // Pieces less than 5 apart in nLineY or less than 4 in dY compare by dX alone. Otherwise the
  // weighted dY joins the key: with a weight of 1000, (500, 100) gives 100500 and (20, 120) gives
  // 120020, so the lower piece follows although it lies further left.
  if (!(std::abs(a.nLineY - b.nLineY) < 5 || std::fabs(a.dY - b.dY) < 4)) {
    keyA += a.dY * nLineWeight;
    keyB += b.dY * nLineWeight;
  }
  return keyA > keyB ? 1 : keyA < keyB ? -1 : 0;
}

int TxtOrg::Organize() {
  if (Count == 0) return VK_SUCCESS;
  // The order is not strict near both thresholds; a merge sort stays in bounds.
  std::stable_sort(Items, Items + Count,
                   [this](const TxtOrgEntry& a, const TxtOrgEntry& b) { return CompareItems(a, b) < 0; });
  for (uint32_t i = 0; i + 1 < Count; ++i) {
    TxtOrgEntry& a = Items[i];
    TxtOrgEntry& b = Items[i + 1];
    // Where two pieces share a position and one is a single space, that one is emptied so the
    // joined text gains no stray blank.
    if (std::fabs(a.dX - b.dX) >= 0.001 || std::fabs(a.dY - b.dY) >= 0.001) continue;
    if (IsSingleSpace(a.pszText))
      a.pszText[0] = 0;
    else if (IsSingleSpace(b.pszText))
      b.pszText[0] = 0;
  }

  std::vector<TxtOrgEntry> output;
  output.reserve(Count);
  double runStart = 0, previousWidth = 0, previousFirstY = 0;
  int32_t previousBlock = 0;
  bool havePrevious = false;
  int status = VK_SUCCESS;
  uint32_t i = 0;
  while (i < Count) {
    // The first piece of a run is the reference for line, block and look, and its text grows as
    // later pieces are joined to it.
    TxtOrgEntry& first = Items[i];
    double width = first.dWidth;
    double scaleSum = first.dScale;
    uint32_t members = 1;
    uint32_t j = i + 1;
    bool endedOnOtherLine = false;
    for (; j < Count; ++j) {
      TxtOrgEntry& candidate = Items[j];
      const TxtOrgEntry& previous = Items[j - 1];
      if (std::fabs(first.dY - candidate.dY) > HalfHeight(first) || candidate.nBlock != first.nBlock) {
        endedOnOtherLine = true;
        break;
      }
      // Dot leaders join whatever their look. Other pieces need the same pen, brush and font,
      // though a text of at most one character may differ in face.
      bool dots = candidate.pszText && std::wcsstr(candidate.pszText, L"......");
      if (!dots) {
        bool same = std::memcmp(&candidate.Pen, &first.Pen, sizeof first.Pen) == 0 &&
                    std::memcmp(&candidate.Brush, &first.Brush, sizeof first.Brush) == 0 &&
                    FontsMatchButFace(candidate.Font, first.Font) &&
                    (SameFace(candidate.Font, first.Font) || TextLength(candidate.pszText) <= 1);
        if (!same) break;
      }
      if (candidate.dX < previous.dX) break;
      // The gap is measured in units of the previous piece's dMaxGap: over 2 ends the run, 0.75 to
      // 2 inserts a blank, less joins directly. After a piece at 100, 50 wide with dMaxGap 4, one
      // at 152 joins directly, one at 154 gets a blank and one at 160 starts a new run.
      double gap = (candidate.dX - previous.dX - previous.dWidth) / (previous.dMaxGap != 0 ? previous.dMaxGap : 1);
      if (gap > 2) break;
      if (!AppendText(&first.pszText, candidate.pszText, gap >= 0.75)) {
        status = VK_ERR_NO_MEMORY;
        break;
      }
      FreeText(candidate.pszText);
      candidate.pszText = nullptr;
      candidate.nTag = 1;
      // The sum is kept apart from first.dWidth because the next gap test needs each piece's own
      // width.
      width += candidate.dWidth;
      scaleSum += candidate.dScale;
      ++members;
    }
    TxtOrgEntry out = first;
    out.nTag = 0;
    out.dWidth = width;
    out.dScale = scaleSum / members;
    // A new zone starts its own run, even on the previous zone's line.
    if (havePrevious && first.dY == previousFirstY && first.nBlock == previousBlock) {
      // On the same dY a run may not start before the tracked end of the previous one. With that
      // end at 150 and both gaps 4, a run at 148 moves to 150, one at 155 stays, and one beyond
      // 158 also restarts the tracking at its own position.
      double end = runStart + previousWidth;
      double before = i > 0 ? Items[i - 1].dMaxGap : 0;
      if (out.dX > end + before + out.dMaxGap) {
        runStart = out.dX;
      } else {
        out.dX = std::max(end, out.dX);
        runStart = end;
      }
    } else {
      runStart = out.dX;
    }
    previousFirstY = first.dY;
    previousBlock = first.nBlock;
    havePrevious = true;
    previousWidth = endedOnOtherLine ? 0 : width;
    first.pszText = nullptr;  // owned by the output item now
    output.push_back(out);
    // The run built so far is kept and the error returned at the end; pieces from j on are
    // dropped.
    if (status != VK_SUCCESS) {
      // Texts of the items not yet joined still belong to the old array.
      for (uint32_t k = j; k < Count; ++k) FreeText(Items[k].pszText);
      break;
    }
    i = j;
  }
  auto* items = static_cast<TxtOrgEntry*>(V_LocalAlloc(output.size(), sizeof(TxtOrgEntry), VK_SRC));
  if (!items) {
    // The output owns the remaining texts. Pointers in the old array are null or already freed,
    // hence Free(0).
    for (auto& entry : output) FreeText(entry.pszText);
    Free(0);
    return VK_ERR_NO_MEMORY;
  }
  std::memcpy(items, output.data(), output.size() * sizeof(TxtOrgEntry));
  V_LocalFree(Items, VK_SRC);
  Items = items;
  Count = static_cast<uint32_t>(output.size());
  Capacity = Count;
  return status;
}

// No checks here: index must be below Count.
void TxtOrg::GetItem(uint32_t index, TxtOrgItem* out) const { ToPublic(Items[index], out); }

int TxtOrg::GetItemChecked(uint32_t index, TxtOrgItem* out) const {
  // An empty organiser reports success without touching out, so callers must look at Count before
  // using the result.
  if (Count == 0) return VK_SUCCESS;
  if (!out || !Items || index >= Count) return VK_ERR_INVALID_PARAMETER;
  GetItem(index, out);
  return VK_SUCCESS;
}

// For a font whose face name ends in .TMP or .tmp, returns the item under its stored szFaceName.
// If the font also has at most 10 tables, the text is first rebuilt from glyph indices; bConverted
// keeps that from happening twice.
int TxtOrg::CheckTempFontItem(uint32_t index, TxtOrgItem* out) {
  int status = GetItemChecked(index, out);
  if (status != VK_SUCCESS || Count == 0) return status;
  TxtOrgEntry& item = Items[index];
  size_t faceLength = strnlen(item.Font.lfFaceName, sizeof item.Font.lfFaceName);
  if (faceLength <= 4) return VK_SUCCESS;
  const char* suffix = item.Font.lfFaceName + faceLength - 4;
  if (std::strcmp(suffix, ".TMP") != 0 && std::strcmp(suffix, ".tmp") != 0) return VK_SUCCESS;
  if (!item.bConverted && V_TtfGetTableCount(&item.Font, 1) <= 10) {
    item.bConverted = 1;
    size_t length = TextLength(item.pszText);
    std::vector<uint16_t> glyphs(length + 1, 0);
    if (length && V_TtfGetGlyphIndex(item.pszText, glyphs.data(), &item.Font, 1) == VK_SUCCESS) {
      std::vector<wchar_t> rebuilt;
      rebuilt.reserve(length * 2 + 1);
      for (size_t k = 0; k < length; ++k) {
        // This code becomes two letters, which is why twice the length is reserved.
        if (static_cast<uint32_t>(item.pszText[k]) == 0xF042) {
          rebuilt.push_back(L'f');
          rebuilt.push_back(L'i');
        } else {
          rebuilt.push_back(GlyphCharacter(glyphs[k]));
        }
      }
      rebuilt.push_back(0);
      wchar_t* text = NewText(rebuilt.data());
      if (text) {
        // The old text is freed only when the new one exists, and out must be given the new
        // pointer because it was filled with the old one.
        FreeText(item.pszText);
        item.pszText = text;
        out->pszText = text;
      }
    }
    out->bConverted = 1;
  }
  // Only the copy gets the stored name; the entry keeps its temporary face, so a later call takes
  // this path again.
  std::memcpy(out->Font.lfFaceName, item.szFaceName, sizeof out->Font.lfFaceName);
  out->Font.lfFaceName[31] = 0;
  out->Font.lfCharSet = 0;
  out->Font.lfPitchAndFamily = 0;
  return VK_SUCCESS;
}

int TxtOrg::MarkLineEnds() {
  if (Count == 0 || !Items) return VK_SUCCESS;
  double lineStart = Items[0].dX;
  for (uint32_t i = 1; i < Count; ++i) {
    TxtOrgEntry& item = Items[i];
    TxtOrgEntry& previous = Items[i - 1];
    // A change of more than 2.5 points in height, or a new block, ends the line at the previous
    // item.
    if (std::fabs(Points(item.Font.lfHeight - previous.Font.lfHeight)) > 2.5 || item.nBlock != previous.nBlock) {
      previous.bEndsLine = 1;
      lineStart = item.dX;
    } else if (std::fabs(item.dX - lineStart) > 1 && item.dY - previous.dY > 1 && item.nLineY - previous.nLineY > 1) {
      // A lower row that starts within 1 of lineStart counts as the same line wrapping on. With
      // lineStart 72, a row at 72 continues and one at 90 ends the line. The last item is not
      // marked by this loop.
      previous.bEndsLine = 1;
      lineStart = item.dX;
    } else if (previous.bEndsLine) {
      lineStart = item.dX;
    }
  }
  return VK_SUCCESS;
}

int TxtOrg::UnifyFontHeight() {
  if (Count == 0 || !Items) return VK_SUCCESS;
  // The last item that is lower than its predecessor and has at least four characters sets the
  // height for all; shorter texts are passed over. Heights 12, 10, 11 and a two-letter 8 give 10,
  // if the 10 has four letters.
  int32_t height = Items[0].Font.lfHeight;
  for (uint32_t i = 1; i < Count; ++i)
    if (Items[i].Font.lfHeight < Items[i - 1].Font.lfHeight && TextLength(Items[i].pszText) >= 4)
      height = Items[i].Font.lfHeight;
  for (uint32_t i = 0; i < Count; ++i) Items[i].Font.lfHeight = height;
  return VK_SUCCESS;
}

int TxtOrg::GetLineEndGap(uint32_t index, double* out) const {
  if (!out || !Items || Count == 0 || index >= Count) return VK_ERR_INVALID_PARAMETER;
  *out = 0;
  // Uses the first line end at or after index; with none, the result stays 0.
  for (uint32_t i = index; i < Count; ++i)
    if (Items[i].bEndsLine) {
      *out = 10 + Items[i].dLineExtent;
      break;
    }
  return VK_SUCCESS;
}

int TxtOrg::GetLineExtent(uint32_t index, double* left, int32_t* wraps) const {
  if (!left || !wraps || !Items || Count == 0 || index >= Count) return VK_ERR_INVALID_PARAMETER;
  *left = Items[index].dX;
  *wraps = 0;
  for (uint32_t i = index; i < Count; ++i) {
    *left = std::min(*left, Items[i].dX);
    // Both vertical measures must advance by more than 1 before the line counts as wrapped.
    if (i > index && Items[i].dY - Items[i - 1].dY > 1 && Items[i].nLineY - Items[i - 1].nLineY > 1) *wraps = 1;
    if (Items[i].bEndsLine) break;
  }
  return VK_SUCCESS;
}

// Gives the spacing in points, from a font height or from the mean step between rows. Status 2
// means the search stopped early, at a line end on the item's own row or at a change of font
// height.
int TxtOrg::GetSpaceAfter(uint32_t index, double* out) const {
  if (!out || !Items || Count == 0 || index >= Count) return VK_ERR_INVALID_PARAMETER;
  const TxtOrgEntry& item = Items[index];
  double height = Points(item.Font.lfHeight);
  if (index + 1 == Count) {
    *out = height;
    return VK_SUCCESS;
  }
  const TxtOrgEntry& next = Items[index + 1];
  double dy = item.dY - next.dY;
  if (item.bEndsLine && std::fabs(dy) >= 5) {
    // A lone full stop gets half its height when the next item is more than 4 away in nLineY.
    bool dot = item.pszText && item.pszText[0] == L'.' && item.pszText[1] == 0;
    *out = dot && std::abs(item.nLineY - next.nLineY) > 4 ? height * 0.5 : height;
    return VK_SUCCESS;
  }
  double sum = 0;
  int counted = 0;
  for (uint32_t i = index + 1; i < Count; ++i) {
    const TxtOrgEntry& current = Items[i];
    const TxtOrgEntry& previous = Items[i - 1];
    double previousHeight = Points(previous.Font.lfHeight);
    if (current.bEndsLine && std::fabs(current.dY - item.dY) <= HalfHeight(previous)) {
      *out = previousHeight;
      return 2;
    }
    if (!current.bEndsLine && std::fabs(Points(current.Font.lfHeight - previous.Font.lfHeight)) > 2.5) {
      *out = previousHeight;
      return 2;
    }
    double step = std::fabs(current.dY - previous.dY);
    // Smaller steps are shifts within a row and stay out of the mean.
    if (step > HalfHeight(previous)) {
      sum += step;
      ++counted;
    }
    // The closing item's height counts as one more step: steps of 14 and 14 with a height of 12
    // give 40 / 3, about 13.3.
    if (current.bEndsLine) {
      *out = (sum + Points(current.Font.lfHeight)) / (counted + 1);
      return VK_SUCCESS;
    }
  }
  *out = counted ? sum / counted : 0;
  // With no line end found, the result is the mean of the steps alone, or 0 without any.
  return VK_SUCCESS;
}

int TxtOrg::SetItemTag(uint32_t index, int32_t value) {
  if (!Items || Count == 0 || index >= Count) return VK_ERR_INVALID_PARAMETER;
  // Organize resets the tags of its output to 0, so a tag must be set after it to last.
  Items[index].nTag = value;
  return VK_SUCCESS;
}
