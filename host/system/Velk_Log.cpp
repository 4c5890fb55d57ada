/*
 * Copies each written line into every LogCapture alive at that moment, found through a shared list
 * of pointers that captures join on construction and leave on destruction.
 */
#include "Velk_Log.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>

namespace Velk::System {

namespace {

std::vector<LogCapture*>& Captures()
{
    static std::vector<LogCapture*> captures;
    return captures;
}

bool EchoToStderr()
{
    // Read once, at the first write; later changes of the variable have no effect.
    static const bool echo = std::getenv("VELK_LOG_STDERR") != nullptr;
    return echo;
}

}  // namespace

void WriteLog(LogChannel channel, std::string_view line)
{
    for (LogCapture* capture : Captures())
        (channel == LogChannel::System ? capture->m_system : capture->m_developer).emplace_back(line);
    if (EchoToStderr())
        std::cerr << (channel == LogChannel::System ? "[syslog] " : "[devlog] ") << line << '\n';
}

LogCapture::LogCapture()
{
    Captures().push_back(this);
}

LogCapture::~LogCapture()
{
    auto& captures = Captures();
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

std::vector<std::string> const& LogCapture::Lines(LogChannel channel) const
{
    // The reference is to the live vector: a later write or Clear changes it under the caller.
    return channel == LogChannel::System ? m_system : m_developer;
}

bool LogCapture::Contains(std::string_view text, LogChannel channel) const
{
    auto const& lines = Lines(channel);
    // The text must lie within a single line; with no lines the answer is false even for an empty
    // text.
    return std::any_of(lines.begin(), lines.end(),
                       [&](std::string const& line) { return line.find(text) != std::string::npos; });
}

void LogCapture::Clear()
{
    m_system.clear();
    m_developer.clear();
}

}  // namespace Velk::System
