# Installs the build into a fresh prefix, then builds and runs the consumer
# programs against that prefix alone: once with find_package(Quillet), once with
# the flags pkg-config gives. Arguments (-D): BUILD, CONSUMER, WORK, CC, CXX,
# GENERATOR, FLAGS (compile and link flags the build itself uses, e.g. sanitizers).
cmake_minimum_required(VERSION 3.16)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

# Layout: the shared library under its SONAME, the headers, the tool, the packages.
file(GLOB libdirs LIST_DIRECTORIES true ${prefix}/lib ${prefix}/lib64 ${prefix}/lib/*-linux-gnu)
foreach(dir ${libdirs})
  if(EXISTS ${dir}/pkgconfig/quillet.pc)
    set(libdir ${dir})
  endif()
endforeach()
if(NOT libdir)
  message(FATAL_ERROR "no quillet.pc under ${prefix}")
endif()
foreach(f include/quillet/quillet.h include/quillet/pipeline.hpp bin/quillet)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB sonames ${libdir}/libquillet.so.[0-9]*)
execute_process(COMMAND readelf -d ${libdir}/libquillet.so OUTPUT_VARIABLE dyn)
if(NOT sonames OR NOT dyn MATCHES "SONAME[^\n]*libquillet\\.so\\.[0-9]+")
  message(FATAL_ERROR "libquillet.so has no versioned SONAME: ${sonames}")
endif()
run(${prefix}/bin/quillet --version)

file(WRITE ${WORK}/empty.tpl "")
set(env ${CMAKE_COMMAND} -E env QUILLET_PROFILE=${WORK}/no-profile.ini LD_LIBRARY_PATH=${libdir})

# The CMake consumer.
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/cmake -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_C_FLAGS=${FLAGS}" "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/cmake)
run(${env} ${WORK}/cmake/c_consumer ${WORK}/empty.tpl)
run(${env} ${WORK}/cmake/pipeline_consumer)

# The pkg-config consumer: nothing but the flags pkg-config prints.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
function(pkg_flags module var)
  execute_process(COMMAND pkg-config --cflags --libs ${module} OUTPUT_VARIABLE pc RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT pc MATCHES "-l")
    message(FATAL_ERROR "pkg-config ${module}: ${pc}")
  endif()
  separate_arguments(pc UNIX_COMMAND "${pc}")
  set(${var} ${pc} PARENT_SCOPE)
endfunction()
pkg_flags(quillet c_flags)
pkg_flags(quillet-pipeline cxx_flags)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
run(${CC} -std=c99 ${flags} ${CONSUMER}/c_consumer.c ${c_flags} -lm -o ${WORK}/pc_c_consumer)
run(${env} ${WORK}/pc_c_consumer ${WORK}/empty.tpl)
run(${CXX} -std=c++17 ${flags} ${CONSUMER}/pipeline_consumer.cpp ${cxx_flags} -o ${WORK}/pc_pipeline_consumer)
run(${env} ${WORK}/pc_pipeline_consumer)
