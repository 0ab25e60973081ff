list(APPEND VKRN_SOURCES DashStepper.cpp RenderFill.cpp)
