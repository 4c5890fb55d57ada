// An edit that leaves the part as it was when it fails: a press model creation, a motion commit.
#pragma once

#include "system/Velk_Error.hpp"
#include "undo/Velk_Undo.hpp"

#include <exception>

namespace Velk::Tarvic::Internal {

/// Runs create under an undo mark of its own. On success the mark is dropped again, so the changes stay
/// part of whatever step the caller's undo is in. When create raises, everything it changed is undone to
/// the mark, the mark is dropped and the error passes on unchanged (its message number is what callers
/// and users check).
/// @throws a severe error "Failed to set mark" or "Failed to undo mark" when the host's undo refuses.
template <class Create>
auto RollBackOnFailure(const char* markName, Create&& create)
{
    int error = 0;
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark(1, markName, &error);
    if (error != 0)
        ERROR_severe(__FILE__, __LINE__, error, "Failed to set mark");
    try {
        auto result = create();
        UNDO_HM_delete_mark(mark, markName);
        return result;
    } catch (...) {
        if (int const undoError = UNDO_HM_undo_to_mark(mark, markName))
            ERROR_severe(__FILE__, __LINE__, undoError, "Failed to undo mark");
        UNDO_HM_delete_mark(mark, markName);
        throw;
    }
}

}  // namespace Velk::Tarvic::Internal
