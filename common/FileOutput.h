#pragma once
// Writing a file the user named, replacing only what the user meant to replace.
//
// - A symbolic link is followed: its target is written and the link stays.
// - A character device, FIFO or socket is written to directly and never replaced. On Windows
//   the devices are NUL, CON and the like, and named pipes (\\.\pipe\...).
// - A name of an open descriptor (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a
//   link to one) is written through that descriptor, as standard output is, whatever is behind
//   it: a file opened for appending keeps what it holds. A closed descriptor is an error (EBADF).
// - An existing regular file that the user may not write, or whose write bits are all off,
//   is refused as it stands (even for root: a read-only file is kept read-only).
// - Otherwise the text goes to an unnamed temporary file in the target's folder (O_TMPFILE;
//   a named temporary where the file system lacks it), which is synced and then renamed over
//   the target, so an existing file is replaced whole or left as it was, keeping its
//   permissions and, where allowed, its owner. A process killed between writing and renaming
//   may leave its temporary (".<name>.<process id>.<n>") beside the target; the next write to
//   that target removes it (only a regular file of the user's whose process has ended).
// - On Windows the temporary is a named file beside the target, flushed and then moved over
//   it (ReplaceFileW, else MoveFileExW with MOVEFILE_WRITE_THROUGH); a read-only file is
//   refused. Paths are UTF-8 text, handed to the wide Windows functions.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwick {

// A file that could not be written; what() is "PATH: reason".
class FileOutputError : public std::runtime_error {
public:
    FileOutputError(const std::string& path, const std::string& reason);
    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string path_, reason_;
};

// An output file being written. The constructor resolves the target and opens it (or the
// temporary beside it), so a folder that cannot be written is reported before any work;
// Commit() puts the text in place. Destroyed without Commit(), it leaves the target as it was
// (a device or FIFO keeps what was already written to it).
class FileOutput {
public:
    explicit FileOutput(const std::string& path);
    ~FileOutput();
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    void Write(std::string_view text);
    void Commit();

    // The file actually written (a link's target).
    const std::string& Target() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes `content` to `path` by the rules above; FileOutputError when it cannot.
void WriteFileReplacing(const std::string& path, std::string_view content);

} // namespace tarnwick
