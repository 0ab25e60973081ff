/*
 * Cuts characters into words at their end-of-word marks and, on request, gives each word a base
 * line as two end points. Build walks the characters once and fills an array it allocates; a text
 * stays inside its word record until it outgrows it, then moves to the heap. BaseLines runs after
 * that, since it needs finished bounds and indices: it gathers words into lines and picks a method
 * for each word by its length and the line's layout. The caller owns the result and returns it
 * through OcrZoneWordList_Free, which tells inline text from heap text by comparing pointers.
 */
#include "ZoneWords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "OcrMemory.h"
#include "OcrZone.h"
#include "ZoneCharacters.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

constexpr uint32_t kFirstTextSize = 256;

// Value points into the record itself, so a started word must be filled in its final place in the
// array: a plain copy would still point at the old record's text.
void StartWord(OcrWordRecord& w, int32_t first) {
  memset(&w, 0, sizeof(w));
  w.uStructSize = sizeof(OcrWordRecord);
  w.Value = w.InlineValue;
  // Inside out on purpose: the first character's minimum and maximum replace all four sides.
  w.Bounds = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  w.FirstCharacterIndex = first;
}

// Appends a code, growing the text from the inline buffer; false without memory.
bool Append(OcrWordRecord& w, uint32_t& length, uint32_t& room, int32_t code) {
  // One place stays free for the closing zero. With a room of 128 the first 127 codes fit, and the
  // next one moves the text to 256, then 512 and so on.
  if (length + 1 >= room) {
    const uint32_t grown = w.Value == w.InlineValue ? kFirstTextSize : room * 2;
    auto* text = static_cast<wchar_t*>(OCR_ALLOC(grown, sizeof(wchar_t)));
    if (!text) return false;
    // No terminator is copied, because Build writes it only when the word ends.
    memcpy(text, w.Value, length * sizeof(wchar_t));
    if (w.Value != w.InlineValue) OCR_FREE(w.Value);
    w.Value = text;
    room = grown;
  }
  // On a failed growth the function has returned before this, with Value and length unchanged, so
  // the caller can still terminate and free the old text.
  w.Value[length++] = static_cast<wchar_t>(code);
  return true;
}

// Words of characters first..last; count of words in *made.
int32_t Build(const OcrZoneCharactersRecord* characters, OcrZoneWordsRecord* words, uint32_t* capacity, int32_t first,
              int32_t last, uint32_t slots) {
  // The record is overwritten without freeing what it held, so a filled one has to go through
  // OcrZoneWordList_Free first.
  words->uStructSize = sizeof(OcrZoneWordsRecord);
  words->Words = nullptr;
  words->Count = 0;
  // Slots are one more than the characters. If each of 3 characters ends a word, the loop still
  // starts a fourth word in array[3].
  auto* array = static_cast<OcrWordRecord*>(OCR_ALLOC_ZERO(slots, sizeof(OcrWordRecord)));
  if (!array) {
    if (capacity) *capacity = 0;
    return VK_ERR_NO_MEMORY;
  }
  words->Words = array;
  if (capacity) *capacity = slots;
  uint32_t length = 0, room = 128;
  OcrWordRecord* w = &array[0];
  StartWord(*w, first);
  for (int32_t i = first; i <= last; ++i) {
    const OcrCharacterRecord& c = characters->Characters[i];
    if (!Append(*w, length, room, c.Code)) {
      w->Value[0] = 0;
      ++words->Count;  // so the partial text is freed with the others
      OcrZoneWordList_Free(words);
      if (capacity) *capacity = 0;
      return VK_ERR_NO_MEMORY;
    }
    w->Bounds.left = std::min(w->Bounds.left, c.Bounds.left);
    w->Bounds.top = std::min(w->Bounds.top, c.Bounds.top);
    w->Bounds.right = std::max(w->Bounds.right, c.Bounds.right);
    w->Bounds.bottom = std::max(w->Bounds.bottom, c.Bounds.bottom);
    // The marked character belongs to the word it ends, so its code and bounds are added before
    // this test.
    if (c.Positions & 4) {
      w->Value[length] = 0;
      w->LastCharacterIndex = i;
      ++words->Count;
      // Count was raised just before, so it is now the index of the next free slot.
      w = &array[words->Count];
      length = 0;
      room = 128;
      StartWord(*w, i + 1);
    }
  }
  // A started word without its end mark is not a word; its text may have grown.
  if (w->Value != w->InlineValue) OCR_FREE(w->Value);
  // Wiping the spare slot removes its pointer to freed text. It lies beyond Count and is not
  // visited when the list is freed.
  memset(w, 0, sizeof(*w));
  return 1;
}

