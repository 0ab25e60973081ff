# DrawingML graphics and the styled border sides; python3-webcolors judges
# the preset colour names.
vk_add_test(dox_shared_drawingml SOURCES OfficeDrawingMLColorTest.cpp OfficeDrawingMLReadTest.cpp DrawBorderSideTest.cpp OfficeDrawingMLRenderTest.cpp LIBS vk_dox_shared
  ENV VK_PYTHON=/usr/bin/python3)
