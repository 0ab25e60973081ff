# Plain-text writer.
list(APPEND VKDOCWRT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TxtWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/TxtVisualOrder.cpp)
