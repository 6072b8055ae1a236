#include "saved/file_write.h"

#include "platform/printable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shardfield {

namespace {

// The new file gets the read and write bits of the old one (never its set-id or execute
// bits), or, without an old file, what a plainly created file gets; and always the
// owner's read and write, so that no save can lock the player out of the next start.
mode_t new_file_mode(const std::string &target)
{
    struct stat old_file;
    if (stat(target.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode))
        return (old_file.st_mode & 0666) | 0600;
    const mode_t mask = umask(0);
    umask(mask);
    return (0666 & ~mask) | 0600;
}

// Makes the rename itself durable: after a power cut the folder holds the new file, not
// the old one. A folder that cannot be opened for reading is left as it is: the new file
// is in place all the same.
void sync_folder(const std::string &target)
{
    const std::string folder = folder_of(target);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fsync(fd) != 0 && errno != EINVAL)  // EINVAL: a file system that cannot sync folders
        report_file_error(folder, errno);
    close(fd);
}

// Is name "<target's name>.tmp-XXXXXX", the six letters or digits being mkostemp's?
bool is_temporary_name(const char *name, const std::string &target_name)
{
    const std::string prefix = target_name + ".tmp-";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
        std::strlen(name) != prefix.size() + 6)
        return false;
    for (const char *c = name + prefix.size(); *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

}  // namespace

void remove_stale_replacements(const std::string &target)
{
    constexpr time_t stale_after_s = 60;
    const std::string folder = folder_of(target);
    const std::string target_name = name_of(target);
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent *entry = readdir(dir)) {
        struct stat info;
        if (is_temporary_name(entry->d_name, target_name) &&
            fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == geteuid() &&
            info.st_mtime < now - stale_after_s)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

bool rename_without_replacing(const std::string &from, const std::string &to)
{
    // A second name, then the first one gone: the file is never without a name, and link
    // refuses a name that is taken. Where links cannot be made, the name is looked at
    // first.
    if (link(from.c_str(), to.c_str()) == 0)
        return unlink(from.c_str()) == 0 || errno == ENOENT;
    if (errno == EEXIST)
        return false;
    struct stat taken;
    if (lstat(to.c_str(), &taken) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

int open_regular_file(const std::string &path, int &error)
{
    error = 0;
    struct stat named;
    if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int read_at_most(int fd, std::size_t most, std::string &text)
{
    text.assign(most, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            text.clear();
            return errno;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    text.resize(got);
    return 0;
}

std::string folder_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void report_file_error(const std::string &path, int error)
{
    std::fprintf(stderr, "%s: %s\n", printable(path).c_str(), std::strerror(error));
    errno = error;  // for the caller, whatever printing did with it
}

bool begin_replacement(const std::string &target, replacement_file &file)
{
    const std::string temp_pattern = target + ".tmp-XXXXXX";
    file.target = target;
    file.temp_path = temp_pattern;
    file.fd = mkostemp(file.temp_path.data(), O_CLOEXEC);
    if (file.fd < 0) {
        report_file_error(temp_pattern, errno);
        return false;
    }
    if (fchmod(file.fd, new_file_mode(target)) != 0) {
        const int error = errno;
        abandon_replacement(file);
        report_file_error(file.temp_path, error);
        return false;
    }
    return true;
}

bool write_all(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;  // no progress and no reason given
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool commit_replacement(replacement_file &file, int error)
{
    if (file.fd < 0) {
        errno = EBADF;  // nothing to put in place (the file was given up already)
        return false;
    }
    if (error == 0 && fsync(file.fd) != 0)
        error = errno;
    if (close(file.fd) != 0 && error == 0)
        error = errno;
    file.fd = -1;
    // Until the rename succeeds, a failure concerns the fresh file; the rename's concerns
    // the file it would replace.
    const std::string *failed = &file.temp_path;
    if (error == 0 && std::rename(file.temp_path.c_str(), file.target.c_str()) != 0) {
        error = errno;
        failed = &file.target;
    }
    if (error != 0) {
        unlink(file.temp_path.c_str());
        report_file_error(*failed, error);
        return false;
    }
    sync_folder(file.target);
    return true;
}

void abandon_replacement(replacement_file &file)
{
    if (file.fd < 0)
        return;
    close(file.fd);
    unlink(file.temp_path.c_str());
    file.fd = -1;
}

struct sigaction ignore_file_size_signal()
{
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &before);
    return before;
}

void restore_file_size_signal(const struct sigaction &before)
{
    sigaction(SIGXFSZ, &before, nullptr);
}

}  // namespace shardfield
