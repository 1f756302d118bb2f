// One item per lane of a frame pipeline (frame_pipeline.h: a lane is the slot that carries a
// frame, and a lane's frames pass one at a time). Each item is used by one thread at a time
// and made once, when its lane carries its first frame, so that a reader or writer kept here
// is warm from the first frames of a run on, however many threads work.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace afterglaze::cli {

template <typename Item>
class LaneStore {
  public:
    Item& For(int lane) {
        std::lock_guard lock(mutex_);
        if (size_t(lane) >= items_.size()) items_.resize(size_t(lane) + 1);
        std::unique_ptr<Item>& item = items_[size_t(lane)];
        if (!item) item = std::make_unique<Item>();
        return *item;
    }

  private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace afterglaze::cli
