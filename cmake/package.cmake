# What users download (cmake --build build --target package, CPack):
#   glyphix-tools-<version>-dos.zip
#       INSTALL.COM, WAYFARER.COM, PALETTE.COM and READ.ME: 8.3 names, CR LF
#       text and no top folder, to unzip straight into the game directory
#   glyphix-tools-<version>-posix-<system>-<processor>.tar.gz
#       the three programs, linked statically (build/static) and stripped,
#       and the user's README (packaging/README.md) with the pictures it
#       shows, in one folder
# The version is the project's (CMakeLists.txt); the system and processor
# are CMake's, as uname -s and uname -m name them (the toolchain files in
# cmake/ set them for the other processors).
# Each archive is one install component; cmake/package_generator.cmake
# gives each generator its own.  The components are left out of a plain
# cmake --install, which installs the distribution folder instead.

set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)

# The DOS read-me, written with LF in the tree and given CR LF here.
set(DOS_README_SOURCE ${PROJECT_SOURCE_DIR}/packaging/READ.ME)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DOS_README_SOURCE})
file(READ ${DOS_README_SOURCE} dos_readme)
string(REPLACE "\n" "\r\n" dos_readme "${dos_readme}")
file(WRITE ${PACKAGE_DIR}/READ.ME "${dos_readme}")

set(package_components)
if(STATIC_PROGRAMS)
  install(TARGETS installer_static wayfarer_static palette_static RUNTIME DESTINATION . COMPONENT posix EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.md DESTINATION . COMPONENT posix EXCLUDE_FROM_ALL)
  # The user's README shows the terminal pictures from pictures/, beside it.
  install(FILES ${PROJECT_SOURCE_DIR}/scripts/pictures/terminal-install.png
                ${PROJECT_SOURCE_DIR}/scripts/pictures/terminal-wayfarer.png
                ${PROJECT_SOURCE_DIR}/scripts/pictures/terminal-wayfarer-palette.png
          DESTINATION pictures COMPONENT posix EXCLUDE_FROM_ALL)
  list(APPEND package_components posix)
endif()
if(DOS_BUILT)
  install(FILES ${DIST_DIR}/INSTALL.COM ${DIST_DIR}/WAYFARER.COM ${DIST_DIR}/PALETTE.COM ${PACKAGE_DIR}/READ.ME
          DESTINATION . COMPONENT dos EXCLUDE_FROM_ALL)
  list(APPEND package_components dos)
endif()

set(CPACK_PACKAGE_NAME glyphix)
set(CPACK_PACKAGE_VENDOR "Glyphix tools")
set(CPACK_GENERATOR)
if(DOS_BUILT)
  list(APPEND CPACK_GENERATOR ZIP)
endif()
if(STATIC_PROGRAMS)
  list(APPEND CPACK_GENERATOR TGZ)
endif()
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${package_components})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_ARCHIVE_DOS_FILE_NAME glyphix-tools-${PROJECT_VERSION}-dos)
set(CPACK_ARCHIVE_POSIX_FILE_NAME glyphix-tools-${PROJECT_VERSION}-posix-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
# The POSIX archive's folder.
set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_POSIX_FILE_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_generator.cmake)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
