// Relocatable memory as the host hands it out: a handle points to a master pointer, which
// points to the block. Each handle keeps a lock count; the table keeps the live count.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "hostapi/pf_effect_api.h"

namespace afterglaze::refhost {

// A new block is not cleared: every byte holds this value, so that a read of a field the
// effect never wrote stands out.
inline constexpr unsigned char kFreshHandleByte = 0xCD;

class HandleTable {
  public:
    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Null when the memory cannot be had.
    PF_Handle New(A_u_longlong size);
    // The block's address, or null for a handle this table does not hold.
    void* Lock(PF_Handle handle);
    // Unlocking a handle that is not locked is tolerated (effects rely on it) and counted.
    void Unlock(PF_Handle handle);
    void Dispose(PF_Handle handle);

    bool Holds(PF_Handle handle) const { return entries_.count(handle) != 0; }
    std::size_t LiveCount() const { return entries_.size(); }
    // Lock count of a live handle; -1 for one the table does not hold.
    int LockCount(PF_Handle handle) const;
    std::size_t BlockSize(PF_Handle handle) const;
    int UnbalancedUnlocks() const { return unbalancedUnlocks_; }
    // Lock, unlock and dispose calls with a handle that was never made or is already gone.
    int UnknownHandleCalls() const { return unknownHandleCalls_; }

  private:
    struct Entry {
        void* master;  // the handle is the address of this pointer
        std::unique_ptr<unsigned char[]> block;
        std::size_t size;
        int locks;
    };

    Entry* Find(PF_Handle handle);

    std::unordered_map<PF_Handle, std::unique_ptr<Entry>> entries_;
    int unbalancedUnlocks_ = 0;
    int unknownHandleCalls_ = 0;
};

}  // namespace afterglaze::refhost
