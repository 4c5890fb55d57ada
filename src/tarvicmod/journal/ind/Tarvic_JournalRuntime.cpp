/*
 * Turns caught exceptions into error codes for prints, raises the not-available error and prepares
 * builders for use. The preparation keeps a builder's initialising flag set while its sub-objects
 * are traversed and its defaults are written.
 */
#include "tarvicmod/journal/ind/Tarvic_JournalRuntime.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"


namespace Velk::Tarvic::Journal {

namespace {

// Sets the builder's initialising flag after an undo log, as a plain setter stores a value.
void SetInitialising(KRX_BUILDER& builder, unsigned char initialising)
{
    OM::Pattern::LogUnlessFlagged(&builder);
    builder.SetInitialising(initialising);
}

}  // namespace

int HandBackForPrint(std::exception const& caught, const char* sourceFile, int line)
{
    Velk::Error::Exception error = Velk::Error::Severe::Convert(caught);
    error.setLocation(sourceFile, line, 0);
    // The code is read before the error is handed back. The limit below is exclusive: 65 is not
    // reported, 68 is.
    int const code = error.askCode();
    if (code > 65)
        error.report();
    error.handBack(0);
    return code;
}

void RaiseNotAvailable(const char* sourceFile, int line, const char* className, const char* member)
{
    ERROR_raise(sourceFile, line, kNotAvailable, "%s.%s is not available", className, member);
}

void InitializeBuilder(Korr_type_class_s* cls, const char* sourceFile, tag_t builderTag, bool needsDefaults,
                       std::span<BuilderDefault const> defaults)
{
    if (MACH__checking_level > 0)
        OM_check_tag_class(sourceFile, __LINE__, builderTag, OM::ObjectClassId);
    auto* builder = dynamic_cast<KRX_BUILDER*>(TAG_ask_pointer_of_tag(builderTag));
    if (ERROR_NEVER(builder == nullptr))
        return;
    if (!needsDefaults)
        needsDefaults = builder->needs_defaults();
    SetInitialising(*builder, 1);
    // Declared after the flag is set, so its destructor clears the flag on a return as well as on
    // an exception, but not when setting it failed.
    struct Cleared {
        KRX_BUILDER* builder;
        ~Cleared() { SetInitialising(*builder, 0); }
    } const cleared{builder};
    Korr_traverse_builder_objects(cls, builderTag, needsDefaults);
    if (needsDefaults && !defaults.empty()) {
        Velk::Korr::JournalPauser pauser;
        pauser.Pause();
        // Defaults are written in table order, with the initialising flag still set.
        for (BuilderDefault const& value : defaults)
            Korr_set_named_attribute_value(builder, value.path, value.text);
        pauser.ReleasePause();
    }
}

}  // namespace Velk::Tarvic::Journal
