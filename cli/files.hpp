// Output files that appear whole or not at all, and scratch files.
//
// Every file the program writes is first written under a temporary name and
// removed again if the program ends before it is finished: also when a
// library ending (std::exit) stops the analysis halfway or a signal (SIGINT,
// SIGTERM, SIGHUP, SIGPIPE) ends the program.
#pragma once

#include <cstdio>
#include <string>

namespace scorelink::cli {

// A file written under a temporary name in the directory of its final path
// and renamed to that path by commit(). Until then the end of the program,
// or of the object, removes it.
class OutputFile {
public:
    // option names the option in the usage error thrown when the file
    // cannot be created.
    OutputFile(const std::string& option, const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* fp() const { return fp_; }
    const std::string& path() const { return path_; }
    // Closes the file and renames it into place; throws AnalysisError when
    // that fails (the temporary file is then removed).
    void commit();

private:
    std::string path_;    // as given, for messages
    std::string target_;  // absolute, so that a change of directory does not move it
    std::string temp_;    // absolute
    std::FILE* fp_ = nullptr;
};

// A file name in a new private directory under the system's temporary
// directory, for a library call that writes an intermediate file (the file
// is not created). The file and the directory are removed by the end of the
// object or of the program.
class ScratchFile {
public:
    // name is the file's name within the directory; messages of the library
    // about the file show it.
    explicit ScratchFile(const std::string& name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

// The current directory changed to dir, for a library call that writes
// files of fixed names into the current directory, until restore() (or the
// end of the object) changes back. Throws AnalysisError when a change fails.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir);
    ~WorkingDirectory();
    void restore();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string previous_;
};

}  // namespace scorelink::cli
