/*
 * Wraps POSIX open, read, write and close so that operating system failures come back as results
 * with an errno value. open_regular checks the path before opening it and the descriptor
 * afterwards; read_whole builds on it and adds a size limit, while write_all works on a descriptor
 * its caller already holds. An Fd owns the descriptor while it is in use, so early returns close
 * it.
 */
#include "engine/files.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

std::string os_message(int err) { return std::error_code(err, std::generic_category()).message(); }

const char* file_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

Fd::~Fd() {
    if (fd >= 0) ::close(fd);
}

// Setting fd to -1 keeps the destructor from closing the same number again, which by then could
// belong to another open file.
int Fd::close_now() {
    int r = ::close(fd);
    fd = -1;
    return r;
}

FileResult open_regular(const std::filesystem::path& path, int flags, Fd& out, FileFault& fault) {
    auto missing = [](int e) { return e == ENOENT || e == ENOTDIR; };  // a fresh install
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        fault.err = errno;
        if (!missing(fault.err)) return FileResult::failed;
        // With O_CREAT a missing path goes on to the open, so fault.err can hold ENOENT even when
        // the result is ok.
        if (!(flags & O_CREAT)) return FileResult::missing;
    } else if (!S_ISREG(st.st_mode)) {
        fault.kind = file_kind(st.st_mode);
        return FileResult::not_a_file;
    }
    // Not blocking: a FIFO with no other end makes an ordinary open wait.
    Fd f(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
    if (f.fd < 0) {
        fault.err = errno;
        return missing(fault.err) && !(flags & O_CREAT) ? FileResult::missing : FileResult::failed;
    }
    // It may have been swapped since the look above.
    if (::fstat(f.fd, &st) != 0) {
        fault.err = errno;
        return FileResult::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        fault.kind = file_kind(st.st_mode);
        return FileResult::not_a_file;
    }
    // Hands the descriptor to the caller; whatever out held before is closed when f goes out of
    // scope.
    std::swap(out.fd, f.fd);
    return FileResult::ok;
}

FileResult read_whole(const std::filesystem::path& path, std::size_t max_bytes, std::string& out, FileFault& fault) {
    Fd f;
    if (FileResult r = open_regular(path, O_RDONLY, f, fault); r != FileResult::ok) return r;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        fault.err = errno;
        return FileResult::failed;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return FileResult::too_large;
    // From here on a failed read or a file that grows leaves partial text in out; the earlier
    // returns leave it untouched.
    out.clear();
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            fault.err = errno;
            return FileResult::failed;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > max_bytes) return FileResult::too_large;  // it grew while being read
    }
    return FileResult::ok;
}

bool write_all(int fd, const std::string& text, int& err) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        // A write may take only part of the text: of 10 bytes with 4 taken, the next pass sends
        // the last 6.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace engine
