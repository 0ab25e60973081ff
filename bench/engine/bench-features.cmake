vk_add_bench(bench_engine_features SOURCES FeaturesBench.cpp LIBS vkocrengine)
target_include_directories(bench_engine_features PRIVATE ${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests ${CMAKE_SOURCE_DIR}/bench
                                                    ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(bench_engine_features PRIVATE VK_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
