// The frames of one render through three stages: read, render, write. The render stage takes
// the frames one at a time and in order, as the trail needs; reading runs ahead of it and
// writing behind it on worker threads, several frames at once where the source or sink allows.
// A fixed ring of frame slots bounds the frames in flight, so memory stays at a few frames
// whatever the length (and within kRingBudgetBytes whatever the threads, for large frames), and
// the slots' frames are reused, so that nothing is allocated for a frame once the ring is warm.
//
// The outcome is that of one thread doing each frame's stages in turn: when stages fail, the
// error of the earliest frame is thrown (its read before its render before its write), every
// frame before it having gone through every stage. Later frames may have been written too; the
// caller removes what was written, as after any failure.
//
// Several effect instances may take the same frames (SharedFrameStages): each frame is read
// once, and each instance, or stream, renders the frames in order, one at a time, as a single
// one does, while the streams render side by side; a frame keeps its slot until every stream
// has written it, and reads go before the streams' renders while a slot is free, since every
// stream waits on them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "cli/frames/host_frame.h"

namespace afterglaze::cli {

struct FrameStages {
    // Reads frame `index` into `input`.
    std::function<void(int index, HostFrame& input)> read;
    // Renders frame `index`; frames come in order, one at a time.
    std::function<void(int index, const HostFrame& input, HostFrame& output)> render;
    // Writes frame `index`'s output.
    std::function<void(int index, const HostFrame& output)> write;
    // Whether several frames may be read, or written, at once and out of order.
    bool readsInAnyOrder = false;
    bool writesInAnyOrder = false;
};

// The stages of frames read once and rendered through `streams` instances, numbered from 0.
struct SharedFrameStages {
    std::function<void(int index, HostFrame& input)> read;
    // Renders frame `index` through stream `stream`; a stream's frames come in order, one at
    // a time.
    std::function<void(int stream, int index, const HostFrame& input, HostFrame& output)> render;
    std::function<void(int stream, int index, const HostFrame& output)> write;
    int streams = 1;
    bool readsInAnyOrder = false;
    // Whether a stream's frames may be written several at once and out of order.
    bool writesInAnyOrder = false;
};

struct PipelineOptions {
    int threads = 1;  // threads working, the caller's among them
    // Set from anywhere (a signal handler, say) to stop: no stage starts after it is seen, the
    // stages running finish, and RunFramePipeline returns false.
    const std::atomic<bool>* stop = nullptr;
    // Slots in the ring, from PipelineSlots; 0: as many as the threads call for.
    int slots = 0;
    // Frames rendered and not yet written, across the streams; 0: as many as the slots.
    int outputs = 0;
};

// The threads to use: `asked` when above 0, else one per core.
int ThreadsFor(int asked);

// What the frames of the ring's slots may take together, unless threads need more than
// kMinSlots of them.
inline constexpr int64_t kRingBudgetBytes = int64_t{1} << 30;
// The fewest slots several threads work with: a frame being read, one rendered, one written.
inline constexpr int kMinSlots = 3;

// The number of slots in the ring for so many threads, each slot's frames taking slotBytes (0:
// not known): one for one thread; else one per thread and two more, as long as they fit in
// kRingBudgetBytes, and never fewer than kMinSlots.
int PipelineSlots(int threads, int64_t slotBytes = 0);

// The slot, or lane, that carries frame `index` through the stages in a ring of so many slots.
// A lane's frames pass one at a time, so what a stage keeps per lane (a reader, a writer) is
// used by one thread at a time and is warm from the lane's second frame on. With several
// streams a lane's frames are read one at a time, but written by the streams at once.
int LaneOf(int index, int slots);

// Runs frames 0 to count - 1 through the stages. Returns true when every frame is written,
// false when stopped; rethrows the error of the earliest failing frame (of the earliest stage,
// then of the lowest stream).
bool RunFramePipeline(int count, const FrameStages& stages, const PipelineOptions& options);
bool RunFramePipeline(int count, const SharedFrameStages& stages, const PipelineOptions& options);

}  // namespace afterglaze::cli
