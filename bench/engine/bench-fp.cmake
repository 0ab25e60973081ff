# The first pass on single words of clean OCR test pages against ocrad and
# gocr on those pages.
find_program(VK_FIRST_PASS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_first_pass SOURCES FirstPassBench.cpp LIBS vkocrengine)
target_include_directories(bench_engine_first_pass PRIVATE ${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests)
target_compile_definitions(bench_engine_first_pass PRIVATE VK_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
  VK_PYTHON="${VK_FIRST_PASS_PYTHON}" VK_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py"
  VK_LANGDATA_DIR="${CMAKE_BINARY_DIR}/langdata")
if(TARGET langdata)
  add_dependencies(bench_engine_first_pass langdata)
endif()
