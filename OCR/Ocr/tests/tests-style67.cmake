list(APPEND VK_OCR_EXTRA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ZoneStylePageChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WordStyleVoteTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SavedDocumentConsumerChecks.cpp)
