// One problem report collected by an operation that goes on after a problem.
#pragma once

#include "system/Velk_UString.hpp"

namespace Velk::Tarvic {

class IErrorTrackerItem {
public:
    /// 1 or 2 (see the implementing class for which is which).
    virtual int GetSeverity() const = 0;
    virtual Velk::UString GetMainMessage() const = 0;
    virtual Velk::UString GetDetailMessage() const = 0;
    virtual ~IErrorTrackerItem() = default;
};

}  // namespace Velk::Tarvic
