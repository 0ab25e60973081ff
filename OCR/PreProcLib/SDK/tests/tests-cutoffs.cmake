vk_add_test(engine_class_cutoffs_tests
  SOURCES ClassCutoffsTest.cpp
  LIBS vkocrengine)
