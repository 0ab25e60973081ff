# Office Math records, layout and drawing: the math folder's own executable.
# The file host decodes the symbol pictures as the host's loader would.
vk_add_test(dox_shared_omml SOURCES ../OMML/tests/OmmlModelTest.cpp ../OMML/tests/OmmlRunTest.cpp ../OMML/tests/OmmlZoneTest.cpp
  LIBS vk_dox_shared vkfil EXECUTABLE FileFormats_Dox_Common_Shared_OMML_tests)
