# Document writer engine: writer API, options, settings, function table, page
# input, text organisation, the intermediate OCR document and the OCR bridge.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OcrDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriterOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriterSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriterFunctionTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VKDocWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkFinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureResolution.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VKDocWriterPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TxtOrg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcrBridge.cpp)
list(APPEND VKDOCWRT_LIBS vkdoccore vkfil vkdrw)
list(APPEND VKDOCWRT_PRIVATE_LIBS vkcommon)
list(APPEND VKDOCWRT_PRIVATE_LIBS vkaccountedbuffer vk_safe_save)
