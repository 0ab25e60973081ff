vk_add_test(dox_shared_dml_geometry SOURCES DmlGeometryTest.cpp LIBS vk_dox_shared)
vk_add_test(dox_shared_dml_shape_draw SOURCES DmlShapeDrawTest.cpp LIBS vk_dox_shared)
vk_add_test(dox_shared_dml_preset_program SOURCES DmlPresetProgramTest.cpp LIBS vk_dox_shared)
vk_add_test(dox_shared_draw_objects SOURCES DrawObjectsTest.cpp LIBS vk_dox_shared)
# Debian's python3 writes the presentation; LibreOffice renders it.
vk_add_test(dox_shared_dml_libreoffice_compare SOURCES DmlLibreOfficeCompareTest.cpp
  LIBS vk_dox_shared ENV VK_PYTHON=/usr/bin/python3 VK_FIXTURE_SCRIPTS=${CMAKE_SOURCE_DIR}/scripts/fixtures)
vk_add_test(dox_shared_office_package_probe SOURCES OfficePackageProbeTest.cpp LIBS vk_dox_shared ENV VK_PYTHON=/usr/bin/python3)
vk_add_test(dox_shared_preset_shape SOURCES PresetShapeTest.cpp LIBS vk_dox_shared)
vk_add_test(dox_shared_preset_run SOURCES PresetRunTest.cpp LIBS vk_dox_shared)
vk_add_test(dox_shared_preset_libreoffice_compare SOURCES PresetLibreOfficeCompareTest.cpp LIBS vk_dox_shared)
vk_add_test(dox_shared_draw_picture SOURCES DrawPictureTest.cpp LIBS vk_dox_shared vkfil)
