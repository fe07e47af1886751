/*
 * Writes output to a hidden temporary file beside its target and renames it into place on commit,
 * so a failed run leaves the old target as it was. It also makes scratch directories for one named
 * file each and switches the working directory until it is restored. Temporary paths are entered
 * in one fixed table, which destructors and commit clear in normal running and which the exit and
 * signal handlers sweep otherwise.
 */
#include "files.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "usage.hpp"

namespace scorelink::cli {

namespace {

// The temporary files and directories not yet renamed or removed. They are
// removed when the program ends through std::exit (a normal return or a
// library ending) and when a signal such as SIGINT or SIGPIPE ends it, so
// the slots are plain storage that a signal handler may read.
struct Slot {
    char path[4096];
    volatile std::sig_atomic_t used;
};
Slot slots[32];

// Files first, then the directories that held them.
void remove_all()
{
    // unlink fails on a directory, so its slot stays used for the second pass; rmdir needs the
    // directory to be empty already.
    for (Slot& s : slots)
        if (s.used && ::unlink(s.path) == 0) s.used = 0;
    for (Slot& s : slots)
        if (s.used) {
            ::rmdir(s.path);
            s.used = 0;
        }
}

extern "C" void remove_all_at_exit() { remove_all(); }

extern "C" void remove_all_on_signal(int sig)
{
    remove_all();
    // Raising the signal again under its default action lets the parent process see that the
    // signal ended the program.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install_cleanup()
{
    std::atexit(remove_all_at_exit);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old;
        // A signal the parent set to be ignored, such as SIGHUP under nohup, stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        std::signal(sig, remove_all_on_signal);
    }
}

void track(const std::string& path)
{
    // The static initializer runs once, so handlers are installed on the first tracked path and
    // not before.
    static const bool installed = (install_cleanup(), true);
    (void)installed;
    // The terminating null needs a byte: 4095 characters fit, 4096 do not.
    if (path.size() >= sizeof slots[0].path)
        throw AnalysisError("the path '" + path + "' is too long");
    for (Slot& s : slots)
        if (!s.used) {
            std::memcpy(s.path, path.c_str(), path.size() + 1);
            // Set after the copy, because a handler that interrupts it must skip a half-written
            // path.
            s.used = 1;
            return;
        }
    throw AnalysisError("too many temporary files");
}

void untrack(const std::string& path)
{
    for (Slot& s : slots)
        if (s.used && path == s.path) s.used = 0;
}

}  // namespace

OutputFile::OutputFile(const std::string& option, const std::string& path) : path_(path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        usage_error(option, "cannot write '" + path + "': it is a directory");
    // An absolute target still names the same file if the working directory changes before commit.
    const fs::path target = fs::absolute(path, ec);
    if (ec) usage_error(option, "cannot create '" + path + "': " + ec.message());
    target_ = target.string();
    const fs::path dir = target.parent_path();
    // rename cannot cross file systems, hence the same directory. For /a/out.txt the template is
    // /a/.out.txt.XXXXXX, and mkstemp fills in the X's in place.
    temp_ = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp_.data());
    if (fd < 0) usage_error(option, "cannot create '" + path + "': " + std::strerror(errno));
    track(temp_);
    // mkstemp makes the file private; give it the permissions a new file of
    // this user would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    fp_ = ::fdopen(fd, "w");
    if (!fp_) {
        ::close(fd);
        usage_error(option, "cannot create '" + path + "': " + std::strerror(errno));
    }
}

OutputFile::~OutputFile()
{
    if (fp_) std::fclose(fp_);
    // Empty after a successful commit; otherwise the unfinished output is discarded here.
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        untrack(temp_);
    }
}

void OutputFile::commit()
{
    // Cleared so that an error flag left by an earlier write is reported as EIO and not as a stale
    // errno.
    errno = 0;
    int err = 0;
    if (std::fflush(fp_) != 0 || std::ferror(fp_)) err = errno ? errno : EIO;
    if (std::fclose(fp_) != 0 && err == 0) err = errno ? errno : EIO;
    // The stream is gone even when fclose fails, so the destructor must not close it again.
    fp_ = nullptr;
    if (err != 0) throw AnalysisError("cannot write '" + path_ + "': " + std::strerror(err));
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw AnalysisError("cannot write '" + path_ + "': " + std::strerror(errno));
    untrack(temp_);
    temp_.clear();
}

ScratchFile::ScratchFile(const std::string& name)
{
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec || !tmp.is_absolute()) tmp = "/tmp";
    dir_ = (tmp / "scorelink-XXXXXX").string();
    if (!::mkdtemp(dir_.data()))
        throw AnalysisError("cannot create a temporary directory in " + tmp.string() + ": " +
                            std::strerror(errno));
    track(dir_);
    path_ = (std::filesystem::path(dir_) / name).string();
    // Only the name is reserved here; the file itself is not created.
    track(path_);
}

ScratchFile::~ScratchFile()
{
    std::remove(path_.c_str());
    untrack(path_);
    std::remove(dir_.c_str());
    untrack(dir_);
}

WorkingDirectory::WorkingDirectory(const std::string& dir)
{
    std::error_code ec;
    previous_ = std::filesystem::current_path(ec).string();
    if (ec) throw AnalysisError("cannot tell the current directory: " + ec.message());
    if (::chdir(dir.c_str()) != 0)
        throw AnalysisError("cannot change to the directory '" + dir + "': " +
                            std::strerror(errno));
}

void WorkingDirectory::restore()
{
    if (previous_.empty()) return;
    const std::string dir = previous_;
    // Cleared before chdir, so a second call does nothing and the destructor does not retry after
    // a throw.
    previous_.clear();
    if (::chdir(dir.c_str()) != 0)
        throw AnalysisError("cannot change back to the directory '" + dir + "': " +
                            std::strerror(errno));
}

WorkingDirectory::~WorkingDirectory()
{
    // Only on the way out of a failed analysis: nothing more is read.
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) {
    }
}

}  // namespace scorelink::cli
