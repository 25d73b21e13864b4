// The catalogue scripts compiled into the kit (see embedded_sql.cpp.in).
// Both hold the placeholder "{detail}" for the detail table number.
#pragma once

namespace appdetail::hostkit {

extern const char kSchemaTemplate[];
extern const char kSampleTemplate[];

}  // namespace appdetail::hostkit
