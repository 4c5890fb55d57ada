// Host file services: file checks, the configuration-file search and the line reader.
#pragma once

#include "system/Velk_UString.hpp"

#include <cstddef>
#include <istream>
#include <string>

/// 0 when path names an existing file (a directory is no file), 1 when it does not.
int CFI_ask_file_exist(const char* path);

/// 0 when the file may be accessed in the given mode (4 read, 2 write, 1 execute, summed), else 1.
int CFI_is_access_permitted(const char* path, int mode);

// Temporary files. A temporary path is put together from the pieces below:
//   directory + CFI_append_delimiter(directory) + prefix + unique name + extension.

/// The host's temporary directory, without a trailing delimiter (except for the root "/"): $TMPDIR
/// when it names an existing directory, else "/tmp". 0 on success; FILE_does_not_exist (and an
/// empty directory) when there is none.
int CFI_ask_temporary_directory(Velk::UString& directory);

/// The delimiter text that goes after directory to start a file name in it: "/" unless directory is
/// empty or already ends with one, then "". Never null.
const char* CFI_append_delimiter(const char* directory);

/// A file name without directory or extension that no earlier call in any running process gave: the
/// process id, a per-process counter and a random part, in hexadecimal ("3f2a_1_9c04e1b7"). Always 0.
int CFI_create_unique_filename(Velk::UString& name);

/// snprintf into a buffer of size bytes, always zero-terminated when size > 0. Returns the length the
/// whole text has (so a result of size or more means the text was cut), negative on a format error.
int STR_snprintf(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

namespace Velk::System {

/// Message numbers of the file services.
enum FileMessages : int {
    FILE_does_not_exist = 1020001,
    FILE_no_file_name = 1020005,
    FILE_access_denied = 1020009,
    FILE_cannot_open = 1020014,
    FILE_unexpected_end = 1020023,
    FILE_read_failed = 1030020,
    FILE_not_regular = 1020033,
    FILE_too_large = 1020034,
    FILE_not_utf8 = 1020035,
};

/// The largest input file the readers take (definitions, schemas, curves, descriptions): 64 MiB, far
/// above any such file, and small enough that reading one whole never exhausts memory.
inline constexpr std::size_t MaxInputFileBytes = std::size_t{64} << 20;

/// Whether path can be read as an input file: it names a regular file (links followed) of at most
/// maxBytes. A folder, FIFO, device or socket is refused (FILE_not_regular), and so is a larger file
/// (FILE_too_large); a missing path gives FILE_does_not_exist. Returns 0, or the number with a sentence
/// naming the path in problem. Never blocks and never throws.
int CheckInputFile(std::string const& path, std::string& problem, std::size_t maxBytes = MaxInputFileBytes) noexcept;

/// The whole content of the input file path after CheckInputFile's checks, opened so that a FIFO put in
/// its place after the check cannot block, and read to at most maxBytes. Returns 0, or the message
/// number (FILE_cannot_open, FILE_read_failed and those of CheckInputFile) with a sentence in problem.
/// Never throws: an allocation failure is a FILE_too_large refusal.
int ReadInputFile(std::string const& path, std::string& content, std::string& problem,
                  std::size_t maxBytes = MaxInputFileBytes) noexcept;

class SearchServices {
public:
    /// The located path of a configuration file, given two candidates. Each candidate may name
    /// environment variables as $NAME or ${NAME}; a candidate that names a variable which is unset or
    /// empty is skipped, so that "$TARVIC_APP_DIR/schema/x.xsd" never turns into "/schema/x.xsd" at the
    /// root of the file system. A relative second candidate is taken relative to the source root (see
    /// GetSourceRoot), never to the current directory.
    ///
    /// Returns the first usable candidate that exists; when none exists, the second candidate as it
    /// would be located (or the first, when the second is unusable), so that the caller's missing-file
    /// message names a real place; empty when neither is usable. The two flags are part of the host's
    /// signature; the module passes false for both and they change nothing here.
    static Velk::UString LocateConfigFile(Velk::UString const& firstCandidate, Velk::UString const& secondCandidate,
                                          bool searchFirstOnly, bool mustExist);

    /// The folder that relative second candidates are found in: the one set by SetSourceRoot; else the
    /// environment variable VELK_SOURCE_ROOT when set and not empty; else the source tree the host was
    /// built from.
    static Velk::UString GetSourceRoot();
    /// Overrides the source root for this process; an empty text returns to the default.
    static void SetSourceRoot(Velk::UString const& root);

    /// The candidate with its environment variables expanded; false when it names a variable that is
    /// unset or empty.
    static bool ExpandEnvironment(Velk::UString const& candidate, Velk::UString& expanded);
};

/// Reads the next line of stream into line, without its end-of-line character. Returns false when the
/// stream held nothing more; a last line without end-of-line character is a line. A carriage return
/// before the line feed stays in the line (callers trim).
/// @throws Velk::Error::Exception FILE_read_failed when the stream fails for another reason than its end.
bool VASSO_GetLine(std::istream& stream, Velk::UString& line, char endOfLine = '\n');

}  // namespace Velk::System
