list(APPEND VK_OCR_EXTRA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ColumnPageChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecimalPointPageChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawnWordPageChecks.cpp)
