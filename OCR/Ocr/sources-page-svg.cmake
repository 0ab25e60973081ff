# Pages of recognised text as SVG.
list(APPEND VK_OCR_EXTRA_SOURCES ${CMAKE_CURRENT_LIST_DIR}/OcrPageSvg.cpp)
