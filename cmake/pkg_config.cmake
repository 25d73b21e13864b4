# The pkg-config files of the SDK, in lib/pkgconfig/ (cmake/sdk_install.cmake):
#   appdetail          the public headers (Cflags); the module's path as the
#                      variable `module`, since the module is loaded, never
#                      linked: pkg-config --variable=module appdetail
#   appdetail-hostkit  the toolkit's static libraries with the headers
#                      (Requires: appdetail): the SQLite adapter and the core
#                      when the SDK has the host side, else the core alone.
#                      Natively SQLite is a Requires.private (sqlite3) and the
#                      loader's libdl a Libs.private, so a host links with
#                      pkg-config --static --libs appdetail-hostkit; on
#                      Windows SQLite is inside the adapter.
#   appdetail-hostkit-core  the toolkit's core alone (Requires: appdetail),
#                      for a host that brings its own database: no SQLite
#                      anywhere in it, so it works where no sqlite3.pc is
#                      visible; libdl a Libs.private as above.
#   sqlite3            (Windows SDKs only) the same SQLite as a plain C
#                      library, for C hosts
# The toolkit's headers need C++17, which pkg-config cannot state per
# language: a host compiles them with -std=c++17 or later.
set(APPDETAIL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The prefix as seen from the files themselves, so that a moved SDK works.
file(RELATIVE_PATH pc_to_prefix /root/${APPDETAIL_PC_DIR} /root)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
set(APPDETAIL_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")

set(APPDETAIL_PC_HEADER_LIBS "")
if(WIN32)
  set(APPDETAIL_PC_HEADER_LIBS "-luuid")  # the system's interface IDs (IID_IUnknown)
endif()

set(APPDETAIL_PC_KIT_LIBS "-lappdetail_hostkit")
set(APPDETAIL_PC_KIT_REQUIRES_PRIVATE "")
set(APPDETAIL_PC_KIT_LIBS_PRIVATE "${CMAKE_DL_LIBS}")
if(APPDETAIL_PC_KIT_LIBS_PRIVATE)
  set(APPDETAIL_PC_KIT_LIBS_PRIVATE "-l${APPDETAIL_PC_KIT_LIBS_PRIVATE}")
endif()
if(APPDETAIL_BUILD_HOST)
  set(APPDETAIL_PC_KIT_LIBS "-lappdetail_hostkit_sqlite ${APPDETAIL_PC_KIT_LIBS}")
  if(NOT APPDETAIL_SQLITE_INSIDE)
    set(APPDETAIL_PC_KIT_REQUIRES_PRIVATE "sqlite3")
  endif()
endif()

# An optimized Windows toolkit, and the SQLite inside a Windows adapter
# (always compiled with it), call mingw-w64's stack protector, whose runtime
# (libssp) the link option brings, as the CMake package's targets do; on
# Linux it is in libc. The core alone holds no SQLite.
set(APPDETAIL_PC_CORE_LIBS "-lappdetail_hostkit")
if(WIN32 AND APPDETAIL_HARDENED)
  string(APPEND APPDETAIL_PC_CORE_LIBS " ${APPDETAIL_STACK_PROTECTOR}")
endif()
if(WIN32 AND (APPDETAIL_HARDENED OR (APPDETAIL_BUILD_HOST AND APPDETAIL_SQLITE_INSIDE)))
  string(APPEND APPDETAIL_PC_KIT_LIBS " ${APPDETAIL_STACK_PROTECTOR}")
endif()

set(pc_files appdetail appdetail-hostkit appdetail-hostkit-core)
if(APPDETAIL_BUILD_HOST AND APPDETAIL_SQLITE_INSIDE)
  list(APPEND pc_files sqlite3)
endif()
foreach(name ${pc_files})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${name}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${APPDETAIL_PC_DIR})
endforeach()
