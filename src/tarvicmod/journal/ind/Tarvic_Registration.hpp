// The kinds of static object the module's registration unit is made of. Each registers at construction
// (when the library is loaded) and, where something must be undone, unregisters at destruction (when it
// is unloaded).
#pragma once

#include "journal/Velk_Korr.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_L10N.hpp"

namespace Velk::Tarvic::Registration {

/// The localisation library name; never unregistered.
class LibraryName {
public:
    explicit LibraryName(const char* library) : m_registrant(library) {}

private:
    Velk::System::L10N::LibraryRegistrant m_registrant;
};

/// One creator-method name of the application manager; never unregistered.
class CreatorName {
public:
    CreatorName(const char* factoryClassName, const char* methodName)
    {
        Korr_register_creator_method_name(factoryClassName, methodName);
    }
};

/// The holder of one object-manager class registration: filled by the class's schema registrant at load
/// and, at unload, destroyed and cleared. A class whose source is not linked has no schema registrant
/// (its weak address is null) and is not registered.
class ClassRegistration {
public:
    explicit ClassRegistration(OM::ClassRegistrant* (*create)())
        : m_registrant(create != nullptr ? create() : nullptr)
    {
    }
    ~ClassRegistration()
    {
        if (m_registrant != nullptr)
            OM::ClassRegistrant::Destroy(m_registrant);
        m_registrant = nullptr;
    }
    ClassRegistration(ClassRegistration const&) = delete;
    ClassRegistration& operator=(ClassRegistration const&) = delete;

private:
    OM::ClassRegistrant* m_registrant;
};

}  // namespace Velk::Tarvic::Registration
