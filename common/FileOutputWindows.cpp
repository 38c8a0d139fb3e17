// The output-file writer of Windows: a named temporary beside the target, flushed and then
// moved over it. Paths are UTF-8, handed to the wide functions.
#include "common/FileOutput.h"

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <vector>

#include <windows.h>
#include <aclapi.h>

#include "common/FileOutputNames.h"
#include "common/WindowsText.h"

namespace tarnwick {

namespace {

using windows::SystemMessage;
using windows::Utf8FromWide;
using windows::WideFromUtf8;

// The reason for a Windows error in the words the program uses on every system (the C library's
// for the errors both systems know), else the system's own message.
std::string Reason(DWORD error)
{
    // Each listed case sets an errno number and the default returns at once, so strerror below
    // never sees 0. A file another program holds open (ERROR_SHARING_VIOLATION) reads as a plain
    // permission error.
    int number = 0;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: number = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: number = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: number = ENOSPC; break;
    case ERROR_WRITE_PROTECT: number = EROFS; break;
    case ERROR_FILENAME_EXCED_RANGE: number = ENAMETOOLONG; break;
    case ERROR_INVALID_NAME: number = EINVAL; break;
    default: return SystemMessage(error);
    }
    return std::strerror(number);
}

bool Separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\dir\a.txt" gives "C:\dir", and a bare "a.txt" gives ".". The result is never empty for a
// non-empty path.
std::wstring FolderOf(const std::wstring& path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        // "C:name" is in the current folder of drive C.
        return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L".";
    }
    // A root keeps its slash: "C:\a.txt" has its cut at 2 and gives "C:\", since "C:" alone would
    // mean the current folder of that drive.
    if (cut == 0 || (cut == 2 && path[1] == L':')) return path.substr(0, cut + 1);
    return path.substr(0, cut);
}

std::wstring BaseName(const std::wstring& path)
{
    std::size_t cut = path.find_last_of(L"\\/");
    // The colon of "C:name" acts as the separator, so the base is "name" and no colon gets into a
    // temporary's name.
    if (cut == std::wstring::npos && path.size() >= 2 && path[1] == L':') cut = 1;
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring Joined(const std::wstring& folder, const std::wstring& name)
{
    // No backslash is added after "C:", which would turn a path relative to the drive's current
    // folder into one at its root.
    return !folder.empty() && (Separator(folder.back()) || folder.back() == L':') ? folder + name : folder + L"\\" + name;
}

// NUL, CON, CONIN$, CONOUT$, PRN, AUX, COM1-9, LPT1-9 in any folder and with any extension
// ("nul.txt" is the null device too), and anything under \\.\ (named pipes and devices).
bool DeviceName(const std::wstring& path)
{
    if (path.starts_with(L"\\\\.\\") || path.starts_with(L"//./")) return true;
    std::wstring stem = BaseName(path);
    // The stem ends at the first dot, then loses trailing spaces and colons: "C:\out\nul .txt"
    // becomes "nul " and then "nul", and "con:" becomes "con".
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) stem.pop_back();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"NUL" || stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"CONIN$" ||
        stem == L"CONOUT$")
        return true;
    // Exactly four characters, so "COM1" is a device while "COM0" and "COM10" are ordinary names.
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
           stem[3] <= L'9';
}

