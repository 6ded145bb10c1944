// A queue for the writers of one file: an flock(2) lock on the folder that
// holds the file.  A writer that finds it taken sleeps in the kernel and
// wakes the moment the one before lets go, instead of polling.  The folder
// carries no other lock of ours or of the database library, so closing the
// descriptor drops nothing else (closing any descriptor of a file drops the
// process's fcntl locks on that file).  Where the folder cannot be opened or
// flock-ed (a network file system refuses an exclusive flock on a descriptor
// opened for reading), the writer goes on without the queue.
#pragma once
#include <string_view>

namespace qz {

class WriterQueue {
 public:
  WriterQueue() = default;
  WriterQueue(const WriterQueue&) = delete;
  WriterQueue& operator=(const WriterQueue&) = delete;
  ~WriterQueue();

  // The folder to queue on; false when it cannot be opened.
  bool open(std::string_view folder);
  // Waits at most `ms` for the lock; false when another writer held it all
  // that time.  True too when the lock cannot be had here at all (held()
  // tells).
  bool take(int ms);
  // Lets the next writer go; nothing when the lock is not held.
  void give();
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace qz
