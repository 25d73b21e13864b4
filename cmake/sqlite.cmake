# SQLite for the host side as the target SQLite::SQLite3.
#   -DAPPDETAIL_SQLITE_ROOT=<dir>  a prebuilt SQLite: <dir>/include/sqlite3.h and
#                                  <dir>/lib/libsqlite3.a (the Windows leg's,
#                                  made by scripts/build-sqlite-win32)
#   otherwise                      the system's, through find_package(SQLite3)
# Either way the target is GLOBAL: the tests and benchmarks link it from
# their own folders.
if(TARGET SQLite::SQLite3)
  return()
endif()
if(APPDETAIL_SQLITE_ROOT)
  set(sqlite_header ${APPDETAIL_SQLITE_ROOT}/include/sqlite3.h)
  set(sqlite_library ${APPDETAIL_SQLITE_ROOT}/lib/libsqlite3.a)
  foreach(file ${sqlite_header} ${sqlite_library})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "APPDETAIL_SQLITE_ROOT=${APPDETAIL_SQLITE_ROOT} lacks ${file} (scripts/build-sqlite-win32 makes it)")
    endif()
  endforeach()
  add_library(SQLite::SQLite3 STATIC IMPORTED GLOBAL)
  set_target_properties(SQLite::SQLite3 PROPERTIES
    IMPORTED_LOCATION ${sqlite_library}
    INTERFACE_INCLUDE_DIRECTORIES ${APPDETAIL_SQLITE_ROOT}/include)
  if(WIN32)
    # scripts/build-sqlite-win32 compiles it with the stack protector: its
    # runtime (mingw-w64's libssp) comes with it, whatever this build's type.
    set_property(TARGET SQLite::SQLite3 PROPERTY INTERFACE_LINK_OPTIONS ${APPDETAIL_STACK_PROTECTOR})
  else()
    # A static SQLite on Linux needs the thread, loader and math libraries.
    find_package(Threads REQUIRED)
    set_property(TARGET SQLite::SQLite3 PROPERTY INTERFACE_LINK_LIBRARIES Threads::Threads ${CMAKE_DL_LIBS} m)
  endif()
  file(STRINGS ${sqlite_header} sqlite_version_line REGEX "^#define SQLITE_VERSION +\"")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" sqlite_version "${sqlite_version_line}")
  message(STATUS "SQLite ${sqlite_version} from ${APPDETAIL_SQLITE_ROOT}")
  set(APPDETAIL_SQLITE_VERSION ${sqlite_version} CACHE INTERNAL "the version of the SQLite APPDETAIL_SQLITE_ROOT holds")
else()
  find_package(SQLite3 REQUIRED GLOBAL)
endif()
