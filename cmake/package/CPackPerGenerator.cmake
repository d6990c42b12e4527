# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_STRIP_FILES OFF)  # the -dbgsym packages take the symbols, then the files are stripped
  # Each package's synopsis is the first line of its component's description.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
else()
  set(CPACK_STRIP_FILES ON)
endif()
