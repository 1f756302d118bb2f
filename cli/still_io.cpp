#include "cli/still_io.h"

#include "cli/atomic_write.h"

namespace afterglaze::cli {

StillHeader StillReader::ReadHeader(const std::filesystem::path& path) {
    const PngHeader header = png_.Open(path);
    return {header.width, header.height, header.depth};
}

void StillReader::Read(const std::filesystem::path& path, HostFrame& frame, int depth) {
    const PngHeader header = png_.Open(path);
    frame.Reshape(path.native(), header.width, header.height, depth);
    png_.Read(frame.world());
}

void StillWriter::Write(const PF_EffectWorld& world, const std::filesystem::path& path,
                        PngCompression compression) {
    WriteFileAtomically(
        path, [&](std::FILE* file) { png_.Write(world, file, path.string(), compression); });
}

}  // namespace afterglaze::cli
