// The catalogue schema the module reads, as SQL a host runs to make one:
//   Table_<n>_Detail       one row per application, keyed by ApplicationID;
//                          n is the number the host sets with
//                          SetDetailTableNumber (the sample uses 1000);
//   Table_1002_Detail      localized strings, key (StringID, Language);
//   Table_1001_Detail_Ext  install packages, indexed on ApplicationID.
// The script itself is catalogue_schema.sql beside the kit's sources.
//
// Like every C++ helper of the kit, these may throw std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>

#include "appdetail/hostkit/module_protocol.h"  // the table names and numbers

namespace appdetail::hostkit {

// The detail table number of the kit's sample catalogue and of the scripts'
// defaults. It is no module default: a service starts with number 0 and reads
// "Table_0_Detail" until the host calls SetDetailTableNumber.
constexpr int32_t kSampleDetailTableNumber = 1000;

// The script that creates the three tables of an empty catalogue, or the
// empty string for a number that IsUsableDetailTableNumber refuses.
std::string CatalogueSchemaSql(int32_t detailTableNumber = kSampleDetailTableNumber);

// Replaces every "{detail}" in a script with the number in decimal; shared
// by the schema and the sample.
std::string WithDetailTableNumber(const char* script, int32_t detailTableNumber);

}  // namespace appdetail::hostkit
