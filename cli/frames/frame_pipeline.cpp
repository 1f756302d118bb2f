#include "cli/frames/frame_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace afterglaze::cli {
namespace {

enum class Stage { Read, Render, Write };
enum class SlotState { Free, Reading, Read, Rendering, Rendered, Writing };

struct Slot {
    HostFrame input;
    HostFrame output;
    SlotState state = SlotState::Free;
    int frame = -1;
};

class Pipeline {
  public:
    Pipeline(int count, const FrameStages& stages, const PipelineOptions& options)
        : stages_(stages),
          stop_(options.stop),
          slots_(size_t(options.slots > 0 ? options.slots : PipelineSlots(options.threads))),
          limit_(count) {}

    bool Run(int threads) {
        std::vector<std::thread> workers;
        for (int i = 1; i < threads; ++i) {
            try {
                workers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
        }
        Work();
        for (std::thread& worker : workers) worker.join();
        if (stopped_) return false;
        if (error_) std::rethrow_exception(error_);
        return true;
    }

  private:
    struct Task {
        Stage stage;
        Slot* slot = nullptr;
    };

    Slot& SlotFor(int frame) { return slots_[size_t(LaneOf(frame, int(slots_.size())))]; }

    // The next stage to run, earliest in the frame's journey first, so that slots come free;
    // none once stopped. Called with the lock held.
    Task Pick() {
        if (stop_ && stop_->load()) stopped_ = true;
        if (stopped_) return {};
        if (!rendering_ && nextRender_ < limit_) {
            Slot& slot = SlotFor(nextRender_);
            if (slot.state == SlotState::Read && slot.frame == nextRender_) {
                slot.state = SlotState::Rendering;
                rendering_ = true;
                return {Stage::Render, &slot};
            }
        }
        Slot* write = nullptr;
        for (Slot& slot : slots_) {
            if (slot.state != SlotState::Rendered || slot.frame >= limit_) continue;
            if (!stages_.writesInAnyOrder && (writing_ || slot.frame != nextWrite_)) continue;
            if (!write || slot.frame < write->frame) write = &slot;
        }
        if (write) {
            write->state = SlotState::Writing;
            writing_ = true;
            return {Stage::Write, write};
        }
        if (nextRead_ < limit_ && (stages_.readsInAnyOrder || readsRunning_ == 0)) {
            Slot& slot = SlotFor(nextRead_);
            if (slot.state == SlotState::Free) {
                slot.state = SlotState::Reading;
                slot.frame = nextRead_++;
                ++readsRunning_;
                return {Stage::Read, &slot};
            }
        }
        return {};
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const Task task = Pick();
            if (!task.slot) {
                if (running_ == 0) break;
                changed_.wait(lock);
                continue;
            }
            ++running_;
            lock.unlock();
            std::exception_ptr error;
            try {
                RunStage(task);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --running_;
            Finished(task, error);
            changed_.notify_all();
        }
        // Whoever leaves last has seen nothing left to do; the others may be waiting for that.
        changed_.notify_all();
    }

    void RunStage(const Task& task) {
        Slot& slot = *task.slot;
        switch (task.stage) {
            case Stage::Read:
                stages_.read(slot.frame, slot.input);
                break;
            case Stage::Render:
                stages_.render(slot.frame, slot.input, slot.output);
                break;
            case Stage::Write:
                stages_.write(slot.frame, slot.output);
                break;
        }
    }

    void Finished(const Task& task, std::exception_ptr error) {
        Slot& slot = *task.slot;
        switch (task.stage) {
            case Stage::Read:
                --readsRunning_;
                slot.state = SlotState::Read;
                break;
            case Stage::Render:
                rendering_ = false;
                ++nextRender_;
                slot.state = SlotState::Rendered;
                break;
            case Stage::Write:
                writing_ = false;
                if (!stages_.writesInAnyOrder) ++nextWrite_;
                slot.state = SlotState::Free;
                break;
        }
        if (!error) return;
        slot.state = SlotState::Free;
        // One thread would have stopped at the earliest failure: nothing at or after that frame
        // starts, everything before it goes on.
        const bool earlier = !error_ || slot.frame < errorFrame_ ||
                             (slot.frame == errorFrame_ && task.stage < errorStage_);
        if (earlier) {
            error_ = error;
            errorFrame_ = slot.frame;
            errorStage_ = task.stage;
        }
        limit_ = std::min(limit_, slot.frame);
    }

    const FrameStages& stages_;
    const std::atomic<bool>* stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    int limit_;  // frames from here on are not started
    int nextRead_ = 0;
    int nextRender_ = 0;
    int nextWrite_ = 0;  // when writes go in order
    int readsRunning_ = 0;
    int running_ = 0;
    bool rendering_ = false;
    bool writing_ = false;  // a write runs; only consulted when writes go in order
    bool stopped_ = false;
    std::exception_ptr error_;
    int errorFrame_ = 0;
    Stage errorStage_ = Stage::Read;
};

}  // namespace

int ThreadsFor(int asked) {
    if (asked > 0) return asked;
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int PipelineSlots(int threads, int64_t slotBytes) {
    // One thread does each frame's stages in turn and needs one slot. More threads need a slot
    // for each frame being read or written, the one being rendered, and a little slack so that
    // reading can run ahead while a slow write finishes; but at 4K and 16 bits on many cores
    // those would take gigabytes, where fewer frames read ahead lose little.
    if (threads <= 1) return 1;
    const int64_t fit = slotBytes > 0 ? kRingBudgetBytes / slotBytes : int64_t{threads} + 2;
    return int(std::clamp<int64_t>(fit, kMinSlots, int64_t{threads} + 2));
}

int LaneOf(int index, int slots) {
    return index % slots;
}

bool RunFramePipeline(int count, const FrameStages& stages, const PipelineOptions& options) {
    if (count <= 0) return true;
    Pipeline pipeline(count, stages, options);
    return pipeline.Run(std::max(1, options.threads));
}

}  // namespace afterglaze::cli
