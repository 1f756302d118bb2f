// Loads the built Afterglaze.aex as the host does and checks what the host sees: the PIPL
// resource, the two exports by ordinal and by name, registration, About and Global Setup.
// Prints one line per failed check and a closing "N passed, N failed" line.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/pf_effect_api.h"
#include "tests/common/pipl_check.h"

namespace {

// Counts passed and failed checks while the module named on the command line is loaded and called
// directly. The resource comes first, then registration, then the main entry, and the failure
// count decides the exit status. Registration results travel through globals, because the callback
// has no other way to hand them to the check that reads them. A missing resource or export ends
// only its own group of checks.
int gPassed = 0;
int gFailed = 0;

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++gPassed;
    } else {
        ++gFailed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// Both lists are filled by RecordRegistration. They stay empty if the callback never runs, so the
// comparisons in CheckRegistration then fail.
std::vector<std::string> gTexts;
std::vector<A_long> gNumbers;

// Stands in for the host's registration callback. It returns 4711, a value no ordinary success
// gives, so that CheckRegistration can tell whether the module passes the callback's result back.
PF_Err RecordRegistration(PF_PluginDataPtr, const A_u_char* name, const A_u_char* matchName,
                          const A_u_char* category, const A_u_char* entryPoint, A_long kind,
                          A_long major, A_long minor, A_long reserved, const A_u_char* url) {
    // A std::string cannot be built from a null pointer, so all five texts must be real strings.
    auto text = [](const A_u_char* t) { return std::string(reinterpret_cast<const char*>(t)); };
    gTexts = {text(name), text(matchName), text(category), text(entryPoint), text(url)};
    gNumbers = {kind, major, minor, reserved};
    return 4711;
}

// Writes at most PF_MAX_EFFECT_MSG_LEN characters and a terminator, counted from buffer, so the
// caller needs that much room there. The result is vsnprintf's: the full length of the text even
// when it was cut short.
A_long BoundedSprintf(A_char* buffer, const A_char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    return written;
}

SPErr NoSuite(const char*, A_long, const void** suite) {
    *suite = nullptr;
    return 0x53214664;  // the host serves no such suite
}

// Gives null for a missing export, so callers must test the result before calling it.
template <typename Function>
Function Export(HMODULE module, LPCSTR nameOrOrdinal) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(module, nameOrOrdinal)));
}

void CheckPipl(HMODULE module) {
    HRSRC resource = FindResourceExA(module, "PIPL", MAKEINTRESOURCEA(16000),
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    Check(resource != nullptr, "PIPL resource 16000 in English (United States)");
    if (resource == nullptr) return;
    HGLOBAL loaded = LoadResource(module, resource);
    // Points into the loaded module, so the bytes last only until main frees the library.
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, resource);
    // Each problem counts as a failure of its own.
    for (const std::string& problem : afterglaze::testing::CheckAfterglazePipl(
             std::span<const uint8_t>(bytes, size), AFTERGLAZE_SUPPORT_URL)) {
        Check(false, "PiPL: " + problem);
    }
    Check(true, "PiPL bytes");
}

void CheckRegistration(HMODULE module) {
    auto byName = Export<PF_PluginDataEntryFunc2>(module, "PluginDataEntryFunction2");
    auto byOrdinal = Export<PF_PluginDataEntryFunc2>(module, MAKEINTRESOURCEA(2));
    // The null test is needed because two failed lookups would also compare equal.
    Check(byName != nullptr && byName == byOrdinal, "PluginDataEntryFunction2 is ordinal 2");
    if (byName == nullptr) return;
    // The null first argument does no harm here: RecordRegistration ignores its plug-in data.
    Check(byName(nullptr, RecordRegistration, nullptr, "check", "1") == 4711,
          "registration hands the callback's result back");
    Check(gTexts == std::vector<std::string>{"Afterglaze", "Afterglaze",
                                             "$$$/MediaCore/FiltersAndEffects/Category/Time=Time",
                                             "MainEntry", AFTERGLAZE_SUPPORT_URL},
          "registration texts");
    Check(gNumbers == std::vector<A_long>{0x65464B54, 13, 28, 8}, "registration numbers");
}

void CheckMainEntry(HMODULE module) {
    auto byName = Export<PF_MainEntryFunc>(module, "MainEntry");
    auto byOrdinal = Export<PF_MainEntryFunc>(module, MAKEINTRESOURCEA(1));
    Check(byName != nullptr && byName == byOrdinal, "MainEntry is ordinal 1");
    Check(GetProcAddress(module, MAKEINTRESOURCEA(3)) == nullptr, "no third export");
    if (byName == nullptr) return;

    // The records as a host fills them before the effect has declared its parameters. These
    // commands need only sprintf of the host's services; the basic suite serves no suite.
    PF_UtilCallbacks utils{};
    utils.ansi.sprintf = BoundedSprintf;
    SPBasicSuite basic{};
    basic.AcquireSuite = NoSuite;
    basic.ReleaseSuite = [](const char*, A_long) -> SPErr { return kSPNoError; };
    PF_InData in{};
    in.utils = &utils;
    in.quality = PF_Quality_HI;
    in.version = {PF_AE_PLUG_IN_VERSION, PF_AE_PLUG_IN_SUBVERS};
    in.appl_id = 0x46585443;  // 'FXTC'
    in.num_params = 0;
    in.time_step = 1;
    in.local_time_step = 1;
    in.time_scale = 30;
    in.field = PF_Field_FRAME;
    in.downsample_x = {1, 1};
    in.downsample_y = {1, 1};
    in.pixel_aspect_ratio = {1, 1};
    in.in_flags = 0;
    in.pica_basicP = &basic;
    // Used for both commands below, so Global Setup receives the record as About left it, apart
    // from out_flags.
    PF_OutData out{};
    Check(byName(PF_Cmd_ABOUT, &in, &out, nullptr, nullptr, nullptr) == PF_Err_NONE, "About");
    // The expected text is exactly 44 characters, including both carriage returns, so anything
    // after the second line is ignored.
    Check(std::strncmp(out.return_msg, "Glintwork 1.9.1\rAfterglaze, v1.8  (Win x64)\r", 44) == 0,
          std::string("About text: ") + out.return_msg);

    out.out_flags = 1;
    Check(byName(PF_Cmd_GLOBAL_SETUP, &in, &out, nullptr, nullptr, nullptr) == PF_Err_NONE,
          "Global Setup");
    // Agrees with the v1.8 in the About text: shifted right by 19 and masked with 7 it gives 1,
    // shifted by 15 and masked with 15 it gives 8.
    Check(out.my_version == 0x000C0600, "my_version");
    Check(out.out_flags == 0x06200015, "out_flags");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: module_check Afterglaze.aex\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    Check(module != nullptr, std::string("LoadLibrary ") + argv[1]);
    if (module != nullptr) {
        CheckPipl(module);
        CheckRegistration(module);
        CheckMainEntry(module);
        // Comes after all the checks, as the resource bytes and both entry points live inside the
        // module.
        FreeLibrary(module);
    }
    std::printf("%d passed, %d failed\n", gPassed, gFailed);
    // Status 1 means a failed check, while 2 is kept for wrong usage.
    return gFailed == 0 ? 0 : 1;
}
