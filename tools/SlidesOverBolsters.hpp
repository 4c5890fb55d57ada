// A line of slides over bolsters, the collision scene of the checker's benchmark and tests: slide i
// hangs on an axis AXi at x = 300 i that lowers it from 100 above bolster i; lowered by more than 100
// it dips into the bolster. Each slide and bolster is a collision element of its own press geometry.
#pragma once

#include "PressModelBuilder.hpp"

#include "part/Velk_Part.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "update/Velk_Update.hpp"

#include <map>
#include <string>
#include <vector>

namespace Velk::Tarvic::Tools {

inline std::string SlidesOverBolstersDescription(std::string const& name, int slides)
{
    std::string text = "kinematics " + name + "\ncomponent ROOT -\n";
    for (int i = 0; i < slides; ++i) {
        std::string const n = std::to_string(i);
        std::string const x = std::to_string(300 * i);
        text += "component S" + n + " ROOT\n";
        text += "axis S" + n + " AX" + n + " linear origin " + x + " 0 500 x 0 0 -1 z 1 0 0\n";
        text += "body S" + n + " SB" + n + " box " + std::to_string(300 * i - 50) + " -50 300 100 100 100\n";
        text += "component B" + n + " ROOT\n";
        text += "body B" + n + " BB" + n + " box " + std::to_string(300 * i - 60) + " -60 0 120 120 200\n";
    }
    return text;
}

struct SlidesOverBolsters {
    QVKimModel* model = nullptr;
    std::map<std::string, KinematicComponent*> components;  // by name: S0, B0, S1, ...
    std::vector<CollisionElement*> slides;
    std::vector<CollisionElement*> bolsters;
};

/// Builds the press model of the line into part, its kinematic model (updated), and an element for
/// every slide and bolster, slide i's before bolster i's.
inline SlidesOverBolsters BuildSlidesOverBolsters(PART_part& part, std::string const& name, int slides)
{
    SlidesOverBolsters line;
    PressModel const built = BuildPressModel(part, SlidesOverBolstersDescription(name, slides));
    line.model = QVKimModelFactory::CreateFromSIMKIM(*built.main);
    UPDATE_log_object_to_update(line.model);
    UPDATE_do_update();
    line.model->Traverse([&](KinematicComponent* component, Math::TransformMatrix*) {
        line.components[component->GetIDString().utf8()] = component;
    });
    auto element = [&](std::string const& component) {
        PressGeometry* object = PressGeometryFactory::Create(part.GetOMTag());
        object->SetKinematicComponent(line.components.at(component));
        return TVCDataCollisionElementAdapterFactory::Create(object);
    };
    for (int i = 0; i < slides; ++i) {
        line.slides.push_back(element("S" + std::to_string(i)));
        line.bolsters.push_back(element("B" + std::to_string(i)));
    }
    return line;
}

}  // namespace Velk::Tarvic::Tools
