// The older stamping module's press model: the model an older module of the host kept in a press model
// part, read by other modules through its interface (STAMPING_UI_...).
//
// A press model part holds one Velk::Stravo::PressModel: the part's machine-kinematics main object, the
// stroke rate and the control axes (name and values over the press cycle), the operations (each a
// component of the press model part, with the assemblies attached to it: a kind, the kinematic component
// they hang on, their part occurrence and the parts attached to them), the motion objects (cams, lifters,
// user motions) and the press data objects (slide and cushion controls). A motion or press data object
// names its body and drive body (bodies or occurrences in the press model part), and keeps its values by
// role: a cam its back stop; a lifter its back stop, maximum lift and ram-to-plunger ratio and its slave
// user motion; a user motion its type and its six curve values; a slide control its default height,
// minimum and maximum offset and current offset; a cushion control the operation it belongs to and,
// for the second cushion class, its four lift values.
//
// The model is seen from the displayed assembly (the root part), in which the press model part is a
// component: the interface hands out its operations and attachments with their occurrences in the root
// part. Everything is an object of the object manager in the press model part: saved, loaded, undone.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"

#include <string>
#include <vector>

namespace Velk {
class PART_part;
class QV_KIM_component;
class SIM_KIM_main;
}  // namespace Velk

namespace Velk::Stravo {

/// Kinds of attached assemblies.
enum AttachKind : int {
    AttachSlide = 0,
    AttachBolster = 1,
    AttachCushion = 2,
    AttachTransfer = 3,
    AttachPart = 4,
    AttachBolsterExtension = 5,
};

VELK_OM_CLASS_ID(MotionObject);

/// A motion or press data object of the older model. Its class says which one (LinearCam, RotaryCam,
/// UserMotion, HydraulicLifter, SlideControlMod, CushionControlMod, CushionControlMod2).
class MotionObject : public OM::VersionedObject {
    VELK_OM_CLASS(MotionObject, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_body);
    VELK_OM_ATTRIBUTE_ID(m_driveBody);
    VELK_OM_ATTRIBUTE_ID(m_slave);
    VELK_OM_ATTRIBUTE_ID(m_axisName);
    VELK_OM_ATTRIBUTE_ID(m_values);
    VELK_OM_ATTRIBUTE_ID(m_motionType);
    VELK_OM_ATTRIBUTE_ID(m_operationNumber);
    VELK_OM_ATTRIBUTE_ID(m_slaveMotion);

    UString GetName() const { return m_name.GetUString(); }
    void SetName(UString const& name) { OM::Pattern::SetUtf8(this, m_nameAttId, name); }
    /// The body (a body or occurrence of the press model part) the object moves or stands for; 0 when none.
    tag_t GetBody() const { return m_body != nullptr ? m_body->GetOMTag() : 0; }
    void SetBody(tag_t body);
    /// The body that drives it (cams and lifters); 0 when none.
    tag_t GetDriveBody() const { return m_driveBody != nullptr ? m_driveBody->GetOMTag() : 0; }
    void SetDriveBody(tag_t body);
    bool IsSlave() const { return m_slave; }
    void SetSlave(bool slave) { OM::Pattern::SetValue(this, m_slaveAttId, m_slave, slave); }
    /// The name of the control axis that moves it.
    UString GetAxisName() const { return m_axisName.GetUString(); }
    void SetAxisName(UString const& name) { OM::Pattern::SetUtf8(this, m_axisNameAttId, name); }
    /// The values by role, in the order of the file comment.
    std::vector<double> GetValues() const { return m_values.values(); }
    void SetValues(std::vector<double> const& values);
    /// A user motion's type (0: linear curve).
    int GetMotionType() const { return m_motionType; }
    void SetMotionType(int type) { OM::Pattern::SetValue(this, m_motionTypeAttId, m_motionType, type); }
    /// A cushion control's operation, numbered from 1 in the model's order.
    int GetOperationNumber() const { return m_operationNumber; }
    void SetOperationNumber(int number) { OM::Pattern::SetValue(this, m_operationNumberAttId, m_operationNumber, number); }
    /// A lifter's slave user motion; null when none.
    MotionObject* GetSlaveMotion() const { return OM::Pattern::GetReference<MotionObject>(m_slaveMotion); }
    void SetSlaveMotion(MotionObject* motion) { OM::Pattern::SetReference(this, m_slaveMotionAttId, motion); }

private:
    OM::Utf8String m_name;
    OM::Object* m_body = nullptr;
    OM::Object* m_driveBody = nullptr;
    bool m_slave = false;
    OM::Utf8String m_axisName;
    OM::Vla<double> m_values;
    int m_motionType = 0;
    int m_operationNumber = 0;
    OM::Object* m_slaveMotion = nullptr;
};

// The classes of the older model's objects; their class ids tell them apart.
#define VELK_STRAVO_MOTION_CLASS(Class)                    \
    VELK_OM_CLASS_ID(Class);                               \
    class Class : public MotionObject {                    \
        VELK_OM_CLASS(Class, MotionObject)                 \
    }
VELK_STRAVO_MOTION_CLASS(LinearCam);
VELK_STRAVO_MOTION_CLASS(RotaryCam);
VELK_STRAVO_MOTION_CLASS(UserMotion);
VELK_STRAVO_MOTION_CLASS(HydraulicLifter);
VELK_STRAVO_MOTION_CLASS(SlideControlMod);
VELK_STRAVO_MOTION_CLASS(CushionControlMod);
VELK_STRAVO_MOTION_CLASS(CushionControlMod2);
#undef VELK_STRAVO_MOTION_CLASS

VELK_OM_CLASS_ID(AttachAssembly);

class AttachAssembly : public OM::VersionedObject {
    VELK_OM_CLASS(AttachAssembly, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_kind);
    VELK_OM_ATTRIBUTE_ID(m_component);
    VELK_OM_ATTRIBUTE_ID(m_occurrence);
    VELK_OM_ATTRIBUTE_ID(m_attachedParts);

