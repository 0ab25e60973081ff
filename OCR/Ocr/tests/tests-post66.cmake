list(APPEND VK_OCR_EXTRA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/DigitLetterRuleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FigurePieceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpellingCheckTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompositeLetterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SuggestionTransferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WordGapTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PostProcessPassTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PostProcessDictionaryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrCharacterReadingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrWordRuleTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrZoneAssemblyTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrZoneRecognitionTests.cpp)
