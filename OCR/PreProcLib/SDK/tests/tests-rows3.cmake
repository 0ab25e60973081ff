vk_add_test(engine_page_rows_tests
  SOURCES
    RuleErasureTest.cpp
    BlobBoxExportTest.cpp
    RowMakingTest.cpp
    UnderlineRestorationTest.cpp
  LIBS vkocrengine)
# Row making for whole pages, drawn with OpenCV.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_page_rows_drawn_tests
  SOURCES
    PageRowsTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(engine_page_rows_drawn_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
