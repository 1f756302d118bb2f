// Small helpers shared by the command-line tool's tests: a scratch directory and a PNG writer
// that can produce every colour type and bit depth, independently of the tool's own writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace afterglaze::cli::testing {

// A fresh directory, removed with everything in it when the test ends.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Every file below the directory, relative to it, sorted.
    std::vector<std::string> Files() const;

  private:
    std::filesystem::path path_;
};

struct RawPng {
    int width = 0;
    int height = 0;
    int colorType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;          // packed rows as stored in the file, big-endian 16-bit
    std::vector<uint8_t> palette;       // RGB triples
    std::vector<uint8_t> transparency;  // tRNS: palette alphas, or one grey/RGB key (16-bit)
    std::vector<uint32_t> phys;         // pHYs: across, down, unit (1: metre); empty for none
};

void WriteRawPng(const std::filesystem::path& path, const RawPng& png);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// The data of the file's chunks of this type, in file order, read byte by byte.
std::vector<std::vector<uint8_t>> PngChunks(const std::filesystem::path& path, const char type[4]);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace afterglaze::cli::testing
