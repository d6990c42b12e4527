# What the Windows SDK zip holds beside the DLL, the tools and the MinGW
# import library: an import library for MSVC made from the .def, the
# examples that need nothing but the SDK, the HTML reference of the header,
# and the Python and C# bindings.
find_program(ZU_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(ZU_LLVM_DLLTOOL)
  # -k: callers' _Name@N references resolve to the DLL's plain names.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/ZuDvrNet.lib
    COMMAND ${ZU_LLVM_DLLTOOL} -m i386 -k -d ${PROJECT_BINARY_DIR}/ZuDvrNet.def -D ZuDvrNet.dll
            -l ${PROJECT_BINARY_DIR}/ZuDvrNet.lib
    DEPENDS ZuDvrNet VERBATIM)
  add_custom_target(msvc_import_library ALL DEPENDS ${PROJECT_BINARY_DIR}/ZuDvrNet.lib)
  install(FILES ${PROJECT_BINARY_DIR}/ZuDvrNet.lib DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
else()
  message(WARNING "llvm-dlltool not found (Debian package llvm): the zip gets no ZuDvrNet.lib for MSVC")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/examples/live_to_file.cpp ${PROJECT_SOURCE_DIR}/examples/search_download.cpp
              ${PROJECT_SOURCE_DIR}/examples/config_edit.cpp
        DESTINATION examples COMPONENT Development)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/zip/examples/CMakeLists.txt
              ${CMAKE_CURRENT_LIST_DIR}/package/zip/examples/README.txt
        DESTINATION examples COMPONENT Development)

# The reference, made while the zip is staged.
find_program(ZU_DOXYGEN doxygen)
if(ZU_DOXYGEN)
  set(ZU_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile-zip @ONLY)
  install(CODE "execute_process(COMMAND \"${ZU_DOXYGEN}\" \"${PROJECT_BINARY_DIR}/Doxyfile-zip\"
                                OUTPUT_QUIET RESULT_VARIABLE rc)
                if(rc)
                  message(FATAL_ERROR \"doxygen failed\")
                endif()" COMPONENT Development)
  install(DIRECTORY ${ZU_DOCS_DIR}/html/ DESTINATION doc/html COMPONENT Development)
else()
  message(WARNING "doxygen not found: the zip gets no HTML reference")
endif()

# The bindings' own packaging: the Python wheel with the DLL inside (their
# script), and the C# declarations with their notes.
set(ZU_WHEEL_SCRIPT ${PROJECT_SOURCE_DIR}/bindings/python/build_wheel.sh)
if(EXISTS ${ZU_WHEEL_SCRIPT})
  install(CODE "execute_process(COMMAND bash \"${ZU_WHEEL_SCRIPT}\" \"$<TARGET_FILE:ZuDvrNet>\"
                                        \"${PROJECT_BINARY_DIR}/wheel\" OUTPUT_QUIET RESULT_VARIABLE rc)
                file(GLOB wheels \"${PROJECT_BINARY_DIR}/wheel/zudvrnet-*.whl\")
                if(NOT rc AND wheels)
                  list(GET wheels 0 wheel)
                  file(REMOVE_RECURSE \"${PROJECT_BINARY_DIR}/wheel-win32\")
                  execute_process(COMMAND /usr/bin/python3 \"${CMAKE_CURRENT_LIST_DIR}/package/zip/retag_wheel.py\"
                                          \${wheel} \"${PROJECT_BINARY_DIR}/wheel-win32\"
                                  OUTPUT_VARIABLE wheel OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
                endif()
                if(rc OR NOT wheels)
                  message(WARNING \"the Python wheel could not be built: the zip has none\")
                else()
                  file(INSTALL \${wheel} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/bindings/python\")
                endif()"
          COMPONENT Development)
endif()
foreach(f ZuDvrNet.Native.cs README.md)
  if(EXISTS ${PROJECT_SOURCE_DIR}/bindings/csharp/${f})
    install(FILES ${PROJECT_SOURCE_DIR}/bindings/csharp/${f} DESTINATION bindings/csharp COMPONENT Development)
  endif()
endforeach()
