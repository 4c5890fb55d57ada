// The entry point of the automation interface ("VornOpen.Tarvic.ApplicationManager"): it hands out the
// simulation setup of a part and creates every builder of the module. The object has no state; its
// automation members are class-level operations (no target object), defined in
// Tarvic_ApplicationManagerJournalImpl.cpp: each checks its arguments, calls the builder's factory and
// returns a message number, 0 on success, with the builder (its tag, except for the client data store
// builder) written to the caller's place. Errors raised by a factory pass on to the journal wrapper,
// which turns them into its result code.
#pragma once

#include "om/Velk_PersistentClass.hpp"

namespace Velk::Tarvic {

// Message numbers of the application manager.
/// No part where one is needed (null part, no core root part, a part tag that is no part).
inline constexpr int TVC_APPLICATION_NO_PART = 80000122;
/// The mount point tag is 0 or not the tag of a mount point.
inline constexpr int TVC_APPLICATION_NO_MOUNT_POINT = 80000126;
/// No owning part (null owning part, part tag 0, or no part found for the tag).
inline constexpr int TVC_APPLICATION_NO_OWNING_PART = 80000127;
/// The part's simulation setup has no simulation controller.
inline constexpr int TVC_APPLICATION_NO_CONTROLLER = 80000138;
/// The part's simulation setup has no control item manager.
inline constexpr int TVC_APPLICATION_NO_CONTROL_ITEM_MANAGER = 80000144;

VELK_OM_CLASS_ID(ApplicationManager);

class ApplicationManager : public OM::TaggedObject {
    VELK_OM_CLASS(ApplicationManager, OM::TaggedObject)
public:
    /// "VornOpen.Tarvic.ApplicationManager", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
};

class ApplicationManagerFactory {
public:
    /// A new application manager; for other host modules (the module itself never makes one).
    static ApplicationManager* Create();
};

}  // namespace Velk::Tarvic
