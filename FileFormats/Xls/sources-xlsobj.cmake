# Drawing objects of a sheet: charts, form controls and pictures.
add_custom_command(OUTPUT ${XLS_GENERATED}/XlsControlPictures.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${XLS_GENERATED}
  COMMAND ${XLS_BUILD_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/Common/tools/make_control_pictures.py ${XLS_GENERATED}/XlsControlPictures.inc
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Common/tools/make_control_pictures.py
  COMMENT "Check-box and option-button pictures")
target_sources(vfxls_core PRIVATE
  Common/XlsViwerChart.cpp
  Common/XlsViwerControls.cpp
  Common/XlsViwerPicture.cpp
  Common/XlsViwerShapes.cpp
  Common/XlsViwerShapeText.cpp
  ${XLS_GENERATED}/XlsControlPictures.inc)
