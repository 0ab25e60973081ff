# Post-processing of zone results: fonts, paragraphs, underlines, groups, bounds, colours, word styles.
list(APPEND VK_OCR_EXTRA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ZoneFontFitting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneFontAssignment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneParagraphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneUnderlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneGroups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneExactBounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZonePostSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneWordChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageLineSizes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WordStyleVotes.cpp)
