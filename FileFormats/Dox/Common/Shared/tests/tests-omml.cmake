# Office Math records, layout and drawing: the math folder's own executable.
vk_add_test(dox_shared_omml SOURCES ../OMML/tests/OmmlModelTest.cpp LIBS vk_dox_shared
  EXECUTABLE FileFormats_Dox_Common_Shared_OMML_tests)
