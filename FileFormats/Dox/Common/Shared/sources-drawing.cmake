# Office drawing objects and preset shapes. The DrawingML preset definitions
# are the standard's own XML file, taken at build time from Debian's
# libapache-poi-java (scripts/deps/office-drawing.txt).
find_file(VK_POI_JAR NAMES poi.jar PATHS /usr/share/java NO_DEFAULT_PATH)
if(NOT VK_POI_JAR)
  message(FATAL_ERROR "poi.jar not found: install libapache-poi-java (scripts/deps/office-drawing.txt)")
endif()
set(_vk_presets_cpp ${CMAKE_CURRENT_BINARY_DIR}/DmlPresetDefinitionsText.cpp)
add_custom_command(OUTPUT ${_vk_presets_cpp}
  COMMAND ${CMAKE_COMMAND} -DJAR=${VK_POI_JAR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/dml-presets
    -DOUT=${_vk_presets_cpp} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedPresetDefinitions.cmake
  DEPENDS ${VK_POI_JAR} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedPresetDefinitions.cmake
  COMMENT "Embedding the DrawingML preset shape definitions"
  VERBATIM)
target_sources(vk_dox_shared PRIVATE
  ${_vk_presets_cpp}
  DmlPresetDefinitions.cpp
  DmlGeometry.cpp
  DmlGuideFormula.cpp
  DmlPresetProgram.cpp
)
target_sources(vk_dox_shared PRIVATE
  DrawObjects.cpp
  DrawPicture.cpp
  DmlColor.cpp
  DmlShapeDraw.cpp
)
target_link_libraries(vk_dox_shared PUBLIC vkdrw)
target_sources(vk_dox_shared PRIVATE OfficePackageProbe.cpp)
target_sources(vk_dox_shared PRIVATE PresetShapeFormula.cpp PresetPath.cpp PresetRun.cpp PresetCatalogue.cpp PresetFigures.cpp)
