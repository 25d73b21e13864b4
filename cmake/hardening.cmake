# Hardening of optimized builds (Release, RelWithDebInfo), through the
# project's build options, so that every binary the project makes carries it:
#   Linux    -fstack-protector-strong, _FORTIFY_SOURCE=2, full RELRO and
#            BIND_NOW (the relocation tables read-only once loaded), PIE
#   Windows  -fstack-protector-strong (mingw-w64's libssp, linked statically
#            like the rest of the runtime: system DLLs only are imported);
#            ASLR and NX are the linker's defaults; the program is made
#            large-address aware in host/program
# Sanitizer and fuzz builds are left as they are: _FORTIFY_SOURCE's checked
# calls would hide accesses from the sanitizers.
# APPDETAIL_HARDENED says whether this build is one; tests/hardening then
# checks the built files for it.
set(APPDETAIL_HARDENED OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$" AND NOT APPDETAIL_FUZZ
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(APPDETAIL_HARDENED ON)
endif()
# What the hardening test reads to see how each file was compiled.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The stack protector's option, also named in the toolkit's pkg-config file
# (cmake/pkg_config.cmake), whose static libraries need its runtime.
set(APPDETAIL_STACK_PROTECTOR -fstack-protector-strong)
if(APPDETAIL_HARDENED)
  target_compile_options(appdetail_build_options INTERFACE ${APPDETAIL_STACK_PROTECTOR})
  # The stack protector's runtime: libssp on mingw-w64, libc on Linux.
  target_link_options(appdetail_build_options INTERFACE ${APPDETAIL_STACK_PROTECTOR})
  if(NOT WIN32)
    # Replaces a level the compiler may set by itself.
    target_compile_options(appdetail_build_options INTERFACE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    target_link_options(appdetail_build_options INTERFACE LINKER:-z,relro,-z,now)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
  endif()
endif()
