// The base of the press-line objects that interface with the line: motions, mount points, machine
// adjustments.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_TVCData.hpp"

#include <cstdint>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(InterfaceObject);

class InterfaceObject : public TVCData {
    VELK_OM_CLASS(InterfaceObject, TVCData)
public:
    VELK_OM_ATTRIBUTE_ID(m_isSlaveInterfaceObject);
    VELK_OM_ATTRIBUTE_ID(m_signalAngles);
    VELK_OM_ATTRIBUTE_ID(m_signals);
    VELK_OM_ATTRIBUTE_ID(m_statusBits);

    /// 0x2 ("TVC_IFC").
    std::uint64_t GetDefaultClassifications() const override;
    /// The object's type name. @throws 580203 on a class that does not override it.
    virtual UString AskObjectTypeName() const;

    bool IsSlaveInterfaceObject() const { return m_isSlaveInterfaceObject; }
    void SetIsSlaveInterfaceObject(bool isSlave)
    {
        OM::Pattern::SetValue(this, m_isSlaveInterfaceObjectAttId, m_isSlaveInterfaceObject, isSlave);
    }
    std::uint64_t GetStatusBits() const { return m_statusBits; }

    /// The tags of the interface objects attached to the host components at and below component, in
    /// pre-order (children in the host's order): those exactly of the class (or of a subclass with
    /// allowDerived), slaves only with includeSlaves, and none with a bit of excludeMask (0 excludes
    /// nothing). A null component adds nothing.
    static void FindAllOfType(QV_KIM_component* component, int classId, bool allowDerived, bool includeSlaves,
                              std::uint64_t excludeMask, std::vector<tag_t>& found);

protected:
    void SetStatusBits(std::uint64_t bits) { OM::Pattern::SetValue(this, m_statusBitsAttId, m_statusBits, bits); }

private:
    bool m_isSlaveInterfaceObject = false;
    OM::Vla<int> m_signalAngles;          // carried for stored parts; no accessor
    OM::Vla<std::uint64_t> m_signals;     // carried for stored parts; no accessor
    std::uint64_t m_statusBits = 0;
};

}  // namespace Velk::Tarvic
