# Installs the build into a scratch prefix and builds a user's program
# against it, once through the CMake package and once through pkg-config,
# then against the build tree; each program must run and report VERSION.
#   -DBUILD=<build dir> -DSRC=<consumer sources> -DWORK=<scratch dir>
#   -DVERSION=<expected> -DCC=<C compiler> -DGEN=<generator>
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_version program)
  run(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${ARGN}" ${program})
  if(NOT out STREQUAL "ZuDvrNet ${VERSION}\n")
    message(FATAL_ERROR "${program} printed '${out}'")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(f include/ZuDvrNet.h include/ZuDvrNetCatalogue.def include/ZuDvrNetCatalogue.h include/ZuDvrNet.hpp)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB_RECURSE sonames ${prefix}/lib*/libZuDvrNet.so.1)
if(NOT sonames)
  message(FATAL_ERROR "libZuDvrNet.so.1 not installed")
endif()
list(GET sonames 0 soname)
get_filename_component(libdir ${soname} DIRECTORY)

# The CMake package of the install tree.
run(${CMAKE_COMMAND} -S ${SRC} -B ${WORK}/by-package -G ${GEN} -DCMAKE_C_COMPILER=${CC}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK}/by-package)
expect_version(${WORK}/by-package/consumer ${libdir})

# pkg-config of the install tree.
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig pkg-config --cflags --libs zudvrnet)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} ${SRC}/main.c ${flags} -o ${WORK}/consumer-pc)
expect_version(${WORK}/consumer-pc ${libdir})
# The C++ wrapper's example, built against the install tree alone.
run(${CXX} -std=c++17 ${EXAMPLE} ${flags} -pthread -o ${WORK}/wrapper-tour)

# The build tree's own package.
run(${CMAKE_COMMAND} -S ${SRC} -B ${WORK}/by-build-tree -G ${GEN} -DCMAKE_C_COMPILER=${CC}
    -DZuDvrNet_DIR=${BUILD})
run(${CMAKE_COMMAND} --build ${WORK}/by-build-tree)
expect_version(${WORK}/by-build-tree/consumer "")
message(STATUS "installed tree used through the CMake package and pkg-config")
