/*
 * Answers questions about paths, finds configuration files, reads lines and loads whole input
 * files. The path and input-file functions return status codes, while the line reader raises an
 * exception when its stream breaks. The configuration search expands environment variables in both
 * candidates, tests the first for existence and joins a relative second one to the source root.
 * Loading checks the path, opens it and puts the opened file through the same check before
 * reading. The source root setting and the counter for unique names live as long as the process.
 */
#include "system/Velk_Files.hpp"

#include "system/Velk_Error.hpp"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELK_SOURCE_ROOT
#define VELK_SOURCE_ROOT ""
#endif

namespace fs = std::filesystem;

namespace {

// Runs during static initialisation, so a raise that gives only the number, as the line reader's
// does, finds its text in the catalogue.
const bool g_messagesRegistered = [] {
    ERROR_register_message(Velk::System::FILE_does_not_exist, "The file does not exist.");
    ERROR_register_message(Velk::System::FILE_no_file_name, "No file name was given.");
    ERROR_register_message(Velk::System::FILE_access_denied, "The file cannot be accessed.");
    ERROR_register_message(Velk::System::FILE_cannot_open, "The file cannot be opened.");
    ERROR_register_message(Velk::System::FILE_unexpected_end, "Unexpected end of file.");
    ERROR_register_message(Velk::System::FILE_read_failed, "The file could not be read to its end.");
    ERROR_register_message(Velk::System::FILE_not_regular, "The path names no regular file.");
    ERROR_register_message(Velk::System::FILE_too_large, "The file is too large.");
    ERROR_register_message(Velk::System::FILE_not_utf8, "The file is not UTF-8 text.");
    return true;
}();

std::string& SourceRootSetting()
{
    static std::string root;
    return root;
}

bool IsNameCharacter(char c)
{
    // Plain ASCII ranges keep the result independent of the locale. A digit may also come first,
    // so "$1" names the variable "1".
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool FileExists(std::string const& path)
{
    std::error_code error;
    // The error_code overloads give false instead of throwing when the path cannot be examined.
    // Only directories are ruled out, so a FIFO or device counts as existing here, unlike in
    // CheckInputFile.
    return !path.empty() && fs::exists(path, error) && !fs::is_directory(path, error);
}

}  // namespace

int CFI_ask_file_exist(const char* path)
{
    return path != nullptr && FileExists(path) ? 0 : 1;
}

int CFI_is_access_permitted(const char* path, int mode)
{
    if (path == nullptr || *path == '\0')
        return 1;
    // Translates the caller's bits to the system's own constants: 6 asks for read and write
    // together. With none of the three bits set, the test is for existence alone. The system call
    // judges by the real user id, not the effective one.
    int how = ((mode & 4) ? R_OK : 0) | ((mode & 2) ? W_OK : 0) | ((mode & 1) ? X_OK : 0);
    return ::access(path, how == 0 ? F_OK : how) == 0 ? 0 : 1;
}

int CFI_ask_temporary_directory(Velk::UString& directory)
{
    directory = Velk::UString();
    // Not std::filesystem::temp_directory_path: it gives up when $TMPDIR names no directory, where the
    // system's directory is still there to use.
    std::error_code error;
    std::string text;
    if (const char* variable = std::getenv("TMPDIR");
        variable != nullptr && *variable != '\0' && fs::is_directory(variable, error))
        text = variable;
    else if (fs::is_directory("/tmp", error))
        text = "/tmp";
    else
        return Velk::System::FILE_does_not_exist;
    // Stops at one character so that the root "/" survives; "/var/tmp//" becomes "/var/tmp".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    directory = Velk::UString(std::move(text));
    return 0;
}

const char* CFI_append_delimiter(const char* directory)
{
    if (directory == nullptr || *directory == '\0')
        return "";
    std::size_t const length = std::char_traits<char>::length(directory);
    return directory[length - 1] == '/' ? "" : "/";
}

int CFI_create_unique_filename(Velk::UString& name)
{
    // The process id keeps processes apart and the counter keeps calls of one process apart; the
    // random part keeps a reused process id from meeting the files an earlier process left behind.
    static std::atomic<unsigned long> counter{0};
    // The atomic increment gives threads that call at the same moment different numbers; the first
    // is 1.
    unsigned long const serial = ++counter;
    std::random_device device;
    unsigned long const random = static_cast<unsigned long>(device()) & 0xffffffffUL;
    // With 64-bit longs the longest text is 16 + 1 + 16 + 1 + 8 characters and the closing zero,
    // 43 bytes in all. The random part is cut to 32 bits so that it fills exactly eight digits.
    char text[64];
    std::snprintf(text, sizeof text, "%lx_%lx_%08lx", static_cast<unsigned long>(::getpid()), serial, random);
    name = Velk::UString(text);
    return 0;
}

int STR_snprintf(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int const length = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

namespace Velk::System {

// Works from left to right and does not scan inserted values again, so a '$' inside a value stays
// as it is. With DIR set to "/opt", "${DIR}/a$" becomes "/opt/a$". The result is written only on
// success; on false, expanded keeps its old content.
bool SearchServices::ExpandEnvironment(Velk::UString const& candidate, Velk::UString& expanded)
{
    std::string const& text = candidate.utf8();
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        std::string name;
        std::size_t next = i + 1;
        if (next < text.size() && text[next] == '{') {
            std::size_t close = text.find('}', next + 1);
            // An opening brace that is never closed makes the whole candidate unusable.
            if (close == std::string::npos)
                return false;
            name = text.substr(next + 1, close - next - 1);
            next = close + 1;
        } else {
            while (next < text.size() && IsNameCharacter(text[next]))
                name += text[next++];
        }
        // "${}" comes here as well: the '$' is copied, and the braces follow as ordinary
        // characters.
        if (name.empty()) {  // a lone '$' is an ordinary character
            out += text[i++];
            continue;
        }
        const char* value = std::getenv(name.c_str());
        if (value == nullptr || *value == '\0')
            return false;
        out += value;
        i = next;
    }
    expanded = Velk::UString(std::move(out));
    return true;
}

Velk::UString SearchServices::GetSourceRoot()
{
    if (!SourceRootSetting().empty())
        return SourceRootSetting();
    if (const char* variable = std::getenv("VELK_SOURCE_ROOT"); variable != nullptr && *variable != '\0')
        return variable;
    return VELK_SOURCE_ROOT;
}

void SearchServices::SetSourceRoot(Velk::UString const& root)
{
    // Stored as given: variables in it are not expanded and the folder is not checked.
    SourceRootSetting() = root.utf8();
}

Velk::UString SearchServices::LocateConfigFile(Velk::UString const& firstCandidate,
                                               Velk::UString const& secondCandidate, bool, bool)
{
    Velk::UString first;
    bool firstUsable = !firstCandidate.empty() && ExpandEnvironment(firstCandidate, first);
    // The first candidate wins only when it exists. It is not joined to the source root, so a
    // relative one is looked up from the current directory.
    if (firstUsable && FileExists(first.utf8()))
        return first;

    Velk::UString second;
    bool secondUsable = !secondCandidate.empty() && ExpandEnvironment(secondCandidate, second);
    if (secondUsable) {
        fs::path path(second.utf8());
        if (path.is_relative()) {
            Velk::UString root = GetSourceRoot();
            if (!root.empty())
                path = fs::path(root.utf8()) / path;
        }
        // Normalising works on the text alone and does not touch the disk: root "/src" with
        // "cfg/../x.xsd" gives "/src/x.xsd". The file may be missing, which the caller has to
        // handle.
        return Velk::UString(path.lexically_normal().string());
    }
    return firstUsable ? first : Velk::UString();
}

bool VASSO_GetLine(std::istream& stream, Velk::UString& line, char endOfLine)
{
    std::string text;
    if (std::getline(stream, text, endOfLine)) {
        line = Velk::UString(std::move(text));
        return true;
    }
    // Reaching the end sets the fail and end bits but not the bad bit, so only a real read error
    // raises. The raise comes before line is reset, so line then keeps its old content.
    if (stream.bad())
        VELK_RAISE(FILE_read_failed);
    line = Velk::UString();
    return false;
}

}  // namespace Velk::System

namespace Velk::System {

namespace {

// The check on a stat result, shared by the check of the path and the check of the opened file.
int CheckStat(std::string const& path, struct stat const& status, std::size_t maxBytes, std::string& problem)
{
    // The type is tested first because the size is only meaningful as a byte count for a regular
    // file.
    if (!S_ISREG(status.st_mode)) {
        const char* kind = S_ISDIR(status.st_mode)    ? "a folder"
                           : S_ISFIFO(status.st_mode) ? "a FIFO"
                           : S_ISCHR(status.st_mode)  ? "a character device"
                           : S_ISBLK(status.st_mode)  ? "a block device"
                           : S_ISSOCK(status.st_mode) ? "a socket"
                                                      : "no regular file";
        problem = path + " is " + kind + ", not a file that can be read";
        return FILE_not_regular;
    }
    // A file of exactly maxBytes passes.
    if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
        problem = path + " holds " + std::to_string(status.st_size) + " bytes, more than the " +
                  std::to_string(maxBytes) + " an input file may have";
        return FILE_too_large;
    }
    return 0;
}

}  // namespace

int CheckInputFile(std::string const& path, std::string& problem, std::size_t maxBytes) noexcept
{
    // Building the message may run out of memory, and an exception leaving a noexcept function
    // would end the program.
    try {
        problem.clear();
        struct stat status {};
        if (path.empty()) {
            problem = "no file name was given";
            return FILE_no_file_name;
        }
        if (::stat(path.c_str(), &status) != 0) {
            problem = path + ": " + std::strerror(errno);
            return errno == ENOENT || errno == ENOTDIR ? FILE_does_not_exist : FILE_cannot_open;
        }
        return CheckStat(path, status, maxBytes, problem);
    } catch (...) {
        return FILE_too_large;
    }
}

int ReadInputFile(std::string const& path, std::string& content, std::string& problem, std::size_t maxBytes) noexcept
{
    content.clear();
    if (int status = CheckInputFile(path, problem, maxBytes); status != 0)
        return status;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. O_CLOEXEC keeps the descriptor
    // out of programs started by exec.
    int const descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        try {
            problem = path + ": " + std::strerror(errno);
        } catch (...) {
        }
        return FILE_cannot_open;
    }
    int result = 0;
    // Nothing from here to the close returns or lets an exception out, so the descriptor is closed
    // on every path.
    try {
        struct stat status {};
        // Examines the opened file itself, since the path may have come to name another one after
        // the first check.
        if (::fstat(descriptor, &status) != 0) {
            problem = path + ": " + std::strerror(errno);
            result = FILE_read_failed;
        } else {
            result = CheckStat(path, status, maxBytes, problem);
        }
        char buffer[65536];
        while (result == 0) {
            ssize_t const count = ::read(descriptor, buffer, sizeof buffer);
            // A signal arrived before any data was read; nothing is lost by trying again.
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                problem = path + ": " + std::strerror(errno);
                result = FILE_read_failed;
            } else if (count == 0) {
                break;
            } else if (content.size() + static_cast<std::size_t>(count) > maxBytes) {
                // The file grew after the check.
                problem = path + " holds more than the " + std::to_string(maxBytes) + " bytes an input file may have";
                result = FILE_too_large;
            } else {
                // Content never grows past maxBytes. With a limit of 100000, reads of 65536 and
                // 34464 bytes fit exactly, and one byte more is refused.
                content.append(buffer, static_cast<std::size_t>(count));
            }
        }
    } catch (std::bad_alloc const&) {
        // Clearing needs no memory, whereas composing a sentence here could fail again.
        problem.clear();
        result = FILE_too_large;
    } catch (...) {
        result = FILE_read_failed;
    }
    ::close(descriptor);
    // Drops what was read before a failure, so the caller gets the whole file or nothing.
    if (result != 0)
        content.clear();
    return result;
}

}  // namespace Velk::System
