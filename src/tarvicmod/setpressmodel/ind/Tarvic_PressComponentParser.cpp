#include "tarvicmod/setpressmodel/ind/Tarvic_PressComponentParser.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicCast.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelChildren.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_RollBackOnFailure.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"

#include <cstdint>

namespace Velk::Tarvic {

namespace {

// Bits of the classification mask.
constexpr std::uint64_t Bit(int bit) { return std::uint64_t{1} << bit; }
constexpr std::uint64_t kSys = Bit(0), kIfc = Bit(1), kLd = Bit(5), kUd = Bit(6), kLc = Bit(7), kUc = Bit(8),
                        kAdj = Bit(9), kCon = Bit(10), kDsp = Bit(12), kDst = Bit(13), kPsp = Bit(14),
                        kInp = Bit(15), kInt = Bit(16), kPrp = Bit(17), kPrt = Bit(18), kTfp = Bit(19),
                        kTft = Bit(20), kOper = Bit(21), kPspIn = Bit(22), kPspOut = Bit(23);

constexpr int kMountUpperDie = 2;
constexpr int kMountLowerCushion = 4;

/// The mount type of a mount point component: the first bit of the list that is set.
int MountTypeOf(std::uint64_t mask)
{
    struct Rule {
        std::uint64_t bits;
        int mountType;
    };
    static constexpr Rule kRules[] = {{kLd, 1},  {kUd, 2},  {kLc, 4},  {kUc, 3},  {kDsp, 5},
                                      {kDst, 6}, {kPsp | kPspIn, 7},   {kPspOut, 14}, {kInp, 8},
                                      {kInt, 9}, {kPrp, 10}, {kPrt, 11}, {kTfp, 12}, {kTft, 13}};
    for (Rule const& rule : kRules)
        if ((mask & rule.bits) != 0)
            return rule.mountType;
    return 0;
}

TVC_PressComponentTypes_t PressComponentTypeOf(std::uint64_t mask)
{
    if ((mask & kUd) != 0)
        return TVC_PressComponentTypes_t::SLIDE;
    if ((mask & kLd) != 0)
        return TVC_PressComponentTypes_t::BOLSTER;
    return TVC_PressComponentTypes_t::NONE;
}

bool Has(std::uint64_t mask, std::uint64_t bits) { return (mask & bits) == bits; }

/// The kind of station that a mount point of the type belongs to; NONE for a mount of no type.
LineComponentType StationKindOfMount(int mountType)
{
    switch (mountType) {
    case 1: case 2: case 3: case 4: case 7: case 14: return LineComponentType::PRESSSTATION;
    case 5: case 6: return LineComponentType::DESTACKER;
    case 8: case 9: return LineComponentType::INTERMEDIATE;
    case 10: case 11: return LineComponentType::PARTREMOVAL;
    case 12: case 13: return LineComponentType::TRANSFER;
    default: return LineComponentType::NONE;
    }
}

QV_KIM_component* HostComponentOf(KinematicComponent* component)
{
    if (!IsObjectOfClass(component, QVKimComponentClassId))
        return nullptr;
    return static_cast<QVKimComponent*>(component)->GetKimComponent();
}

QV_KIM_degof* AxisOf(KinematicComponent* component)
{
    QV_KIM_component* host = HostComponentOf(component);
    return host == nullptr ? nullptr : host->GetDegof();
}

/// What the traversal keeps between components.
struct TraversalState {
    tag_t tag = 0;
    double tolerance = 0.0;
    unsigned visitedCount = 0;
    unsigned nextOperationIndex = 0;
    Operation* currentOperation = nullptr;
    TVCData* driveMount = nullptr;            // the last UPPERDIE mount point of the current operation
    TVCData* cushionMount = nullptr;          // the last LOWERCUSHION mount point since the last cushion control
    KinematicComponent* pendingCushionDrive = nullptr;
    PressModelRoot* root = nullptr;
};

/// Binds object to component: the component, its name as display name, then the object's Finalize.
void Bind(TVCData& object, KinematicComponent& component)
{
    object.SetKinematicComponent(&component);
    object.SetDisplayName(component.GetIDString());
    object.Finalize();
}

class Visitor {
public:
    explicit Visitor(TraversalState& state) : m_state(state) {}

    bool operator()(KinematicComponent* component)
    {
        if (component == nullptr)
            return false;
        ++m_state.visitedCount;
        if (m_state.visitedCount == 1) {
            m_state.root = PressModelRootFactory::Create(m_state.tag);
            Bind(*m_state.root, *component);
        } else {
            Classify(*component);
        }
        TryCushionControl();
        return false;  // every component is visited
    }

private:
    void Classify(KinematicComponent& component)
    {
        std::uint64_t const mask = Util::GetTVCClassification(HostComponentOf(&component));
        if ((mask & kSys) == 0) {
            if ((mask & kIfc) != 0)
                MakeMountPoint(component, mask);
        } else if ((mask & kOper) != 0) {
            MakeOperation(component);
        } else if ((mask & kAdj) != 0) {
            MakeMachineAdjustment(component);
        } else if (Has(mask, kLc | kCon) || Has(mask, kUc | kCon)) {
            m_state.pendingCushionDrive = &component;
        } else {
            MakePressGeometry(component, mask);
        }
    }

