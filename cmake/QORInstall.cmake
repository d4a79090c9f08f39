# What `cmake --install` puts in the prefix, in four components:
#   Runtime              the plug-in's shared library, its message catalogs and icon frames, the licence and changes
#   Development          the plug-in's headers and link, the CMake package and the pkg-config file
#   Platform             the reference host's shared library, and the player and the viewer that run on it
#   PlatformDevelopment  the reference host's headers and link, with its own export set
# A host that brings its own platform installs without the two Platform ones (cmake --install ... --component
# Runtime, then --component Development). cpack makes a runtime and a development .deb of them
# (cmake/QORPackaging.cmake).
include(CMakePackageConfigHelpers)

set(QOR_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/QORSurfacicManipulators")

# Installed programs and libraries find their libraries beside themselves, whatever the prefix becomes.
file(RELATIVE_PATH qor_lib_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
set_target_properties(QORPlatform QORSurfacicManipulators PROPERTIES INSTALL_RPATH "$ORIGIN")
foreach(program qor_player qor_viewer)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${qor_lib_from_bin}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Platform)
  endif()
endforeach()

# The reference host.
install(TARGETS QORPlatform EXPORT QORPlatformTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Platform NAMELINK_COMPONENT PlatformDevelopment
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/QORPlatform)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/QORPlatform
        COMPONENT PlatformDevelopment FILES_MATCHING PATTERN "*.h")
install(EXPORT QORPlatformTargets NAMESPACE QORSurfacicManipulators:: DESTINATION ${QOR_CMAKE_INSTALL_DIR}
        COMPONENT PlatformDevelopment)

# The plug-in.
install(TARGETS QORSurfacicManipulators EXPORT QORSurfacicManipulatorsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/QORSurfacicManipulators)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/QORSurfacicManipulators
        COMPONENT Development FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/msg ${PROJECT_SOURCE_DIR}/resources/icons
        DESTINATION ${QOR_DATA_SUBDIR} COMPONENT Runtime)
install(EXPORT QORSurfacicManipulatorsTargets NAMESPACE QORSurfacicManipulators:: DESTINATION ${QOR_CMAKE_INSTALL_DIR}
        COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QORSurfacicManipulatorsConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QORSurfacicManipulatorsConfig.cmake
                              INSTALL_DESTINATION ${QOR_CMAKE_INSTALL_DIR} PATH_VARS QOR_DATA_SUBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QORSurfacicManipulatorsConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QORSurfacicManipulatorsConfig.cmake
              ${PROJECT_BINARY_DIR}/QORSurfacicManipulatorsConfigVersion.cmake
        DESTINATION ${QOR_CMAKE_INSTALL_DIR} COMPONENT Development)

# pkg-config: paths relative to the .pc file's own place, so that a moved prefix still works.
file(RELATIVE_PATH QOR_PC_PREFIX_FROM_PCDIR "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/QORSurfacicManipulators.pc.in
               ${PROJECT_BINARY_DIR}/QORSurfacicManipulators.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/QORSurfacicManipulators.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)

include(${PROJECT_SOURCE_DIR}/cmake/QORPackaging.cmake)
