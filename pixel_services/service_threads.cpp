#include "pixel_services/service_threads.h"

#include <algorithm>
#include <system_error>

namespace afterglaze::pixels {

int64_t BandCount(int64_t rows, int64_t rowPixels, int threads) {
    if (rows <= 0 || rowPixels <= 0 || threads <= 1) return 1;
    const int64_t bySize = std::max<int64_t>(1, rows * rowPixels / kMinBandPixels);
    return std::min({kBandsPerThread * threads, bySize, rows});
}

ServiceThreads::ServiceThreads(int threads) {
    for (int i = 1; i < threads; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // the threads there are share the bands
        }
    }
}

ServiceThreads::~ServiceThreads() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    bandsWaiting_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ServiceThreads::Run(const Job& job) {
    std::unique_lock lock(mutex_);
    job_ = job;
    nextBand_ = 0;
    bandsDone_ = 0;
    lock.unlock();
    bandsWaiting_.notify_all();
    lock.lock();
    while (RunNextBand(lock)) {
    }
    // Every band has been taken; the job, which the workers read under the lock as they take a
    // band, may change once the last of them is done.
    jobDone_.wait(lock, [this] { return bandsDone_ == job_.bands; });
}

void ServiceThreads::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        bandsWaiting_.wait(lock, [this] { return stopping_ || nextBand_ < job_.bands; });
        if (stopping_) return;
        RunNextBand(lock);
    }
}

bool ServiceThreads::RunNextBand(std::unique_lock<std::mutex>& lock) {
    if (nextBand_ >= job_.bands) return false;
    const Job job = job_;
    const int64_t band = nextBand_++;
    lock.unlock();
    job.run(job.work, BandStart(band, job.bands, job.rows),
            BandStart(band + 1, job.bands, job.rows));
    lock.lock();
    if (++bandsDone_ == job.bands) jobDone_.notify_one();
    return true;
}

}  // namespace afterglaze::pixels