// The file a path ends at after its links (the path itself when it does not exist or the
// system does not tell).
std::wstring FinalPath(const std::wstring& path)
{
    // Access 0 asks only for information about the file, so one that can't be read still resolves.
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, which the constructor then refuses
    // as a directory.
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(file);
    // When the buffer is too small the call returns the size it needs, so a length at or above the
    // buffer's is a failure as well.
    if (length == 0 || length >= buffer.size()) return path;
    std::wstring final(buffer.data(), length);
    // The extended prefix is taken off where a plain form exists: "\\?\UNC\server\share\f" becomes
    // "\\server\share\f" and "\\?\C:\f" becomes "C:\f". Other forms, such as a volume without a
    // drive letter, keep it.
    if (final.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + final.substr(8);
    if (final.starts_with(L"\\\\?\\") && final.size() >= 6 && final[5] == L':') return final.substr(4);
    return final;
}

bool ProcessAlive(std::uint64_t pid)
{
    if (pid > 0xffffffffu) return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Any other failure, such as access denied, means the process may exist, so it counts as alive
    // and its temporary stays.
    if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, hence the look at
    // its exit code.
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

// True when the current user owns `path`.
bool OwnedByUser(const std::wstring& path)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    // The first call only reports the size needed; the second fills the buffer. A failure at any
    // step answers false, so RemoveLeftovers keeps the file.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size ? size : 1);
    const bool haveUser = ::GetTokenInformation(token, TokenUser, user.data(), size, &size) != 0;
    ::CloseHandle(token);
    if (!haveUser) return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // Both SIDs point into memory held here, the owner into `descriptor` and the user's into
    // `user`, so they are compared before the descriptor is freed.
    const bool same = owner && ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    ::LocalFree(descriptor);
    return same;
}

// Removes the temporaries that killed writes to `base` left in `folder`: names of the exact
// pattern, of processes that have ended, plain files of the user's (never a link).
void RemoveLeftovers(const std::wstring& folder, const std::wstring& base)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(Joined(folder, L"." + base + L".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The search pattern is wider than the names wanted. For base "report.txt",
        // ".report.txt.4312.0" gives 4312, but ".report.txt.bak" also matches the search and gives
        // 0.
        const std::uint64_t pid = detail::LeftoverProcess(Utf8FromWide(base), Utf8FromWide(found.cFileName));
        // This process's own id is skipped because another FileOutput here may still be writing
        // that temporary.
        if (pid == 0 || pid == ::GetCurrentProcessId() || ProcessAlive(pid)) continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
            continue;
        const std::wstring path = Joined(folder, found.cFileName);
        if (OwnedByUser(path)) ::DeleteFileW(path.c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

} // namespace

struct FileOutput::State {
    std::string Path;      // as the user named it
    std::string Target;    // after the links
    std::wstring WideTarget;
    // INVALID_HANDLE_VALUE once Commit() has taken the handle, so the destructor doesn't close it
    // twice.
    HANDLE File = INVALID_HANDLE_VALUE;
    bool Direct = false;   // a device or pipe, written in place
    bool Exists = false;
    std::wstring TempName; // "" when direct
    bool Committed = false;
    // Once set it stays: later calls to Write() and Commit() fail with the same error, and an
    // incomplete text never replaces the target.
    DWORD Error = 0;       // first write error

    [[noreturn]] void Fail(DWORD error) const { throw FileOutputError(Path, Reason(error)); }
};

FileOutput::FileOutput(const std::string& path) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.Path = path;
    bool valid = true;
    const std::wstring wide = WideFromUtf8(path, &valid);
    if (!valid) throw FileOutputError(path, "the name is not valid UTF-8 text");
    if (wide.empty()) s.Fail(ERROR_PATH_NOT_FOUND);

    // Devices are settled before links and temporaries come in, because they are opened as they
    // stand and have nothing to rename over.
    if (DeviceName(wide)) {
        s.Target = path;
        s.WideTarget = wide;
        s.Direct = true;
        s.File = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.File == INVALID_HANDLE_VALUE) s.Fail(::GetLastError());
        return;
    }
    s.WideTarget = FinalPath(wide);
    s.Target = Utf8FromWide(s.WideTarget);

    const DWORD attributes = ::GetFileAttributesW(s.WideTarget.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only a missing file is acceptable here. A missing folder gives ERROR_PATH_NOT_FOUND and
        // is reported before anything is written.
        if (error != ERROR_FILE_NOT_FOUND) s.Fail(error);
    } else {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw FileOutputError(path, std::strerror(EISDIR));
        if (attributes & FILE_ATTRIBUTE_READONLY)
            throw FileOutputError(path, "the file is write-protected; it was left unchanged");
        s.Exists = true;
    }

    const std::wstring folder = FolderOf(s.WideTarget);
    const std::wstring base = BaseName(s.WideTarget);
    RemoveLeftovers(folder, base);
    for (int attempt = 0;; ++attempt) {
        s.TempName = Joined(folder, WideFromUtf8(detail::TemporaryName(Utf8FromWide(base), ::GetCurrentProcessId(), attempt)));
        // CREATE_NEW refuses a name already in use, and the loop moves on to the next attempt
        // number. Share mode 0 keeps other programs from opening the unfinished file, which stays
        // hidden until Commit() resets its attributes.
        s.File = ::CreateFileW(s.TempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (s.File != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        // Attempts 0 to 101 are tried before a taken name becomes an error; any other error ends
        // the loop at once.
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 100) {
            s.TempName.clear();
            s.Fail(error);
        }
    }
}

FileOutput::~FileOutput()
{
    if (!state_) return;
    // The handle goes first: the temporary was opened without sharing, so it couldn't be deleted
    // while still open.
    if (state_->File != INVALID_HANDLE_VALUE) ::CloseHandle(state_->File);
    if (!state_->Committed && !state_->TempName.empty()) ::DeleteFileW(state_->TempName.c_str());
}

const std::string& FileOutput::Target() const { return state_->Target; }

void FileOutput::Write(std::string_view text)
{
    State& s = *state_;
    while (s.Error == 0 && !text.empty()) {
        // WriteFile takes a 32-bit count, so long text goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls. A short write just leaves the rest for the next round, and
        // one of zero bytes is made an error so that the loop ends.
        const DWORD chunk = text.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(text.size());
        DWORD written = 0;
        if (!::WriteFile(s.File, text.data(), chunk, &written, nullptr)) s.Error = ::GetLastError();
        else if (written == 0) s.Error = ERROR_WRITE_FAULT;
        text.remove_prefix(written);
    }
    if (s.Error != 0) s.Fail(s.Error);
}

void FileOutput::Commit()
{
    State& s = *state_;
    if (s.Error != 0) s.Fail(s.Error);
    const HANDLE file = s.File;
    s.File = INVALID_HANDLE_VALUE;
    if (s.Direct) {
        if (!::CloseHandle(file)) s.Fail(::GetLastError());
        s.Committed = true;
        return;
    }
    // The data is flushed before the rename, so that the target's name isn't given to a file whose
    // contents haven't reached the disk.
    const bool flushed = ::FlushFileBuffers(file) != 0;
    // Read before CloseHandle, which may overwrite the last error.
    const DWORD flushError = ::GetLastError();
    ::CloseHandle(file);
    // Fail() throws, so nothing after a call to this runs. The temporary is already closed by then
    // and can be deleted, and the target keeps its name.
    const auto fail = [&](DWORD error) {
        ::DeleteFileW(s.TempName.c_str());
        s.TempName.clear();
        s.Fail(error);
    };
    if (!flushed) fail(flushError);
    ::SetFileAttributesW(s.TempName.c_str(), FILE_ATTRIBUTE_NORMAL);
    // ReplaceFileW keeps the replaced file's attributes and security; a new file is moved in.
    bool placed = s.Exists && ::ReplaceFileW(s.WideTarget.c_str(), s.TempName.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    // Reached for a new target or when ReplaceFileW fails. MOVEFILE_REPLACE_EXISTING also covers a
    // file that appeared at the target since the constructor looked.
    if (!placed &&
        !::MoveFileExW(s.TempName.c_str(), s.WideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(::GetLastError());
    s.TempName.clear();
    s.Committed = true;
}

} // namespace tarnwick
