# Office Math zones of word-processing documents: element records, runs and
# big symbols, list walkers and the constructs, measured and drawn through
# the shared drawing objects.
#
# The tall symbols are pictures drawn at build time from fonts-noto-core's
# Noto Sans Math (scripts/deps) by a small tool over the drawing and file
# libraries, and embedded as byte arrays.
add_executable(vk_omml_symbol_tool OMML/tools/MakeMathSymbolPictures.cpp)
target_include_directories(vk_omml_symbol_tool PRIVATE ${VK_INCLUDE_DIRS})
target_link_libraries(vk_omml_symbol_tool PRIVATE vkdrw vkfil vkkrn)
set(_vk_omml_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/omml-symbols)
set(_vk_omml_pictures_cpp ${CMAKE_CURRENT_BINARY_DIR}/OmmlSymbolPictureBytes.cpp)
add_custom_command(OUTPUT ${_vk_omml_pictures_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_vk_omml_pictures_dir}
  COMMAND vk_omml_symbol_tool ${_vk_omml_pictures_dir}
  COMMAND ${CMAKE_COMMAND} -DDIR=${_vk_omml_pictures_dir} -DOUT=${_vk_omml_pictures_cpp}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedMathSymbolPictures.cmake
  DEPENDS vk_omml_symbol_tool ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedMathSymbolPictures.cmake
  COMMENT "Drawing and embedding the math symbol pictures"
  VERBATIM)
target_sources(vk_dox_shared PRIVATE
  ${_vk_omml_pictures_cpp}
  OMML/OmmlModel.cpp
  OMML/OmmlRun.cpp
  OMML/OmmlSymbols.cpp
  OMML/OmmlList.cpp
  OMML/OmmlConstructs.cpp
  OMML/OmmlStretch.cpp
  OMML/OmmlTextCache.cpp)
