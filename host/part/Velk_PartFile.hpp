// Part files: one SQLite file per part.
//
// Layout. A table velk_part_file (key, value) says what the file is ("format" = "velk part file",
// "version" = 1, the part's name, units and tag at save time). A table velk_classes lists every stored
// class by full name with its table name, class number, layout number, schema, per-schema number, object
// count and the description of its columns. Each class has one table: tag, creation order, then one
// column per persistent attribute of the class and its ancestors (references and links as tags, arrays
// and link sets as packed little-endian blobs in their order, optional attributes NULL when absent).
//
// Invariants.
//  1. A save writes a temporary file in one transaction and renames it over the target only when
//     everything was written: a failure or a crash never leaves half a part, and the old file stays.
//  2. A load refuses a file that is not a part file, is damaged or truncated, or stores a class whose
//     class number, layout number or columns differ from the registration, with a clear error
//     (PART_FILE_NOT_A_PART, PART_FILE_DAMAGED, PART_FILE_CLASS_MISMATCH).
//  3. A load builds every object in a staging area first (create callbacks only, no initialiser,
//     transient attributes at their defaults, tags remapped, linked and plain tag values included) and
//     enters the session only when everything resolved: until then nothing open changes.
//  4. Tags that point outside the file go through the external tag resolver (the hook for parts that
//     reference other part files); the default resolver answers 0, which clears them.
//  5. A save follows links: the file replaced is the link's target, and the link stays. It refuses to
//     replace a file that another connection is writing (PART_FILE_LOCKED), and it removes the
//     temporary files that saves of the same target left when their process died.
//  6. A load tells a file it cannot read (PART_FILE_UNREADABLE) and one that another process is
//     writing (PART_FILE_LOCKED) from a file that is no part file or is damaged.
#pragma once

#include "part/Velk_Part.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Velk::Part {

inline constexpr int PART_FILE_NOT_A_PART = 640201;
inline constexpr int PART_FILE_DAMAGED = 640202;
inline constexpr int PART_FILE_CLASS_MISMATCH = 640203;
inline constexpr int PART_FILE_WRITE_FAILED = 640204;
inline constexpr int PART_FILE_INJECTED_FAILURE = 640205;
inline constexpr int PART_FILE_LOCKED = 640206;
inline constexpr int PART_FILE_UNREADABLE = 640207;

/// Writes every persistent object of the part to path (invariant 1) and records path as the part's
/// file. @throws PART_FILE_WRITE_FAILED; PART_FILE_LOCKED when another connection is writing the file
/// that would be replaced (it is left as it is).
void SavePart(PART_part& part, std::string const& path);

/// Loads the part file into a new part (invariants 2 and 3). A file already open is not loaded again:
/// its part is returned. The new part becomes the work part when there is none.
/// @throws PART_FILE_NOT_A_PART, PART_FILE_DAMAGED, PART_FILE_CLASS_MISMATCH, PART_FILE_UNREADABLE,
///         PART_FILE_LOCKED
PART_part* LoadPart(std::string const& path);

/// Resolves a stored tag that is not an object of the file, given the file and the tag; 0 clears it.
using ExternalTagResolver = std::function<tag_t(std::string const& path, tag_t storedTag)>;
void SetExternalTagResolver(ExternalTagResolver resolver);

/// Hooks of other host folders on part files, run in the order they were added: a saving hook before
/// SavePart writes anything (it may raise to refuse the save), a loaded hook after LoadPart has entered a
/// new part into the session (the assembly layer loads component parts there).
using PartFileHook = std::function<void(PART_part& part)>;
void AddSavingPartHook(PartFileHook hook);
void AddLoadedPartHook(PartFileHook hook);

namespace Testing {

/// Makes the n-th step of the next saves and loads raise PART_FILE_INJECTED_FAILURE (0: never).
void FailAtStep(int n);
/// The number of steps the last save or load went through.
int StepsOfLastRun();

}  // namespace Testing

}  // namespace Velk::Part

/// The result of PART_load: failed is non-zero when the load failed, with the message numbers.
struct PART_load_status_t {
    int failed = 0;
    int n_parts = 0;
    int* statuses = nullptr;
    char** file_names = nullptr;
};

/// Loads a part file; returns its part tag, or 0 with the status filled.
Velk::tag_t PART_load(const char* path, int options, PART_load_status_t* status);
void PART_free_load_status(PART_load_status_t* status);
/// Saves the part to its file (PART_save) or to a new path (PART_save_as); 0 or the message number.
int PART_save(Velk::tag_t part);
int PART_save_as(Velk::tag_t part, const char* path);