double CentreX(const OcrCharacterRecord& c) { return (c.Bounds.left + c.Bounds.right) / 2.0; }
double CentreY(const OcrCharacterRecord& c) { return (c.Bounds.top + c.Bounds.bottom) / 2.0; }

// The base point of a character: at its ActualBase from the edge its turn
// puts on top, at its centre along the line.
void BasePoint(const OcrCharacterRecord& c, double* x, double* y) {
  const int32_t ab = c.ActualBase;
  switch (OcrCharacter_Rotation(c)) {
    case 90: *x = c.Bounds.left + ab, *y = CentreY(c); break;
    // Turned by 180 degrees the offset is measured up from the bottom edge: bottom 100 and
    // ActualBase 30 give y = 70.
    case 180: *x = CentreX(c), *y = c.Bounds.bottom - ab; break;
    case 270: *x = c.Bounds.right - ab, *y = CentreY(c); break;
    default: *x = CentreX(c), *y = c.Bounds.top + ab; break;
  }
}

// Text turned by 90 or 270 degrees runs vertically, so there the vertical distance has to be the
// greater one. Equal distances pass, and so do two points at the same place.
bool AlongReading(int32_t rotation, double dx, double dy) {
  return (rotation == 90 || rotation == 270) ? std::fabs(dy) >= std::fabs(dx) : std::fabs(dx) >= std::fabs(dy);
}

// The base line runs parallel to the box from the edge where reading starts to the opposite one.
// At 90 and 270 degrees the vertical coordinate comes first: top 10, bottom 30, left 100 and
// ActualBase 15 give (10, 115) and (30, 115).
void Alone(const OcrCharacterRecord& c, OcrWordRecord& w) {
  const OcrRect& b = c.Bounds;
  const int32_t ab = c.ActualBase;
  int32_t* s = w.ActualBaseStart;
  int32_t* e = w.ActualBaseEnd;
  switch (OcrCharacter_Rotation(c)) {
    case 90: s[0] = b.top, s[1] = b.left + ab, e[0] = b.bottom, e[1] = b.left + ab; break;
    case 180: s[0] = b.right, s[1] = b.bottom - ab, e[0] = b.left, e[1] = b.bottom - ab; break;
    case 270: s[0] = b.bottom, s[1] = b.right - ab, e[0] = b.top, e[1] = b.right - ab; break;
    default: s[0] = b.left, s[1] = b.top + ab, e[0] = b.right, e[1] = b.top + ab; break;
  }
}

void SeveralCharacters(const OcrCharacterRecord& f, const OcrCharacterRecord& l, OcrWordRecord& w) {
  const int32_t rotation = OcrCharacter_Rotation(f);
  const double xs = std::fabs(CentreX(l) - CentreX(f)), ys = std::fabs(CentreY(l) - CentreY(f));
  // The first and last centres must lie mainly along the reading direction. Otherwise a line
  // between them would cut across the text, and the last character alone supplies the base line.
  const bool expected = (rotation == 90 || rotation == 270) ? ys >= xs : xs >= ys;
  if (!expected) {
    Alone(l, w);
    return;
  }
  int32_t* s = w.ActualBaseStart;
  int32_t* e = w.ActualBaseEnd;
  switch (rotation) {
    case 90:
      s[0] = f.Bounds.left + f.ActualBase, s[1] = f.Bounds.bottom;
      e[0] = l.Bounds.left + l.ActualBase, e[1] = l.Bounds.top;
      break;
    case 180:
      s[0] = f.Bounds.right, s[1] = f.Bounds.bottom - f.ActualBase;
      e[0] = l.Bounds.left, e[1] = l.Bounds.bottom - l.ActualBase;
      break;
    case 270:
      s[0] = f.Bounds.right - f.ActualBase, s[1] = f.Bounds.top;
      e[0] = l.Bounds.right - l.ActualBase, e[1] = l.Bounds.bottom;
      break;
    default:
      s[0] = f.Bounds.left, s[1] = f.Bounds.top + f.ActualBase;
      e[0] = l.Bounds.right, e[1] = l.Bounds.top + l.ActualBase;
      break;
  }
}

