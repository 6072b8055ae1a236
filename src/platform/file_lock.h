// platform/file_lock: a lock file and the locks on single bytes of it with which copies of
// the game keep out of each other's way. The locks are open-file-description locks: they
// belong to one opening of the file, not to the process, so one process may hold one byte
// and try for another, and they work on NFS. Used by the saved game (saved/state_file) and
// the desktop's claim on it (platform_desktop.cpp); knows nothing of what is locked.
#pragma once

#include <string>

namespace shardfield {

// The lock file at path, opened (made, with create) without following a link; -1 when it
// cannot be, or is no regular file of this user's.
int open_lock_file(const std::string &path, bool create);

// Takes the write lock on one byte of it without waiting, let go when the descriptor is
// closed or the program ends: 0 when taken, EAGAIN when another holds it, another errno
// when locks do not work there.
int lock_file_byte(int fd, int byte);

}  // namespace shardfield
