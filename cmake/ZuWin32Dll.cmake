# The Windows DLL: plain export names from a .def file that is generated from
# the public header, so the header stays the one list of exports.

# Stack bytes of one argument passed by value (what the @N of a __stdcall
# name counts).
function(zu_argument_bytes param out)
  string(STRIP "${param}" p)
  if(p STREQUAL "void" OR p STREQUAL "")
    set(${out} 0 PARENT_SCOPE)
  elseif(p MATCHES "\\*")
    set(${out} 4 PARENT_SCOPE)
  elseif(p MATCHES "^(const )?(int32_t|uint32_t|int16_t|uint16_t|int8_t|uint8_t|ZuUserWord|DeviceHandle|ZuWindowHandle|RealDataCallback|FileDataCallback|RecordDataCallback|TalkDataCallback) ")
    set(${out} 4 PARENT_SCOPE)
  elseif(p MATCHES "^DvrDate ")
    set(${out} 8 PARENT_SCOPE)
  elseif(p MATCHES "^ZuSystemTime ")
    set(${out} 16 PARENT_SCOPE)
  else()
    message(FATAL_ERROR "export argument of unknown size: '${p}'")
  endif()
endfunction()

# Written only when changed, so an unchanged header relinks nothing.
function(zu_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# Reads the ZU_API declarations of header and writes:
#   def_file    LIBRARY/EXPORTS with the linker's names (Name@N for __stdcall)
#   names_file  ZU_EXPORT(name, convention, stack bytes) lines for C code
function(zu_write_export_files header def_file names_file)
  file(READ ${header} text)
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  string(REGEX MATCHALL "\nZU_API [^;]*\\)" decls "${text}")
  set(def "; Generated from ZuDvrNet.h; the DLL exports the names without @N.\nLIBRARY ZuDvrNet.dll\nEXPORTS\n")
  set(names "/* Generated from ZuDvrNet.h: every export, its convention and argument bytes. */\n")
  set(count 0)
  foreach(d IN LISTS decls)
    string(REGEX REPLACE "[ \t\r\n]+" " " d "${d}")
    if(NOT d MATCHES "(ZU_STDCALL|ZU_CDECL)[ ]*\\*?[ ]*((ZU_DVR_NET_|ZU_SRDK_)[A-Za-z0-9_]+)\\((.*)\\)$")
      message(FATAL_ERROR "unexpected export declaration: ${d}")
    endif()
    set(conv ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(params "${CMAKE_MATCH_4}")
    string(REPLACE "," ";" params "${params}")
    set(bytes 0)
    foreach(p IN LISTS params)
      zu_argument_bytes("${p}" b)
      math(EXPR bytes "${bytes} + ${b}")
    endforeach()
    if(conv STREQUAL "ZU_STDCALL")
      string(APPEND def "    ${name}@${bytes}\n")
      string(APPEND names "ZU_EXPORT(${name}, stdcall, ${bytes})\n")
    else()
      string(APPEND def "    ${name}\n")
      string(APPEND names "ZU_EXPORT(${name}, cdecl, ${bytes})\n")
    endif()
    math(EXPR count "${count} + 1")
  endforeach()
  if(NOT count EQUAL 132)
    message(FATAL_ERROR "ZuDvrNet.h declares ${count} exports, not 132")
  endif()
  zu_write_if_changed(${def_file} "${def}")
  zu_write_if_changed(${names_file} "${names}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
endfunction()

function(zu_configure_win32_dll target)
  set(header ${PROJECT_SOURCE_DIR}/include/ZuDvrNet.h)
  set(def ${CMAKE_BINARY_DIR}/ZuDvrNet.def)
  set(ZU_EXPORT_NAMES_FILE ${CMAKE_BINARY_DIR}/generated/zu_export_names.inc CACHE INTERNAL "")
  zu_write_export_files(${header} ${def} ${ZU_EXPORT_NAMES_FILE})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ZuDvrNet)
  # VERSIONINFO: the file version is the project version, which the version
  # export reports as well.
  enable_language(RC)
  set(PROJECT_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/ZuDvrNet.rc.in ${CMAKE_BINARY_DIR}/ZuDvrNet.rc @ONLY)
  target_sources(${target} PRIVATE ${def} ${CMAKE_BINARY_DIR}/ZuDvrNet.rc)
  # --kill-at drops the @N from the exported names.  The linker's own import
  # library would then lose the @N the callers' objects ask for, so the
  # import library comes from the .def instead.
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${def} --dllname ZuDvrNet.dll
            --output-lib $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
endfunction()
