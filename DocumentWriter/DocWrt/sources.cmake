# Document writer utilities shared by every output format.
list(APPEND VKDOCWRT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AccountedBuffer.cpp)
