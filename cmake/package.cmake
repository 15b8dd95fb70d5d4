# What users download (cmake --build build --target package, CPack):
#   glyphix-tools-<version>-dos.zip
#       INSTALL.COM, WAYFARER.COM, PALETTE.COM and READ.ME: 8.3 names, CR LF
#       text and no top folder, to unzip straight into the game directory
#   glyphix-tools-<version>-posix-<system>.tar.gz
#       the three programs, stripped, and the README with the pictures it
#       shows, in one folder
# The version is the project's (CMakeLists.txt).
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

install(TARGETS installer wayfarer palette RUNTIME DESTINATION . COMPONENT posix EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT posix EXCLUDE_FROM_ALL)
# The README links its pictures by their place in the source tree: they
# keep that place in the archive.
file(GLOB readme_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/pictures/*.png)
install(FILES ${readme_pictures} DESTINATION scripts/pictures COMPONENT posix EXCLUDE_FROM_ALL)
set(package_components posix)
if(DOS_BUILT)
  install(FILES ${DIST_DIR}/INSTALL.COM ${DIST_DIR}/WAYFARER.COM ${DIST_DIR}/PALETTE.COM ${PACKAGE_DIR}/READ.ME
          DESTINATION . COMPONENT dos EXCLUDE_FROM_ALL)
  list(APPEND package_components dos)
endif()

set(CPACK_PACKAGE_NAME glyphix)
set(CPACK_PACKAGE_VENDOR "Glyphix tools")
if(DOS_BUILT)
  set(CPACK_GENERATOR ZIP TGZ)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${package_components})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_ARCHIVE_DOS_FILE_NAME glyphix-tools-${PROJECT_VERSION}-dos)
set(CPACK_ARCHIVE_POSIX_FILE_NAME glyphix-tools-${PROJECT_VERSION}-posix-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
# The POSIX archive's folder.
set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_POSIX_FILE_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_generator.cmake)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
