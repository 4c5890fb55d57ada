// Builds the parts of an older press model (the press model of the older stamping module: a press model
// part with sub-assembly parts, machine kinematics and the older model's description) from a short text
// description. Used by tools/make_old_press_model, which writes the example of examples/old_press_models
// at build time, and by the tests, so both see the same parts.
//
// The description, one statement a line ('#' starts a comment, words are separated by blanks):
//
//   part       <name> [<parent part> [at <x y z>]]
//   body       <part> <body name> box <corner x y z> <size x y z> [layer <n>]
//   kinematics <name>
//   component  <name> <parent | -> [<user class>,... | -]
//   axis       (as in a press model description, see PressModelBuilder.hpp)
//   mount      <component> <part or body name>
//   stroke     <strokes per minute>
//   controlaxis <name> <value> <value> ...
//   operation  <name> <part>
//   attach     <operation> <kind> <component> <assembly part> [<attached part> ...]
//   object     <class> <name> body <geometry> [drive <geometry>] [slave] [axis <name>] [type <n>]
//              [operation <n>] [slavemotion <object name>] [values <v> ...]
//
// The first part is the press model part; every later part names its parent, declared before it, and is
// added there as a component (at the identity, or translated by x y z). Bodies, parts and objects have
// names unique in the description. The kinematics, the operations and the objects belong to the press
// model part. mount puts a part's occurrence in the press model part (a part name) or a body (a body
// name: the body itself in the press model part, else its occurrence there) on a component. The object
// classes are linearcam, rotarycam, usermotion, lifter, slidecontrol, cushioncontrol and cushioncontrol2;
// values must come last. Geometry names a body or a part as mount does.
#pragma once

#include "PressModelBuilder.hpp"

#include "part/Velk_Assembly.hpp"
#include "part/Velk_Layers.hpp"
#include "part/Velk_PartFile.hpp"
#include "stamping/Velk_Stamping.hpp"

#include <map>
#include <string>
#include <vector>

