// A fixed sequence rendered through an effect module, the same on every platform: every Transfer
// choice the host offers, at 8 and 16 bits, over moving frames. Its bytes tell whether two
// builds of the module (and of the host) render alike.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace afterglaze::refhost {

struct RenderedFrame {
    std::string label;                  // e.g. "Screen, 16 bits, Clear To Current Frame, frame 3"
    std::vector<unsigned char> pixels;  // rows back to back, without padding
};

// Throws HostError (or CommandError) when the module cannot be loaded or fails a command.
std::vector<RenderedFrame> RenderReferenceSequence(const std::filesystem::path& module);

}  // namespace afterglaze::refhost
