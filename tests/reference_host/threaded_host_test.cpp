// The tables of a host set up with several service threads: the same pixels as a host with
// one, and the same refusals.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel_services/image.h"
#include "reference_host/host_services.h"
#include "tests/pixel_services/random_image.h"

namespace {

using namespace afterglaze::refhost;
using namespace afterglaze::pixels;

// Large enough for the services to cut every call into bands.
constexpr A_long kWidth = 613;
// 457 rows do not divide evenly by four (4 x 114 leaves one), so four equal bands cannot cover the
// image.
constexpr A_long kHeight = 457;

class ThreadedHostTest : public testing::Test {
  protected:
    struct Host {
        // The order of the members below matters: active is built from services and params, so
        // both must be declared before it. Destruction runs in reverse and ends the activation
        // while the services still exist.
        explicit Host(int threads)
            : services(HostSettings{.serviceThreads = threads}),
              active(services.Activate(params)) {}
        PF_UtilCallbacks& utils() { return *services.utils(); }
        HostServices services;
        ParameterSet params;
        HostServices::Activation active;
    };

    static PF_Err Transfer(Host& host, const PF_EffectWorld& src, PF_EffectWorld& dst,
                           const PF_MaskWorld* mask) {
        // The 8-bit opacity 191 and the 16-bit one, 24576 of 32768, both stand for about three
        // quarters, so source and destination both count in the result.
        const PF_CompositeMode mode{PF_Xfer_SCREEN, 0x7FFF, 191, 0, 24576};
        return host.utils().transfer_rect(host.active.effectRef(), PF_Quality_HI,
                                          PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, &src,
                                          &mode, mask, 0, 0, &dst);
    }
};

TEST_F(ThreadedHostTest, ServicesGiveTheOneThreadBits) {
    // The fixed seed and the single pair of images, made before the loop, leave the thread count
    // as the one difference between the runs.
    std::mt19937 rng(5);
    const Image src = RandomImage(kWidth, kHeight, PixelDepth::Bits8, rng);
    const Image dst = RandomImage(kWidth, kHeight, PixelDepth::Bits8, rng);
    std::vector<std::vector<unsigned char>> results;
    for (int threads : {1, 4}) {
        Host host(threads);
        Image out = CopyOf(dst);
        ASSERT_EQ(Transfer(host, src.world(), out.world(), nullptr), PF_Err_NONE);
        // The output is also the second input, so blending in place is covered as well; 0x9000 is
        // 0.5625 in 16.16.
        ASSERT_EQ(host.utils().blend(host.active.effectRef(), &src.world(), &out.world(), 0x9000,
                                     &out.world()),
                  PF_Err_NONE);
        // Fills rows 100 to 299 and leaves the rest, so the transfer and blend results above and
        // below still take part in the comparison.
        const PF_Rect band{0, 100, kWidth, 300};
        const PF_Pixel colour{10, 20, 30, 40};
        ASSERT_EQ(host.utils().fill(host.active.effectRef(), &colour, &band, &out.world()),
                  PF_Err_NONE);
        results.push_back(out.PixelBytes());
        EXPECT_TRUE(host.services.problems().empty());
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(ThreadedHostTest, RefusalsStayRefusals) {
    Image src(kWidth, kHeight, PixelDepth::Bits8);
    Image deep(kWidth, kHeight, PixelDepth::Bits16);
    Image dst(kWidth, kHeight, PixelDepth::Bits8);
    src.Fill(PF_Pixel8{255, 1, 2, 3});
    dst.Fill(PF_Pixel8{255, 9, 9, 9});
    const auto untouched = dst.PixelBytes();
    Host host(4);
    // A zeroed mask world describes no pixels, so a non-null mask pointer alone is not enough.
    PF_MaskWorld mask{};
    EXPECT_EQ(Transfer(host, src.world(), dst.world(), &mask), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(Transfer(host, deep.world(), dst.world(), nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(
        host.utils().copy(host.active.effectRef(), &deep.world(), &dst.world(), nullptr, nullptr),
        PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(dst.PixelBytes(), untouched);
    // One recorded problem for each of the three refused calls; splitting the work over four
    // threads must not report a refusal once per band.
    EXPECT_EQ(host.services.problems().size(), 3u);
}

}  // namespace
