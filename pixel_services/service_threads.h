// Threads the host runs its pixel services on: a call's destination rows are cut into bands,
// and the bands are shared out between the calling thread and the pool's persistent workers.
// Each row is computed as the calling thread alone would compute it, so results do not depend
// on the number of threads. A call allocates nothing and creates no thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace afterglaze::pixels {

// Below this many pixels a band costs less to compute than to hand to another thread.
inline constexpr int64_t kMinBandPixels = int64_t{1} << 16;
// Bands are taken as threads come free, so a few per thread even out threads that the system
// runs late or that meet slower pixels.
inline constexpr int64_t kBandsPerThread = 4;

// The bands rows of rowPixels pixels are cut into for so many threads: kBandsPerThread per
// thread, as long as each keeps at least kMinBandPixels pixels (and a row); one for a small
// call or for one thread.
int64_t BandCount(int64_t rows, int64_t rowPixels, int threads);

// The first row of band `band` of `bands` over rows rows; band `bands` gives rows. Bands differ
// in height by one row at most.
inline int64_t BandStart(int64_t band, int64_t bands, int64_t rows) {
    return rows * band / bands;
}

class ServiceThreads {
  public:
    // threads work each call, the calling thread among them; 1 or less: the calling thread
    // alone. Runs with the workers it could start should the system refuse some.
    explicit ServiceThreads(int threads);
    // Waits for the workers to finish; no call may be running.
    ~ServiceThreads();
    ServiceThreads(const ServiceThreads&) = delete;
    ServiceThreads& operator=(const ServiceThreads&) = delete;

    int threads() const { return int(workers_.size()) + 1; }

    // work(begin, end) over bands of rows [0, rows), each rowPixels wide, returning once every
    // band is done. work must not throw. Calls come from one thread at a time.
    template <typename Work>
    void ForEachBand(int64_t rows, int64_t rowPixels, const Work& work) {
        const int64_t bands = BandCount(rows, rowPixels, threads());
        if (bands <= 1) {
            if (rows > 0) work(int64_t{0}, rows);
            return;
        }
        Run({[](const void* w, int64_t begin, int64_t end) {
                 (*static_cast<const Work*>(w))(begin, end);
             },
             &work, rows, bands});
    }

  private:
    struct Job {
        void (*run)(const void* work, int64_t begin, int64_t end) = nullptr;
        const void* work = nullptr;
        int64_t rows = 0;
        int64_t bands = 0;
    };

    void Run(const Job& job);
    void Work();
    // Runs the next band of the job if one is left; called with the lock held, which it
    // releases while the band runs.
    bool RunNextBand(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable bandsWaiting_;  // for the workers
    std::condition_variable jobDone_;       // for the caller
    Job job_;
    int64_t nextBand_ = 0;
    int64_t bandsDone_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Runs work over the bands on threads, or on the calling thread when threads is null.
template <typename Work>
void ForEachBand(ServiceThreads* threads, int64_t rows, int64_t rowPixels, const Work& work) {
    if (threads) {
        threads->ForEachBand(rows, rowPixels, work);
    } else if (rows > 0) {
        work(int64_t{0}, rows);
    }
}

}  // namespace afterglaze::pixels