    void MakeOperation(KinematicComponent& component)
    {
        Operation* operation = OperationFactory::Create(m_state.tag);
        operation->SetOperationIndex(static_cast<int>(m_state.nextOperationIndex++));
        // Named so, the broken condition reads as the member it stands for.
        PressModelRoot* const m_pressModelRoot = m_state.root;
        if (!ERROR_ALWAYS(m_pressModelRoot != nullptr)) {
            m_pressModelRoot->AddLineComponent(operation);
            operation->SetParent(m_pressModelRoot);
        }
        Bind(*operation, component);
        m_state.driveMount = nullptr;
        m_state.cushionMount = nullptr;
        m_state.pendingCushionDrive = nullptr;
        m_state.currentOperation = operation;
    }

    void MakeMachineAdjustment(KinematicComponent& component)
    {
        QV_KIM_degof const* axis = AxisOf(&component);
        if (axis == nullptr)
            return;
        TVCData* adjustment = PressModelChildren::CreateMachineAdjustment(m_state.tag);
        PressModelChildren::SetMachineAdjustmentValues(*adjustment, axis->GetValue(), axis->GetUpperLimit(0),
                                                       axis->GetLowerLimit(0), axis->GetValue());
        PressModelRoot* const m_pressModelRoot = m_state.root;
        if (!ERROR_ALWAYS(m_pressModelRoot != nullptr))
            PressModelChildren::LinkMachineAdjustment(*m_pressModelRoot, *adjustment);
        if (m_state.currentOperation != nullptr)
            PressModelChildren::LinkMachineAdjustment(*m_state.currentOperation, *adjustment);
        Bind(*adjustment, component);
    }

    void MakeMountPoint(KinematicComponent& component, std::uint64_t mask)
    {
        if (m_state.currentOperation == nullptr)
            return;
        TVCData* mountPoint = PressModelChildren::CreateMountPoint(m_state.tag);
        int const mountType = MountTypeOf(mask);
        PressModelChildren::SetMountType(*mountPoint, mountType);
        if (mountType == kMountUpperDie)
            m_state.driveMount = mountPoint;
        else if (mountType == kMountLowerCushion)
            m_state.cushionMount = mountPoint;
        PressModelChildren::LinkMountPoint(*m_state.currentOperation, *mountPoint);
        NoteStationKind(StationKindOfMount(mountType));
        Bind(*mountPoint, component);
    }

    void MakePressGeometry(KinematicComponent& component, std::uint64_t mask)
    {
        if (m_state.currentOperation == nullptr)
            return;
        PressGeometry* geometry = PressGeometryFactory::Create(m_state.tag);
        geometry->SetComponentType(PressComponentTypeOf(mask));
        m_state.currentOperation->AddPressGeometry(geometry);
        geometry->AddParent(m_state.currentOperation);
        if (geometry->GetComponentType() != TVC_PressComponentTypes_t::NONE)
            NoteStationKind(LineComponentType::PRESSSTATION);
        Bind(*geometry, component);
    }

    /// The classifications name no kind of station: an operation is the kind of station its first
    /// child of a known kind belongs to, as a definition would state it.
    void NoteStationKind(LineComponentType kind)
    {
        Operation* const operation = m_state.currentOperation;
        if (kind != LineComponentType::NONE && operation->GetLineComponentType() == LineComponentType::NONE)
            operation->SetLineComponentType(kind);
    }

    /// A cushion control once its drive mount, cushion mount and cushion drive (with an axis) are known
    /// under the current operation, in whatever order they were visited.
    void TryCushionControl()
    {
        KinematicComponent* drive = m_state.pendingCushionDrive;
        if (m_state.driveMount == nullptr || m_state.cushionMount == nullptr || drive == nullptr ||
            m_state.currentOperation == nullptr)
            return;
        QV_KIM_degof const* axis = AxisOf(drive);
        if (axis == nullptr)
            return;
        // Made in the part of the drive component, which is the part of the model.
        TVCData* cushion = PressModelChildren::CreateCushionControl(drive->GetTag());
        PressModelChildren::SetDrive(*cushion, *m_state.driveMount);
        PressModelChildren::SetCushionMount(*cushion, *m_state.cushionMount);
        PressModelChildren::SetControlColumnName(*cushion, axis->GetName());
        // An upper cushion drive ("TVC_UC" with "TVC_CON") drives an upper cushion; any other a lower one.
        std::uint64_t const driveMask = Util::GetTVCClassification(HostComponentOf(drive));
        PressModelChildren::SetCushionControlType(*cushion, Has(driveMask, kUc | kCon) ? 1 : 0);
        PressModelChildren::SetCamCollisionFacetingTolerance(*cushion, m_state.tolerance);
        PressModelChildren::LinkCushionControl(*m_state.currentOperation, *cushion);
        NoteStationKind(LineComponentType::PRESSSTATION);
        Bind(*cushion, *drive);
        // The drive mount stays: a second cushion of the operation shares it.
        m_state.pendingCushionDrive = nullptr;
        m_state.cushionMount = nullptr;
    }

    TraversalState& m_state;
};

}  // namespace

PressComponentParser::PressComponentParser(tag_t tag, KinematicModel* model) : m_tag(tag), m_model(model) {}

PressModelRoot* PressComponentParser::Parse()
{
    if (m_pressModelRoot != nullptr || m_model == nullptr)
        return m_pressModelRoot;
    m_pressModelRoot = Internal::RollBackOnFailure("\"Press Model From Classifications\"", [&] {
        TraversalState state;
        state.tag = m_tag;
        state.tolerance = m_camCollisionFacetingTolerance;
        m_model->TraverseOnly(Visitor(state));
        return state.root;
    });
    return m_pressModelRoot;
}

}  // namespace Velk::Tarvic
