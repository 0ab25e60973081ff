// Bytes as the text of an "=" field formula: set-up, one evaluation and
// release, as the field-code evaluator runs them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FieldFormula.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int64_t resources = V_ResourceCount(0);
  FieldFormulaEvaluator* evaluator = FieldFormulaEvaluator_New(VK_SRC);
  if (!evaluator) return 0;
  int status = 0;
  evaluator->Init(&status);
  DrawObjsText text{nullptr, -1};
  text.SetBytes(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  FieldFormulaValue result{};
  evaluator->Evaluate(&text, &result);
  result.text.Clear();
  text.Clear();
  FieldFormulaEvaluator_Delete(VK_SRC, evaluator);
  if (V_ResourceCount(0) != resources) std::abort();
  return 0;
}
