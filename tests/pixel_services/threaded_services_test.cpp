// The pixel services on several threads give the bits of the calling thread alone: over random
// worlds large enough to be cut into bands, for every transfer mode at both depths, with odd
// heights, rectangles that clip and sources that overlap the destination; and blend, fill and
// copy alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pixel_services/image.h"
#include "pixel_services/service_threads.h"
#include "pixel_services/transfer_rect.h"
#include "pixel_services/world_access.h"
#include "pixel_services/world_ops.h"
#include "tests/pixel_services/random_image.h"
#include "tests/pixel_services/transfer_modes.h"

namespace {

using namespace afterglaze::pixels;

constexpr auto& kModes = kImplementedTransferModes;

// Threads that cut every call below into bands of uneven and of even height.
constexpr int kThreadCounts[] = {3, 4};

// Odd sizes, large enough for several bands of at least kMinBandPixels.
constexpr A_long kWidth = 613;
constexpr A_long kHeight = 457;

// A record for rows first.. of world, in world's own memory.
PF_EffectWorld RowsOf(const PF_EffectWorld& world, A_long first) {
    PF_EffectWorld rows = world;
    rows.data = reinterpret_cast<PF_PixelPtr>(reinterpret_cast<unsigned char*>(world.data) +
                                              int64_t{first} * world.rowbytes);
    rows.height = world.height - first;
    return rows;
}

// Where a transfer takes its source from and puts it.
struct Placement {
    const char* what;
    bool hasRect;
    PF_Rect srcRect;
    A_long destX, destY;
    bool sourceInDestination;  // the source is rows 61.. of the destination itself
};

constexpr Placement kPlacements[] = {
    {"whole", false, {}, 0, 0, false},
    {"rect out past the source, clipped top-left", true, {-20, -9, 700, 500}, -37, -51, false},
    {"clipped bottom-right", true, {3, 5, 610, 450}, 41, 29, false},
    {"source in the destination, moved up", false, {}, 0, 0, true},
    {"source in the destination, moved down", false, {}, 5, 33, true},
};

// The threaded and one-thread results of a call on copies of dst, compared byte for byte.
template <typename Call>
void ExpectThreadsAgree(const Image& dst, Call call) {
    Image expected = CopyOf(dst);
    ASSERT_EQ(call(expected, nullptr), PF_Err_NONE);
    for (int threads : kThreadCounts) {
        ServiceThreads pool(threads);
        Image actual = CopyOf(dst);
        ASSERT_EQ(call(actual, &pool), PF_Err_NONE);
        EXPECT_EQ(actual.PixelBytes(), expected.PixelBytes()) << threads << " threads";
        EXPECT_TRUE(actual.GuardsIntact());
    }
}

struct ModeCase {
    PF_TransferMode mode;
    PixelDepth depth;
};

class ThreadedTransferTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ThreadedTransferTest, GivesTheOneThreadBits) {
    const auto [xfer, depth] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(xfer) * 2 + (depth == PixelDepth::Bits16));
    const Image src = RandomImage(kWidth - 2, kHeight + 2, depth, rng);
    const Image dst = RandomImage(kWidth, kHeight, depth, rng);
    std::uniform_int_distribution<int> opacity(1, 255);
    for (const Placement& place : kPlacements) {
        SCOPED_TRACE(place.what);
        const int o = opacity(rng);
        const PF_CompositeMode mode{xfer, 0x7FFF, A_u_char(o), 0,
                                    A_u_short((o * PF_MAX_CHAN16 + 127) / 255)};
        const auto sourceOf = [&](const Image& target) {
            return place.sourceInDestination ? RowsOf(target.world(), 61) : src.world();
        };
        // The call must be cut into bands for the comparison to mean anything.
        const PF_EffectWorld source = sourceOf(dst);
        const PF_Rect from =
            place.hasRect ? place.srcRect : PF_Rect{0, 0, source.width, source.height};
        const Span span =
            ClipSpan({from.left, from.top, place.destX, place.destY,
                      int64_t{from.right} - from.left, int64_t{from.bottom} - from.top},
                     source, dst.world());
        ASSERT_GE(BandCount(span.height, span.width, kThreadCounts[0]), 3);
        ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
            return TransferRect(PF_MF_Alpha_STRAIGHT, place.hasRect ? &place.srcRect : nullptr,
                                sourceOf(target), mode, nullptr, place.destX, place.destY,
                                target.world(), threads);
        });
    }
}

