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
enum class InputState { Free, Reading, Read };
enum class OutputState { Free, Rendering, Rendered, Writing };

// A frame read, kept until every stream has written it.
struct InputSlot {
    HostFrame input;
    InputState state = InputState::Free;
    int frame = -1;
    int unwritten = 0;  // streams yet to write the frame
};

// A stream's frame from its render to its write.
struct OutputSlot {
    HostFrame output;
    OutputState state = OutputState::Free;
    int stream = 0;
    int frame = -1;
};

// Where each stream is; its renders, and its writes when they go in order, one at a time.
struct StreamState {
    int nextRender = 0;
    int nextWrite = 0;
    bool rendering = false;
    bool writing = false;
};

class Pipeline {
  public:
    Pipeline(int count, const SharedFrameStages& stages, const PipelineOptions& options)
        : stages_(stages),
          stop_(options.stop),
          inputs_(size_t(options.slots > 0 ? options.slots : PipelineSlots(options.threads))),
          outputs_(options.outputs > 0 ? size_t(options.outputs) : inputs_.size()),
          streams_(size_t(std::max(1, stages.streams))),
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
        InputSlot* input = nullptr;
        OutputSlot* output = nullptr;
        int stream = 0;
        int frame = -1;
    };

    InputSlot& InputFor(int frame) { return inputs_[size_t(LaneOf(frame, int(inputs_.size())))]; }

    // A free output for a frame read into `input`: the one beside it when there are as many
    // (always free with one stream, so that a lane keeps its frames), else the first free.
    OutputSlot* FreeOutputBeside(const InputSlot& input) {
        if (outputs_.size() == inputs_.size()) {
            OutputSlot& beside = outputs_[size_t(&input - inputs_.data())];
            if (beside.state == OutputState::Free) return &beside;
        }
        for (OutputSlot& slot : outputs_) {
            if (slot.state == OutputState::Free) return &slot;
        }
        return nullptr;
    }

    // The next stage to run, earliest in the frame's journey first, so that slots come free;
    // of the streams, the one furthest behind first. But with several streams a read goes
    // first while a slot is free: every stream waits on it, and there is always some stream's
    // render or write to keep it waiting. None once stopped. Called with the lock held.
    Task Pick() {
        if (stop_ && stop_->load()) stopped_ = true;
        if (stopped_) return {};
        if (streams_.size() > 1) {
            if (const Task read = PickRead(); read.input) return read;
        }
        StreamState* render = nullptr;
        for (StreamState& stream : streams_) {
            if (stream.rendering || stream.nextRender >= limit_) continue;
            const InputSlot& slot = InputFor(stream.nextRender);
            if (slot.state != InputState::Read || slot.frame != stream.nextRender) continue;
            if (!render || stream.nextRender < render->nextRender) render = &stream;
        }
        if (render) {
            InputSlot& input = InputFor(render->nextRender);
            if (OutputSlot* output = FreeOutputBeside(input)) {
                const int stream = int(render - streams_.data());
                output->state = OutputState::Rendering;
                output->stream = stream;
                output->frame = render->nextRender;
                render->rendering = true;
                return {Stage::Render, &input, output, stream, output->frame};
            }
        }
        OutputSlot* write = nullptr;
        for (OutputSlot& slot : outputs_) {
            if (slot.state != OutputState::Rendered || slot.frame >= limit_) continue;
            const StreamState& stream = streams_[size_t(slot.stream)];
            if (!stages_.writesInAnyOrder && (stream.writing || slot.frame != stream.nextWrite)) {
                continue;
            }
            if (!write || slot.frame < write->frame) write = &slot;
        }
        if (write) {
            write->state = OutputState::Writing;
            streams_[size_t(write->stream)].writing = true;
            return {Stage::Write, &InputFor(write->frame), write, write->stream, write->frame};
        }
        return PickRead();
    }

    Task PickRead() {
        if (nextRead_ < limit_ && (stages_.readsInAnyOrder || readsRunning_ == 0)) {
            InputSlot& slot = InputFor(nextRead_);
            if (slot.state == InputState::Free) {
                slot.state = InputState::Reading;
                slot.frame = nextRead_++;
                ++readsRunning_;
                return {Stage::Read, &slot, nullptr, 0, slot.frame};
            }
        }
        return {};
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const Task task = Pick();
            if (!task.input) {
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
        switch (task.stage) {
            case Stage::Read:
                stages_.read(task.frame, task.input->input);
                break;
            case Stage::Render:
                stages_.render(task.stream, task.frame, task.input->input, task.output->output);
                break;
            case Stage::Write:
                stages_.write(task.stream, task.frame, task.output->output);
                break;
        }
    }

    void Finished(const Task& task, std::exception_ptr error) {
        StreamState& stream = streams_[size_t(task.stream)];
        switch (task.stage) {
            case Stage::Read:
                --readsRunning_;
                task.input->state = InputState::Read;
                task.input->unwritten = int(streams_.size());
                break;
            case Stage::Render:
                stream.rendering = false;
                ++stream.nextRender;
                task.output->state = OutputState::Rendered;
                break;
            case Stage::Write:
                stream.writing = false;
                if (!stages_.writesInAnyOrder) ++stream.nextWrite;
                task.output->state = OutputState::Free;
                if (--task.input->unwritten == 0) task.input->state = InputState::Free;
                break;
        }
        if (!error) return;
        // The failed frame goes no further; its input is left taken, as nothing at or after
        // it starts again.
        if (task.output) task.output->state = OutputState::Free;
        if (task.stage == Stage::Read) task.input->state = InputState::Free;
        // One thread would have stopped at the earliest failure: nothing at or after that frame
        // starts, everything before it goes on.
        const bool earlier =
            !error_ || task.frame < errorFrame_ ||
            (task.frame == errorFrame_ && task.stage < errorStage_) ||
            (task.frame == errorFrame_ && task.stage == errorStage_ && task.stream < errorStream_);
        if (earlier) {
            error_ = error;
            errorFrame_ = task.frame;
            errorStage_ = task.stage;
            errorStream_ = task.stream;
        }
        limit_ = std::min(limit_, task.frame);
    }

    const SharedFrameStages& stages_;
    const std::atomic<bool>* stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<InputSlot> inputs_;
    std::vector<OutputSlot> outputs_;
    std::vector<StreamState> streams_;
    int limit_;  // frames from here on are not started
    int nextRead_ = 0;
    int readsRunning_ = 0;
    int running_ = 0;
    bool stopped_ = false;
    std::exception_ptr error_;
    int errorFrame_ = 0;
    Stage errorStage_ = Stage::Read;
    int errorStream_ = 0;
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

bool RunFramePipeline(int count, const SharedFrameStages& stages, const PipelineOptions& options) {
    if (count <= 0) return true;
    Pipeline pipeline(count, stages, options);
    return pipeline.Run(std::max(1, options.threads));
}

bool RunFramePipeline(int count, const FrameStages& stages, const PipelineOptions& options) {
    SharedFrameStages shared;
    shared.read = [&](int index, HostFrame& input) { stages.read(index, input); };
    shared.render = [&](int, int index, const HostFrame& input, HostFrame& output) {
        stages.render(index, input, output);
    };
    shared.write = [&](int, int index, const HostFrame& output) { stages.write(index, output); };
    shared.readsInAnyOrder = stages.readsInAnyOrder;
    shared.writesInAnyOrder = stages.writesInAnyOrder;
    return RunFramePipeline(count, shared, options);
}

}  // namespace afterglaze::cli
