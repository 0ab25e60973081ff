vk_add_test(engine_blob_tests
  SOURCES
    CBlobTest.cpp
  LIBS vkocrengine)
