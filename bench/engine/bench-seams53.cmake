# The seams bench also routes each blob through the chop improvement step,
# reading with the English language data (certainties as the chop loop sees them).
target_compile_definitions(bench_engine_seams PRIVATE VK_LANGDATA_DIR="${CMAKE_BINARY_DIR}/langdata")
if(TARGET langdata)
  add_dependencies(bench_engine_seams langdata)
endif()
