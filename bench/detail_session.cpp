/*
 * Creates the module's detail service, gives it a database and table number through its context
 * interface, and then runs queries that yield either a complete collection or null.
 */
#include "bench/detail_session.h"

#include <cstring>

#include "bench/generated_catalogue.h"
#include "module/service_factory.h"

namespace bench {

DetailSession::DetailSession(IHostDatabase* database) {
    void* made = nullptr;
    // On failure service_ stays null, and Query then returns null instead of calling through it.
    if (appdetail::CreateService(&IID_IApplicationDetailService, &made) < 0) return;
    service_ = static_cast<IApplicationDetailService*>(made);
    IServiceContext* context = nullptr;
    if (service_->QueryInterface(IID_IServiceContext, reinterpret_cast<void**>(&context)) < 0) return;
    database->AddRef();  // SetDatabase adopts it
    context->SetDatabase(database);
    context->SetDetailTableNumber(kDetailTable);
    context->Release();
}

DetailSession::~DetailSession() {
    if (service_ != nullptr) service_->Release();
}

IRecordCollection* DetailSession::Query(const std::vector<int32_t>& ids) {
    if (service_ == nullptr) return nullptr;
    DetailQueryRequest request{};
    // sizeof counts the terminator too, so six units are copied into the zeroed request.
    std::memcpy(request.language, kLanguage, sizeof(AD_TEXT("en-US")));
    IRecordCollection* details = nullptr;
    GUID requestId{};
    const HRESULT hr =
        service_->QueryApplicationDetails(request, ids.data(), static_cast<uint32_t>(ids.size()), &details, &requestId);
    // A success code other than S_OK may still come with a collection; it is released here, so
    // that callers never count a partial answer.
    if (hr != S_OK && details != nullptr) {
        details->Release();
        details = nullptr;
    }
    return details;
}

// Null counts as 0, so a failed query shows up as missing records.
uint32_t CountAndRelease(IRecordCollection* collection) {
    if (collection == nullptr) return 0;
    uint32_t count = 0;
    collection->GetCount(&count);
    collection->Release();
    return count;
}

}  // namespace bench
