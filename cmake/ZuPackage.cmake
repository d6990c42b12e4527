# The release packages.  Linux: Debian packages split as distributions do,
# each stripped with its debug symbols in a -dbgsym package, with Depends
# from dpkg-shlibdeps; and one stripped .tar.gz.  Windows: the SDK zip.
set(CPACK_PACKAGE_NAME zudvrnet)
set(CPACK_PACKAGE_VENDOR "ZuDvrNet")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client library for networked digital video recorders")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZuDvrNet maintainers <maintainers@users.noreply.c-seed-8d8b6151.example>")
# Per generator: the archives are stripped as they are made; the Debian
# packages keep the symbols for their -dbgsym packages and strip then.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package/CPackPerGenerator.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  include(${CMAKE_CURRENT_LIST_DIR}/ZuWindowsZip.cmake OPTIONAL)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR TGZ DEB)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)  # one archive of everything
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tools need the library of this build, which dpkg-shlibdeps finds here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzudvrnet1)
# ldconfig runs by its trigger, as Debian's own libraries have it, not from
# maintainer scripts (these stand in for the ones CPack would write).
set(ZU_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/package/debian)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${ZU_DEBIAN_DIR}/triggers ${ZU_DEBIAN_DIR}/postinst ${ZU_DEBIAN_DIR}/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "client library for networked digital video recorders\nOpens recorders, streams channels live, talks, searches, downloads and\nreplays recordings, takes snapshots, steers PTZ cameras, reads and writes\nevery setting, upgrades firmware and finds recorders and alarms on the LAN.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzudvrnet-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "client library for networked digital video recorders (development files)\nThe header ZuDvrNet.h, the settings catalogue ZuDvrNetCatalogue.def with its\nfunction types ZuDvrNetCatalogue.h, the C++ wrapper ZuDvrNet.hpp, the CMake\npackage (find_package(ZuDvrNet)) and pkg-config's zudvrnet.pc.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zudvr)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "command-line client and simulator for networked digital video recorders\nzudvr does the library's work from a shell: live streams, recordings, settings,\ndevice commands, firmware upgrades and LAN discovery; zudvr-sim simulates a\nrecorder for tests and development without one.")

set(CPACK_DEBIAN_GATEWAY_PACKAGE_NAME zudvr-gateway)
set(CPACK_DEBIAN_GATEWAY_PACKAGE_SECTION video)
set(CPACK_COMPONENT_GATEWAY_DEPENDS Runtime)
set(CPACK_COMPONENT_GATEWAY_DESCRIPTION
    "gateway re-serving networked digital video recorders\nA service that re-serves recorders as RTSP streams, an HTTP/JSON API and\nevents.")

# Every package carries its copyright and changelog, and the lintian
# overrides of its own with their reasons.
string(TIMESTAMP ZU_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)  # SOURCE_DATE_EPOCH when set
configure_file(${ZU_DEBIAN_DIR}/changelog.in ${PROJECT_BINARY_DIR}/package/changelog.Debian @ONLY)
find_program(ZU_GZIP gzip REQUIRED)
execute_process(COMMAND ${ZU_GZIP} -9nf ${PROJECT_BINARY_DIR}/package/changelog.Debian)
get_cmake_property(ZU_COMPONENTS COMPONENTS)
foreach(component IN LISTS ZU_COMPONENTS)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  if(NOT package)
    message(FATAL_ERROR "install component ${component} has no Debian package (cmake/ZuPackage.cmake)")
  endif()
  install(FILES ${ZU_DEBIAN_DIR}/copyright ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  set(overrides ${CMAKE_CURRENT_LIST_DIR}/package/lintian/${package})
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
  endif()
endforeach()

include(CPack)
