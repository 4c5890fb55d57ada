// Builds a press model part (a part with bodies and a machine-kinematics model) from a short text
// description. Used by tools/make_press_model (which writes the example press models of
// examples/press_models at build time) and by the tests, so both see the same parts.
//
// The description, one statement a line ('#' starts a comment, words are separated by blanks):
//
//   kinematics <name>
//   component  <name> <parent | -> [<user class>,<user class>,... | -]
//   axis       <component> <axis name> linear|rotary origin <x y z> x <x y z> z <x y z>
//              [limits <lower> <upper>] [value <v>]
//   body       <component> <body name> box <corner x y z> <size x y z>
//
// The first component without a parent ("-") is the root; a later one stays free (made for the
// kinematics, hanging nowhere). A parent must be declared before its children. An axis gives its
// component a degree of freedom moving in a junction at the origin whose x and z axes are given (y
// completes the right-handed frame); linear axes move along x (direction 1), rotary ones about z
// (direction 5), rotary values and limits in radians. A body is an exact box mounted on its component.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Part.hpp"
#include "solid/Velk_Body.hpp"
#include "solid/Velk_SolidBody.hpp"
#include "system/Velk_Numeric.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velk::Tarvic::Tools {

/// What a description made, by name.
struct PressModel {
    PART_part* part = nullptr;
    SIM_KIM_main* main = nullptr;
    std::map<std::string, tag_t> components;
    std::map<std::string, tag_t> bodies;
};

