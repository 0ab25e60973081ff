# The instance wrapper the OCR library drives the engine through.
target_sources(vkocrengine PRIVATE Engine/preproc_instance.cpp)
