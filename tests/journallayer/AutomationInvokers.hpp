// The table of invokers the generator writes for these tests: one per entry point, each calling the
// entry point (or the same operation of the unjournalled interface) on the fixture's object of its
// class with plain arguments.
#pragma once

#include "om/Velk_Object.hpp"

#include <span>

namespace Velk::Test {

/// The fixture objects the invokers call members on.
class AutomationTargets {
public:
    virtual ~AutomationTargets() = default;
    /// The fixture's object of an automation class ("VornOpen.Tarvic.LinearCamBuilder"), null when none.
    virtual OM::Object* Object(const char* automationClass) const = 0;
};

struct AutomationInvoker {
    const char* cEntry;
    /// Calls the member: through its exported entry point when journalled, else through the
    /// unjournalled interface (a raised host error gives its code). Frees every result; returns the code.
    int (*invoke)(AutomationTargets const& targets, bool journalled);
};

/// The invokers in table order.
std::span<AutomationInvoker const> AutomationInvokers();

}  // namespace Velk::Test
