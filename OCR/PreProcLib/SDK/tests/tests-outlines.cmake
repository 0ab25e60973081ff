vk_add_test(engine_outline_tests
  SOURCES
    ChainOutlineTest.cpp
    BitmapImageTest.cpp
    BitmapCopyTest.cpp
  LIBS vkocrengine
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
