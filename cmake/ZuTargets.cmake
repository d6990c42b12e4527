# The shared library (the product) and a static twin for the tests.
function(zu_add_library_targets)
  # The platform layer alone serves the simulator and the tools as well.
  add_library(zudvr_platform STATIC $<TARGET_OBJECTS:zudvr_platform_objs>)
  target_include_directories(zudvr_platform PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  zu_link_platform_libs(zudvr_platform)

  add_library(zudvr_static STATIC $<TARGET_OBJECTS:zudvr_objs>)
  target_include_directories(zudvr_static PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(zudvr_static PUBLIC ZUDVRNET_BUILD)
  target_link_libraries(zudvr_static PUBLIC zudvr_platform)

  add_library(ZuDvrNet SHARED $<TARGET_OBJECTS:zudvr_objs> $<TARGET_OBJECTS:zudvr_platform_objs>)
  add_library(ZuDvrNet::ZuDvrNet ALIAS ZuDvrNet)
  target_include_directories(ZuDvrNet INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                                $<INSTALL_INTERFACE:include>)
  # What the library itself links stays its own: callers need only the header.
  zu_link_platform_libs(ZuDvrNet PRIVATE)
  if(WIN32)
    zu_configure_win32_dll(ZuDvrNet)
  else()
    set_target_properties(ZuDvrNet PROPERTIES PREFIX "lib" OUTPUT_NAME "ZuDvrNet"
                                              VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    target_link_options(ZuDvrNet PRIVATE
      "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map" "-Wl,--no-undefined")
  endif()
endfunction()

function(zu_link_platform_libs target)
  set(scope PUBLIC)
  if(ARGC GREATER 1)
    set(scope ${ARGV1})
  endif()
  if(WIN32)
    target_link_libraries(${target} ${scope} ws2_32 ole32 rpcrt4 user32)
  else()
    find_package(Threads REQUIRED)
    target_link_libraries(${target} ${scope} Threads::Threads)
  endif()
endfunction()

# Filled in by the Windows build.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/ZuWin32Dll.cmake)
endif()
if(NOT COMMAND zu_configure_win32_dll)
  function(zu_configure_win32_dll target)
  endfunction()
endif()
