list(APPEND VK_OCR_EXTRA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/OcrPreprocessTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrPageZoningTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrPageLanguageTests.cpp)
