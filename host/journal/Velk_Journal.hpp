// The journal file and its replay.
//
// Format: UTF-8 JSON Lines. The first line that is not blank or a comment is the header
//   {"korr_journal":1,"host":"velk","module":"libtarvicmod"}
// Lines whose first non-blank character is '#' are comments. Every other line is one record:
//  - a call record, written when its top-level call ends, in start order with its nested calls:
//      {"seq":3,"depth":1,"parent":2,"class":"VornOpen.Builder","kind":"method","member":"Commit",
//       "attr":1,"js":"...","this":{"tag":"@2"},"args":[...],"code":0,"status":"ok"}
//    "this" is null (implicit), {"ptr":"@n"|null} or {"tag":"@n"|0}. Each argument is
//      {"dir":"in"|"result"|"out","kind":K,"name":N,"class":C,"nonnull":true,"template":T,"value":V}
//    with kind one of logical, double, string, pathname, utf8, enum, tag, ptr, struct, double_array,
//    ptr_array, tag_array, string_array. Values: true/false; a number (written so that it reads back
//    exactly; "nan", "inf" and "-inf" as strings); a string or null; {"value":1,"member":"Rotary"}; a
//    handle "@n", 0 or null; {"struct":"VornOpen.Point3d","values":[1,2,3]} or null;
//    {"count":n,"values":[...]}. Result values are written only when the code is 0.
//  - a bind record, written before the first record that uses an object the journal did not make:
//      {"bind":"@4","class":"Velk::DIRECTION_entity","locator":"@1/Velk::DIRECTION_entity#2","name":"D1"}
//    The locator of a part is "part:<file name>" (the part is opened on replay when it is not open) or
//    "part-name:<name>" for a part never saved; the locator of another object is its part's handle and
//    its persistent id in the part: the object's class and its place among the part's objects of that
//    class in creation order, which a save and a load keep.
// Handles "@n" number objects in the order they first appear. A hand-written journal may leave out
// seq, depth, parent, results' values, code and status: the replayer numbers the calls itself and
// checks only what is written.
#pragma once

#include "journal/Velk_Korr.hpp"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Velk::Korr {

inline constexpr int JournalFormatVersion = 1;
/// The longest line a journal may have.
inline constexpr std::size_t JournalMaxLineBytes = 1 << 20;
/// Raised when the journal file cannot be written.
inline constexpr int KORR_CANNOT_WRITE_JOURNAL = 1900004;

/// Where recorded calls go. One recording at a time.
class Journal {
public:
    /// Starts writing the journal to the file (truncated), header first. @throws a host error when the
    /// file cannot be written.
    static void StartRecording(std::string const& path);
    /// Starts recording into memory (RecordedLines).
    static void StartRecordingToMemory();
    /// Ends the recording (closing the file). Records still open are written when they end, to nobody.
    static void StopRecording();
    static bool IsRecording();
    /// The lines recorded into memory since the last start, header included.
    static std::vector<std::string> const& RecordedLines();
    /// Writes a comment line ("# text").
    static void WriteComment(std::string const& text);
};

/// The outcome of a replay: 0 every code and result matched (or was not checked), 1 a mismatch, 2 the
/// journal could not be read or bound. Messages name the line, and for mismatches the seq and the value.
struct ReplayResult {
    int exitCode = 0;
    std::vector<std::string> messages;
    /// Top-level records replayed.
    int replayed = 0;
    /// The line of the last record read (where the replay stopped on a failure), 0 before the first.
    int line = 0;
};

struct ReplayOptions {
    /// Compare codes and recorded results with the replayed ones.
    bool check = false;
    /// Relative tolerance for doubles under check (0: exact).
    double tolerance = 0.0;
    /// Record the replay into this journal (never the one being read).
    std::string recordPath;
    /// Folder that relative path names of the journal are read against ("" = as they are).
    std::string baseFolder;
    /// Print the autotest lines of every object-valued result after each top-level call.
    bool autotest = false;
    std::vector<std::string>* autotestLines = nullptr;
    /// Told the number of every line as it is read (a progress display for long journals).
    std::function<void(int line)> progress;
};

/// Replays a journal file (relative path names against the file's folder unless options say otherwise).
ReplayResult ReplayJournalFile(std::string const& path, ReplayOptions const& options = {});
/// Replays journal text.
ReplayResult ReplayJournalText(std::string const& text, ReplayOptions const& options = {});

}  // namespace Velk::Korr
