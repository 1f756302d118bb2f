#include <dlfcn.h>

#include <fstream>
#include <utility>

#include "reference_host/elf_section.h"
#include "reference_host/host_error.h"
#include "reference_host/module_library.h"

namespace afterglaze::refhost {

ModuleLibrary::ModuleLibrary(const std::filesystem::path& path) : path_(path) {
    // RTLD_LOCAL: two modules exporting the same entry point names must not see each other.
    native_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (native_ == nullptr) {
        const char* reason = dlerror();
        throw HostError("cannot load " + path.string() + ": " + (reason ? reason : "unknown"));
    }
}

ModuleLibrary::~ModuleLibrary() {
    if (native_ != nullptr) dlclose(native_);
}

ModuleLibrary::ModuleLibrary(ModuleLibrary&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, nullptr)) {}

ModuleLibrary& ModuleLibrary::operator=(ModuleLibrary&& other) noexcept {
    if (this != &other) {
        if (native_ != nullptr) dlclose(native_);
        path_ = std::move(other.path_);
        native_ = std::exchange(other.native_, nullptr);
    }
    return *this;
}

void* ModuleLibrary::Symbol(const char* name) const {
    return dlsym(native_, name);
}

// There are no module resources outside Windows: the PiPL's bytes are read from the module
// file's ".pipl" section.
std::vector<unsigned char> ModuleLibrary::PiplBytes() const {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    if (!in) throw HostError("cannot read " + path_.string());
    // One read of the whole file: byte-by-byte iteration dominated every module load.
    std::vector<unsigned char> file(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()))) {
        throw HostError("cannot read " + path_.string());
    }
    auto section = ReadElfSection(file, ".pipl");
    if (!section) throw HostError(path_.string() + " carries no PiPL (no .pipl section)");
    return std::move(*section);
}

}  // namespace afterglaze::refhost
