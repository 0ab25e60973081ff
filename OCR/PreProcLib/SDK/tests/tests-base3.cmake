vk_add_test(engine_charset_tests
  SOURCES
    CharCodeSetTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_ambiguity_tests
  SOURCES
    AmbiguitiesTest.cpp
  LIBS vkocrengine)
