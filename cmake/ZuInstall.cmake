# Installation, the CMake package, pkg-config and the release archives.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZuDvrNet)

# Components as a distribution splits them: Runtime (the shared library),
# Development (header, catalogue, import library, CMake package, .pc),
# Tools (zudvr, zudvr-sim, their manual pages and completion), and the
# gateway's own.
install(TARGETS ZuDvrNet EXPORT ZuDvrNetTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ZuDvrNet.h ${PROJECT_SOURCE_DIR}/include/ZuDvrNetCatalogue.def
              ${PROJECT_SOURCE_DIR}/include/ZuDvrNetCatalogue.h ${PROJECT_SOURCE_DIR}/include/ZuDvrNet.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(EXPORT ZuDvrNetTargets NAMESPACE ZuDvrNet:: DESTINATION ${ZU_CMAKE_DIR} COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/ZuDvrNetConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ZuDvrNetConfig.cmake INSTALL_DESTINATION ${ZU_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZuDvrNetConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZuDvrNetConfig.cmake ${PROJECT_BINARY_DIR}/ZuDvrNetConfigVersion.cmake
        DESTINATION ${ZU_CMAKE_DIR} COMPONENT Development)
# find_package(ZuDvrNet) also works against the build tree.
export(EXPORT ZuDvrNetTargets NAMESPACE ZuDvrNet:: FILE ${PROJECT_BINARY_DIR}/ZuDvrNetTargets.cmake)

# Relative to the .pc file, so an install under any --prefix is found.
file(RELATIVE_PATH ZU_PC_TO_PREFIX /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/zudvrnet.pc.in ${PROJECT_BINARY_DIR}/zudvrnet.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zudvrnet.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

if(WIN32)
  # The .def, and an import library for MSVC made from it (see the zip).
  install(FILES ${CMAKE_BINARY_DIR}/ZuDvrNet.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()
if(TARGET zudvr)
  set_target_properties(zudvr PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS zudvr zudvr-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ZuPackage.cmake)
