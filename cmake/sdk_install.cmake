# The SDK a host project builds against, put in place by `cmake --install`:
#   include/appdetail/            the public headers (and hostkit/ with the kit)
#   lib/ (bin/ on Windows)        the module, loaded at run time by path
#   lib/libappdetail_hostkit.a    the host toolkit's core (every build)
#   lib/libappdetail_hostkit_sqlite.a  its SQLite adapter (builds with the
#                                 host side; on Windows with SQLite inside,
#                                 and include/sqlite3.h beside the headers)
#   bin/appdetail-host            the host program (builds with the host side;
#                                 appdetail-host.exe on Windows)
#   share/appdetail/schemas/      JSON Schemas of the program's --json output,
#                                 each self-contained (cmake/json_schemas.cmake)
#   share/appdetail/catalogue_schema.sql  the catalogue's tables
#   share/appdetail/mingw-w64-i686.cmake  the toolchain file a Windows host
#                                 builds with (Windows SDK)
#   lib/libsqlite3.a              the SQLite inside the adapter, as a plain C
#                                 library (Windows SDK; appdetail::sqlite3)
#   share/doc/appdetail/          the README, docs/ (the host guide among
#                                 them) and the examples, as in the repository
#   lib/pkgconfig/                appdetail.pc (the headers, the module's path
#                                 as a variable), appdetail-hostkit.pc, and
#                                 appdetail-hostkit-core.pc (the core alone)
#                                 (and sqlite3.pc in the Windows SDK)
#   lib/cmake/appdetail/          the package: find_package(appdetail) gives
#                                 appdetail::headers, appdetail::hostkit,
#                                 appdetail::hostkit_sqlite, appdetail::sqlite3
#                                 (Windows), APPDETAIL_MODULE_PATH and
#                                 appdetail::module
# Every path in the pkg-config files and the package is relative to where
# they lie, so an installed SDK may be moved to another prefix.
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
    # The SQLite inside the adapter, for hosts that call it as well: its
    # header, and for C hosts (which cannot link the C++ adapter) the plain
    # library the adapter's copy was taken from.
    install(FILES ${APPDETAIL_SQLITE_ROOT}/include/sqlite3.h ${APPDETAIL_SQLITE_ROOT}/include/sqlite3ext.h
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    install(FILES ${APPDETAIL_SQLITE_ROOT}/lib/libsqlite3.a DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  list(APPEND APPDETAIL_EXPORTED_TARGETS appdetail_hostkit_sqlite)
  install(TARGETS appdetail-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(${CMAKE_CURRENT_LIST_DIR}/json_schemas.cmake)
  install(DIRECTORY ${APPDETAIL_SCHEMA_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/appdetail/schemas)
endif()
install(TARGETS ${APPDETAIL_EXPORTED_TARGETS} EXPORT appdetailTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(WIN32)
  # A Windows host builds with the toolchain the SDK was built with.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-i686.cmake DESTINATION ${CMAKE_INSTALL_DATADIR}/appdetail)
endif()
# What a host developer reads first, with the hosts the guide refers to.
# Laid out as in the repository (README.md, docs/, examples/), so that every
# relative link among them leads to an installed file (scripts/test-sdk
# follows them).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(${CMAKE_CURRENT_LIST_DIR}/pkg_config.cmake)
install(EXPORT appdetailTargets NAMESPACE appdetail:: DESTINATION ${APPDETAIL_PACKAGE_DIR})

set(APPDETAIL_WITH_HOSTKIT ${APPDETAIL_BUILD_HOST})
set(APPDETAIL_WITH_SQLITE_LIBRARY OFF)
if(APPDETAIL_BUILD_HOST AND APPDETAIL_SQLITE_INSIDE)
  set(APPDETAIL_WITH_SQLITE_LIBRARY ON)
endif()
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
