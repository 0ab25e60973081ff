# `cmake --install <tree> --prefix P`: the shared libraries in P/lib, the
# public headers with the platform headers they need in P/include, vkdoc in
# P/bin, the language data and dictionaries in P/share/vkdoc, and a
# pkg-config file per public library in P/lib/pkgconfig. Installed
# libraries find each other through RUNPATH $ORIGIN; libvkocr finds its data
# from its own place (lib/../share/vkdoc).

# Every library a folder declares with vk_add_library is a product: the
# public libraries and every format plug-in, which the file host loads by
# file name from the kernel's folder. A plug-in a new folder adds is
# installed with them, with no list to keep.
get_property(_vk_products GLOBAL PROPERTY VK_PRODUCT_TARGETS)
set(VK_INSTALL_LIBRARIES)
foreach(target IN LISTS _vk_products ITEMS vkspell2)
  if(TARGET ${target})
    get_target_property(_vk_type ${target} TYPE)
    if(_vk_type STREQUAL "SHARED_LIBRARY")
      list(APPEND VK_INSTALL_LIBRARIES ${target})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES VK_INSTALL_LIBRARIES)
# The build tree has the same layout (lib/, bin/), so the libraries and
# vkdoc carry their installed RUNPATH there too: a target with an install
# RUNPATH otherwise gets a build RUNPATH with an empty entry, which has the
# loader search the current directory for every library.
foreach(lib IN LISTS VK_INSTALL_LIBRARIES)
  if(TARGET ${lib})
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "\$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${lib} LIBRARY DESTINATION lib)
  endif()
endforeach()
if(TARGET vkdoc)
  set_target_properties(vkdoc PROPERTIES INSTALL_RPATH "\$ORIGIN/../lib" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS vkdoc RUNTIME DESTINATION bin)
endif()

# Headers: every public header, the file host's and the bitmap header (the
# road from a picture file to a page), and whatever they include of the
# platform headers, found by following their #include lines.
file(GLOB _vk_public_headers ${CMAKE_SOURCE_DIR}/include/*.h)
set(_vk_pending ${_vk_public_headers}
    ${CMAKE_SOURCE_DIR}/Platform/include/vkfil.h ${CMAKE_SOURCE_DIR}/Platform/include/vkbitmap.h)
set(VK_INSTALL_HEADERS)
while(_vk_pending)
  list(POP_FRONT _vk_pending _vk_header)
  if(_vk_header IN_LIST VK_INSTALL_HEADERS)
    continue()
  endif()
  list(APPEND VK_INSTALL_HEADERS ${_vk_header})
  file(STRINGS ${_vk_header} _vk_lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(_vk_line IN LISTS _vk_lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" _vk_name "${_vk_line}")
    foreach(_vk_dir ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/Platform/include)
      if(EXISTS ${_vk_dir}/${_vk_name})
        list(APPEND _vk_pending ${_vk_dir}/${_vk_name})
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VK_INSTALL_HEADERS})
install(FILES ${VK_INSTALL_HEADERS} DESTINATION include COMPONENT headers)

# Language data (the files the engine opens, not their sources) and the
# converted dictionaries.
install(DIRECTORY ${CMAKE_BINARY_DIR}/langdata/ DESTINATION share/vkdoc/langdata
        FILES_MATCHING PATTERN "VORK.*" PATTERN "plain" EXCLUDE PATTERN "binary" EXCLUDE)
if(VK_SPELL_DICTIONARY_DIR)
  install(DIRECTORY ${VK_SPELL_DICTIONARY_DIR}/ DESTINATION share/vkdoc/spell FILES_MATCHING PATTERN "VORK.*.dic")
endif()

# pkg-config files, relocatable: the prefix is found from the file's place.
function(vk_pkg_config name description requires)
  if(NOT TARGET ${name})
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc)
  file(WRITE ${out}
       "prefix=\${pcfiledir}/../..\nlibdir=\${prefix}/lib\nincludedir=\${prefix}/include\n\n"
       "Name: ${name}\nDescription: ${description}\nVersion: 1.0\n"
       "Requires: ${requires}\nCflags: -I\${includedir}\nLibs: -L\${libdir} -l${name}\n")
  install(FILES ${out} DESTINATION lib/pkgconfig)
endfunction()
vk_pkg_config(vkkrn "vkdoc kernel: memory, files, bitmaps, status texts" "")
vk_pkg_config(vkfil "vkdoc file host: pictures and documents loaded into bitmaps" "vkkrn")
vk_pkg_config(vkdoccore "vkdoc document core" "vkkrn")
vk_pkg_config(vkvkrn "vkdoc vector kernel" "vkkrn")
vk_pkg_config(vkdocwrt "vkdoc document writer: PDF, DOCX, RTF, HTML, EPUB, MOBI, TXT, XLS, ALTO" "vkkrn")
vk_pkg_config(vkocr "vkdoc OCR engine" "vkdocwrt vkkrn")
vk_pkg_config(vkpdfpsengine "vkdoc PDF engine: render, inspect and edit PDF" "vkfil vkkrn")

if(EXISTS ${CMAKE_SOURCE_DIR}/examples/tests/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/examples/tests ${CMAKE_BINARY_DIR}/examples/tests)
endif()
