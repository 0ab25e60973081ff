# The recognition engine wrapper and the zone pipeline that runs it: page
# preparation, zone work items and their learning chains, words,
# characters, type rules, language, superscripts, overlaps.
list(APPEND VK_OCR_EXTRA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OcrRecognitionEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneCharacters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PagePreparation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZonePipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneLearningChains.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneWords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneTypeRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SuperscriptPass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneOverlaps.cpp)
