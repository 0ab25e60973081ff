list(APPEND VK_OCR_EXTRA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/CharacterCalculatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagedCallbacksTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrEngineInstanceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrResultFiltersTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneLearningChainsTests.cpp)
