// A fuzz target as a plain program: replays its seed inputs and every file named, or found in
// a directory named (a directory that does not exist holds no inputs). With --write-seeds DIR
// it writes the seed inputs into DIR instead, as the start of a fuzzing corpus.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

// Targets that need set-up before the first input define it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The inputs under path in name order, README files aside.
std::vector<fs::path> InputsIn(const fs::path& path) {
    if (!fs::is_directory(path))
        return fs::exists(path) ? std::vector<fs::path>{path} : std::vector<fs::path>{};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with("README")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

int WriteSeeds(const fs::path& directory) {
    fs::create_directories(directory);
    int number = 0;
    for (const std::vector<uint8_t>& seed : afterglaze::fuzz::SeedInputs()) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%03d", number++);
        std::ofstream(directory / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()),
                   static_cast<std::streamsize>(seed.size()));
    }
    std::printf("%d seed inputs written to %s\n", number, directory.string().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") return WriteSeeds(argv[2]);
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (const std::vector<uint8_t>& seed : afterglaze::fuzz::SeedInputs()) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++replayed;
    }
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& file : InputsIn(argv[i])) {
            std::printf("replaying %s\n", file.string().c_str());
            const std::vector<uint8_t> input = ReadFile(file);
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++replayed;
        }
    }
    std::printf("%d inputs replayed, none failed\n", replayed);
    return 0;
}
