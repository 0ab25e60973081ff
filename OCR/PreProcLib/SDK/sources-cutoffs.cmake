# Class cut-offs ("pffmtable") of the static classifier.
target_sources(vkocrengine PRIVATE classify/class_cutoffs.cpp)
