vk_add_test(engine_blob_tests
  SOURCES
    CBlobTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_page_tests
  SOURCES
    PageBlockTest.cpp
    TextBlockTest.cpp
    WerdTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_blob_box_tests
  SOURCES
    BlobBoxTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_poly_blob_tests
  SOURCES
    PolyBlobTest.cpp
  LIBS vkocrengine
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_compile_definitions(engine_poly_blob_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
vk_add_test(engine_result_tests
  SOURCES
    ChoicesTest.cpp
    RejectMapTest.cpp
    PageResultTest.cpp
  LIBS vkocrengine)
target_compile_definitions(engine_result_tests PRIVATE ENGINE_PAGE_SEED="${CMAKE_SOURCE_DIR}/fuzz/engine_page/seeds/page.bin")
