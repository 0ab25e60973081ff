# The text-line reader stands alone so that libraries outside the plug-ins
# (the spell checker of the OCR library) carry it without the plug-in glue.
add_library(vktextlinereader STATIC ${CMAKE_CURRENT_LIST_DIR}/TextLineReader.cpp)
set_target_properties(vktextlinereader PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(vktextlinereader PUBLIC ${VK_INCLUDE_DIRS} ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vktextlinereader PUBLIC vkkrn)
