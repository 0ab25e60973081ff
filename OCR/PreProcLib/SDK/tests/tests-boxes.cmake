# Box training: box application and box words on hand-built pages.
vk_add_test(engine_box_application_tests
  SOURCES BoxApplicationTest.cpp
  LIBS vkocrengine)
# Box application on pages drawn by the OCR test-page tool with their box files.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
vk_add_test(engine_box_pages_tests
  SOURCES BoxPagesTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_box_pages_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_box_pages_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
# Box testing through the word recogniser rig on the built English data.
vk_add_test(engine_box_testing_tests
  SOURCES BoxTestingTest.cpp BoxTrainingSamplesTest.cpp
  LIBS vkocrengine
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata")
add_dependencies(engine_box_testing_tests langdata)
vk_add_test(engine_record_callbacks_tests
  SOURCES RecordCallbacksTest.cpp
  LIBS vkocrengine)
# Text renderings of hand-built page results, read back by xmllint and pugixml.
find_package(pugixml REQUIRED)
vk_add_test(engine_page_renderings_tests
  SOURCES PageRenderingsTest.cpp
  LIBS vkocrengine pugixml::static)
# The API object's page operation and renderings on a drawn page.
vk_add_test(engine_baseapi_output_tests
  SOURCES BaseApiOutputTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS} pugixml::static
  ENV "ENGINE_PYTHON=${ENGINE_PYTHON}")
target_include_directories(engine_baseapi_output_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_baseapi_output_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
vk_add_test(engine_ambiguity_training_tests
  SOURCES AmbiguityTrainingTest.cpp
  LIBS vkocrengine)
# The renderings of a page recognised with the English data.
vk_add_test(engine_recognised_page_tests
  SOURCES RecognisedPageRenderingsTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS} pugixml::static
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "ENGINE_PYTHON=${ENGINE_PYTHON}")
add_dependencies(engine_recognised_page_tests langdata)
target_include_directories(engine_recognised_page_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_recognised_page_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
