# Installation, the CMake package, pkg-config and the release archives.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZuDvrNet)

install(TARGETS ZuDvrNet EXPORT ZuDvrNetTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ZuDvrNet.h ${PROJECT_SOURCE_DIR}/include/ZuDvrNetCatalogue.def DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ZuDvrNetTargets NAMESPACE ZuDvrNet:: DESTINATION ${ZU_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/ZuDvrNetConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ZuDvrNetConfig.cmake INSTALL_DESTINATION ${ZU_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZuDvrNetConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZuDvrNetConfig.cmake ${PROJECT_BINARY_DIR}/ZuDvrNetConfigVersion.cmake
        DESTINATION ${ZU_CMAKE_DIR})
# find_package(ZuDvrNet) also works against the build tree.
export(EXPORT ZuDvrNetTargets NAMESPACE ZuDvrNet:: FILE ${PROJECT_BINARY_DIR}/ZuDvrNetTargets.cmake)

# Relative to the .pc file, so an install under any --prefix is found.
file(RELATIVE_PATH ZU_PC_TO_PREFIX /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/zudvrnet.pc.in ${PROJECT_BINARY_DIR}/zudvrnet.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zudvrnet.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(WIN32)
  # The .def lets MSVC users make their own import library:
  #   lib /def:ZuDvrNet.def /machine:x86 /out:ZuDvrNet.lib
  install(FILES ${CMAKE_BINARY_DIR}/ZuDvrNet.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET zudvr)
  set_target_properties(zudvr PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS zudvr zudvr-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_NAME zudvrnet)
set(CPACK_PACKAGE_VENDOR "ZuDvrNet")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client library for networked digital video recorders")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZuDvrNet maintainers")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)
