// The output-file writer of POSIX systems (Linux): O_TMPFILE and linkat where the file system
// has them, a named temporary otherwise.
#include "common/FileOutput.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileOutputNames.h"

namespace tarnwick {

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor a path names by the system's own links (/dev/stdout, /dev/stderr, /dev/stdin,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/<this process>/fd/N), else -1.
int DescriptorNamed(const std::string& path)
{
    if (path == "/dev/stdin") return STDIN_FILENO;
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      std::string("/proc/thread-self/fd/"), own}) {
        if (!path.starts_with(prefix)) continue;
        const std::string digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(digits);
    }
    return -1;
}

// The path a link chain ends at (the path itself when it is no link); a dangling link
// resolves to the missing file it names. The chain stops at the name of a descriptor: what
// that link names is the open file, to be written through the descriptor.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (DescriptorNamed(current) >= 0) return current;
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (length < 0) throw FileOutputError(path, ErrnoText(errno));
        std::string target(buffer.data(), static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
    }
    throw FileOutputError(path, ErrnoText(ELOOP));
}

bool WriteAll(int fd, std::string_view text, int& error)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ProcessAlive(std::uint64_t pid)
{
    if (pid > static_cast<std::uint64_t>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Removes the temporaries that earlier writes to `base` in `folder` left behind when they
// were killed: only names of that exact pattern, of processes that have ended, and only
// regular files of this user's (a link is never followed, nor removed).
void RemoveLeftovers(const std::string& folder, const std::string& base)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::uint64_t pid = detail::LeftoverProcess(base, name);
        if (pid == 0 || pid == static_cast<std::uint64_t>(::getpid()) || ProcessAlive(pid)) continue;
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
}

} // namespace

struct FileOutput::State {
    std::string Path;     // as the user named it
    std::string Target;   // after the links
    int Fd = -1;
    bool Direct = false;  // a device or FIFO, written in place
    std::string TempName; // a named temporary ("" for O_TMPFILE or direct)
    bool Committed = false;
    int Error = 0;        // first write error

    [[noreturn]] void Fail(int error) const { throw FileOutputError(Path, ErrnoText(error)); }
};

FileOutput::FileOutput(const std::string& path) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.Path = path;
    if (path.empty()) s.Fail(ENOENT);
    s.Target = FollowLinks(path);
    // A descriptor's name (/dev/stdout, /dev/fd/N ...) is written through that descriptor, as
    // standard output is: renaming a file over the one behind it would drop what it holds (a
    // log opened for appending), and a closed descriptor is a write error, not a new file.
    if (const int named = DescriptorNamed(s.Target); named >= 0) {
        s.Direct = true;
        s.Fd = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
        if (s.Fd < 0) s.Fail(errno);
        return;
    }

    struct stat existing {};
    const bool exists = ::stat(s.Target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) s.Fail(errno);
    if (exists && S_ISDIR(existing.st_mode)) s.Fail(EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        s.Direct = true;
        s.Fd = ::open(s.Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (s.Fd < 0) s.Fail(errno);
        return;
    }
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(s.Target.c_str(), W_OK) != 0))
        throw FileOutputError(path, "the file is write-protected; it was left unchanged");

    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string folder = FolderOf(s.Target);
    // The temporary beside the target has a longer name than the target's: a name that leaves
    // it no room is refused now, not after the whole output was computed.
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // Room for the longest process id, so that the limit is the same in every run.
    const std::size_t room = detail::TemporaryName("", static_cast<std::uint64_t>(INT_MAX), 100).size();
    if (nameMax > 0 && BaseName(s.Target).size() + room > static_cast<std::size_t>(nameMax))
        throw FileOutputError(path, "the name is too long: at most " + std::to_string(nameMax - static_cast<long>(room)) +
                                        " bytes leave room for the temporary file written beside it");
    RemoveLeftovers(folder, BaseName(s.Target));
    s.Fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (s.Fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A named temporary, by the same pattern as the name an unnamed one is given.
        for (int attempt = 0;; ++attempt) {
            s.TempName = folder + "/" + detail::TemporaryName(BaseName(s.Target), ::getpid(), attempt);
            s.Fd = ::open(s.TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (s.Fd >= 0 || errno != EEXIST || attempt > 100) break;
        }
    }
    if (s.Fd < 0) {
        const int error = errno;
        s.TempName.clear();
        s.Fail(error);
    }
    if (::fchmod(s.Fd, mode) != 0) s.Error = errno;
    if (exists && ::fchown(s.Fd, existing.st_uid, existing.st_gid) != 0) {
        // Only root may give a file away; a file of one's own keeps its owner anyway.
    }
}

FileOutput::~FileOutput()
{
    if (!state_) return;
    if (state_->Fd >= 0) ::close(state_->Fd);
    if (!state_->Committed && !state_->TempName.empty()) ::unlink(state_->TempName.c_str());
}

const std::string& FileOutput::Target() const { return state_->Target; }

void FileOutput::Write(std::string_view text)
{
    State& s = *state_;
    if (s.Error == 0) WriteAll(s.Fd, text, s.Error);
    if (s.Error != 0) s.Fail(s.Error);
}

void FileOutput::Commit()
{
    State& s = *state_;
    if (s.Error != 0) s.Fail(s.Error);
    if (s.Direct) {
        const int fd = s.Fd;
        s.Fd = -1;
        if (::close(fd) != 0) s.Fail(errno);
        s.Committed = true;
        return;
    }
    if (::fsync(s.Fd) != 0) s.Fail(errno);
    std::string placed = s.TempName;
    if (placed.empty()) {
        // An unnamed file gets a name only now, beside the target, then takes the target's.
        const std::string proc = "/proc/self/fd/" + std::to_string(s.Fd);
        for (int attempt = 0; placed.empty(); ++attempt) {
            std::string candidate = FolderOf(s.Target) + "/" + detail::TemporaryName(BaseName(s.Target), ::getpid(), attempt);
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                placed = candidate;
            } else if (errno != EEXIST || attempt > 100) {
                s.Fail(errno);
            }
        }
    }
    const int fd = s.Fd;
    s.Fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(placed.c_str());
        s.TempName.clear();
        s.Fail(error);
    }
    if (::rename(placed.c_str(), s.Target.c_str()) != 0) {
        const int error = errno;
        ::unlink(placed.c_str());
        s.TempName.clear();
        s.Fail(error);
    }
    s.TempName.clear();
    s.Committed = true;
}

} // namespace tarnwick
