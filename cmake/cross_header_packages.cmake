# On the cross build, Debian's header-only CLI11 and nlohmann-json as the
# targets their own packages define (CLI11::CLI11, nlohmann_json::nlohmann_json).
# Their include folder is one under the build tree holding links to
# /usr/include/CLI and /usr/include/nlohmann only: the cross compiler never
# sees the rest of /usr/include, whose headers are the Linux system's.
# A tiny package config per library in the build tree answers the usual
# find_package(CLI11) / find_package(nlohmann_json 3.9).
include(CMakePackageConfigHelpers)
set(cross_headers ${PROJECT_BINARY_DIR}/cross-headers)
set(cross_packages ${PROJECT_BINARY_DIR}/cross-packages)

# appdetail_cross_header_package(<package> <target> <header folder> <version>)
function(appdetail_cross_header_package package target folder version)
  file(MAKE_DIRECTORY ${cross_headers})
  file(CREATE_LINK /usr/include/${folder} ${cross_headers}/${folder} SYMBOLIC)
  set(dir ${cross_packages}/${package})
  file(WRITE ${dir}/${package}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${cross_headers}\")\n"
    "endif()\n")
  write_basic_package_version_file(${dir}/${package}ConfigVersion.cmake
    VERSION ${version} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  set(${package}_DIR ${dir} CACHE PATH "${package} headers for the cross build" FORCE)
endfunction()

foreach(header CLI/Version.hpp nlohmann/detail/abi_macros.hpp)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: install libcli11-dev and nlohmann-json3-dev (scripts/setup)")
  endif()
endforeach()

file(STRINGS /usr/include/CLI/Version.hpp cli11_line REGEX "^#define CLI11_VERSION \"")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" cli11_version "${cli11_line}")
appdetail_cross_header_package(CLI11 CLI11::CLI11 CLI "${cli11_version}")

file(STRINGS /usr/include/nlohmann/detail/abi_macros.hpp json_lines REGEX "^#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
string(REGEX REPLACE "[^;]*VERSION_[A-Z]+ ([0-9]+)[^;]*" "\\1" json_parts "${json_lines}")
list(JOIN json_parts . json_version)
appdetail_cross_header_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann "${json_version}")
