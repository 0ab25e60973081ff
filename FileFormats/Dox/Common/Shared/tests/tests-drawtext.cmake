vk_add_test(dox_shared_graphics_table SOURCES GraphicsTableTest.cpp LIBS vk_dox_shared)
vk_add_test(dox_shared_draw_text SOURCES DrawTextTest.cpp FontKerningTest.cpp LIBS vk_dox_shared)
# LibreOffice renders an RTF table and text runs written by the test.
vk_add_test(dox_shared_draw_text_libreoffice_compare SOURCES DrawTextLibreOfficeCompareTest.cpp
  LIBS vk_dox_shared)
