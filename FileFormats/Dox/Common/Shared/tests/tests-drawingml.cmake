# DrawingML graphics and the styled border sides; python3-webcolors judges
# the preset colour names.
vk_add_test(dox_shared_drawingml SOURCES OfficeDrawingMLColorTest.cpp OfficeDrawingMLReadTest.cpp DrawBorderSideTest.cpp OfficeDrawingMLRenderTest.cpp LIBS vk_dox_shared
  ENV VK_PYTHON=/usr/bin/python3)
# LibreOffice draws the fixture script's document; pdftoppm rasterises it.
vk_add_test(dox_shared_drawingml_libreoffice_compare SOURCES OfficeDrawingMLLibreOfficeCompareTest.cpp
  LIBS vk_dox_shared ENV VK_PYTHON=/usr/bin/python3 VK_FIXTURE_SCRIPTS=${CMAKE_SOURCE_DIR}/scripts/fixtures)
