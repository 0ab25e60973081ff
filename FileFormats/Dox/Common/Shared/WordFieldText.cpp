// Field-instruction texts the Word readers share. No state, no locks.
#include "WordFieldText.h"

#include <cstring>

#include "vkstatus.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

int DocxConv_StartsWith(const char* text, const char* pattern) {
  if (!text || !pattern) return 0;
  while (IsBlank(*text)) ++text;
  // The comparison is case-sensitive, and an empty pattern matches.
  return std::strncmp(text, pattern, std::strlen(pattern)) == 0 ? 1 : 0;
}

int DocxConv_Contains(const char* text, const char* pattern) {
  if (!text || !pattern) return 0;
  return std::strstr(text, pattern) ? 1 : 0;
}

int DocxParser_SplitFieldArgument(const char* text, char** result, DocxFormulaEvaluation evaluate, void* context) {
  if (!evaluate) return VK_SUCCESS;
  // Without an "=" the callback still runs, with an empty formula.
  const char* formula = text ? std::strchr(text, '=') : nullptr;
  if (formula) {
    ++formula;
    while (*formula == ' ') ++formula;
  }
  const int status = evaluate(context, formula ? formula : "", result);
  // A field without a formula is no error to the caller, so this one status becomes success; the
  // others pass through unchanged.
  return status == VK_ERR_INVALID_PARAMETER ? VK_SUCCESS : status;
}
