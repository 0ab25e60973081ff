# TrueType font library: font objects, tables, cmap formats, naming table.
# Built once as a static library: the writer carries all of it (its V_Ttf*
# exports stay the writer's), the PDF engine the parts it calls.
add_library(vkttf STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TtfParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontObj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlyphTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmapSubtables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cmap4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cmap14.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TtfApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawingEngine.cpp)
set_target_properties(vkttf PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(vkttf PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. ${VK_INCLUDE_DIRS})
target_link_libraries(vkttf PUBLIC vkaccountedbuffer vkdrw vkkrn PRIVATE vkcommon)
# Private: the writer's users reach the font library through its exports.
list(APPEND VKDOCWRT_LIBS vkdrw)
list(APPEND VKDOCWRT_PRIVATE_LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,vkttf>" vkcommon)
