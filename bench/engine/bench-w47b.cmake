# Word making against ocrad's whole-page time on an OCR test page.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
find_program(VK_WORDMAKING_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_word_making SOURCES WordMakingBench.cpp LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(bench_engine_word_making SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(bench_engine_word_making PRIVATE VK_PYTHON="${VK_WORDMAKING_PYTHON}"
  VK_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
