# `cpack -G DEB` in the build tree: one .deb with the runtime and the development files of every component.
set(CPACK_PACKAGE_NAME "qorsurfacicmanipulators")
set(CPACK_PACKAGE_VENDOR "QORSurfacicManipulators developers")
set(CPACK_PACKAGE_CONTACT "QORSurfacicManipulators developers <qor-dev@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libdevel")
# The libraries need Cairo and libpng, the viewer SDL2; the CMake package finds Cairo and libpng again, so the
# development files need theirs and pkg-config.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libcairo2, libpng16-16, libsdl2-2.0-0, libcairo2-dev, libpng-dev, pkg-config")
# A shlibs file and the ldconfig trigger, as for any Debian package of shared libraries.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/packages")
include(CPack)
