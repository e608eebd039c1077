// One running program per user: an advisory lock on a file of the given name
// in the user's runtime directory. The kernel drops the lock when the
// process ends, however it ends, so a crash never blocks the next start.
#pragma once

#include "platform/Heap.h"

#include <string>
#include <string_view>

class InstanceLock {
public:
    explicit InstanceLock(std::string_view name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Unavailable };
    // Unavailable: the lock file cannot be made; the caller goes on as if alone.
    Result Acquire();

private:
    HeapString name_;
    int fd_ = -1;
};
