// The slot of every method in the C declarations, checked at compile time:
// slot N sits N function pointers into the table, as in the C++ vtable the
// module builds. Included from C, and from C++ with CINTERFACE defined.
#pragma once

#include "appdetail/appdetail.h"

// Slots count from 0, and the offset scales with the pointer size: slot 5 is byte 40 with 8-byte
// pointers and byte 20 with 4-byte ones. The name argument labels the assertion, and the semicolon
// comes from the line that uses the macro.
#define SLOT_AT(table, method, slot, name) \
    APPDETAIL_STATIC_ASSERT(offsetof(table, method) == (slot) * sizeof(void*), name)

// QueryInterface, AddRef and Release fill slots 0 to 2 of a COM interface, which is why the first
// own method of the interfaces built on IUnknown is checked at slot 3.
SLOT_AT(IUnknownVtbl, Release, 2, iunknown_release_is_slot_2);
SLOT_AT(INotificationSinkVtbl, PostEnvelope, 5, sink_post_envelope_is_slot_5);

// This table does not start with QueryInterface: AddRef is slot 0 and Release slot 1. Treating the
// pointer as an IUnknown would call the wrong functions.
SLOT_AT(IHostDatabaseVtbl, AddRef, 0, database_addref_is_slot_0);
SLOT_AT(IHostDatabaseVtbl, Release, 1, database_release_is_slot_1);
// Slots 2 to 8 lie between Release and this one. Dropping one of those fillers from the
// declaration would move ExecuteQuery and fail here.
SLOT_AT(IHostDatabaseVtbl, ExecuteQuery, 9, database_execute_query_is_slot_9);

SLOT_AT(IHostRecordsetVtbl, Release, 1, recordset_release_is_slot_1);
// The recordset's useful methods are spread among reserved entries, so a check on one of them also
// fixes how many entries come before it, though not the order of those entries.
SLOT_AT(IHostRecordsetVtbl, MoveNext, 5, recordset_move_next_is_slot_5);
SLOT_AT(IHostRecordsetVtbl, GetDate, 9, recordset_get_date_is_slot_9);
SLOT_AT(IHostRecordsetVtbl, GetString, 11, recordset_get_string_is_slot_11);
SLOT_AT(IHostRecordsetVtbl, GetDouble, 13, recordset_get_double_is_slot_13);
SLOT_AT(IHostRecordsetVtbl, GetInt64, 15, recordset_get_int64_is_slot_15);
SLOT_AT(IHostRecordsetVtbl, GetInt32, 17, recordset_get_int32_is_slot_17);
SLOT_AT(IHostRecordsetVtbl, GetUInt32, 19, recordset_get_uint32_is_slot_19);
// IsEOF follows GetUInt32 directly, without the reserved entry that separates the typed getters
// from one another.
SLOT_AT(IHostRecordsetVtbl, IsEOF, 20, recordset_is_eof_is_slot_20);

SLOT_AT(IServiceContextVtbl, SetHostValues, 3, context_set_host_values_is_slot_3);
SLOT_AT(IServiceContextVtbl, SetClientTag, 4, context_set_client_tag_is_slot_4);
SLOT_AT(IServiceContextVtbl, SetDetailTableNumber, 5, context_set_detail_table_number_is_slot_5);
SLOT_AT(IServiceContextVtbl, SetOptionalValue, 6, context_set_optional_value_is_slot_6);
SLOT_AT(IServiceContextVtbl, SetNotificationSink, 7, context_set_notification_sink_is_slot_7);
SLOT_AT(IServiceContextVtbl, SetDatabase, 8, context_set_database_is_slot_8);

SLOT_AT(IRecordCollectionVtbl, GetCount, 3, collection_get_count_is_slot_3);
SLOT_AT(IRecordCollectionVtbl, First, 4, collection_first_is_slot_4);
SLOT_AT(IRecordCollectionVtbl, Next, 5, collection_next_is_slot_5);

// Slots 3 to 14 are checked without a gap. Two getters with the same signature could trade places
// and still compile in calling code; here the swap breaks the build.
SLOT_AT(IApplicationDetailVtbl, GetApplicationID, 3, detail_get_application_id_is_slot_3);
SLOT_AT(IApplicationDetailVtbl, GetName, 4, detail_get_name_is_slot_4);
SLOT_AT(IApplicationDetailVtbl, GetCompany, 5, detail_get_company_is_slot_5);
SLOT_AT(IApplicationDetailVtbl, GetVersion, 6, detail_get_version_is_slot_6);
SLOT_AT(IApplicationDetailVtbl, GetIconURL, 7, detail_get_icon_url_is_slot_7);
SLOT_AT(IApplicationDetailVtbl, GetReleaseDate, 8, detail_get_release_date_is_slot_8);
SLOT_AT(IApplicationDetailVtbl, GetOrderIndex, 9, detail_get_order_index_is_slot_9);
SLOT_AT(IApplicationDetailVtbl, GetDescription, 10, detail_get_description_is_slot_10);
SLOT_AT(IApplicationDetailVtbl, GetPriceUnit, 11, detail_get_price_unit_is_slot_11);
SLOT_AT(IApplicationDetailVtbl, GetPrice, 12, detail_get_price_is_slot_12);
SLOT_AT(IApplicationDetailVtbl, GetDetailURL, 13, detail_get_detail_url_is_slot_13);
SLOT_AT(IApplicationDetailVtbl, GetPackages, 14, detail_get_packages_is_slot_14);

SLOT_AT(IInstallPackageVtbl, GetLanguage, 3, package_get_language_is_slot_3);
SLOT_AT(IInstallPackageVtbl, GetSize, 4, package_get_size_is_slot_4);
SLOT_AT(IInstallPackageVtbl, GetInstallMethod, 5, package_get_install_method_is_slot_5);
SLOT_AT(IInstallPackageVtbl, GetPackageURL, 6, package_get_package_url_is_slot_6);

// Numbering starts again at 3, so this table extends IUnknown directly and not IInstallPackage,
// whose own methods hold slots 3 to 6. A caller needs a separate interface pointer for it.
SLOT_AT(IInstallPackageExVtbl, GetInstallSize, 3, package_ex_get_install_size_is_slot_3);
SLOT_AT(IInstallPackageExVtbl, GetConfigString, 4, package_ex_get_config_string_is_slot_4);

SLOT_AT(IApplicationDetailServiceVtbl, QueryApplicationDetails, 3, service_query_is_slot_3);
SLOT_AT(IReservedServiceVtbl, QueryRecords, 3, reserved_service_query_records_is_slot_3);
SLOT_AT(IReservedServiceVtbl, Release, 2, reserved_service_release_is_slot_2);
