vk_add_test(engine_control_lists_tests
  SOURCES ControlListsTest.cpp PageListsTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_image_thresholder_tests
  SOURCES ImageThresholderTest.cpp
  LIBS vkocrengine)
vk_add_test(engine_base_api_tests
  SOURCES BaseApiTest.cpp BaseApiLayoutTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_base_api_tests langdata)
vk_add_test(engine_file_request_tests
  SOURCES FileRequestTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_file_request_tests langdata)
# OpenCV's Otsu threshold and drawn text pages judge the thresholder.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
vk_add_test(engine_thresholder_pages_tests
  SOURCES ThresholderPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(engine_thresholder_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
