// Host errors, assertions and notes.
//
// Three kinds of trouble, each with its own call:
//  - a failure the user can see: ERROR_raise (or ERROR_severe for an internal failure) throws a
//    Velk::Error::Exception that carries the message number, the formatted text and the source location;
//  - a broken internal condition: ERROR_assertion_failed writes the condition to the system log and
//    returns, and the caller goes on with an empty result;
//  - a recoverable problem: ERROR_note writes a note to the system log.
// Every raise also records its number as the last failure code (ERROR_ask_last_failure_code).
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace Velk::Error {

enum class Level { Error = 0, Severe = 1 };

/// The host exception. Copyable, so that a caught error can be kept and raised again.
///
/// When an automation wrapper hands an error back to its caller as a message number, it calls three
/// operations in this order: setLocation (the wrapper's source, its line and level 2), report (only for
/// numbers above 65: writes the error to the system log) and handBack (2: returned to the caller as its
/// code; 0: printed by an autotest print). Each counts its calls, and every call is also entered in
/// Testing::HandBackTrace.
class Exception : public std::exception {
public:
    Exception(int code, std::string text, const char* file, int line, Level level = Level::Error);
    ~Exception() override = default;
    Exception(Exception const&) = default;
    Exception& operator=(Exception const&) = default;

    int askCode() const noexcept { return m_code; }
    /// The formatted text; when the raise gave none, the catalogue text of the number.
    const std::string& askText() const noexcept { return m_text; }
    const std::string& askFile() const noexcept { return m_file; }
    int askLine() const noexcept { return m_line; }
    Level askLevel() const noexcept { return m_level; }
    bool isSevere() const noexcept { return m_level == Level::Severe; }

    /// Overrides the source location, as an operation does when it hands an error on; a level above 0
    /// makes the error severe.
    virtual void setLocation(const char* file, int line, int level = 0);
    /// Records how the error was handed back (2: as the code of an automation call; 0: printed).
    virtual void handBack(int mode);
    /// Writes the error to the system log.
    virtual void report();

    int askLocationCalls() const noexcept { return m_locationCalls; }
    int askHandBackCalls() const noexcept { return m_handBackCalls; }
    int askReportCalls() const noexcept { return m_reportCalls; }
    /// The mode of the last handBack, -1 before any.
    int askHandBackMode() const noexcept { return m_handBackMode; }

    /// "<text> (<number>) at <file>:<line>".
    const char* what() const noexcept override { return m_what.c_str(); }

    [[noreturn]] void Rethrow() const;

private:
    friend class Severe;
    void Describe();

    int m_code;
    std::string m_text;
    std::string m_file;
    int m_line;
    Level m_level;
    std::string m_what;
    int m_locationCalls = 0;
    int m_handBackCalls = 0;
    int m_reportCalls = 0;
    int m_handBackMode = -1;
};

namespace Testing {
/// "location <file>:<line> level <n>", "report <code>" and "handback <code> <mode>", one entry per call
/// of those operations on any error, in call order.
std::vector<std::string>& HandBackTrace();
}  // namespace Testing

/// Turns any caught exception into a severe host error: a host exception keeps its number and
/// text, anything else becomes SystemExceptionCode with the exception's what().
class Severe {
public:
    static constexpr int SystemExceptionCode = 65;

    static Exception Convert(std::exception const& caught);
    static Exception Convert(std::exception_ptr caught);
};

}  // namespace Velk::Error

/// Raises message number code with a printf format (null: the catalogue text of the number).
[[noreturn]] void ERROR_raise(const char* file, int line, int code, const char* format = nullptr, ...)
    __attribute__((format(printf, 4, 5)));

/// Raises a severe error (an internal failure rather than bad input); same arguments.
[[noreturn]] void ERROR_severe(const char* file, int line, int code, const char* format = nullptr, ...)
    __attribute__((format(printf, 4, 5)));

/// Records a severe error without throwing: writes it to the system log and sets the last failure
/// code. Used where an operation reports a failure through its result.
void ERROR_report_severe(const char* file, int line, int code, const char* format = nullptr, ...)
    __attribute__((format(printf, 4, 5)));

/// Writes a host note (a recoverable problem) to the system log.
void ERROR_note(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

/// Writes a broken condition to the system log and returns. The format is one of
/// "Never condition true: %s", "Always condition false: %s" or, while the checking level is
/// above 0, the bare "%s"; condition is the condition's text.
void ERROR_assertion_failed(const char* file, int line, const char* format, const char* condition);

/// The number of the last failure raised or reported; 0 when none since the last reset.
int ERROR_ask_last_failure_code();
void ERROR_reset_last_failure_code();

/// The catalogue text of a message number ("Unknown message number %d" when it has none).
std::string ERROR_decode(int code);
/// The same text, as the user sees it in the current language (English is the only one).
std::string ERROR_decode_translated(int code);
/// Adds or replaces the catalogue text of a message number.
void ERROR_register_message(int code, const char* text);

/// The host's checking level: above 0, internal checks run and assertions use the bare format.
extern int MACH__checking_level;

// The usual forms, with the source location filled in. ERROR_NEVER and ERROR_ALWAYS evaluate
// to whether the condition is broken, so the caller can return its empty result:
//   if (ERROR_NEVER(observer == nullptr)) return;
#define VELK_RAISE(code, ...) ERROR_raise(__FILE__, __LINE__, (code), ##__VA_ARGS__)
#define VELK_SEVERE(code, ...) ERROR_severe(__FILE__, __LINE__, (code), ##__VA_ARGS__)
#define VELK_NOTE(...) ERROR_note(__FILE__, __LINE__, __VA_ARGS__)
#define ERROR_NEVER(condition)                                                                   \
    ((condition) ? (ERROR_assertion_failed(__FILE__, __LINE__, "Never condition true: %s", #condition), true) \
                 : false)
#define ERROR_ALWAYS(condition)                                                                  \
    ((condition) ? false                                                                         \
                 : (ERROR_assertion_failed(__FILE__, __LINE__, "Always condition false: %s", #condition), true))
#define ERROR_CHECK(condition)                                                                   \
    do {                                                                                         \
        if (MACH__checking_level > 0 && !(condition))                                            \
            ERROR_assertion_failed(__FILE__, __LINE__, "%s", #condition);                        \
    } while (false)
