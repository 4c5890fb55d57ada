/*
 * Keeps an ordered list of builders in one reference array that the object manager knows as an
 * attribute. Changes and indexed reads go through OM::Pattern; the factory creates the list and
 * moves it to its part.
 */
#include "update/Velk_BuilderList.hpp"

#include "om/Velk_OMInternal.hpp"

namespace Velk {

// An owned variable array of references: deleting the list takes the builders with it.
VELK_OM_REGISTER(UICOMPKR_list, "Velk::UICOMPKR_list", 0x80000001, 0x1000, "Velk::OM::TaggedObject",
                 "Velk::UICOMPKR_list", 0, VELK_OM_SIZE(UICOMPKR_list), 0,
                 VELK_OM_ATT(UICOMPKR_list, m_builders, 0x80000000, 0xc04201, 0xffff0004, 0x10000,
                             "Velk::KRX_BASE_BUILDER", nullptr));

void UICOMPKR_list::append(KRX_BASE_BUILDER* builder)
{
    // The index one past the last entry makes the array grow: with 3 builders the new one becomes
    // entry 3.
    OM::Pattern::SetElement(this, m_buildersAttId, m_builders, m_builders.GetLength(),
                            static_cast<OM::Object*>(builder));
}

KRX_BASE_BUILDER* UICOMPKR_list::ask_nth(int index) const
{
    return static_cast<KRX_BASE_BUILDER*>(OM::Pattern::GetElement(m_builders, index));
}

std::vector<KRX_BASE_BUILDER*> UICOMPKR_list::GetBuilders() const
{
    std::vector<KRX_BASE_BUILDER*> builders;
    builders.reserve(m_builders.size());
    for (OM::Object* entry : m_builders)
        builders.push_back(static_cast<KRX_BASE_BUILDER*>(entry));
    return builders;
}

UICOMPKR_list* UICOMPKR_listFactory::object(tag_t part)
{
    UICOMPKR_list* list = OM::Pattern::CreateObjectOf<UICOMPKR_list>();
    // A tag that resolves to no object leaves the list in the part it was created in.
    if (OM::Object* owner = OM::TagToPointer(part))
        OM::Internal::Session::Get().MovePart(list, owner->GetOMPartTag() ? owner->GetOMPartTag() : part);
    return list;
}

}  // namespace Velk
