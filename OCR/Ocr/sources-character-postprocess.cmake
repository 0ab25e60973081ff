# Post-processing of characters: digit-letter rules, spelling, composite letters, word gaps, handprint readings.
list(APPEND VK_OCR_EXTRA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DigitLetterRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FigurePieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpellingChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompositeLetters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SuggestionTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WordGaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PostProcessCharacters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrCharacterReadings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrWordRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrCandidateBuilders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrSegmentText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrZoneAssembly.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcrZoneRecognition.cpp)
