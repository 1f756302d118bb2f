// An effect module loaded into the process by path, and the PiPL bytes a host reads from it.
// One implementation per platform: module_library_posix.cpp (dlopen, the PiPL in the module
// file's ".pipl" ELF section) and module_library_win32.cpp (LoadLibrary, the PiPL in the
// "PIPL" resource 16000, English (United States)).
#pragma once

#include <filesystem>
#include <vector>

namespace afterglaze::refhost {

class ModuleLibrary {
  public:
    // Throws HostError, with the system's reason, when the module cannot be loaded.
    explicit ModuleLibrary(const std::filesystem::path& path);
    ~ModuleLibrary();
    ModuleLibrary(ModuleLibrary&& other) noexcept;
    ModuleLibrary& operator=(ModuleLibrary&& other) noexcept;
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // The exported symbol, or null.
    void* Symbol(const char* name) const;

    // Throws HostError when the module carries no PiPL.
    std::vector<unsigned char> PiplBytes() const;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    void* native_ = nullptr;  // the platform's module handle
};

}  // namespace afterglaze::refhost
