// An edit under its own named host undo mark.
#pragma once

#include "system/Velk_Error.hpp"
#include "undo/Velk_Undo.hpp"

#include <exception>

namespace Velk::Tarvic::Util {

/// Runs edit under a new undo mark named markName (the name with its double quotes, as the user sees
/// it). The mark stays after success. When the edit raises, the error becomes a severe host error (with
/// the location where it was raised), everything the edit changed is undone to the mark, the mark is
/// deleted and the error is raised again.
/// @throws a severe error "Failed to set mark", "Failed to undo mark" or "Failed to delete mark" when the
/// host's undo refuses.
template <class Edit>
void RunUnderUndoMark(const char* markName, Edit&& edit)
{
    int error = 0;
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark(1, markName, &error);
    if (error != 0)
        ERROR_severe(__FILE__, __LINE__, error, "Failed to set mark");
    try {
        edit();
    } catch (...) {
        Error::Exception const severe = Error::Severe::Convert(std::current_exception());
        if (int const undoError = UNDO_HM_undo_to_mark(mark, markName))
            ERROR_severe(__FILE__, __LINE__, undoError, "Failed to undo mark");
        if (int const deleteError = UNDO_HM_delete_mark(mark, markName))
            ERROR_severe(__FILE__, __LINE__, deleteError, "Failed to delete mark");
        severe.Rethrow();
    }
}

}  // namespace Velk::Tarvic::Util
