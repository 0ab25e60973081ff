#include "OcrMicr.h"

#include <algorithm>
#include <vector>

namespace vkocr {

namespace {

constexpr int32_t kTransit = 0x2446, kAmount = 0x2447, kOnUs = 0x2448, kDash = 0x2449;

bool IsE13BSymbol(int32_t code) { return code == kTransit || code == kAmount || code == kOnUs; }
bool IsCmc7Symbol(int32_t code) {
  return code == '!' || code == '/' || code == '=' || code == '>' || code == '^';
}
bool IsDigit(int32_t code) { return code >= '0' && code <= '9'; }

int32_t Height(const OcrCharacterRecord& c) { return c.Bounds.bottom - c.Bounds.top; }
int32_t Width(const OcrCharacterRecord& c) { return c.Bounds.right - c.Bounds.left; }

// Characters first..last (inclusive) into a field of `size` characters with
// its terminator; the rest is dropped.
void WriteField(const OcrCharacterRecord* chars, int32_t first, int32_t last, wchar_t* field, size_t size,
                bool dashes) {
  size_t out = 0;
  for (int32_t i = first; i <= last && out + 1 < size; ++i) {
    int32_t code = chars[i].Code;
    if (dashes && code == kDash) code = '-';
    field[out++] = static_cast<wchar_t>(static_cast<int8_t>(code & 0xFF));
  }
  field[out] = 0;
}

// The run first..last ends before the first character whose gap to its left
// neighbour exceeds 1.15 times the run's average height.
int32_t CutAtLargeGap(const OcrCharacterRecord* chars, int32_t first, int32_t last) {
  if (last <= first) return last;
  double heights = 0;
  for (int32_t i = first; i <= last; ++i) heights += Height(chars[i]);
  const double limit = 1.15 * heights / (last - first + 1);
  for (int32_t i = first + 1; i <= last; ++i)
    if (chars[i].Bounds.left - chars[i - 1].Bounds.right > limit) return i - 1;
  return last;
}

// Positions of the font's symbols among all characters but the last, then
// the last one when it is a symbol closing a run of digits.
bool SymbolPositions(const OcrCharacterRecord* chars, int32_t count, bool (*isSymbol)(int32_t), size_t most,
                     std::vector<int32_t>* positions) {
  size_t found = 0;
  for (int32_t i = 0; i + 1 < count; ++i)
    if (isSymbol(chars[i].Code)) {
      ++found;
      if (positions->size() < most) positions->push_back(i);
    }
  const int32_t last = count - 1;
  if (!IsDigit(chars[last].Code) && IsDigit(chars[last - 1].Code) && isSymbol(chars[last].Code)) {
    ++found;
    if (positions->size() < most) positions->push_back(last);
  }
  return found >= 3 && found <= most;
}

struct Field {
  int32_t open = -1, close = -1;  // positions of the delimiting symbols
  bool Found() const { return open >= 0; }
};

void ParseE13B(const OcrCharacterRecord* chars, int32_t count, OcrMicrDataRecord* record) {
  std::vector<int32_t> at;
  if (!SymbolPositions(chars, count, IsE13BSymbol, 8, &at)) return;
  Field auxiliary, routing, amount, account;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    const int32_t a = at[k], b = at[k + 1];
    if (b - a < 2) continue;
    const int32_t first = chars[a].Code, second = chars[b].Code;
    if (first == kOnUs && second == kOnUs && !routing.Found()) {
      auxiliary = {a, b};
    } else if ((first == kTransit || first == kOnUs) && second == kTransit && b - a - 1 == 9) {
      routing = {a, b};
    } else if (first == kAmount && second == kAmount) {
      amount = {a, b};
    } else if (routing.Found() && (first == kOnUs || first == kTransit) && second == kOnUs) {
      account = {a, b};
    }
  }
  // External processing code: between the auxiliary field and the routing
  // field, or a digit standing close before the routing field's transit.
  int32_t epc = -1;
  if (auxiliary.Found() && routing.Found() && routing.open == auxiliary.close + 2) {
    epc = auxiliary.close + 1;
  } else if (routing.Found() && routing.open > 0) {
    const OcrCharacterRecord& p = chars[routing.open - 1];
    const OcrCharacterRecord& t = chars[routing.open];
    const double smaller = std::min(Height(p), Height(t));
    const double gap = t.Bounds.left - p.Bounds.right;
    if (IsDigit(p.Code) && Height(p) < 1.5 * Height(t) && Width(p) < 1.3 * smaller &&
        (gap < 0.5 * smaller || gap < 1.5 * Height(p)))
      epc = routing.open - 1;
  }
  int32_t checkFirst = -1, checkLast = -1;
  if (account.Found()) {
    const bool amountBeforeAccountEnds = amount.Found() && amount.open < account.close;
    if (account.close == count - 1 || amountBeforeAccountEnds) {
      if (routing.Found() && account.open - routing.close > 1) {
        checkFirst = routing.close + 1;
        checkLast = account.open - 1;
      }
    } else {
      checkFirst = account.close + 1;
      checkLast = amount.Found() && amount.open > account.close ? amount.open - 1 : count - 1;
      if (checkLast >= checkFirst) checkLast = CutAtLargeGap(chars, checkFirst, checkLast);
    }
    if (checkLast - checkFirst < 1) checkFirst = checkLast = -1;  // one character is no check number
  }
  if (auxiliary.Found())
    WriteField(chars, auxiliary.open + 1, auxiliary.close - 1, record->AuxiliaryOnUs, 32, true);
  if (routing.Found()) WriteField(chars, routing.open + 1, routing.close - 1, record->Routing, 16, true);
  if (account.Found()) WriteField(chars, account.open + 1, account.close - 1, record->Account, 32, true);
  if (checkFirst >= 0) WriteField(chars, checkFirst, checkLast, record->CheckNumber, 16, true);
  if (amount.Found()) WriteField(chars, amount.open + 1, amount.close - 1, record->Amount, 32, true);
  if (epc >= 0) {
    const int32_t code = chars[epc].Code == kDash ? '-' : chars[epc].Code;
    record->Epc = static_cast<wchar_t>(static_cast<int8_t>(code & 0xFF));
  }
}

void ParseCmc7(const OcrCharacterRecord* chars, int32_t count, OcrMicrDataRecord* record) {
  std::vector<int32_t> at;
  if (!SymbolPositions(chars, count, IsCmc7Symbol, 16, &at)) return;
  // A symbol introduces the field after it: the line's end closes the last.
  if (at.size() < 16) at.push_back(count);
  Field shortSlash, longSlash, equals, caret;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    const int32_t a = at[k], b = at[k + 1];
    const int32_t between = b - a - 1;
    if (between < 1) continue;
    switch (chars[a].Code) {
      case '/':
        (between >= 4 && between <= 7 ? shortSlash : longSlash) = {a, b};
        break;
      case '=':
        equals = {a, b};
        break;
      case '^':
        caret = {a, b};
        break;
      default:
        break;
    }
  }
  if (longSlash.Found()) WriteField(chars, longSlash.open + 1, longSlash.close - 1, record->Account, 32, false);
  if (equals.Found()) WriteField(chars, equals.open + 1, equals.close - 1, record->Amount, 32, false);
  if (caret.Found()) WriteField(chars, caret.open + 1, caret.close - 1, record->Routing, 16, false);
  int32_t first = -1, last = -1;
  if (longSlash.Found() && (!equals.Found() || equals.open >= longSlash.close)) {
    first = longSlash.close + 1;
    last = equals.Found() ? equals.open - 1 : count - 1;
  } else if (shortSlash.Found()) {
    // The short field's own characters, between its two symbols.
    first = shortSlash.open + 1;
    last = shortSlash.close - 1;
  }
  if (first >= 0 && first < count && last >= first) {
    last = CutAtLargeGap(chars, first, std::min(last, count - 1));
    WriteField(chars, first, last, record->CheckNumber, 16, false);
  }
}

}  // namespace

