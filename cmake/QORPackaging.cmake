# `cpack -G DEB` in the build tree: two packages, split as Debian splits a shared library,
#   libqorsurfacicmanipulators1     the Runtime and Platform components: the two shared libraries, the resources,
#                                   the player and the viewer
#   libqorsurfacicmanipulators-dev  the Development and PlatformDevelopment components: headers, links, the CMake
#                                   package and the pkg-config file
set(CPACK_PACKAGE_NAME "qorsurfacicmanipulators")
set(CPACK_PACKAGE_VENDOR "QORSurfacicManipulators developers")
set(CPACK_PACKAGE_CONTACT "QORSurfacicManipulators developers <qor-dev@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/packages")

# One package per group. Only these components: whatever a dependency's own install rules add stays out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL Runtime Platform Development PlatformDevelopment)
set(CPACK_COMPONENT_RUNTIME_GROUP libs)
set(CPACK_COMPONENT_PLATFORM_GROUP libs)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP dev)
set(CPACK_COMPONENT_PLATFORMDEVELOPMENT_GROUP dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The runtime package is named after the soname, so that a later incompatible version installs beside it. Its
# dependencies are read from the binaries (dpkg-shlibdeps): Cairo, libpng, SDL2 for the viewer, the C++ runtime.
# The shlibs file lets other packages' binaries depend on it the same way; with it comes the ldconfig trigger.
set(qor_runtime_package "libqorsurfacicmanipulators${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_LIBS_PACKAGE_NAME "${qor_runtime_package}")
set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_LIBS_DESCRIPTION "${PROJECT_DESCRIPTION}: shared libraries, resources, player and viewer")
set(CPACK_DEBIAN_LIBS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

# The development package goes with the runtime package of the same version; its CMake package finds Cairo
# (through pkg-config) and libpng again, so it needs their development files.
set(CPACK_DEBIAN_DEV_PACKAGE_NAME "libqorsurfacicmanipulators-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_DEV_DESCRIPTION "${PROJECT_DESCRIPTION}: headers, CMake package and pkg-config file")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${qor_runtime_package} (= ${PROJECT_VERSION}), libcairo2-dev, libpng-dev, pkg-config")
include(CPack)
