// The host's service threads: how a call's rows are cut into bands, that every row is worked
// exactly once however many threads share them, and that the bands do run on several threads.
#include "pixel_services/service_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace afterglaze::pixels;

TEST(BandCount, AFewBandsPerThreadWhileEachKeepsEnoughPixels) {
    static_assert(kBandsPerThread == 4, "the cases count four bands per thread");
    const struct {
        int64_t rows, rowPixels;
        int threads;
        int64_t bands;
    } cases[] = {
        {1080, 1920, 1, 1},                 // one thread works alone
        {1080, 1920, 0, 1},                 // as does a host told none
        {1080, 1920, 2, 8},                 // a frame: four bands per thread
        {1080, 1920, 7, 28},                //
        {1080, 1920, 8, 31},                // no band under the minimum
        {1080, 1920, 64, 31},               //
        {4, 2 * kMinBandPixels, 8, 4},      // never more bands than rows
        {1, 1 << 30, 8, 1},                 // one row cannot be cut
        {3, kMinBandPixels - 1, 8, 2},      // just under three bands' worth
        {2, kMinBandPixels / 2 - 1, 8, 1},  // a small call stays on the caller
        {0, 1920, 8, 1},                    // nothing to do: no hand-off
        {-5, 1920, 8, 1},                   // a rectangle upside down
        {1080, 0, 8, 1},                    // rows of no pixels
        {kMinBandPixels * 3, 1, 256, 3},    // tall and one pixel wide
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BandCount(c.rows, c.rowPixels, c.threads), c.bands)
            << c.rows << " rows of " << c.rowPixels << ", " << c.threads << " threads";
    }
}

TEST(BandStart, BandsTileTheRowsAndDifferByOneRowAtMost) {
    for (int64_t rows : {1, 2, 7, 1079, 1080}) {
        for (int64_t bands = 1; bands <= std::min<int64_t>(rows, 16); ++bands) {
            EXPECT_EQ(BandStart(0, bands, rows), 0);
            EXPECT_EQ(BandStart(bands, bands, rows), rows);
            int64_t smallest = rows, largest = 0;
            for (int64_t b = 0; b < bands; ++b) {
                const int64_t height = BandStart(b + 1, bands, rows) - BandStart(b, bands, rows);
                smallest = std::min(smallest, height);
                largest = std::max(largest, height);
            }
            EXPECT_GE(smallest, 1) << rows << " rows in " << bands;
            EXPECT_LE(largest - smallest, 1) << rows << " rows in " << bands;
        }
    }
}

// Counts how often each row is worked, call after call on the same threads, for calls too
// small to hand off and calls cut into as many bands as there are threads.
TEST(ServiceThreads, EveryRowIsWorkedOnceWhateverTheThreads) {
    for (int threads : {1, 2, 3, 8}) {
        ServiceThreads pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (int64_t rows : {int64_t{1}, int64_t{2}, int64_t{5}, int64_t{97}, int64_t{1080}}) {
            std::vector<std::atomic<int>> worked(static_cast<size_t>(rows));
            constexpr int kCalls = 50;
            for (int call = 0; call < kCalls; ++call) {
                pool.ForEachBand(rows, kMinBandPixels, [&](int64_t begin, int64_t end) {
                    for (int64_t y = begin; y < end; ++y) ++worked[static_cast<size_t>(y)];
                });
            }
            for (int64_t y = 0; y < rows; ++y) {
                ASSERT_EQ(worked[static_cast<size_t>(y)].load(), kCalls)
                    << "row " << y << " of " << rows << ", " << threads << " threads";
            }
        }
    }
}

// Each band waits until every band has started, which only bands on threads of their own can
// all do; a pool that ran them one after another would never see them all start. The wait is
// bounded only so that such a pool fails rather than hangs.
TEST(ServiceThreads, BandsRunAtOnceOnThreadsOfTheirOwn) {
    constexpr int kThreads = 4;
    ServiceThreads pool(kThreads);
    ASSERT_EQ(BandCount(kThreads, kMinBandPixels, kThreads), kThreads);
    for (int call = 0; call < 20; ++call) {
        std::mutex mutex;
        std::condition_variable started;
        int running = 0;
        bool allStarted = true;
        std::set<std::thread::id> ids;
        pool.ForEachBand(kThreads, kMinBandPixels, [&](int64_t, int64_t) {
            std::unique_lock lock(mutex);
            ids.insert(std::this_thread::get_id());
            if (++running == kThreads) started.notify_all();
            if (!started.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return running == kThreads; })) {
                allStarted = false;
            }
        });
        ASSERT_TRUE(allStarted) << "call " << call;
        EXPECT_EQ(ids.size(), size_t{kThreads});
        EXPECT_EQ(ids.count(std::this_thread::get_id()), 1u) << "the caller takes a band too";
    }
}

TEST(ServiceThreads, NullThreadsRunOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::pair<int64_t, int64_t>> bands;
    ForEachBand(nullptr, 1080, 1920, [&](int64_t begin, int64_t end) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        bands.emplace_back(begin, end);
    });
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0], std::make_pair(int64_t{0}, int64_t{1080}));
    ForEachBand(nullptr, 0, 1920, [&](int64_t, int64_t) { ADD_FAILURE() << "no rows"; });
}

}  // namespace
