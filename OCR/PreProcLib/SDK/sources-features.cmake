# Classifier features, integer templates, class pruner and matcher.
target_sources(vkocrengine PRIVATE
  classify/protos.cpp
  classify/intfx.cpp
  classify/intproto.cpp
  classify/intmatcher.cpp
  classify/inttemp_file.cpp
  classify/feature_records.cpp
  classify/feature_outline.cpp
  classify/feature_extract.cpp
  classify/normmatch.cpp
  classify/prototype_file.cpp
)
# The templates writer of the language-data tool, kept beside its reader's
# tests until the tool links it.
add_library(vkinttemp_writer STATIC ${CMAKE_SOURCE_DIR}/tools/langdata/inttemp_writer.cpp)
target_include_directories(vkinttemp_writer PUBLIC ${CMAKE_SOURCE_DIR}/tools/langdata)
target_link_libraries(vkinttemp_writer PUBLIC vkocrengine)
set_target_properties(vkinttemp_writer PROPERTIES POSITION_INDEPENDENT_CODE ON)