/// A description that cannot be built: the line number and what is wrong.
class PressModelDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Detail {

inline std::vector<std::string> Words(std::string const& line)
{
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

inline double Number(std::string const& word, int line)
{
    // The host's number rule, as every reader of outside input uses it (std::stod would follow the
    // locale and read "inf").
    std::optional<double> const value = Velk::System::ParseDouble(word);
    if (!value)
        throw PressModelDescriptionError("line " + std::to_string(line) + ": '" + word + "' is not a number");
    return *value;
}

inline std::vector<std::string> Split(std::string const& list)
{
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

[[noreturn]] inline void Fail(int line, std::string const& what)
{
    throw PressModelDescriptionError("line " + std::to_string(line) + ": " + what);
}

/// The statement "component <name> <parent | -> [<user class>,... | -]" (words w): a new component of the
/// kinematics, entered in components by name. The first component without parent becomes the root; a
/// later one stays free.
inline QV_KIM_component* AddComponent(SIM_KIM& kim, std::map<std::string, tag_t>& components,
                                      std::vector<std::string> const& w, int number)
{
    if (w.size() < 3 || w.size() > 4)
        Fail(number, "component <name> <parent | -> [classes]");
    if (components.count(w[1]))
        Fail(number, "component '" + w[1] + "' twice");
    if (QV_KIM_name_validate(w[1]) != 0)
        Fail(number, "'" + w[1] + "' is not a valid component name");
    QV_KIM_component* created = QV_KIM_componentFactory::object(kim.GetTag(), false);
    created->SetName(w[1]);
    if (w.size() == 4 && w[3] != "-")
        for (std::string const& userClass : Split(w[3]))
            created->add_user_class(userClass.c_str());
    if (w[2] == "-") {
        if (kim.AskRootComponentCount() == 0)
            kim.SetRootComponent(0, created);
    } else {
        auto const parent = components.find(w[2]);
        if (parent == components.end())
            Fail(number, "unknown component '" + w[2] + "'");
        if (int const result = static_cast<QV_KIM_component*>(OM::TagToPointer(parent->second))->AttachChild(created, 0, 0))
            Fail(number, "cannot attach '" + w[1] + "' (" + std::to_string(result) + ")");
    }
    components[w[1]] = created->GetTag();
    return created;
}

/// Calls statement (words, line number) for every line of the description that holds words.
template <class Statement>
inline void ForEachStatement(std::string const& description, Statement&& statement)
{
    std::istringstream lines(description);
    int number = 0;
    for (std::string text; std::getline(lines, text);) {
        ++number;
        std::vector<std::string> const words = Words(text);
        if (!words.empty())
            statement(words, number);
    }
}

/// The statement "axis <component> <name> linear|rotary origin x y z x a b c z d e f [limits lo hi]
/// [value v]" (words w, the component already looked up as owner): a junction at the origin with the
/// given x and z axes and a degree of freedom in it, whose index is the lowest one no axis has.
/// freeFrom is where that search starts: every index below it is taken (a build starts it at 1; axes
/// are only added while it runs, so the indices passed stay taken), and it moves past the index given.
inline void AddAxis(SIM_KIM& kim, QV_KIM_component& ownerComponent, std::vector<std::string> const& w, int number,
                    int& freeFrom)
{
    QV_KIM_component* owner = &ownerComponent;
    if (w.size() < 16 || w[4] != "origin" || w[8] != "x" || w[12] != "z")
        Fail(number, "axis <component> <name> linear|rotary origin x y z x a b c z d e f [limits lo hi] [value v]");
    if (owner->GetDegof() != nullptr)
        Fail(number, "component '" + w[1] + "' has an axis already");
    int type = 0;
    if (w[3] == "linear")
        type = QV_KIM_DEGOF_LINEAR;
    else if (w[3] == "rotary")
        type = QV_KIM_DEGOF_ROTARY;
    else
        Fail(number, "axis type '" + w[3] + "' is neither linear nor rotary");
    Math::Point3 const origin{Number(w[5], number), Number(w[6], number), Number(w[7], number)};
    Math::Vector3 const xAxis{Number(w[9], number), Number(w[10], number), Number(w[11], number)};
    Math::Vector3 const zAxis{Number(w[13], number), Number(w[14], number), Number(w[15], number)};
    double lower = 0.0, upper = 0.0, value = 0.0;
    for (std::size_t i = 16; i < w.size();) {
        if (w[i] == "limits" && i + 2 < w.size()) {
            lower = Number(w[i + 1], number);
            upper = Number(w[i + 2], number);
            i += 3;
        } else if (w[i] == "value" && i + 1 < w.size()) {
            value = Number(w[i + 1], number);
            i += 2;
        } else {
            Fail(number, "unexpected '" + w[i] + "'");
        }
    }
    double const xLength = Math::Length(xAxis), zLength = Math::Length(zAxis);
    if (xLength == 0.0 || zLength == 0.0 || std::abs(Math::Dot(xAxis, zAxis)) > 1e-9 * xLength * zLength)
        Fail(number, "the x and z axes must be non-zero and perpendicular");
    Math::Vector3 const x = (1.0 / xLength) * xAxis, z = (1.0 / zLength) * zAxis;
    Math::Vector3 const y = Math::Cross(z, x);
    Math::Matrix3 orientation;
    orientation.values = {x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z};

    QV_KIM_junction* junction = QV_KIM_junction_create(owner->GetTag());
    junction->SetOrigin(origin);
    junction->SetOrientation(orientation);
    owner->AddJunction(junction);
    QV_KIM_create_default_junction_name(&kim, junction, w[2] + "_JUNC");
    QV_KIM_degof* degof = QV_KIM_degof_create(owner->GetTag());
    degof->SetName(w[2]);
    degof->SetType(type);
    degof->SetDirection(type == QV_KIM_DEGOF_LINEAR ? QV_KIM_DIRECTION_X : QV_KIM_DIRECTION_Z);
    int index = freeFrom;
    while (kim.IsDegofIndexTaken(index))
        ++index;
    degof->SetIndex(index);
    freeFrom = index + 1;
    for (int pair = 0; pair < 2; ++pair) {
        degof->SetLowerLimit(pair, lower);
        degof->SetUpperLimit(pair, upper);
    }
    degof->SetJunction(junction);
    degof->SetValue(value);
    owner->SetDegof(degof);
}

}  // namespace Detail

/// Builds the description into part (which must be empty of kinematics).
/// @throws PressModelDescriptionError for a statement that cannot be built.
inline PressModel BuildPressModel(PART_part& part, std::string const& description)
{
    using Detail::Number;
    PressModel model;
    model.part = &part;
    model.main = SIM_KIM_mainFactory::object(part.GetTag(), false);
    SIM_KIM* kim = SIM_KIMFactory::object(part.GetTag(), false);
    model.main->SetKim(kim);

    auto fail = [](int line, std::string const& what) { Detail::Fail(line, what); };
    auto component = [&](std::string const& name, int line) -> QV_KIM_component* {
        auto const found = model.components.find(name);
        if (found == model.components.end())
            fail(line, "unknown component '" + name + "'");
        return static_cast<QV_KIM_component*>(OM::TagToPointer(found->second));
    };

    int freeAxisIndex = 1;
    Detail::ForEachStatement(description, [&](std::vector<std::string> const& w, int number) {
        if (w[0] == "kinematics") {
            if (w.size() != 2)
                fail(number, "kinematics <name>");
            kim->SetName(w[1]);
            model.main->SetName(w[1]);
        } else if (w[0] == "component") {
            Detail::AddComponent(*kim, model.components, w, number);
        } else if (w[0] == "axis") {
            if (w.size() < 2)
                fail(number, "axis <component> <name> linear|rotary origin x y z x a b c z d e f [limits lo hi] [value v]");
            Detail::AddAxis(*kim, *component(w[1], number), w, number, freeAxisIndex);
        } else if (w[0] == "body") {
            // body C NAME box x y z dx dy dz
            if (w.size() != 10 || w[3] != "box")
                fail(number, "body <component> <name> box <corner x y z> <size x y z>");
            QV_KIM_component* owner = component(w[1], number);
            if (model.bodies.count(w[2]))
                fail(number, "body '" + w[2] + "' twice");
            Math::Point3 const corner{Number(w[4], number), Number(w[5], number), Number(w[6], number)};
            double const dx = Number(w[7], number), dy = Number(w[8], number), dz = Number(w[9], number);
            if (dx <= 0.0 || dy <= 0.0 || dz <= 0.0)
                fail(number, "box sizes must be positive");
            tag_t body = 0;
            if (ES_create_solid_body(part.GetTag(), Solid::Body::MakeBox(corner, dx, dy, dz), w[2].c_str(), &body) != 0)
                fail(number, "cannot create body '" + w[2] + "'");
            owner->MountGeometry(body, 0);
            model.bodies[w[2]] = body;
        } else {
            fail(number, "unknown statement '" + w[0] + "'");
        }
    });
    if (kim->AskRootComponentCount() == 0)
        throw PressModelDescriptionError("the description has no root component");
    return model;
}

}  // namespace Velk::Tarvic::Tools
