vk_add_bench(bench_engine_adaption SOURCES AdaptionBench.cpp LIBS vkocrengine)
target_include_directories(bench_engine_adaption PRIVATE ${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests ${CMAKE_SOURCE_DIR}/bench
                                                     ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(bench_engine_adaption PRIVATE VK_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
                                                         VK_LANGDATA_DIR="${CMAKE_BINARY_DIR}/langdata")
if(TARGET langdata)
  add_dependencies(bench_engine_adaption langdata)
endif()
