# Page adaption: character samples, their clusters and the word tests against them.
target_sources(vkocrengine PRIVATE ccmain/char_samples.cpp ccmain/sample_clustering.cpp ccmain/page_adaption.cpp)
