// Readers, writers or frames for threads that work at once: each use takes one and gives it
// back, so that their memory is reused from frame to frame whichever thread comes, and there
// are only ever as many as were in use at once.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace afterglaze::cli {

template <typename Item>
class ReusePool {
  public:
    // Calls use(item) with an idle item, or a new one when none is idle; an idle item for which
    // prefer(item) holds is taken before others.
    template <typename Use, typename Prefer>
    auto With(Use use, Prefer prefer) {
        std::unique_ptr<Item> item = Take(prefer);
        struct GiveBack {
            ReusePool& pool;
            std::unique_ptr<Item>& item;
            ~GiveBack() { pool.Give(std::move(item)); }
        } giveBack{*this, item};
        return use(*item);
    }
    template <typename Use>
    auto With(Use use) {
        return With(use, [](const Item&) { return true; });
    }

  private:
    template <typename Prefer>
    std::unique_ptr<Item> Take(Prefer prefer) {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                size_t pick = idle_.size() - 1;
                for (size_t i = 0; i < idle_.size(); ++i) {
                    if (prefer(*idle_[i])) pick = i;
                }
                std::unique_ptr<Item> item = std::move(idle_[pick]);
                idle_.erase(idle_.begin() + std::ptrdiff_t(pick));
                return item;
            }
        }
        return std::make_unique<Item>();
    }
    void Give(std::unique_ptr<Item> item) noexcept {
        std::lock_guard lock(mutex_);
        try {
            idle_.push_back(std::move(item));
        } catch (const std::bad_alloc&) {
            // The item goes; the next call makes another.
        }
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Item>> idle_;
};

}  // namespace afterglaze::cli
