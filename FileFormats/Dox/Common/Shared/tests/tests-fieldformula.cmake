vk_add_test(dox_shared_field_formula SOURCES FieldFormulaTest.cpp LIBS vk_dox_shared)
# Anchors: python3's eval of generated arithmetic and LibreOffice Calc's
# values of a flat-ODF spreadsheet, both written by field_formula_anchors.py.
if(EXISTS /usr/bin/python3)
  set(FIELD_FORMULA_PYTHON /usr/bin/python3)
else()
  find_program(FIELD_FORMULA_PYTHON python3 REQUIRED)
endif()
vk_add_test(dox_shared_field_formula_anchors SOURCES FieldFormulaAnchorTest.cpp LIBS vk_dox_shared
  ENV VK_PYTHON=${FIELD_FORMULA_PYTHON} VK_FIELD_FORMULA_SCRIPTS=${CMAKE_CURRENT_SOURCE_DIR})
