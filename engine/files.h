#pragma once
// Reading and writing the game's own small files safely: a FIFO, a device or
// a folder where a file should be is told apart and never opened in a way
// that could wait, and a file too large to be ours is refused unread.
#include <cstddef>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace engine {

// "No such file or directory": the text of an errno value.
std::string os_message(int err);

// What a file that is not a regular file is, for messages: "a folder", "a FIFO"...
const char* file_kind(mode_t mode);

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    // Closes now and reports the result (close can carry a late write error).
    int close_now();
};

enum class FileResult { ok, missing, not_a_file, too_large, failed };

// Where a file operation went wrong: the errno value (failed) or what is at
// the path (not_a_file).
struct FileFault {
    int err = 0;
    const char* kind = "";
};

// Opens `path` (open(2) `flags`; O_CREAT makes a missing one) when it is a
// regular file, without waiting on whatever else is there. missing: there is
// no such file (or no such folder above it) and it was not to be made.
FileResult open_regular(const std::filesystem::path& path, int flags, Fd& out, FileFault& fault);

// Reads a regular file of at most `max_bytes` whole.
FileResult read_whole(const std::filesystem::path& path, std::size_t max_bytes, std::string& out, FileFault& fault);

// Writes all of `text`; false with `err` set when a write failed.
bool write_all(int fd, const std::string& text, int& err);

}  // namespace engine
