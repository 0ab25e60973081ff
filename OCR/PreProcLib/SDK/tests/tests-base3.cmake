vk_add_test(engine_charset_tests
  SOURCES
    CharCodeSetTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_ambiguity_tests
  SOURCES
    AmbiguitiesTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_otsu_tests
  SOURCES
    OtsuThresholdTest.cpp
  LIBS vkocrengine
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_otsu_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
vk_add_test(engine_small_utility_tests
  SOURCES
    SmallUtilitiesTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_chop_blob_tests
  SOURCES
    ChopBlobTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_recogniser_base_tests
  SOURCES
    RecogniserBaseTest.cpp
  LIBS vkocrengine)
