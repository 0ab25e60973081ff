# The word matcher on the words of clean and touching OCR test pages against
# ocrad and gocr on those pages.
find_program(VK_WORDS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_words SOURCES WordMatchBench.cpp LIBS vkocrengine)
target_include_directories(bench_engine_words PRIVATE ${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests ${CMAKE_SOURCE_DIR}/bench
                                                 ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(bench_engine_words PRIVATE VK_SOURCE_ROOT="${CMAKE_SOURCE_DIR}" VK_PYTHON="${VK_WORDS_PYTHON}"
  VK_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py" VK_LANGDATA_DIR="${CMAKE_BINARY_DIR}/langdata")
if(TARGET langdata)
  add_dependencies(bench_engine_words langdata)
endif()
