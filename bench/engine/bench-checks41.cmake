# Text ordering of an A4 OCR test page carrying 30,000 noise dots.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
find_program(VK_NOISE_DOT_PAGE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_noise_dot_page SOURCES NoiseDotPageBench.cpp LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(bench_engine_noise_dot_page SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_include_directories(bench_engine_noise_dot_page PRIVATE ${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests)
target_compile_definitions(bench_engine_noise_dot_page PRIVATE VK_PYTHON="${VK_NOISE_DOT_PAGE_PYTHON}"
  ENGINE_TEST_DIR="${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests"
  ENGINE_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
