// The smallest catalogue a Windows host can hand the module: one application,
// 3001, in detail table 7, with an order index and a version and no other
// values; no package table. It knows the module's statements just well enough
// to answer the table probe and the row query.
#pragma once

#include "appdetail/appdetail.h"

constexpr int32_t kCatalogueTableNumber = 7;
constexpr int32_t kCatalogueApplication = 3001;

// A new catalogue holding one reference, the caller's; null without memory.
IHostDatabase* CreateOneApplicationCatalogue();
