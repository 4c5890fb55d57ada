/*
 * Registers the manager class with the object manager under its full name, answers with a copied
 * automation class name, and makes a new tagged instance on each factory call.
 */
#include "tarvicmod/application/ind/Tarvic_ApplicationManager.hpp"

#include "system/Velk_Memory.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(ApplicationManager, "Velk::Tarvic::ApplicationManager", 0x80000000, 0x1000, "Velk::OM::TaggedObject",
                 "Velk::Tarvic::ApplicationManager", 0, VELK_OM_SIZE(ApplicationManager), 0);

char* ApplicationManager::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.ApplicationManager");
}

ApplicationManager* ApplicationManagerFactory::Create()
{
    return OM::Pattern::CreateObjectOf<ApplicationManager>();
}

}  // namespace Velk::Tarvic