// A lone character of a line that is not in order: on the line through two
// neighbours' base points when it lies on it.
void OnNeighbourLine(const OcrZoneCharactersRecord* list, int32_t index, int32_t lineFirst, int32_t lineLast,
                     OcrWordRecord& w) {
  const OcrCharacterRecord& c = list->Characters[index];
  int32_t a, b;
  if (index - 1 >= lineFirst && index + 1 <= lineLast)
    a = index - 1, b = index + 1;
  else if (index + 2 <= lineLast)
    a = index + 1, b = index + 2;
  else if (index - 2 >= lineFirst)
    a = index - 2, b = index - 1;
  else
    return Alone(c, w);
  const OcrCharacterRecord& ra = list->Characters[a];
  const OcrCharacterRecord& rb = list->Characters[b];
  const int32_t rotation = OcrCharacter_Rotation(ra);
  double ax, ay, bx, by, cx, cy;
  BasePoint(ra, &ax, &ay);
  BasePoint(rb, &bx, &by);
  BasePoint(c, &cx, &cy);
  const double dx = bx - ax, dy = by - ay;
  if (!AlongReading(rotation, dx, dy)) return Alone(c, w);
  const bool vertical = rotation == 90 || rotation == 270;
  // AlongReading lets two equal points through, so this test is what keeps length and the
  // divisions in both at functions from being zero.
  if ((vertical && dy == 0) || (!vertical && dx == 0)) return Alone(c, w);
  const double length = std::sqrt(dx * dx + dy * dy);
  // Cross product over length is the distance at right angles to the line. With neighbours at (0,
  // 100) and (40, 100), a base point at (20, 104) is |40 * 4| / 40 = 4 away. A height of 20 allows
  // 3 and rejects it, a height of 30 allows 4.5 and keeps it.
  const double distance = std::fabs(dx * (cy - ay) - dy * (cx - ax)) / length;
  const double height = w.Bounds.bottom - w.Bounds.top;
  if (distance > std::max(3.0, 0.15 * height)) return Alone(c, w);
  const OcrRect& r = c.Bounds;
  if (!vertical) {
    // The slope is carried to the character's own edges: from (0, 100) with dx 40 and dy 2, x = 20
    // gives y = 101.
    auto at = [&](double x) { return static_cast<int32_t>(std::lround(ay + (x - ax) * dy / dx)); };
    const int32_t from = rotation == 180 ? r.right : r.left, to = rotation == 180 ? r.left : r.right;
    w.ActualBaseStart[0] = from, w.ActualBaseStart[1] = at(from);
    w.ActualBaseEnd[0] = to, w.ActualBaseEnd[1] = at(to);
  } else {
    // Along-line coordinate first, as for a lone character; exchanged later.
    auto at = [&](double y) { return static_cast<int32_t>(std::lround(ax + (y - ay) * dx / dy)); };
    const int32_t from = rotation == 270 ? r.bottom : r.top, to = rotation == 270 ? r.top : r.bottom;
    w.ActualBaseStart[0] = from, w.ActualBaseStart[1] = at(from);
    w.ActualBaseEnd[0] = to, w.ActualBaseEnd[1] = at(to);
  }
}

// True when the next word's box lies wholly past the previous one across the reading direction,
// for upright text below it. Touching is not enough: a bottom of 40 needs a top of 41 or more.
bool Beyond(const OcrCharacterRecord& previousLast, const OcrRect& p, const OcrRect& n) {
  switch (OcrCharacter_Rotation(previousLast)) {
    case 90: return p.right < n.left;
    case 180: return n.bottom < p.top;
    case 270: return n.right < p.left;
    default: return p.bottom < n.top;
  }
}

