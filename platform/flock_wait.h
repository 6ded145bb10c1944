// A wait for an flock(2) lock that sleeps in the kernel until the holder lets
// go or the time is up, instead of polling.
#pragma once

namespace qz {

enum class FlockWait { Got, TimedOut, Failed };

// An exclusive lock on `fd`, waited for at most `ms`.  Failed when the lock
// cannot be had here at all (flock refused, or no timer to end the wait).
FlockWait LockWithin(int fd, int ms);

}  // namespace qz
