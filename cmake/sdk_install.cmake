# The SDK a host project builds against, put in place by `cmake --install`:
#   include/appdetail/            the public headers (and hostkit/ with the kit)
#   lib/ (bin/ on Windows)        the module, loaded at run time by path
#   lib/libappdetail_hostkit.a    the host toolkit's core (every build)
#   lib/libappdetail_hostkit_sqlite.a  its SQLite adapter (builds with the
#                                 host side; on Windows with SQLite inside,
#                                 and include/sqlite3.h beside the headers)
#   bin/appdetail-host            the host program (builds with the host side;
#                                 appdetail-host.exe on Windows)
#   share/appdetail/schemas/      JSON Schemas of the program's --json output
#   lib/cmake/appdetail/          the package: find_package(appdetail) gives
#                                 appdetail::headers, appdetail::hostkit,
#                                 appdetail::hostkit_sqlite,
#                                 APPDETAIL_MODULE_PATH and appdetail::module
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(APPDETAIL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/appdetail)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/appdetail DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The module is no link-time dependency of anything, so it stays out of the
# export set; the package names its file instead.
install(TARGETS appdetail LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  set(APPDETAIL_MODULE_INSTALL_PATH ${CMAKE_INSTALL_BINDIR}/appdetail.dll)
else()
  set(APPDETAIL_MODULE_INSTALL_PATH
    ${CMAKE_INSTALL_LIBDIR}/${CMAKE_SHARED_LIBRARY_PREFIX}appdetail${CMAKE_SHARED_LIBRARY_SUFFIX})
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/kit/core/include/appdetail DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/host/kit/sqlite/catalogue_schema.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/appdetail)
set(APPDETAIL_EXPORTED_TARGETS appdetail_headers appdetail_hostkit)
if(APPDETAIL_BUILD_HOST)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/kit/sqlite/include/appdetail DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if(APPDETAIL_SQLITE_INSIDE)
    # The SQLite inside the adapter, for hosts that call it as well.
    install(FILES ${APPDETAIL_SQLITE_ROOT}/include/sqlite3.h ${APPDETAIL_SQLITE_ROOT}/include/sqlite3ext.h
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
  list(APPEND APPDETAIL_EXPORTED_TARGETS appdetail_hostkit_sqlite)
  install(TARGETS appdetail-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/program/schemas/ DESTINATION ${CMAKE_INSTALL_DATADIR}/appdetail/schemas)
endif()
install(TARGETS ${APPDETAIL_EXPORTED_TARGETS} EXPORT appdetailTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT appdetailTargets NAMESPACE appdetail:: DESTINATION ${APPDETAIL_PACKAGE_DIR})

set(APPDETAIL_WITH_HOSTKIT ${APPDETAIL_BUILD_HOST})
set(APPDETAIL_FIND_SQLITE OFF)
if(APPDETAIL_BUILD_HOST AND NOT APPDETAIL_SQLITE_INSIDE)
  set(APPDETAIL_FIND_SQLITE ON)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/appdetailConfig.cmake.in
  ${PROJECT_BINARY_DIR}/appdetailConfig.cmake
  INSTALL_DESTINATION ${APPDETAIL_PACKAGE_DIR}
  PATH_VARS APPDETAIL_MODULE_INSTALL_PATH)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/appdetailConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/appdetailConfig.cmake ${PROJECT_BINARY_DIR}/appdetailConfigVersion.cmake
  DESTINATION ${APPDETAIL_PACKAGE_DIR})
