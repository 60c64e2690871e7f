# Install rules: libquillet.so (the five exports), the public headers, the tool,
# the C++ pipeline as one static archive (libquillet_pipeline.a), a CMake package
# (find_package(Quillet): components quillet and pipeline) and pkg-config files
# (quillet, quillet-pipeline).
#
# The shared library exports the five functions and nothing else, so the C++ API
# cannot come from it: libquillet_pipeline.a holds the objects of every subsystem
# library the pipeline is built from (position-independent, so it also links into
# shared objects such as the Python module). Its outside dependencies are read from
# the link closure and handed on: PkgConfig::X as the pkg-config module X was found
# with, Threads::Threads, and NS::name through find_package(NS). The two targets are
# exported apart, so that the package config looks for these dependencies only when
# the pipeline is wanted: the C library needs none of them to build against.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUILLET_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quillet)

# The C boundary is stable within a major version.
set_target_properties(quillet PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                         EXPORT_NAME quillet)
target_include_directories(quillet INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# Walks the link libraries of `target`: every quillet_* static library reached
# goes into `libsVar`, every other target or library into `externalsVar`.
function(quillet_link_closure target libsVar externalsVar)
  set(libs ${${libsVar}})
  set(externals ${${externalsVar}})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
  else()
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libs ${target})
    endif()
    get_target_property(deps ${target} LINK_LIBRARIES)
  endif()
  if(NOT deps)
    set(deps "")
  endif()
  foreach(dep ${deps})
    if(dep MATCHES "^quillet_" AND TARGET ${dep})
      list(FIND libs ${dep} seen)
      if(seen EQUAL -1)
        quillet_link_closure(${dep} libs externals)
      endif()
    elseif(NOT dep MATCHES "^\\$<" AND NOT dep IN_LIST externals)
      list(APPEND externals ${dep})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libs)
  set(${libsVar} ${libs} PARENT_SCOPE)
  set(${externalsVar} ${externals} PARENT_SCOPE)
endfunction()

if(TARGET quillet_pipeline)
  set(quillet_archive_root quillet_pipeline)
else()
  set(quillet_archive_root quillet_core)
endif()
set(quillet_archive_libs "")
set(quillet_archive_externals "")
quillet_link_closure(${quillet_archive_root} quillet_archive_libs quillet_archive_externals)

set(quillet_archive_objects "")
foreach(lib ${quillet_archive_libs})
  list(APPEND quillet_archive_objects $<TARGET_OBJECTS:${lib}>)
endforeach()
add_library(quillet_pipeline_archive STATIC ${quillet_archive_objects})
set_target_properties(quillet_pipeline_archive PROPERTIES
  OUTPUT_NAME quillet_pipeline
  EXPORT_NAME pipeline
  # Beside the build's own libquillet_pipeline.a, which has the pipeline objects only.
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
target_include_directories(quillet_pipeline_archive INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(quillet_pipeline_archive INTERFACE cxx_std_17)
target_link_libraries(quillet_pipeline_archive INTERFACE ${quillet_archive_externals})

# What the installed package must find again for the archive's dependencies, as
# calls of QuilletConfig.cmake's helpers and as pkg-config names and flags.
set(QUILLET_CONFIG_DEPENDENCIES "")
set(QUILLET_PC_PIPELINE_REQUIRES "")
set(QUILLET_PC_PIPELINE_LIBS "")
foreach(dep ${quillet_archive_externals})
  if(dep MATCHES "^PkgConfig::(.+)$")
    set(prefix ${CMAKE_MATCH_1})
    set(module ${${prefix}_MODULE_NAME})
    string(APPEND QUILLET_CONFIG_DEPENDENCIES "  _quillet_pipeline_pkg_module(${prefix} ${module})\n")
    list(APPEND QUILLET_PC_PIPELINE_REQUIRES ${module})
  elseif(dep STREQUAL "Threads::Threads")
    string(APPEND QUILLET_CONFIG_DEPENDENCIES "  _quillet_pipeline_package(Threads::Threads Threads)\n")
    list(APPEND QUILLET_PC_PIPELINE_LIBS -pthread)
  elseif(dep MATCHES "^([^:]+)::")
    string(APPEND QUILLET_CONFIG_DEPENDENCIES "  _quillet_pipeline_package(${dep} ${CMAKE_MATCH_1})\n")
    string(TOLOWER ${CMAKE_MATCH_1} module)
    # Packages whose pkg-config module is named otherwise than their CMake package.
    if(module STREQUAL "hwy")
      set(module libhwy)
    endif()
    list(APPEND QUILLET_PC_PIPELINE_REQUIRES ${module})
  else()
    list(APPEND QUILLET_PC_PIPELINE_LIBS -l${dep})
  endif()
endforeach()
list(JOIN QUILLET_PC_PIPELINE_REQUIRES ", " QUILLET_PC_PIPELINE_REQUIRES)
list(JOIN QUILLET_PC_PIPELINE_LIBS " " QUILLET_PC_PIPELINE_LIBS)

install(TARGETS quillet EXPORT QuilletTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quillet_pipeline_archive EXPORT QuilletPipelineTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS quillet_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/quillet DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
if(EXISTS ${CMAKE_SOURCE_DIR}/profiles)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/profiles/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet/profiles)
endif()

install(EXPORT QuilletTargets NAMESPACE Quillet:: DESTINATION ${QUILLET_INSTALL_CMAKEDIR})
install(EXPORT QuilletPipelineTargets NAMESPACE Quillet:: DESTINATION ${QUILLET_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuilletConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/QuilletConfig.cmake
                              INSTALL_DESTINATION ${QUILLET_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/QuilletConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/QuilletConfig.cmake ${CMAKE_BINARY_DIR}/cmake/QuilletConfigVersion.cmake
        DESTINATION ${QUILLET_INSTALL_CMAKEDIR})

# The .pc files find their prefix from their own place, so the tree can be moved.
set(QUILLET_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${QUILLET_PC_DIR})
  set(QUILLET_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH rel /root/${QUILLET_PC_DIR} /root)
  string(REGEX REPLACE "/$" "" rel "${rel}")
  set(QUILLET_PC_PREFIX "\${pcfiledir}/${rel}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(QUILLET_PC_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(QUILLET_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
foreach(pc quillet quillet-pipeline)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/cmake/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/cmake/${pc}.pc DESTINATION ${QUILLET_PC_DIR})
endforeach()
