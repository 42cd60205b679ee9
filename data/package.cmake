# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package, made by CPack from the install rules: `make deb` (or `cpack -G DEB` in a
# build folder). Its version is the project's; its library dependencies are computed from the
# binaries by dpkg-shlibdeps. Desktop and MIME databases are updated by the triggers the
# system's own packages hold on the folders the files go to, so it has no maintainer scripts.

# NEWS opens with the newest release, which must be this version: the package's changelog is
# made from that entry.
file(STRINGS ${CMAKE_SOURCE_DIR}/NEWS lumora_news_head LIMIT_COUNT 1)
set(lumora_news_expected "Lumora Viewer 99 ${PROJECT_VERSION} (Build ${LUMORA_BUILD}), ${LUMORA_RELEASE_DATE}")
if(NOT lumora_news_head STREQUAL lumora_news_expected)
  message(FATAL_ERROR "NEWS must open with \"${lumora_news_expected}\", not \"${lumora_news_head}\"")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora-viewer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Lumora Viewer developers <${LUMORA_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast picture viewer with a folder browser and slideshows")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMORA_HOME_PAGE})
# The extended description; CPack puts the summary above it and indents it as Debian wants.
set(CPACK_PACKAGE_DESCRIPTION
    "Lumora Viewer 99 shows the pictures of a folder one click at a time: a
browsing panel lists the folder's pictures, and the pane beside it shows the
chosen one stretched, fitted or at its actual size, with a full-screen view,
two slideshows, copying into picture folders, the trash, the clipboard and
the desktop's wallpaper.

It reads BMP, GIF, JPEG, ICO, CUR, WMF, EMF, PNG, WebP and TIFF pictures,
telling the format from the content; metafiles are drawn in a bounded helper
process.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries do not link but load or run: Qt's X11 and Wayland platform plugins and its
# image plugins, libjpeg and giflib (loaded when a picture first needs them) and the launcher's
# xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, qt6-image-formats-plugins, libjpeg62-turbo, libgif7, xdg-utils")
# The fonts of the banners and the controls, and the glyphs metafiles' text asks for
# (Wingdings' pictographs, Chinese and Japanese, a Symbol-encoded face).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-liberation2, fonts-symbola, fonts-wqy-zenhei, fonts-urw-base35")
# Debian's conventions the install rules leave to packaging: compressed manual pages, the
# copyright file and the changelog in the package's documentation folder.
set(LUMORA_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/data/deb-staging.cmake)
set(CPACK_LUMORA_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_LUMORA_RELEASE_DATE ${LUMORA_RELEASE_DATE})
include(CPack)

add_custom_target(deb COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
                  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                  COMMENT "Building the Debian package in ${CPACK_PACKAGE_DIRECTORY}")
add_dependencies(deb lumora-viewer lumora-metafile)
