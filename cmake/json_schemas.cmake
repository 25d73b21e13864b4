# The JSON Schemas of appdetail-host's --json documents as installed, made at
# configure time from host/program/schemas/: each *.schema.json source gets an
# $id and the $defs of shared-defs.json (the one copy of the types and of the
# missing-data report every document shares), so that each installed schema
# is self-contained and validates offline with nothing but
#   python3 -m jsonschema -i DOC SCHEMA
# Sources refer to a shared definition as "#/$defs/NAME", like their own.
#   APPDETAIL_SCHEMA_DIR   the folder of the made schemas
set(schema_sources_dir ${PROJECT_SOURCE_DIR}/host/program/schemas)
set(APPDETAIL_SCHEMA_DIR ${PROJECT_BINARY_DIR}/schemas)
file(GLOB schema_sources CONFIGURE_DEPENDS ${schema_sources_dir}/*.schema.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${schema_sources_dir}/shared-defs.json)

file(READ ${schema_sources_dir}/shared-defs.json shared)
string(JSON shared_count ERROR_VARIABLE error LENGTH "${shared}")
if(error)
  message(FATAL_ERROR "shared-defs.json: ${error}")
endif()
# The members' text, kept as written, indented to sit inside "$defs".
string(REGEX REPLACE "^[ \t\r\n]*{[ \t\r\n]*(.*[^ \t\r\n])[ \t\r\n]*}[ \t\r\n]*$" "\\1" shared_members "${shared}")
string(REPLACE "\n" "\n  " shared_members "${shared_members}")

file(REMOVE_RECURSE ${APPDETAIL_SCHEMA_DIR})
foreach(source ${schema_sources})
  get_filename_component(file_name ${source} NAME)
  string(REPLACE ".schema.json" "" stem ${file_name})
  file(READ ${source} text)
  string(JSON own_defs ERROR_VARIABLE error LENGTH "${text}" "$defs")
  if(error MATCHES "not found")
    set(own_defs 0)
  elseif(error)
    message(FATAL_ERROR "${file_name}: ${error}")
  endif()
  math(EXPR last "${shared_count} - 1")
  foreach(index RANGE ${last})
    string(JSON name MEMBER "${shared}" ${index})
    string(JSON clash ERROR_VARIABLE missing GET "${text}" "$defs" "${name}")
    if(NOT missing)
      message(FATAL_ERROR "${file_name}: its own $defs/${name} hides the shared one (shared-defs.json)")
    endif()
  endforeach()

  string(FIND "${text}" "\"$defs\": {" defs_at)
  if(own_defs EQUAL 0 AND defs_at EQUAL -1)
    # No $defs of its own: the shared ones as the last key. (Texts are spliced
    # by position, never through a regex replacement, which would take the
    # patterns' backslashes as its own escapes.)
    string(FIND "${text}" "}" end REVERSE)
    string(SUBSTRING "${text}" 0 ${end} body)
    string(STRIP "${body}" body)
    set(text "${body},\n  \"$defs\": {\n    ${shared_members}\n  }\n}\n")
  elseif(defs_at EQUAL -1)
    message(FATAL_ERROR "${file_name}: write its $defs as \"$defs\": {")
  else()
    string(LENGTH "\"$defs\": {" key_length)
    math(EXPR after "${defs_at} + ${key_length}")
    string(SUBSTRING "${text}" 0 ${after} before_defs)
    string(SUBSTRING "${text}" ${after} -1 own)
    set(text "${before_defs}\n    ${shared_members},${own}")
  endif()
  string(FIND "${text}" "{" start)
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 body)
  set(text "{\n  \"$id\": \"urn:appdetail:schemas:${stem}\",${body}")
  string(JSON made_defs ERROR_VARIABLE error LENGTH "${text}" "$defs")
  math(EXPR expected "${own_defs} + ${shared_count}")
  if(error OR NOT made_defs EQUAL expected)
    message(FATAL_ERROR "${file_name}: the made schema is no JSON or lacks its $defs: ${error}")
  endif()
  file(WRITE ${APPDETAIL_SCHEMA_DIR}/${file_name} "${text}")
endforeach()
