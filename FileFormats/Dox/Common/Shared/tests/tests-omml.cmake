# Office Math records, layout and drawing: the math folder's own executable.
# The file host decodes the symbol pictures as the host's loader would.
vk_add_test(dox_shared_omml SOURCES ../OMML/tests/OmmlModelTest.cpp ../OMML/tests/OmmlRunTest.cpp ../OMML/tests/OmmlZoneTest.cpp
  LIBS vk_dox_shared vkfil EXECUTABLE FileFormats_Dox_Common_Shared_OMML_tests)
# LibreOffice draws the math fixture script's document; the reader's math
# parser turns the same OMML into zones.
vk_add_test(dox_shared_omml_libreoffice_compare SOURCES ../OMML/tests/OmmlLibreOfficeCompareTest.cpp
  LIBS vk_docx_layout vkfil EXECUTABLE FileFormats_Dox_Common_Shared_OMML_lo_tests
  ENV VK_PYTHON=/usr/bin/python3 VK_FIXTURE_SCRIPTS=${CMAKE_SOURCE_DIR}/scripts/fixtures)
target_include_directories(dox_shared_omml_libreoffice_compare PRIVATE
  ${CMAKE_SOURCE_DIR}/FileFormats/Dox/Common/MultiPlatform)
