# Installs the build into a fresh prefix, then builds and runs the consumer
# programs against that prefix alone: with find_package(Quillet) (as a whole, by
# component, and on a machine without the development files of the pipeline's
# dependencies), and with the flags pkg-config gives. The programs run on the run
# path their build gave them, without LD_LIBRARY_PATH. Arguments (-D): BUILD,
# CONSUMER, WORK, CC, CXX, GENERATOR, FLAGS (compile and link flags the build itself
# uses, e.g. sanitizers), HIDDEN_CONFIG_DIR (the CMake config folder of a dependency
# of the pipeline, ignored to stand for a machine without it).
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
set(env ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH QUILLET_PROFILE=${WORK}/no-profile.ini)

# The CMake consumers. A machine "without" the pipeline's dependencies: their CMake
# config folder is ignored (under each name it is found by: with a merged /usr, /lib
# is /usr/lib) and pkg-config looks in an empty folder.
file(MAKE_DIRECTORY ${WORK}/no-pkgconfig)
get_filename_component(real_config_dir ${HIDDEN_CONFIG_DIR} REALPATH)
set(ignored ${HIDDEN_CONFIG_DIR} ${real_config_dir})
foreach(dir ${HIDDEN_CONFIG_DIR} ${real_config_dir})
  if(dir MATCHES "^/usr(/.+)$")
    list(APPEND ignored ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES ignored)
function(configure_consumer name machine components pipeline alone)
  set(env_args "")
  set(ignore_arg "-DCMAKE_IGNORE_PATH=")
  if(machine STREQUAL "without")
    set(env_args --unset=PKG_CONFIG_PATH PKG_CONFIG_LIBDIR=${WORK}/no-pkgconfig)
    set(ignore_arg "-DCMAKE_IGNORE_PATH=${ignored}")
  endif()
  string(REPLACE "," ";" components "${components}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env_args} ${CMAKE_COMMAND} "${ignore_arg}"
                          -S ${CONSUMER} -B ${WORK}/${name} -G ${GENERATOR}
                          -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
                          "-DCMAKE_C_FLAGS=${FLAGS}" "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
                          "-DQUILLET_COMPONENTS=${components}" -DWITH_PIPELINE=${pipeline} -DALONE=${alone}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(configure_rc ${rc} PARENT_SCOPE)
  set(configure_output "${out}${err}" PARENT_SCOPE)
endfunction()

# Cases that configure, build and run: name, machine, components (comma-separated),
# whether the pipeline comes, whether nothing else is looked up, what the output shows.
set(built_cases
  "whole|with||ON|OFF|"
  "c-only|without|quillet|OFF|ON|"
  "c-by-default|without||OFF|OFF|no Quillet::pipeline: the component pipeline needs")
foreach(case ${built_cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 machine)
  list(GET case 2 components)
  list(GET case 3 pipeline)
  list(GET case 4 alone)
  list(GET case 5 shows)
  configure_consumer(${name} ${machine} "${components}" ${pipeline} ${alone})
  if(NOT configure_rc EQUAL 0 OR NOT configure_output MATCHES "${shows}")
    message(FATAL_ERROR "consumer ${name}: configure failed (${configure_rc}) or lacks '${shows}':\n${configure_output}")
  endif()
  run(${CMAKE_COMMAND} --build ${WORK}/${name})
  run(${env} ${WORK}/${name}/c_consumer ${WORK}/empty.tpl)
  if(pipeline)
    run(${env} ${WORK}/${name}/pipeline_consumer)
  endif()
endforeach()

# Cases where Quillet is not found, and why.
set(refused_cases
  "pipeline-without|without|pipeline|hwy"
  "unknown|with|quillet,nope|Quillet has no component 'nope'")
foreach(case ${refused_cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 machine)
  list(GET case 2 components)
  list(GET case 3 shows)
  configure_consumer(${name} ${machine} "${components}" OFF OFF)
  if(configure_rc EQUAL 0 OR NOT configure_output MATCHES "${shows}")
    message(FATAL_ERROR "consumer ${name}: configured (${configure_rc}) or lacks '${shows}':\n${configure_output}")
  endif()
endforeach()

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
# The shared library is found at run time through the run path pkg-config's libdir gives.
execute_process(COMMAND pkg-config --variable=libdir quillet OUTPUT_VARIABLE pc_libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE)
run(${CC} -std=c99 ${flags} ${CONSUMER}/c_consumer.c ${c_flags} -Wl,-rpath,${pc_libdir} -lm
    -o ${WORK}/pc_c_consumer)
run(${env} ${WORK}/pc_c_consumer ${WORK}/empty.tpl)
run(${CXX} -std=c++17 ${flags} ${CONSUMER}/pipeline_consumer.cpp ${cxx_flags} -o ${WORK}/pc_pipeline_consumer)
run(${env} ${WORK}/pc_pipeline_consumer)
