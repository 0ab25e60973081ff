vk_add_test(engine_dict_tests
  SOURCES
    DawgTest.cpp
    TrieTest.cpp
    SegStateTest.cpp
  LIBS vkocrengine)
# Against the built English data; held-out words come from wamerican.
vk_add_test(engine_dict_language_tests
  SOURCES
    DictionaryTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "DICT_HELD_OUT_WORDS=/usr/share/dict/american-english"
      "ENGINE_PYTHON=${ENGINE_PYTHON}" "GRAPH_READER_DIR=${CMAKE_SOURCE_DIR}/tools/langdata/tests"
      "DICT_TEST_DIR=${CMAKE_CURRENT_SOURCE_DIR}")
add_dependencies(engine_dict_language_tests langdata)
