// The usual problem report: a message number, a detail text and a flag.
#pragma once

#include "tarvicmod/utilities/ind/Tarvic_IErrorTrackerItem.hpp"

#include <cstdint>

namespace Velk::Tarvic {

class ErrorTrackerItem : public IErrorTrackerItem {
public:
    /// object is the object the report concerns. It is kept as the report's identity only and never
    /// dereferenced: the object may be deleted at the next update while the report lives on.
    ErrorTrackerItem(const void* object, std::int32_t messageNumber, Velk::UString detail, bool flag);

    /// 1 when the flag is set, 2 when it is not.
    int GetSeverity() const override;
    /// The host's translated text of the message number.
    Velk::UString GetMainMessage() const override;
    /// A copy of the detail text.
    Velk::UString GetDetailMessage() const override;

private:
    const void* m_object;
    std::int32_t m_messageNumber;
    Velk::UString m_detail;
    bool m_flag;
};

}  // namespace Velk::Tarvic
