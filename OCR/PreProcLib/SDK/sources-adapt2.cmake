# Adaptive classification, the classifier's set-up and adaptive learning.
target_sources(vkocrengine PRIVATE
  classify/adaptmatch.cpp
  classify/classifier_setup.cpp
  classify/adapt_learning.cpp
)
