// tarvic-replay JOURNAL...: see ReplayProgram.hpp and --help.
#include "ReplayProgram.hpp"

#include <unistd.h>

#include <exception>
#include <iostream>

// Runs the replay on the command-line arguments and returns its result, or 2 if a std::exception
// escapes.
int main(int argc, char** argv)
{
    try {
        // The terminal flag follows stderr, so redirecting stdout alone leaves it unchanged.
        return Velk::Replay::RunReplayProgram(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                                                 ::isatty(STDERR_FILENO) == 1);
    } catch (std::exception const& error) {
        std::cerr << "tarvic-replay: " << error.what() << "\n";
        return 2;
    }
}
