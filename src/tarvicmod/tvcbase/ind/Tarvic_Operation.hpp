// One station of the line (destacker, transfer, press station, ...): its mount points, press geometries,
// cushion controls and machine adjustments.
#pragma once

#include "tarvicmod/tvcbase/ind/Tarvic_ContainerObject.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ICushionControlParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ILineComponentParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IMachineAdjustmentParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IMountPointParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IPressGeometryParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelTypes.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(Operation);

class Operation : public ContainerObject,
                  public IMountPointParent,
                  public IPressGeometryParent,
                  public ICushionControlParent,
                  public IMachineAdjustmentParent {
    VELK_OM_CLASS(Operation, ContainerObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_operationIndex);
    VELK_OM_ATTRIBUTE_ID(m_lineComponentType);
    VELK_OM_ATTRIBUTE_ID(m_parent);
    VELK_OM_ATTRIBUTE_ID(m_mountPoints);
    VELK_OM_ATTRIBUTE_ID(m_pressGeometries);
    VELK_OM_ATTRIBUTE_ID(m_cushionControls);
    VELK_OM_ATTRIBUTE_ID(m_machineAdjustments);

    VELK_OM_INTERFACES(ContainerObject, IMountPointParent, IPressGeometryParent, ICushionControlParent,
                       IMachineAdjustmentParent)
    VELK_OM_BASE_OBJECT()

    /// A new operation in the work part (OperationFactory::Create with tag 0).
    virtual Operation* create_object() const;

    /// The mount points, press geometries, cushion controls, then machine adjustments, each in link order.
    std::vector<TVCData*> GetChildren() const override;

    std::vector<MountPoint*> GetMountPoints() const override;
    OM::LinkSetIterator<MountPoint> GetMountPointsRange() const override;
    bool AddMountPoint(MountPoint const* mountPoint) override;
    bool RemoveMountPoint(MountPoint const* mountPoint) override;

    std::vector<PressGeometry*> GetPressGeometries() const override;
    OM::LinkSetIterator<PressGeometry> GetPressGeometriesRange() const override;
    bool AddPressGeometry(PressGeometry const* pressGeometry) override;
    bool RemovePressGeometry(PressGeometry const* pressGeometry) override;

    std::vector<CushionControl*> GetCushionControls() const override;
    OM::LinkSetIterator<CushionControl> GetCushionControlsRange() const override;
    bool AddCushionControl(CushionControl const* cushionControl) override;
    bool RemoveCushionControl(CushionControl const* cushionControl) override;

    std::vector<MachineAdjustment*> GetMachineAdjustments() const override;
    OM::LinkSetIterator<MachineAdjustment> GetMachineAdjustmentsRange() const override;
    bool AddMachineAdjustment(MachineAdjustment const* adjustment) override;
    bool RemoveMachineAdjustment(MachineAdjustment const* adjustment) override;

    int GetOperationIndex() const { return m_operationIndex; }
    void SetOperationIndex(int index) { OM::Pattern::SetValue(this, m_operationIndexAttId, m_operationIndex, index); }
    LineComponentType GetLineComponentType() const { return static_cast<LineComponentType>(m_lineComponentType); }
    void SetLineComponentType(LineComponentType type)
    {
        OM::Pattern::SetValue(this, m_lineComponentTypeAttId, m_lineComponentType, static_cast<int>(type));
    }
    /// The container the operation belongs to, null when unset or when it lacks the interface.
    ILineComponentParent* GetParent() const;
    /// Stores the object that carries the interface; null clears.
    void SetParent(ILineComponentParent* parent);

private:
    int m_operationIndex = 0;
    int m_lineComponentType = 0;
    OM::Object* m_parent = nullptr;
    OM::LinkSet m_mountPoints;
    OM::LinkSet m_pressGeometries;
    OM::LinkSet m_cushionControls;
    OM::LinkSet m_machineAdjustments;
};

class OperationFactory {
public:
    /// A new operation in the part (mask 0x1, index 0, type NONE, no component).
    VELK_OM_FACTORY_METHOD(Operation, Create, InitCreate)
};

}  // namespace Velk::Tarvic
