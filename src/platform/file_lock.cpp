#include "platform/file_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

int open_lock_file(const std::string &path, bool create)
{
    // Anything but a plain file is passed over before it is opened (a moment's reader at a
    // FIFO would let a writer waiting there through). Another user's file is no lock of
    // ours: its owner could hold it for ever.
    struct stat named;
    if (lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        return -1;
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = create ? open(path.c_str(), flags | O_CREAT, 0600) : open(path.c_str(), flags);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

int lock_file_byte(int fd, int byte)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    return errno == EACCES ? EAGAIN : errno;
}

}  // namespace shardfield
