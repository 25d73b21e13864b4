// IApplicationDetail's slots as its binary contract fixes them (0 to 2 are
// IUnknown's), for the tests that call a record's methods by slot.
#pragma once

namespace testing_support::detail_slots {

enum ApplicationDetailSlot : int {
    kGetApplicationID = 3,
    kGetName,
    kGetCompany,
    kGetVersion,
    kGetIconURL,
    kGetReleaseDate,
    kGetOrderIndex,
    kGetDescription,
    kGetPriceUnit,
    kGetPrice,
    kGetDetailURL,
    kGetPackages,
};
static_assert(kGetPackages == 14, "slots 3 to 14");

}  // namespace testing_support::detail_slots
