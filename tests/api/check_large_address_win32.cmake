cmake_minimum_required(VERSION 3.25)
# Every program given is marked large-address-aware in its PE header:
#   cmake -DOBJDUMP=... -DPROGRAMS="a.exe;b.exe" -P check_large_address_win32.cmake
set(bad 0)
foreach(p ${PROGRAMS})
  execute_process(COMMAND ${OBJDUMP} -p ${p} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(rc OR NOT out MATCHES "large address aware")
    message("${p}: not large-address-aware")
    math(EXPR bad "${bad} + 1")
  endif()
endforeach()
if(bad GREATER 0)
  message(FATAL_ERROR "${bad} program(s) without the large-address-aware mark")
endif()
