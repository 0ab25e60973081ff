# Auto-recognize jobs, MICR fields and handprint zones.
list(APPEND VK_OCR_EXTRA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OcrMicr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrIcr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrAutoRecognize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VKOcrJobsApi.cpp)
