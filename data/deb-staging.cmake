# SPDX-License-Identifier: GPL-2.0-or-later
# Run by CPack on the staged files before it packs them: Debian's documentation files and
# compressed manual pages. CPACK_TEMPORARY_INSTALL_DIRECTORY is the staged root.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_LUMORA_SOURCE_DIR}/copyright ${doc}/copyright)

# The newest NEWS entry as a Debian changelog entry: its "  * " lines and their continuations.
file(STRINGS ${CPACK_LUMORA_SOURCE_DIR}/NEWS news)
set(entry "")
set(started OFF)
foreach(line IN LISTS news)
  if(line MATCHES "^  ")
    string(APPEND entry "${line}\n")
    set(started ON)
  elseif(started AND line MATCHES "^[^ ]")
    break()
  endif()
endforeach()
execute_process(COMMAND date -u -R -d "${CPACK_LUMORA_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${doc}/changelog
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n${entry}\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${stamp}\n")

file(GLOB_RECURSE pages ${root}/share/man/*.[1-9])
foreach(file IN LISTS pages ITEMS ${doc}/changelog)
  execute_process(COMMAND gzip -9n -f ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
