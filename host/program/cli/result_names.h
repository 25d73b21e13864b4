// The program names result codes as every host can: ResultName, ResultHex and
// DescribeResult of the public appdetail/result_description.h, found from
// namespace appdetail::host without qualification.
#pragma once

#include "appdetail/result_description.h"
