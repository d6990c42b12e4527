# The names of the exports the public header declares, sorted, in `expected`.
file(STRINGS ${HEADER} decls REGEX "^ZU_API")
set(expected "")
foreach(d ${decls})
  string(REGEX MATCH "(ZU_DVR_NET_|ZU_SRDK_)[A-Za-z0-9_]+" name "${d}")
  list(APPEND expected ${name})
endforeach()
list(SORT expected)
list(LENGTH expected n_expected)
if(NOT n_expected EQUAL 132)
  message(FATAL_ERROR "header declares ${n_expected} exports, not 132")
endif()

# Fails unless the sorted list named by actual_var equals the header's names.
function(zu_expect_exports actual_var)
  if(NOT "${${actual_var}}" STREQUAL "${expected}")
    message(FATAL_ERROR "exported names differ from the header:\nactual: ${${actual_var}}\nexpected: ${expected}")
  endif()
endfunction()