std::vector<ModeCase> EveryModeAtBothDepths() {
    std::vector<ModeCase> cases;
    for (PF_TransferMode mode : kModes) {
        for (PixelDepth depth : {PixelDepth::Bits8, PixelDepth::Bits16})
            cases.push_back({mode, depth});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ThreadedTransferTest,
                         testing::ValuesIn(EveryModeAtBothDepths()),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             return "mode" + std::to_string(int(info.param.mode)) +
                                    (info.param.depth == PixelDepth::Bits16 ? "_16bit" : "_8bit");
                         });

class ThreadedWorldOpsTest : public testing::TestWithParam<PixelDepth> {
  protected:
    PixelDepth depth() const { return GetParam(); }
};

TEST_P(ThreadedWorldOpsTest, BlendGivesTheOneThreadBits) {
    std::mt19937 rng(depth() == PixelDepth::Bits16 ? 16 : 8);
    const Image a = RandomImage(kWidth, kHeight, depth(), rng);
    const Image b = RandomImage(kWidth + 3, kHeight - 4, depth(), rng);
    const Image dst = RandomImage(kWidth, kHeight, depth(), rng);
    for (PF_Fixed ratio : {0x0001, 0x8000, 0xC000, 0xFFFF}) {
        SCOPED_TRACE(ratio);
        // Into a third world; into one of the sources, as the effect blends into its
        // accumulation; and from a source that is part of the destination.
        ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
            return BlendWorlds(a.world(), b.world(), ratio, target.world(), threads);
        });
        ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
            return BlendWorlds(a.world(), target.world(), ratio, target.world(), threads);
        });
        ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
            return BlendWorlds(RowsOf(target.world(), 7), a.world(), ratio, target.world(),
                               threads);
        });
    }
}

TEST_P(ThreadedWorldOpsTest, FillGivesTheOneThreadBits) {
    std::mt19937 rng(depth() == PixelDepth::Bits16 ? 17 : 9);
    const Image dst = RandomImage(kWidth, kHeight, depth(), rng);
    const PF_Pixel colour{201, 3, 130, 254};
    for (const PF_Rect rect : {PF_Rect{0, 0, kWidth, kHeight}, PF_Rect{-5, -7, 600, 470},
                               PF_Rect{1, 2, kWidth - 1, kHeight - 3}}) {
        ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
            return FillWorld(&colour, &rect, target.world(), threads);
        });
    }
    ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
        return FillWorld(nullptr, nullptr, target.world(), threads);
    });
}

TEST_P(ThreadedWorldOpsTest, CopyGivesTheOneThreadBits) {
    std::mt19937 rng(depth() == PixelDepth::Bits16 ? 18 : 10);
    const Image src = RandomImage(kWidth + 5, kHeight + 2, depth(), rng);
    const Image dst = RandomImage(kWidth, kHeight, depth(), rng);
    const PF_Rect from{-3, 4, 600, 460};
    const PF_Rect to{9, -11, kWidth + 40, kHeight};
    ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
        return CopyWorld(src.world(), target.world(), nullptr, nullptr, threads);
    });
    ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
        return CopyWorld(src.world(), target.world(), &from, &to, threads);
    });
    // Rows of the destination copied down over themselves: read from the snapshot.
    ExpectThreadsAgree(dst, [&](Image& target, ServiceThreads* threads) {
        const PF_Rect down{0, 40, kWidth, kHeight};
        return CopyWorld(target.world(), target.world(), nullptr, &down, threads);
    });
}

INSTANTIATE_TEST_SUITE_P(BothDepths, ThreadedWorldOpsTest,
                         testing::Values(PixelDepth::Bits8, PixelDepth::Bits16),
                         [](const testing::TestParamInfo<PixelDepth>& info) {
                             return info.param == PixelDepth::Bits16 ? "16bit" : "8bit";
                         });

}  // namespace
