# Page preprocessing (deskew, inversion), automatic zoning and language detection.
list(APPEND VK_OCR_EXTRA_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OcrPreprocess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrPageZoning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrLanguageDetection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VKOcrPreprocessApi.cpp)
