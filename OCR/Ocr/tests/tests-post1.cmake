list(APPEND VK_OCR_EXTRA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ZoneFontTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneParagraphTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneUnderlineTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneGroupTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneExactBoundsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneWordCheckTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneColorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneEarlyColourTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageLineSizeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZoneTruthPageChecks.cpp)
