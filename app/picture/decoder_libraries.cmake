# SPDX-License-Identifier: GPL-2.0-or-later
# The sonames of the libjpeg and giflib found (libjpeg.so.62, libgif.so.7 on Debian 12), which
# app/picture/decoder_libraries.cpp loads when a picture first needs them: `target` gets their
# headers and the names, not the libraries.
function(lumora_decoder_libraries target)
  foreach(kind JPEG GIF)
    list(GET ${kind}_LIBRARIES 0 library)
    get_filename_component(real ${library} REALPATH)
    get_filename_component(file ${real} NAME)
    if(NOT file MATCHES "^(lib[^.]+\\.so\\.[0-9]+)")
      message(FATAL_ERROR "cannot tell the soname of ${library} (${file})")
    endif()
    target_compile_definitions(${target} PRIVATE LUMORA_${kind}_SONAME="${CMAKE_MATCH_1}")
    target_include_directories(${target} PRIVATE ${${kind}_INCLUDE_DIRS})
  endforeach()
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
