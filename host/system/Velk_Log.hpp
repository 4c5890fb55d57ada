// The system and developer logs. Lines are kept in memory (the last few thousand) and, when the
// environment variable VELK_LOG_STDERR is set, echoed to standard error. Tests read them through
// LogCapture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Velk::System {

enum class LogChannel { System, Developer };

void WriteLog(LogChannel channel, std::string_view line);

/// Collects every line written while it lives (captures nest: each sees every line).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<std::string> const& Lines(LogChannel channel = LogChannel::System) const;
    /// Whether some captured line of the channel contains the text.
    bool Contains(std::string_view text, LogChannel channel = LogChannel::System) const;
    void Clear();

private:
    friend void WriteLog(LogChannel, std::string_view);
    std::vector<std::string> m_system;
    std::vector<std::string> m_developer;
};

}  // namespace Velk::System
