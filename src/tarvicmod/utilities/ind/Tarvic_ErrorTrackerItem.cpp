/*
 * Carries one problem report: the detail text is stored ready-made, while the main message is kept
 * as a number and translated anew on each request, and the flag alone decides the severity.
 */
#include "tarvicmod/utilities/ind/Tarvic_ErrorTrackerItem.hpp"

#include "system/Velk_Error.hpp"

namespace Velk::Tarvic {

ErrorTrackerItem::ErrorTrackerItem(const void* object, std::int32_t messageNumber, Velk::UString detail, bool flag)
    : m_object(object), m_messageNumber(messageNumber), m_detail(std::move(detail)), m_flag(flag)
{
}

int ErrorTrackerItem::GetSeverity() const
{
    return m_flag ? 1 : 2;
}

Velk::UString ErrorTrackerItem::GetMainMessage() const
{
    return Velk::UString(ERROR_decode_translated(m_messageNumber));
}

Velk::UString ErrorTrackerItem::GetDetailMessage() const
{
    return m_detail;
}

}  // namespace Velk::Tarvic