int32_t Micr_ParseLine(const OcrCharacterRecord* characters, uint32_t count, OcrMicrDataRecord* record) {
  if (!characters || count <= 9 || count > 0x7FFFFFFF) return 1;
  const int32_t n = static_cast<int32_t>(count);
  bool e13b = false, cmc7 = false;
  for (int32_t i = 0; i < n; ++i) {
    e13b = e13b || IsE13BSymbol(characters[i].Code);
    cmc7 = cmc7 || IsCmc7Symbol(characters[i].Code);
  }
  if (e13b == cmc7) return 1;
  if (cmc7)
    ParseCmc7(characters, n, record);
  else
    ParseE13B(characters, n, record);
  return 1;
}

}  // namespace vkocr

#include <cstring>

#include "OcrApiGuard.h"
#include "OcrPage.h"
#include "OcrZoneCollection.h"
#include "vkstatus.h"

using vkocr::OcrPage;

VK_API(int32_t) V_OcrPage_ExtractZoneMICRData(VKOCRPAGE page, int32_t zone, OcrMicrDataRecord* data) {
  if (!page || !data) return VK_ERR_INVALID_PARAMETER;
  if (data->uStructSize != sizeof(OcrMicrDataRecord)) return VK_ERR_RECORD_SIZE;
  OCR_API_GUARD({
    memset(reinterpret_cast<uint8_t*>(data) + sizeof(uint32_t), 0, sizeof(*data) - sizeof(uint32_t));
    const OcrPageCharactersRecord& characters = page->StoredCharacters();
    if (zone < 0 || static_cast<uint32_t>(zone) >= characters.Count || !characters.Zones)
      return VK_ERR_INVALID_PARAMETER;
    // No started-engine check: the zone is read from the collection directly.
    const vkocr::OcrZoneEntry* entry = page->Zones()->Entry(zone);
    if (!entry) return VK_ERR_INVALID_PARAMETER;
    const OcrZoneRecord& record = entry->zone;
    if (record.ZoneType != OcrZoneType_Micr && record.ZoneType != OcrZoneType_Cmc7 &&
        record.ZoneType != OcrZoneType_OcrA)
      return VK_ERR_INVALID_PARAMETER;
    const OcrZoneCharactersRecord& line = characters.Zones[zone];
    return vkocr::Micr_ParseLine(line.Characters, line.Characters ? line.Count : 0, data);
  })
}
