# The engine instances, their callbacks and result filters.
list(APPEND VK_OCR_EXTRA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CharacterCalculator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrEngineInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrResultFilters.cpp)
