vk_add_bench(bench_engine_bitmaps SOURCES BitmapReduceBench.cpp LIBS vkocrengine vkkrn)
