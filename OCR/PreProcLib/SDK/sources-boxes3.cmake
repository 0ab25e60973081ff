# Learning from whole page images and the chopper's segmentation test of the
# API object; the classifier's single-blob learning.
target_sources(vkocrengine PRIVATE classify/blob_learning.cpp api/baseapi_learning.cpp api/baseapi_chop_test.cpp)
