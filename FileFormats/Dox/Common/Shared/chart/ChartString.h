// The owned kernel text of the chart model, shared with the spreadsheet
// formula evaluator, and the small text helpers both use.
#ifndef VK_CHART_STRING_H
#define VK_CHART_STRING_H

#include <cstdint>

struct ChartString {
  char* text;
  int32_t length;  // -1 without text

  // 1, or -1 (no text left) when memory runs out; a null value clears.
  int Set(const char* value);
  int Append(const char* value);
  int Replace(const char* pattern, const char* replacement);
  int ReplaceTo(const char* pattern, const char* replacement, ChartString* out);
  void MoveFrom(ChartString* other);
  void Release();

  // The evaluator's calling form (a holder pointer first): -13 for none.
  static int Set(ChartString* s, const char* value) { return s ? s->Set(value) : -13; }
  static int Append(ChartString* s, const char* value) { return s ? s->Append(value) : -13; }
  // Every non-null text in order, in one allocation: 1, -13 (no string, no
  // array, count below 1) or -1 (no text left).
  static int AppendAll(ChartString* s, const char* const* texts, int32_t count);
  static void Free(ChartString* s) {
    if (s) s->Release();
  }
};

int Chart_SetStr(char** field, const char* text);
int ChartStr_Append(char** field, const char* text);
char* Str_DupLower(const char* text);
int Chart_CompareNames(const char* a, const char* b);

#endif
