# Learning from whole page images, the classifier's single-blob learning and
# the chopper's segmentation test through the API object with the English data.
vk_add_test(engine_baseapi_learning_tests
  SOURCES BaseApiLearningTest.cpp
  LIBS vkocrengine ${OpenCV_LIBS}
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "ENGINE_PYTHON=${ENGINE_PYTHON}")
add_dependencies(engine_baseapi_learning_tests langdata)
target_include_directories(engine_baseapi_learning_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_baseapi_learning_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
# Box-training samples of drawn pages against the trainer's samples of the same glyphs.
vk_add_test(engine_box_training_agreement_tests
  SOURCES BoxTrainingAgreementTest.cpp
  LIBS vkocrengine vktrainer_core ${OpenCV_LIBS}
  ENV "LANGDATA_DIR=${CMAKE_BINARY_DIR}/langdata" "ENGINE_PYTHON=${ENGINE_PYTHON}")
add_dependencies(engine_box_training_agreement_tests langdata)
target_include_directories(engine_box_training_agreement_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(engine_box_training_agreement_tests PRIVATE ENGINE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
