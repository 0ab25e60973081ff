# Shape tests and outline measurements of the character classifier, second set.
target_sources(vkocrengine PRIVATE
  wordrec/profile_features.cpp
  wordrec/arch_leg_tests.cpp
  wordrec/diagonal_stroke_tests.cpp
  wordrec/bar_arm_tests.cpp
  wordrec/outline_measures.cpp
  wordrec/f_tests.cpp
  wordrec/t_verdict.cpp
  wordrec/bowl_letter_tests.cpp
  wordrec/hole_centre_tests.cpp
  wordrec/edge_run_tests.cpp
  wordrec/ink_sum_tests.cpp
  wordrec/punctuation_tests.cpp
  wordrec/m_tests.cpp
  wordrec/three_five_s_tests.cpp
  wordrec/v_y_tests.cpp
)
