/*
 * Loads the module once, then for both depths renders five small frames per selectable Transfer
 * choice and collects the labelled bytes. The Clear To choices are spread over the Transfer
 * choices instead of being multiplied with them.
 */
#include "reference_host/tools/reference_sequence.h"

#include "reference_host/reference_host.h"

namespace afterglaze::refhost {
namespace {

// At eight pixels per step, as in the loops of render/avx2_rows.h, a row of 11 is one full step
// and a masked remainder of 3.
constexpr A_long kWidth = 11;
constexpr A_long kHeight = 7;
constexpr int kFrames = 5;
// Not a power of two, so that the square root the effect takes for the host modes is inexact.
constexpr double kAccumulation = 0.6;

}  // namespace

std::vector<RenderedFrame> RenderReferenceSequence(const std::filesystem::path& module) {
    // Declared before effect and so destroyed after it: the host still exists when effect sends
    // its set-down commands.
    HostServices host;
    Effect effect(module, host);
    const ParameterSet& params = effect.parameters();
    const std::vector<std::string> transfers = params.Choices(params.IndexOf("Transfer"));
    const std::vector<std::string> clearTos = params.Choices(params.IndexOf("Clear To"));

    std::vector<RenderedFrame> frames;
    for (const pixels::PixelDepth depth : {pixels::PixelDepth::Bits8, pixels::PixelDepth::Bits16}) {
        for (std::size_t i = 0; i < transfers.size(); ++i) {
            // Disabled items also start with "(", and SetChoice would throw for either kind.
            if (transfers[i].rfind("(", 0) == 0) continue;  // a separator, not a choice
            // The index counts separators too: with three Clear To choices, Transfer item 4 gets
            // choice 1.
            const std::string& clearTo = clearTos[i % clearTos.size()];
            // Each combination gets its own sequence setup, so no earlier choice's sequence
            // carries over into its frames.
            EffectInstance instance(effect, Timeline{1, 25});
            instance.SetChoice("Transfer", transfers[i]);
            instance.SetChoice("Clear To", clearTo);
            instance.SetSlider("Accumulation", kAccumulation);
            pixels::Image input(kWidth, kHeight, depth);
            pixels::Image output(kWidth, kHeight, depth);
            for (int n = 0; n < kFrames; ++n) {
                DrawMovingPattern(input, n);
                instance.Render(input, output, n);
                frames.push_back({transfers[i] +
                                      (depth == pixels::PixelDepth::Bits16 ? ", 16" : ", 8") +
                                      " bits, Clear To " + clearTo + ", frame " + std::to_string(n),
                                  output.PixelBytes()});
            }
        }
    }
    return frames;
}

}  // namespace afterglaze::refhost