    int GetKind() const { return m_kind; }
    QV_KIM_component* GetComponent() const;
    /// The assembly's part occurrence in the press model part.
    tag_t GetOccurrence() const { return m_occurrence != nullptr ? m_occurrence->GetOMTag() : 0; }
    /// The part occurrences (in the press model part) of the parts attached to the assembly.
    std::vector<tag_t> GetAttachedParts() const;

private:
    friend struct StampingAccess;
    int m_kind = 0;
    OM::Object* m_component = nullptr;
    OM::Object* m_occurrence = nullptr;
    OM::LinkSet m_attachedParts;
};

VELK_OM_CLASS_ID(PressOperation);

class PressOperation : public OM::VersionedObject {
    VELK_OM_CLASS(PressOperation, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_occurrence);
    VELK_OM_ATTRIBUTE_ID(m_attachments);

    UString GetName() const { return m_name.GetUString(); }
    /// The operation's part occurrence in the press model part.
    tag_t GetOccurrence() const { return m_occurrence != nullptr ? m_occurrence->GetOMTag() : 0; }
    std::vector<AttachAssembly*> GetAttachments() const { return OM::Pattern::List<AttachAssembly>(m_attachments); }
    /// Attaches an assembly (its part occurrence in the press model part) of a kind to a component, with
    /// the part occurrences of the parts attached to it.
    AttachAssembly* AddAttachment(int kind, QV_KIM_component* component, tag_t occurrence,
                                  std::vector<tag_t> const& attachedParts);

private:
    friend struct StampingAccess;
    OM::Utf8String m_name;
    OM::Object* m_occurrence = nullptr;
    OM::LinkSet m_attachments;
};

VELK_OM_CLASS_ID(ControlAxis);

class ControlAxis : public OM::VersionedObject {
    VELK_OM_CLASS(ControlAxis, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_values);
    UString GetName() const { return m_name.GetUString(); }
    std::vector<double> GetValues() const { return m_values.values(); }

private:
    friend struct StampingAccess;
    OM::Utf8String m_name;
    OM::Vla<double> m_values;
};

VELK_OM_CLASS_ID(PressModel);

class PressModel : public OM::VersionedObject {
    VELK_OM_CLASS(PressModel, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_kinematicsMain);
    VELK_OM_ATTRIBUTE_ID(m_strokeRate);
    VELK_OM_ATTRIBUTE_ID(m_operations);
    VELK_OM_ATTRIBUTE_ID(m_axes);
    VELK_OM_ATTRIBUTE_ID(m_motions);
    VELK_OM_ATTRIBUTE_ID(m_pressData);

    SIM_KIM_main* GetKinematicsMain() const;
    void SetKinematicsMain(SIM_KIM_main* main);
    double GetStrokeRate() const { return m_strokeRate; }
    void SetStrokeRate(double strokesPerMinute) { OM::Pattern::SetValue(this, m_strokeRateAttId, m_strokeRate, strokesPerMinute); }

