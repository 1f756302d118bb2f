/*
 * Runs a module's registration export and collects what it reports through the callback.
 * CallRegistration publishes a local record in tCurrent and passes its address as the handle;
 * RecordRegistration fills that record only if the same handle comes back. The callback's own
 * status goes to the module, while the export's return value ends up in result.
 */
#include "reference_host/registration.h"

#include <utility>

#include "reference_host/host_services.h"

namespace afterglaze::refhost {
namespace {

// One per thread, so registrations on different threads do not see each other's record.
thread_local RegistrationRecord* tCurrent = nullptr;

// A null text and an empty one are both recorded as an empty string.
std::string Text(const A_u_char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

PF_Err RecordRegistration(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                          const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                          const A_u_char* inEntryPointNameZ, A_long inKind,
                          A_long inApiVersionMajor, A_long inApiVersionMinor, A_long inReservedInfo,
                          const A_u_char* inSupportURLZ) {
    HostServices* host = HostServices::Active();
    if (host == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // An error here returns before the record is touched, so callbackCalls does not count that
    // call.
    if (PF_Err err = host->calls().Record(HostCall::Registration)) return err;
    // The handle is the host's record of the registration in progress; any other pointer is
    // refused rather than written through.
    RegistrationRecord* record = tCurrent;
    if (record == nullptr || inPtr != record) {
        host->NoteProblem(HostCall::Registration, "called without the handle the host passed");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A repeated call overwrites all the fields below, so the last one wins and the counter
    // reveals the repetition.
    ++record->callbackCalls;
    record->name = Text(inNameZ);
    record->matchName = Text(inMatchNameZ);
    record->category = Text(inCategoryZ);
    record->entryPointName = Text(inEntryPointNameZ);
    record->kind = inKind;
    record->apiVersionMajor = inApiVersionMajor;
    record->apiVersionMinor = inApiVersionMinor;
    record->reservedInfo = inReservedInfo;
    record->supportUrl = Text(inSupportURLZ);
    return PF_Err_NONE;
}

}  // namespace

RegistrationRecord CallRegistration(PF_PluginDataEntryFunc2 entry, const SPBasicSuite* basic) {
    RegistrationRecord record;
    // The earlier pointer is put back after the export returns, so a registration nested inside
    // another leaves the outer one's handle valid.
    RegistrationRecord* const previous = std::exchange(tCurrent, &record);
    record.result =
        entry(&record, RecordRegistration, basic, kReferenceHostName, kReferenceHostVersion);
    tCurrent = previous;
    return record;
}

}  // namespace afterglaze::refhost
