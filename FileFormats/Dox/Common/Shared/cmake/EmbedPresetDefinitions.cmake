# Run at build time: takes the DrawingML preset shape definitions out of the
# installed Apache POI jar (it carries the standard's own file unchanged) and
# writes them as one constant text.
#   -DJAR=<poi.jar> -DWORK=<dir> -DOUT=<generated .cpp>
set(_member org/apache/poi/sl/draw/geom/presetShapeDefinitions.xml)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(ARCHIVE_EXTRACT INPUT ${JAR} DESTINATION ${WORK} PATTERNS ${_member})
if(NOT EXISTS ${WORK}/${_member})
  message(FATAL_ERROR "${JAR} holds no ${_member}")
endif()
file(READ ${WORK}/${_member} _text)
string(FIND "${_text}" ")vkdml\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "the preset definitions contain the literal's delimiter")
endif()
string(LENGTH "${_text}" _length)
file(WRITE ${OUT}.tmp "// Generated at build time from ${JAR}; do not edit.\n#include \"DmlPresetDefinitions.h\"\n\nextern const char kDmlPresetDefinitionsText[] = R\"vkdml(${_text})vkdml\";\nextern const unsigned kDmlPresetDefinitionsSize = ${_length};\n")
file(RENAME ${OUT}.tmp ${OUT})
