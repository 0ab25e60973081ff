# Evaluator of the formulas of "=" fields, shared by the word-processing
# plug-ins, with the counted text it works on.
target_sources(vk_dox_shared PRIVATE
  DrawObjsText.cpp
  FieldFormulaValue.cpp
  FieldFormulaNames.cpp
  FieldFormulaFunctions.cpp
  FieldFormulaEvaluate.cpp)
