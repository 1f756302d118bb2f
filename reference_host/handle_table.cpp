/*
 * Hands out blocks behind handles, where a handle is the address of the master pointer inside a
 * heap-allocated Entry. That address has to hold for the handle's whole life, so the map owns
 * entries by pointer. Lock, Unlock and Dispose search through Find, which counts handles it does
 * not know, while the const queries search the map themselves and leave that counter alone.
 */
#include "reference_host/handle_table.h"

#include <cstring>
#include <limits>
#include <new>

namespace afterglaze::refhost {

PF_Handle HandleTable::New(A_u_longlong size) {
    // Where size_t is narrower than the request type, the cast below would shorten the size and
    // yield too small a block.
    if (size > std::numeric_limits<std::size_t>::max()) return nullptr;
    // Zero-sized requests still get a distinct block, as they would from malloc.
    const std::size_t bytes = size == 0 ? 1 : static_cast<std::size_t>(size);
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[bytes]);
    if (!block) return nullptr;
    std::memset(block.get(), kFreshHandleByte, bytes);
    // Braced initialisers are evaluated left to right, so the address is read before the block is
    // moved away. With master declared after block it would be null.
    auto entry = std::make_unique<Entry>(Entry{block.get(), std::move(block), bytes, 0});
    PF_Handle handle = &entry->master;
    entries_.emplace(handle, std::move(entry));
    return handle;
}

HandleTable::Entry* HandleTable::Find(PF_Handle handle) {
    const auto found = entries_.find(handle);
    if (found == entries_.end()) {
        ++unknownHandleCalls_;
        return nullptr;
    }
    return found->second.get();
}

void* HandleTable::Lock(PF_Handle handle) {
    Entry* entry = Find(handle);
    if (entry == nullptr) return nullptr;
    ++entry->locks;
    return entry->master;
}

void HandleTable::Unlock(PF_Handle handle) {
    Entry* entry = Find(handle);
    if (entry == nullptr) return;
    if (entry->locks == 0) {
        ++unbalancedUnlocks_;
    } else {
        --entry->locks;
    }
}

void HandleTable::Dispose(PF_Handle handle) {
    // Outstanding locks do not hold this back: the block goes with its entry, and addresses got
    // from Lock dangle.
    if (Find(handle) != nullptr) entries_.erase(handle);
}

int HandleTable::LockCount(PF_Handle handle) const {
    const auto found = entries_.find(handle);
    return found == entries_.end() ? -1 : found->second->locks;
}

std::size_t HandleTable::BlockSize(PF_Handle handle) const {
    const auto found = entries_.find(handle);
    return found == entries_.end() ? 0 : found->second->size;
}

}  // namespace afterglaze::refhost