    std::vector<PressOperation*> GetOperations() const { return OM::Pattern::List<PressOperation>(m_operations); }
    /// A new operation with the part occurrence of its part in the press model part.
    PressOperation* AddOperation(UString const& name, tag_t occurrence);
    std::vector<ControlAxis*> GetAxes() const { return OM::Pattern::List<ControlAxis>(m_axes); }
    ControlAxis* AddAxis(UString const& name, std::vector<double> const& values);
    std::vector<MotionObject*> GetMotions() const { return OM::Pattern::List<MotionObject>(m_motions); }
    std::vector<MotionObject*> GetPressData() const { return OM::Pattern::List<MotionObject>(m_pressData); }
    /// A new object of the class (one of the MotionObject classes); cams, lifters and user motions go
    /// to the motions, slide and cushion controls to the press data.
    /// @throws 68 (severe) for another class id.
    MotionObject* AddObject(int classId, UString const& name);

private:
    friend struct StampingAccess;
    OM::Object* m_kinematicsMain = nullptr;
    double m_strokeRate = 0.0;
    OM::LinkSet m_operations;
    OM::LinkSet m_axes;
    OM::LinkSet m_motions;
    OM::LinkSet m_pressData;
};

class PressModelFactory {
public:
    /// A new older press model in the part.
    static PressModel* Create(PART_part& part);
};

}  // namespace Velk::Stravo

/// One attached assembly of an operation, as the interface hands it out.
struct STAMPING_UI_attach_assembly_s {
    int kind = 0;
    /// The old kinematic component the assembly hangs on (0 when none).
    Velk::tag_t component = 0;
    /// The assembly's part and its occurrence in the root part.
    Velk::tag_t part = 0;
    Velk::tag_t occurrence = 0;
    /// The attached parts and their occurrences in the root part, in the same order.
    std::vector<Velk::tag_t> attached_parts;
    std::vector<Velk::tag_t> attached_occurrences;
};

struct STAMPING_UI_press_operation_s {
    std::string name;
    /// The operation's part and its occurrence in the root part.
    Velk::tag_t part = 0;
    Velk::tag_t occurrence = 0;
    std::vector<STAMPING_UI_attach_assembly_s> attach_assemblies;
};

struct STAMPING_UI_control_axis_s {
    std::string name;
    std::vector<double> values;
};

/// The active older press model, as the interface hands it out.
struct STAMPING_UI_press_model_info_s {
    /// The press model part and its occurrence in the root part.
    Velk::tag_t part = 0;
    Velk::tag_t occurrence = 0;
    /// The Velk::Stravo::PressModel.
    Velk::tag_t model = 0;
    /// The machine-kinematics main object of the press model part.
    Velk::tag_t kinematics_main = 0;
    double stroke_rate = 0.0;
    std::vector<STAMPING_UI_press_operation_s> operations;
    std::vector<STAMPING_UI_control_axis_s> axes;
    /// The motion objects and the press data objects, each in the model's order.
    std::vector<Velk::tag_t> motion_objects;
    std::vector<Velk::tag_t> press_data_objects;
};

/// Fills info with the active older press model: the first component of the root part whose part holds
/// one (components in the order they were added). 0 on success; 1 when there is none (info emptied).
int STAMPING_UI_ask_active_press_model(STAMPING_UI_press_model_info_s* info);
/// Releases what info holds; it describes no model afterwards.
void STAMPING_UI_free_press_operations(STAMPING_UI_press_model_info_s* info);
/// Makes sure the press model part is fully loaded. 0, or 68 when info describes no open part.
int STAMPING_UI_ensure_press_model_loaded(STAMPING_UI_press_model_info_s const* info);
/// Where a part is attached: the first operation and attached assembly (indexes from 0) that list it
/// among their attached parts. 0 when found; 1 when the part is attached nowhere (both set to -1).
int STAMPING_UI_where_is_attach_part(STAMPING_UI_press_model_info_s const* info, Velk::tag_t part, int* operation,
                                     int* attachment);
/// The occurrence in the root part of a body, entity occurrence or part occurrence of the press model
/// part (0 when it has none there).
Velk::tag_t STAMPING_UI_ask_root_occurrence(STAMPING_UI_press_model_info_s const* info, Velk::tag_t geometry);
/// Which operation an occurrence of the root part lies in: the first operation whose occurrence is the
/// occurrence or lies above it, and in that operation the first attached assembly whose occurrence or one
/// of whose attached parts' occurrences is or lies above it. 0 when in an operation (attachment -1 when
/// in none of its assemblies); 1 when in no operation (both -1).
int STAMPING_UI_ask_operation_of_occurrence(STAMPING_UI_press_model_info_s const* info, Velk::tag_t occurrence,
                                            int* operation, int* attachment);
/// The four lift values of a cushion control: ventilation lift distance, ventilation stay duration
/// (degrees), binder lift distance, binder lift duration (degrees). The second cushion class stores them;
/// the first computes them from its control axis, whose values span the press cycle: the binder lift is
/// the rise above the first value and lasts the degrees spent above it, the ventilation lift the drop
/// below it and its stay the degrees spent below it. 0; 1 for another object or an axis it lacks.
int STAMPING_UI_ask_cushion_values(STAMPING_UI_press_model_info_s const* info, Velk::tag_t cushionControl,
                                   double values[4]);
