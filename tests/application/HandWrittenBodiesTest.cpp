// Every member body that the generated layer leaves to the module is written: none of its placeholders
// (weak definitions that answer 80000199 "... is not available") is left in the library.
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/// The output lines of a shell command.
std::vector<std::string> LinesOf(std::string const& command)
{
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        lines.emplace_back(buffer);
    ::pclose(pipe);
    return lines;
}

TEST(HandWrittenBodies, NoPlaceholderIsLeftInTheLibrary)
{
    Dl_info library{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&XKR_TARVIC_APPLICATIONMANAGER_GetSimulationSetup), &library), 0);
    ASSERT_NE(library.dli_fname, nullptr);
    std::vector<std::string> const symbols = LinesOf("nm -C '" + std::string(library.dli_fname) + "'");
    ASSERT_FALSE(symbols.empty()) << "nm listed nothing for " << library.dli_fname;
    std::size_t bodies = 0;
    for (std::string const& line : symbols) {
        if (line.find("JournalImpl::") == std::string::npos)
            continue;
        ++bodies;
        EXPECT_EQ(line.find(" W "), std::string::npos) << "a placeholder: " << line;
    }
    EXPECT_GT(bodies, 0u) << "no member body found in " << library.dli_fname;
}

}  // namespace
