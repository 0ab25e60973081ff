vk_add_test(engine_char_sample_tests
  SOURCES
    CharSamplesTest.cpp
  LIBS vkocrengine)
