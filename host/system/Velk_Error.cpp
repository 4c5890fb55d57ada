/*
 * Turns a message number and a printf format into a thrown exception or a line in the system log.
 * The raising functions format their text first, then share one helper that falls back on the
 * catalogue, records the number and throws. The reporting function takes the same steps but logs
 * instead of throwing, while notes and assertions log and leave the recorded number alone. The
 * catalogue and the last failure code are shared by the whole process.
 */
#include "Velk_Error.hpp"

#include "Velk_Log.hpp"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

// At 0, ERROR_CHECK does not evaluate its condition, so a checked expression must have no side
// effect the program relies on.
int MACH__checking_level = 0;

namespace {

int g_lastFailureCode = 0;

// Held in a function so that the map is built on first use: other source files register messages
// during their static initialisation, which may run before this file's own.
std::map<int, std::string>& Catalogue()
{
    // The host's own messages that the module relies on; the module registers its own at load.
    static std::map<int, std::string> messages{
        {65, "A system exception ended the call."},
        {68, "Invalid tag or object of the wrong class."},
        {580203, "Attempt to invoke an abstract method."},
    };
    return messages;
}

std::string FormatV(const char* format, va_list args)
{
    if (format == nullptr)
        return {};
    va_list copy;
    // Measuring uses up an argument list, so the first pass works on a copy and leaves args for
    // the second. With "%d" and 12 the first pass gives 2, and the buffer gets 3 bytes to hold the
    // closing zero.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A format error also ends as an empty text, which the raising functions replace with the
    // catalogue text.
    if (size <= 0)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(size));
}

std::string Location(const char* file, int line)
{
    return std::string(file ? file : "?") + ":" + std::to_string(line);
}

}  // namespace

namespace Velk::Error {

Exception::Exception(int code, std::string text, const char* file, int line, Level level)
    : m_code(code), m_text(std::move(text)), m_file(file ? file : ""), m_line(line), m_level(level)
{
    Describe();
}

namespace Testing {
std::vector<std::string>& HandBackTrace()
{
    static auto* trace = new std::vector<std::string>;
    return *trace;
}

namespace {
// Only the latest entries matter to a test; the trace must not grow with a long session.
void Trace(std::string entry)
{
    auto& trace = HandBackTrace();
    // At 256 entries the oldest 128 go before the new one is added, leaving 129, so an index into
    // the trace does not stay valid.
    if (trace.size() >= 256)
        trace.erase(trace.begin(), trace.begin() + 128);
    trace.push_back(std::move(entry));
}
}  // namespace
}  // namespace Testing

void Exception::setLocation(const char* file, int line, int level)
{
    ++m_locationCalls;
    Testing::Trace("location " + std::string(file ? file : "") + ":" + std::to_string(line) +
                                       " level " + std::to_string(level));
    m_file = file ? file : "";
    m_line = line;
    // Level 0 keeps the present level; it does not turn a severe error back into an ordinary one.
    if (level > 0)
        m_level = Level::Severe;
    Describe();
}

void Exception::handBack(int mode)
{
    ++m_handBackCalls;
    m_handBackMode = mode;
    Testing::Trace("handback " + std::to_string(m_code) + " " + std::to_string(mode));
}

void Exception::report()
{
    ++m_reportCalls;
    Testing::Trace("report " + std::to_string(m_code));
    Velk::System::WriteLog(Velk::System::LogChannel::System,
                           "*** error " + std::to_string(m_code) + " handed back: " + m_what);
}

void Exception::Rethrow() const
{
    throw *this;
}

void Exception::Describe()
{
    // Rebuilds the text that what() points into, so it must run after a change of text, number or
    // location, and a pointer taken from what() before that must not be used again.
    m_what = m_text + " (" + std::to_string(m_code) + ") at " + m_file + ":" + std::to_string(m_line);
}

Exception Severe::Convert(std::exception const& caught)
{
    if (auto const* host = dynamic_cast<Exception const*>(&caught)) {
        // The copy keeps the location and the call counts too; the caught exception itself stays
        // as it was.
        Exception severe(*host);
        severe.m_level = Level::Severe;
        severe.Describe();
        return severe;
    }
    return Exception(SystemExceptionCode, caught.what(), "", 0, Level::Severe);
}

Exception Severe::Convert(std::exception_ptr caught)
{
    try {
        // Rethrowing brings back the type of the held exception, so that the handlers can sort it.
        // The pointer must not be null.
        std::rethrow_exception(caught);
    } catch (std::exception const& e) {
        return Convert(e);
    } catch (...) {
        return Exception(SystemExceptionCode, ERROR_decode(SystemExceptionCode), "", 0, Level::Severe);
    }
}

}  // namespace Velk::Error

namespace {

[[noreturn]] void Throw(const char* file, int line, int code, Velk::Error::Level level, std::string text)
{
    if (text.empty())
        text = ERROR_decode(code);
    // Set here and not in the exception's constructor, so copying or converting an error leaves
    // the last failure code alone.
    g_lastFailureCode = code;
    throw Velk::Error::Exception(code, std::move(text), file, line, level);
}

}  // namespace

void ERROR_raise(const char* file, int line, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    Throw(file, line, code, Velk::Error::Level::Error, std::move(text));
}

void ERROR_severe(const char* file, int line, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    Throw(file, line, code, Velk::Error::Level::Severe, std::move(text));
}

void ERROR_report_severe(const char* file, int line, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    if (text.empty())
        text = ERROR_decode(code);
    g_lastFailureCode = code;
    Velk::System::WriteLog(Velk::System::LogChannel::System,
                           "*** severe error " + std::to_string(code) + ": " + text + " at " + Location(file, line));
}

void ERROR_note(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    Velk::System::WriteLog(Velk::System::LogChannel::System, "NOTE: " + text + " at " + Location(file, line));
}

void ERROR_assertion_failed(const char* file, int line, const char* format, const char* condition)
{
    std::string text = format ? format : "%s";
    // Plain text replacement, so a percent sign inside the condition, as in "n % 2 == 0", is not
    // read as a format.
    auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, condition ? condition : "");
    Velk::System::WriteLog(Velk::System::LogChannel::System, "ASSERTION: " + text + " at " + Location(file, line));
}

int ERROR_ask_last_failure_code()
{
    return g_lastFailureCode;
}

void ERROR_reset_last_failure_code()
{
    g_lastFailureCode = 0;
}

std::string ERROR_decode(int code)
{
    auto const& messages = Catalogue();
    // A lookup with find adds no entry for an unknown number, as the index operator would.
    auto found = messages.find(code);
    if (found != messages.end())
        return found->second;
    return "Unknown message number " + std::to_string(code);
}

std::string ERROR_decode_translated(int code)
{
    return ERROR_decode(code);
}

void ERROR_register_message(int code, const char* text)
{
    Catalogue()[code] = text ? text : "";
}
