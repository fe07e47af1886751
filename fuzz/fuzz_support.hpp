// Shared pieces of the fuzz targets: the fuzzer's bytes as a file, the
// library's endings as exceptions, and checks of what a finished read filled.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "scorelink/core.hpp"

namespace scorelink::fuzz {

// A directory of this process in memory (/dev/shm) where there is one,
// otherwise under the temporary directory; removed when the process ends
// normally. Rewriting a file on a disk file system for every input would
// wait for the disk each time.
class WorkDir {
public:
    WorkDir()
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        path_ = base / ("scorelink-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~WorkDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline const WorkDir& work_dir()
{
    static const WorkDir dir;
    return dir;
}

// A finished read that broke what its callers rely on: a finding.
[[noreturn]] inline void broken(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::scorelink::fuzz::broken(#cond, __FILE__, __LINE__))

// Checks, when it goes, that every file opened since it was made was
// closed, also on an ending: the descriptors 0 to 31 that are open must be
// those open then. (LeakSanitizer cannot see an unclosed FILE: the C library
// still lists it.)
class FilesClosed {
public:
    FilesClosed() : before_(open_descriptors()) {}
    FilesClosed(const FilesClosed&) = delete;
    FilesClosed& operator=(const FilesClosed&) = delete;
    ~FilesClosed()
    {
        if (open_descriptors() != before_)
            broken("a file opened by the read is still open", __FILE__, __LINE__);
    }

private:
    static std::uint32_t open_descriptors()
    {
        std::uint32_t open = 0;
        for (int fd = 0; fd < 32; fd++)
            if (::fcntl(fd, F_GETFD) != -1) open |= std::uint32_t{1} << fd;
        return open;
    }

    std::uint32_t before_;
};

// Writes bytes to the file name of the work directory and returns its path.
inline std::string write_file(const char* name, const void* data, std::size_t size)
{
    const std::string path = work_dir().file(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) broken("the input file cannot be written", __FILE__, __LINE__);
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        broken("the input file cannot be written", __FILE__, __LINE__);
    std::fclose(f);
    return path;
}

inline std::string write_input(const std::uint8_t* data, std::size_t size)
{
    return write_file("input", data, size);
}

// Runs one read with the throwing ending handler installed: an ending of
// the library is a normal outcome. True when the read finished.
template <class Read>
bool finished(Read&& read)
{
    static const bool installed = (set_ending_handler(throw_ending), true);
    (void)installed;
    try {
        read();
        return true;
    } catch (const EndingError&) {
        return false;
    }
}

// An input stream for the readers that take one, closed on every way out.
class Stream {
public:
    explicit Stream(const std::string& path) : f_(std::fopen(path.c_str(), "rb"))
    {
        if (!f_) broken("the input file cannot be opened", __FILE__, __LINE__);
    }
    ~Stream() { std::fclose(f_); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::FILE* f_;
};

// What a reader of score files must leave in a record it finished: one
// margin of n persons on the scale (min, max, inc).
template <class Fd, class Cum, class Rel, class Pr>
void check_margin(int n, int ncat, double min, double max, double inc, const Fd& fd,
                  const Cum& cumfd, const Rel& crfd, const Pr& prd, double data_min,
                  double data_max, const double* mts)
{
    FUZZ_CHECK(n > 0);
    FUZZ_CHECK(ncat == nscores(max, min, inc));
    FUZZ_CHECK(static_cast<int>(fd.size()) == ncat && static_cast<int>(cumfd.size()) == ncat);
    FUZZ_CHECK(static_cast<int>(crfd.size()) == ncat && static_cast<int>(prd.size()) == ncat);
    long long total = 0;
    for (int i = 0; i < ncat; i++) {
        FUZZ_CHECK(fd[i] >= 0);
        total += fd[i];
        FUZZ_CHECK(cumfd[i] == total);
        // Cumulated relative frequencies may end a rounding above 1.
        FUZZ_CHECK(prd[i] >= 0.0 && prd[i] <= 100.0 + 1e-9);
    }
    FUZZ_CHECK(total == n);
    FUZZ_CHECK(crfd[ncat - 1] > 1.0 - 1e-9 && crfd[ncat - 1] < 1.0 + 1e-9);
    FUZZ_CHECK(data_min <= data_max);
    FUZZ_CHECK(data_min >= min - inc / 2 && data_max <= max + inc / 2);
    FUZZ_CHECK(mts[0] >= min - 1e-9 && mts[0] <= max + 1e-9);
    FUZZ_CHECK(mts[1] >= 0.0 && mts[1] <= max - min + 1e-9);
}

}  // namespace scorelink::fuzz
