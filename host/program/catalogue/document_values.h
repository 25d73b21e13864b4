// How a catalogue document (catalogue export, catalogue import) writes one
// stored value, keeping its storage class, since the class decides how the
// kit reads it (a ReleaseDate as REAL, INTEGER or TEXT):
//   NULL     null
//   INTEGER  an integer: 1688169600
//   REAL     a number with a fraction or an exponent, the shortest that
//            reads back to the same bits: 44927.5, 29.0, 1e+300; an
//            infinite one {"real": "Infinity"} or {"real": "-Infinity"}
//   TEXT     a string
//   BLOB     {"blob": "<hex digits>"}
// host/program/schemas/catalogue.schema.json describes the same.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "appdetail/hostkit/stored_value.h"

namespace appdetail::host {

nlohmann::ordered_json ValueJson(const hostkit::StoredValue& value);

// The stored value `json` writes; false with *reason ("true is no value")
// for anything else.
bool ValueFromJson(const nlohmann::ordered_json& json, hostkit::StoredValue* value, std::string* reason);

}  // namespace appdetail::host
