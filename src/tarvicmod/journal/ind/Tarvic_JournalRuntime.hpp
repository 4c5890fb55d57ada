// What the generated journaling code of every automation class shares: the exception hand-back of the
// journal wrappers, the builder initialisation, the placeholder of a body not yet written, and small
// helpers of the standard bodies and the autotest prints.
#pragma once

#include "journal/Velk_Korr.hpp"
#include "om/Velk_Object.hpp"
#include "system/Velk_Error.hpp"

#include <exception>
#include <span>

namespace Velk::Tarvic::Journal {

/// Severe error of a standard body called for a null target.
inline constexpr int kNullOrWrongTarget = 68;
/// Raised by the placeholder of a body that is not written yet.
inline constexpr int kNotAvailable = 80000199;

/// The exception hand-back of an autotest print (the journal wrappers use Korr_hand_back_exception):
/// the error located at level 0, reported when above 65, handed back as printed (0); returns its code.
int HandBackForPrint(std::exception const& caught, const char* sourceFile, int line);

/// Raises kNotAvailable "<class>.<member> is not available".
[[noreturn]] void RaiseNotAvailable(const char* sourceFile, int line, const char* className, const char* member);

/// Raises severe error 68 "null ptr" when the target of a standard body is null.
inline void RequireTarget(void const* target, const char* sourceFile, int line)
{
    if (target == nullptr)
        ERROR_severe(sourceFile, line, kNullOrWrongTarget, "null ptr");
}

/// The object of a tag for an autotest print: null when the tag is no object of T.
template <class T>
T* PrintTarget(tag_t object)
{
    return Velk::Korr::Internal::PrintTarget<T>(object);
}

/// Prints a pointer result of an autotest print: the object's details when it is an object-manager
/// object and object details are asked for, else the pointer.
template <class T>
void PrintParameter(T* value, const char* argument, const char* className)
{
    Velk::Korr::Identity const identity = Velk::Korr::IdentityOf(static_cast<T const*>(value));
    if (value != nullptr && Velk::Korr::Autotest::m_objectDetails == 1 && identity.form == Velk::Korr::Identity::Form::Tag)
        Korr_test_print_param_object(static_cast<tag_t>(identity.value), argument, className, 0);
    else
        Korr_test_print_param_ptr(value, argument, className, 0);
}

/// A default of a builder class: an attribute path and its value as text.
struct BuilderDefault {
    const char* path;
    const char* text;
};

/// The builder initialisation of a builder class: checks the tag (checking level above 0), takes
/// needs_defaults from the builder when the caller says none are needed, sets the builder's
/// initialising flag (after an undo log), traverses its sub-objects, writes the defaults with the
/// journal paused when they are needed, and clears the flag again (after an undo log), also when an
/// error passes.
void InitializeBuilder(Korr_type_class_s* cls, const char* sourceFile, tag_t builder, bool needsDefaults,
                       std::span<BuilderDefault const> defaults);

}  // namespace Velk::Tarvic::Journal
