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
