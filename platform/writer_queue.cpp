/*
 * Makes writers take turns through an exclusive flock on a folder's descriptor: open() gets the
 * descriptor, take() locks it and give() unlocks it.
 */
#include "platform/writer_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/flock_wait.h"

namespace qz {

WriterQueue::~WriterQueue() {
  if (fd_ >= 0) ::close(fd_);
}

bool WriterQueue::open(std::string_view folder) {
  std::string path(folder.empty() ? "." : folder);
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd_ >= 0;
}

bool WriterQueue::take(int ms) {
  if (fd_ < 0 || held_) return true;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return held_ = true;
  FlockWait w = errno != EWOULDBLOCK ? FlockWait::Failed : ms <= 0 ? FlockWait::TimedOut : LockWithin(fd_, ms);
  if (w == FlockWait::Failed) {
    ::close(fd_);
    // From now on take() returns true at once with held_ false, and the destructor does not close
    // the descriptor again.
    fd_ = -1;
  }
  held_ = w == FlockWait::Got;
  return w != FlockWait::TimedOut;
}

void WriterQueue::give() {
  if (!held_) return;
  flock(fd_, LOCK_UN);
  held_ = false;
}

}  // namespace qz
