// Seeds for the still-reading target: a small image in each format, at both render depths,
// with and without alpha, as the tool writes them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/frames/atomic_write.h"
#include "cli/stills/oiio_write.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/stills_fuzz_formats.h"

namespace afterglaze::fuzz {

// Each seed is one selector byte followed by a whole encoded file, the layout
// LLVMFuzzerTestOneInput splits at data[0] and data + 1.
std::vector<std::vector<uint8_t>> SeedInputs() {
    std::vector<std::vector<uint8_t>> seeds;
    // The process id keeps runs side by side from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("afterglaze-stills-seed-" + std::to_string(getpid()));
    for (uint8_t selector = 0; selector < std::size(kStillExtensions); ++selector) {
        const std::filesystem::path file = path.string() + ExtensionFor(selector);
        const cli::StillFormat& format = *cli::StillFormatFor(file.string());
        for (int depth : {8, 16}) {
            cli::Image image(5, 3, depth);
            for (size_t i = 0; i < image.rgba.size(); ++i) {
                // The remainder keeps samples within 0 to MaxChannel(depth), the range the target
                // checks after decoding.
                image.rgba[i] = uint16_t(i * 37 % (cli::MaxChannel(depth) + 1));
            }
            cli::StillWriteOptions options;
            // Depth 8 goes without alpha in every format; depth 16 keeps it unless the format
            // stores none.
            options.noAlpha = depth == 8 || format.alpha == cli::StoredAlpha::None;
            cli::WriteFileAtomically(file, [&](std::FILE* out) {
                cli::WriteOiio(image, out, file.string(), format, options);
            });
            std::ifstream in(file, std::ios::binary);
            // The selector is below the extension count, so the target's ExtensionFor returns the
            // extension this file was written with.
            std::vector<uint8_t> seed = {selector};
            seed.insert(seed.end(), std::istreambuf_iterator<char>(in), {});
            seeds.push_back(std::move(seed));
            std::filesystem::remove(file);
        }
    }
    return seeds;
}

}  // namespace afterglaze::fuzz
