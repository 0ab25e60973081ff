# Helpers of the flow-document writers.
list(APPEND VKDOCWRT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/WriterMeasure.cpp)