// Expects the words Build made from this same list, since their character indices are used without
// a check.
void BaseLines(const OcrZoneEntry* zone, const OcrZoneCharactersRecord* list, OcrZoneWordsRecord* words) {
  bool placeholders;
  if (zone) {
    placeholders = zone->markedBoxes != 0;
  } else {
    placeholders = true;
    // One character other than "." ends the search and makes this an ordinary zone.
    for (uint32_t i = 0; i < list->Count && placeholders; ++i) placeholders = list->Characters[i].Code == '.';
  }
  uint32_t start = 0;
  while (start < words->Count) {
    // A line closes at the word whose last character carries bit 1 of Positions; the last word
    // closes its line even without it.
    uint32_t end = start;
    while (end + 1 < words->Count && !(list->Characters[words->Words[end].LastCharacterIndex].Positions & 1)) ++end;
    bool inOrder = false;
    if (end > start && !placeholders) {
      inOrder = true;
      for (uint32_t k = start + 1; k <= end && inOrder; ++k)
        inOrder = Beyond(list->Characters[words->Words[k - 1].LastCharacterIndex], words->Words[k - 1].Bounds,
                         words->Words[k].Bounds);
    }
    // The line's own limits go along so that a lone character does not borrow neighbours from the
    // line above or below.
    const int32_t lineFirst = words->Words[start].FirstCharacterIndex;
    const int32_t lineLast = words->Words[end].LastCharacterIndex;
    for (uint32_t k = start; k <= end; ++k) {
      OcrWordRecord& w = words->Words[k];
      const OcrCharacterRecord& f = list->Characters[w.FirstCharacterIndex];
      const OcrCharacterRecord& l = list->Characters[w.LastCharacterIndex];
      if (w.FirstCharacterIndex != w.LastCharacterIndex)
        SeveralCharacters(f, l, w);
      else if (placeholders || inOrder || lineFirst == lineLast)
        Alone(f, w);
      else
        OnNeighbourLine(list, w.FirstCharacterIndex, lineFirst, lineLast, w);
      const int32_t rotation = OcrCharacter_Rotation(f);
      if (rotation == 90 || rotation == 270) {
        std::swap(w.ActualBaseStart[0], w.ActualBaseStart[1]);
        std::swap(w.ActualBaseEnd[0], w.ActualBaseEnd[1]);
      }
    }
    start = end + 1;
  }
}

}  // namespace

int32_t PagesHelper_BuildZoneWords(const OcrZoneEntry* zone, const OcrZoneCharactersRecord* characters,
                                   OcrZoneWordsRecord* words, uint32_t* capacity, int32_t withBaseLines, int32_t) {
  if (!characters || !words) return VK_ERR_INVALID_PARAMETER;
  if (!characters->Characters || characters->Count == 0) return 1;
  const int32_t status =
      Build(characters, words, capacity, 0, static_cast<int32_t>(characters->Count) - 1, characters->Count + 1);
  // After a failure the record holds no words, so base lines are tried on success alone.
  if (status == 1 && withBaseLines) BaseLines(zone, characters, words);
  return status;
}

int32_t PagesHelper_BuildZoneWordsChecked(const OcrZoneEntry* zone, const OcrZoneCharactersRecord* characters,
                                          OcrZoneWordsRecord* words, uint32_t* capacity, int32_t withBaseLines,
                                          int32_t zoneIndex) {
  if (!characters || !words) return 1;
  return PagesHelper_BuildZoneWords(zone, characters, words, capacity, withBaseLines, zoneIndex);
}

// A range of a single character, like a range outside the list, returns 1 and leaves words and
// capacity untouched. The indices in the words count from the start of the zone, not of the range.
int32_t PagesHelper_BuildRangeWords(const OcrZoneCharactersRecord* characters, OcrZoneWordsRecord* words,
                                    uint32_t* capacity, int32_t first, int32_t last) {
  if (!characters || !words || !characters->Characters || characters->Count == 0 || first < 0 || first >= last ||
      static_cast<uint32_t>(last) >= characters->Count)
    return 1;
  return Build(characters, words, capacity, first, last, static_cast<uint32_t>(last - first + 2));
}

int32_t OcrZoneWordList_Free(OcrZoneWordsRecord* words) {
  if (!words) return VK_ERR_INVALID_PARAMETER;
  // A record of another size is refused before any pointer in it is read, and nothing is freed.
  if (words->uStructSize != sizeof(OcrZoneWordsRecord)) return VK_ERR_RECORD_SIZE;
  for (uint32_t i = 0; words->Words && i < words->Count; ++i) {
    OcrWordRecord& w = words->Words[i];
    if (w.Value && w.Value != w.InlineValue) OCR_FREE(w.Value);
  }
  if (words->Words) OCR_FREE(words->Words);
  // Cleared so that a second call finds nothing to free and returns 1 again.
  words->Words = nullptr;
  words->Count = 0;
  return 1;
}

}  // namespace vkocr
