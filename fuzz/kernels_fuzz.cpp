// The Classic kernels: every faster form this build and this CPU have against the scalar form,
// on worlds, strides, amounts and pixels the fuzzer chooses. Channels stay within their valid
// range, outside which results are not specified. Both forms must leave the same accumulation
// and output pixels, write no byte after a row's pixels, never write the input, and write
// nothing at all when the sizes differ.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_target.h"
#include "render/classic_kernels.h"

namespace afterglaze::fuzz {
namespace {

constexpr KernelIsa kFasterForms[] = {KernelIsa::kAvx2};

// Different markers in the two outputs, so that a pixel one form skipped cannot match.
constexpr unsigned char kScalarMarker = 0x5C, kFasterMarker = 0xA3;

struct Shape {
    A_long width, height, rowbytes;
    bool deep;
    A_long PixelBytes() const { return deep ? 8 : 4; }
};

// A world's memory at its own stride; copies keep their own bytes.
class FuzzWorld {
  public:
    FuzzWorld(const Shape& shape, unsigned char fill)
        : shape_(shape), bytes_(std::size_t(shape.rowbytes) * shape.height, fill) {}
    FuzzWorld(const FuzzWorld& other) = default;

    PF_EffectWorld& world() {
        world_ = {};
        world_.world_flags = shape_.deep ? PF_WorldFlag_DEEP : 0;
        world_.data = reinterpret_cast<PF_PixelPtr>(bytes_.data());
        world_.rowbytes = shape_.rowbytes;
        world_.width = shape_.width;
        world_.height = shape_.height;
        world_.extent_hint = {0, 0, shape_.width, shape_.height};
        return world_;
    }
    const Shape& shape() const { return shape_; }
    unsigned char* Row(A_long y) { return bytes_.data() + std::size_t(y) * shape_.rowbytes; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    Shape shape_;
    std::vector<unsigned char> bytes_;
    PF_EffectWorld world_{};
};

void FillPixels(FuzzWorld& world, FuzzBytes& in) {
    const Shape& shape = world.shape();
    for (A_long y = 0; y < shape.height; ++y) {
        unsigned char* row = world.Row(y);
        for (A_long c = 0; c < shape.width * 4; ++c) {
            if (shape.deep) {
                const auto channel = static_cast<A_u_short>(in.Below(PF_MAX_CHAN16 + 1));
                std::memcpy(row + 2 * c, &channel, 2);
            } else {
                row[c] = in.Byte();
            }
        }
    }
}

[[noreturn]] void Fail(const char* what, KernelIsa isa) {
    std::fprintf(stderr, "the %s kernel and the scalar one differ: %s\n", KernelIsaName(isa), what);
    std::abort();
}

bool PixelsEqual(FuzzWorld& a, FuzzWorld& b) {
    const std::size_t row = std::size_t(a.shape().width) * a.shape().PixelBytes();
    for (A_long y = 0; y < a.shape().height; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), row) != 0) return false;
    }
    return true;
}

// Every byte of the world that is not a pixel (or, when untouched, every byte) holds marker.
bool HoldsMarker(FuzzWorld& world, unsigned char marker, bool pixelsToo) {
    const std::size_t row = std::size_t(world.shape().width) * world.shape().PixelBytes();
    for (A_long y = 0; y < world.shape().height; ++y) {
        const unsigned char* bytes = world.Row(y);
        for (std::size_t i = pixelsToo ? 0 : row; i < std::size_t(world.shape().rowbytes); ++i) {
            if (bytes[i] != marker) return false;
        }
    }
    return true;
}

Shape ShapeFrom(FuzzBytes& in, A_long width, A_long height, bool deep) {
    Shape shape{width, height, 0, deep};
    // Any stride at least as long as the pixels, kept to the channels' alignment.
    shape.rowbytes =
        width * shape.PixelBytes() + static_cast<A_long>(in.Below(17)) * (deep ? 2 : 1);
    return shape;
}

}  // namespace
}  // namespace afterglaze::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace afterglaze;
    using namespace afterglaze::fuzz;
    FuzzBytes in(data, size);
    const bool deep = in.Below(2) == 1;
    const ClassicMode mode = kClassicModes[in.Below(std::size(kClassicModes))];
    const A_long width = 1 + static_cast<A_long>(in.Below(48));
    const A_long height = 1 + static_cast<A_long>(in.Below(5));
    // The amounts frame render passes: V / 65536, V from 0 to 65536.
    const float amount = static_cast<float>(in.Below(65537) / 65536.0);
    // Now and then a world one pixel off, which both forms must leave alone.
    A_long accumWidth = width, accumHeight = height, outputWidth = width, outputHeight = height;
    if (in.Below(16) == 0) {
        A_long* sides[] = {&accumWidth, &accumHeight, &outputWidth, &outputHeight};
        ++*sides[in.Below(4)];
    }
    FuzzWorld input(ShapeFrom(in, width, height, deep), 0);
    FuzzWorld accum(ShapeFrom(in, accumWidth, accumHeight, deep), 0x2D);
    const Shape outputShape = ShapeFrom(in, outputWidth, outputHeight, deep);
    FillPixels(input, in);
    FillPixels(accum, in);
    const bool sizesMatch = accum.shape().width == width && accum.shape().height == height &&
                            outputWidth == width && outputHeight == height;

    for (KernelIsa isa : kFasterForms) {
        if (!KernelIsaSupported(isa)) continue;
        const std::vector<unsigned char> inputBefore = input.bytes();
        FuzzWorld scalarAccum = accum, fasterAccum = accum;
        FuzzWorld scalarOutput(outputShape, kScalarMarker),
            fasterOutput(outputShape, kFasterMarker);
        RunClassicKernel(mode, input.world(), scalarAccum.world(), scalarOutput.world(), amount,
                         KernelIsa::kScalar);
        RunClassicKernel(mode, input.world(), fasterAccum.world(), fasterOutput.world(), amount,
                         isa);
        if (input.bytes() != inputBefore) Fail("the input was written", isa);
        if (scalarAccum.bytes() != fasterAccum.bytes()) Fail("in the accumulation world", isa);
        if (!sizesMatch) {
            if (fasterAccum.bytes() != accum.bytes())
                Fail("a mismatched accumulation was written", isa);
            if (!HoldsMarker(fasterOutput, kFasterMarker, true))
                Fail("a mismatched output was written", isa);
            continue;
        }
        if (!PixelsEqual(scalarOutput, fasterOutput)) Fail("in the output pixels", isa);
        if (!HoldsMarker(scalarOutput, kScalarMarker, false) ||
            !HoldsMarker(fasterOutput, kFasterMarker, false)) {
            Fail("a byte after a row's pixels was written", isa);
        }
    }
    // Without a faster form the scalar kernel still runs, under the sanitizers.
    FuzzWorld output(outputShape, kScalarMarker);
    RunClassicKernel(mode, input.world(), accum.world(), output.world(), amount,
                     KernelIsa::kScalar);
    return 0;
}