namespace Velk::Tarvic::Tools {

/// What an older press model description made, by name; parts in the order of the description.
struct OldPressModel {
    std::vector<PART_part*> parts;
    std::map<std::string, PART_part*> partsByName;
    Stravo::PressModel* model = nullptr;
    SIM_KIM_main* main = nullptr;
    std::map<std::string, tag_t> components;
    std::map<std::string, tag_t> bodies;
    std::map<std::string, tag_t> objects;
    PART_part* ModelPart() const { return parts.empty() ? nullptr : parts.front(); }
};

namespace Detail {

inline int Integer(std::string const& word, int line)
{
    double const value = Number(word, line);
    if (value != static_cast<double>(static_cast<int>(value)))
        Fail(line, "'" + word + "' is not a whole number");
    return static_cast<int>(value);
}

/// The part occurrence of part in the press model part (the first one), or 0.
inline tag_t OccurrenceInModel(PART_part const& modelPart, PART_part const& part)
{
    for (OM::Object* object : OM::ObjectsOfClass(modelPart.GetTag(), OCC_part_occurrenceClassId)) {
        auto const* occurrence = static_cast<OCC_part_occurrence const*>(object);
        if (occurrence->GetPrototypePart() == &part)
            return occurrence->GetTag();
    }
    return 0;
}

inline int StravoClassId(std::string const& word, int line)
{
    static std::map<std::string, int*> const classes = {
        {"linearcam", &Stravo::LinearCamClassId},
        {"rotarycam", &Stravo::RotaryCamClassId},
        {"usermotion", &Stravo::UserMotionClassId},
        {"lifter", &Stravo::HydraulicLifterClassId},
        {"slidecontrol", &Stravo::SlideControlModClassId},
        {"cushioncontrol", &Stravo::CushionControlModClassId},
        {"cushioncontrol2", &Stravo::CushionControlMod2ClassId},
    };
    auto const found = classes.find(word);
    if (found == classes.end())
        Fail(line, "unknown object class '" + word + "'");
    return *found->second;
}

}  // namespace Detail

/// Builds the description in the current session.
/// @throws PressModelDescriptionError for a statement that cannot be built.
inline OldPressModel BuildOldPressModel(std::string const& description)
{
    using Detail::Fail;
    using Detail::Number;
    OldPressModel built;
    SIM_KIM* kim = nullptr;
    int freeAxisIndex = 1;  // every axis index below it is taken (see Detail::AddAxis)

    auto modelPart = [&](int line) -> PART_part& {
        if (built.parts.empty())
            Fail(line, "no part declared yet");
        return *built.parts.front();
    };
    auto partNamed = [&](std::string const& name, int line) -> PART_part& {
        auto const found = built.partsByName.find(name);
        if (found == built.partsByName.end())
            Fail(line, "unknown part '" + name + "'");
        return *found->second;
    };
    auto component = [&](std::string const& name, int line) -> QV_KIM_component* {
        auto const found = built.components.find(name);
        if (found == built.components.end())
            Fail(line, "unknown component '" + name + "'");
        return static_cast<QV_KIM_component*>(OM::TagToPointer(found->second));
    };
    auto partOccurrence = [&](std::string const& name, int line) -> tag_t {
        tag_t const occurrence = Detail::OccurrenceInModel(modelPart(line), partNamed(name, line));
        if (occurrence == 0)
            Fail(line, "part '" + name + "' is no component of the press model part");
        return occurrence;
    };
    // A part's occurrence or a body (or its occurrence) in the press model part.
    auto geometry = [&](std::string const& name, int line) -> tag_t {
        if (built.partsByName.count(name))
            return partOccurrence(name, line);
        auto const found = built.bodies.find(name);
        if (found == built.bodies.end())
            Fail(line, "unknown body or part '" + name + "'");
        PART_part const* owner = PART_ask_part_of_object_p(OM::TagToPointer(found->second));
        if (owner == &modelPart(line))
            return found->second;
        tag_t const occurrence = partOccurrence(owner->GetName().utf8(), line);
        for (OCC_entity_occurrence* member :
             static_cast<OCC_part_occurrence*>(OM::TagToPointer(occurrence))->GetMembers())
            if (member->GetPrototype() != nullptr && member->GetPrototype()->GetTag() == found->second)
                return member->GetTag();
        Fail(line, "body '" + name + "' has no occurrence in the press model part");
    };
    auto model = [&](int line) -> Stravo::PressModel& {
        if (built.model == nullptr)
            built.model = Stravo::PressModelFactory::Create(modelPart(line));
        return *built.model;
    };

    Detail::ForEachStatement(description, [&](std::vector<std::string> const& w, int number) {
        if (w[0] == "part") {
            if (w.size() != 2 && w.size() != 3 && w.size() != 7)
                Fail(number, "part <name> [<parent part> [at x y z]]");
            if (built.partsByName.count(w[1]))
                Fail(number, "part '" + w[1] + "' twice");
            if (w.size() == 2 && !built.parts.empty())
                Fail(number, "only the first part has no parent");
            if (w.size() > 2 && built.parts.empty())
                Fail(number, "the first part is the press model part and has no parent");
            PART_part* part = Part::CreatePart(w[1]);
            if (w.size() > 2) {
                Math::TransformMatrix placement;
                if (w.size() == 7) {
                    if (w[3] != "at")
                        Fail(number, "part <name> <parent part> at x y z");
                    placement = Math::TransformMatrix::Translation(
                        {Number(w[4], number), Number(w[5], number), Number(w[6], number)});
                }
                PART_part& parent = partNamed(w[2], number);
                OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
                    PART_ask_occ_part_of_part(parent.GetTag()), PART_ask_occ_part_of_part(part->GetTag()), placement, "",
                    w[1].c_str(), -1, true);
                int const result = ASSY_add_part_to_assembly(data, true);
                OM_delete_object(data);
                if (result != 0)
                    Fail(number, "cannot add part '" + w[1] + "' to '" + w[2] + "' (" + std::to_string(result) + ")");
            }
            built.parts.push_back(part);
            built.partsByName[w[1]] = part;
        } else if (w[0] == "body") {
            if ((w.size() != 10 && w.size() != 12) || w[3] != "box" || (w.size() == 12 && w[10] != "layer"))
                Fail(number, "body <part> <name> box <corner x y z> <size x y z> [layer n]");
            PART_part& part = partNamed(w[1], number);
            if (built.bodies.count(w[2]) || built.partsByName.count(w[2]))
                Fail(number, "body '" + w[2] + "' twice");
            Math::Point3 const corner{Number(w[4], number), Number(w[5], number), Number(w[6], number)};
            double const dx = Number(w[7], number), dy = Number(w[8], number), dz = Number(w[9], number);
            if (dx <= 0.0 || dy <= 0.0 || dz <= 0.0)
                Fail(number, "box sizes must be positive");
            tag_t body = 0;
            if (ES_create_solid_body(part.GetTag(), Solid::Body::MakeBox(corner, dx, dy, dz), w[2].c_str(), &body) != 0)
                Fail(number, "cannot create body '" + w[2] + "'");
            if (w.size() == 12 && OBJ_set_layer(body, Detail::Integer(w[11], number)) != 0)
                Fail(number, "layer '" + w[11] + "' is not a layer");
            built.bodies[w[2]] = body;
        } else if (w[0] == "kinematics") {
            if (w.size() != 2 || built.main != nullptr)
                Fail(number, "kinematics <name>, once");
            built.main = SIM_KIM_mainFactory::object(modelPart(number).GetTag(), false);
            kim = SIM_KIMFactory::object(modelPart(number).GetTag(), false);
            built.main->SetKim(kim);
            kim->SetName(w[1]);
            built.main->SetName(w[1]);
            model(number).SetKinematicsMain(built.main);
        } else if (w[0] == "component") {
            if (kim == nullptr)
                Fail(number, "component before kinematics");
            Detail::AddComponent(*kim, built.components, w, number);
        } else if (w[0] == "axis") {
            if (kim == nullptr || w.size() < 2)
                Fail(number, "axis <component> ..., after kinematics");
            Detail::AddAxis(*kim, *component(w[1], number), w, number, freeAxisIndex);
        } else if (w[0] == "mount") {
            if (w.size() != 3)
                Fail(number, "mount <component> <part or body>");
            component(w[1], number)->MountGeometry(geometry(w[2], number), 0);
        } else if (w[0] == "stroke") {
            if (w.size() != 2)
                Fail(number, "stroke <strokes per minute>");
            model(number).SetStrokeRate(Number(w[1], number));
        } else if (w[0] == "controlaxis") {
            if (w.size() < 2)
                Fail(number, "controlaxis <name> <values>");
            std::vector<double> values;
            for (std::size_t i = 2; i < w.size(); ++i)
                values.push_back(Number(w[i], number));
            model(number).AddAxis(w[1], values);
        } else if (w[0] == "operation") {
            if (w.size() != 3)
                Fail(number, "operation <name> <part>");
            model(number).AddOperation(w[1], partOccurrence(w[2], number));
        } else if (w[0] == "attach") {
            if (w.size() < 5)
                Fail(number, "attach <operation> <kind> <component> <assembly part> [attached parts]");
            Stravo::PressOperation* operation = nullptr;
            for (Stravo::PressOperation* candidate : model(number).GetOperations())
                if (candidate->GetName().utf8() == w[1])
                    operation = candidate;
            if (operation == nullptr)
                Fail(number, "unknown operation '" + w[1] + "'");
            std::vector<tag_t> attached;
            for (std::size_t i = 5; i < w.size(); ++i)
                attached.push_back(partOccurrence(w[i], number));
            operation->AddAttachment(Detail::Integer(w[2], number), component(w[3], number),
                                     partOccurrence(w[4], number), attached);
        } else if (w[0] == "object") {
            if (w.size() < 5 || w[3] != "body")
                Fail(number, "object <class> <name> body <geometry> [options]");
            if (built.objects.count(w[2]))
                Fail(number, "object '" + w[2] + "' twice");
            Stravo::MotionObject* object = model(number).AddObject(Detail::StravoClassId(w[1], number), w[2]);
            object->SetBody(geometry(w[4], number));
            for (std::size_t i = 5; i < w.size();) {
                std::string const& option = w[i];
                bool const hasValue = i + 1 < w.size();
                if (option == "slave") {
                    object->SetSlave(true);
                    i += 1;
                } else if (option == "drive" && hasValue) {
                    object->SetDriveBody(geometry(w[i + 1], number));
                    i += 2;
                } else if (option == "axis" && hasValue) {
                    object->SetAxisName(w[i + 1]);
                    i += 2;
                } else if (option == "type" && hasValue) {
                    object->SetMotionType(Detail::Integer(w[i + 1], number));
                    i += 2;
                } else if (option == "operation" && hasValue) {
                    object->SetOperationNumber(Detail::Integer(w[i + 1], number));
                    i += 2;
                } else if (option == "slavemotion" && hasValue) {
                    auto const found = built.objects.find(w[i + 1]);
                    if (found == built.objects.end())
                        Fail(number, "unknown object '" + w[i + 1] + "'");
                    object->SetSlaveMotion(static_cast<Stravo::MotionObject*>(OM::TagToPointer(found->second)));
                    i += 2;
                } else if (option == "values") {
                    std::vector<double> values;
                    for (std::size_t j = i + 1; j < w.size(); ++j)
                        values.push_back(Number(w[j], number));
                    object->SetValues(values);
                    i = w.size();
                } else {
                    Fail(number, "unexpected '" + option + "'");
                }
            }
            built.objects[w[2]] = object->GetTag();
        } else {
            Fail(number, "unknown statement '" + w[0] + "'");
        }
    });
    if (built.parts.empty() || kim == nullptr || kim->AskRootComponentCount() == 0)
        throw PressModelDescriptionError("the description has no part, no kinematics or no root component");
    model(0);
    return built;
}

/// Saves every part of the model into folder as <part name>.vprt, components before the parts that
/// hold them; the path of the press model part.
inline std::string SaveOldPressModel(OldPressModel const& built, std::string const& folder)
{
    std::string modelPath;
    for (auto part = built.parts.rbegin(); part != built.parts.rend(); ++part) {
        std::string const path = folder + "/" + (*part)->GetName().utf8() + ".vprt";
        Part::SavePart(**part, path);
        modelPath = path;
    }
    return modelPath;
}

}  // namespace Velk::Tarvic::Tools
