/*
 * Loads an effect module through the Windows loader, looks up its exports and copies out its PiPL
 * resource. The object owns one reference to the module, which a move hands over and the
 * destructor gives back.
 */
#include <windows.h>

#include <utility>

#include "reference_host/host_error.h"
#include "reference_host/module_library.h"

namespace afterglaze::refhost {
namespace {

constexpr WORD kPiplResourceId = 16000;
constexpr WORD kPiplLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

HMODULE Native(void* handle) {
    return static_cast<HMODULE>(handle);
}

}  // namespace

ModuleLibrary::ModuleLibrary(const std::filesystem::path& path) : path_(path) {
    // The wide call takes paths that the process's ANSI code page could not express.
    native_ = LoadLibraryW(path.wstring().c_str());
    if (native_ == nullptr) {
        throw HostError("cannot load " + path.string() + ": error " +
                        std::to_string(GetLastError()));
    }
}

ModuleLibrary::~ModuleLibrary() {
    if (native_ != nullptr) FreeLibrary(Native(native_));
}

// Leaves null behind, so the moved-from object's destructor does not free the module a second
// time.
ModuleLibrary::ModuleLibrary(ModuleLibrary&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, nullptr)) {}

ModuleLibrary& ModuleLibrary::operator=(ModuleLibrary&& other) noexcept {
    if (this != &other) {
        // The module held so far is released first; without the self-test above, a move onto
        // itself would free the module it keeps.
        if (native_ != nullptr) FreeLibrary(Native(native_));
        path_ = std::move(other.path_);
        native_ = std::exchange(other.native_, nullptr);
    }
    return *this;
}

void* ModuleLibrary::Symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(Native(native_), name));
}

std::vector<unsigned char> ModuleLibrary::PiplBytes() const {
    HRSRC resource =
        FindResourceExA(Native(native_), "PIPL", MAKEINTRESOURCEA(kPiplResourceId), kPiplLanguage);
    if (resource == nullptr) {
        throw HostError(path_.string() + " carries no PiPL (no English PIPL resource 16000)");
    }
    HGLOBAL loaded = LoadResource(Native(native_), resource);
    const auto* bytes = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (bytes == nullptr) throw HostError("cannot read the PiPL resource of " + path_.string());
    // The resource's memory belongs to the module and goes away when it is unloaded, hence the
    // copy.
    return std::vector<unsigned char>(bytes, bytes + SizeofResource(Native(native_), resource));
}

}  // namespace afterglaze::refhost
