/*
 * Prepares the older press model that the conversion tests start from. Set-up runs in two
 * sessions: the first builds the model from its text description, adds a coordinate system, a
 * reference set and a work layer, and saves it; the second loads the saved file and places it in a
 * new assembly. Only the file links the two, so the tags kept in the fixture are all taken after
 * the second reset. The lookups at the end then find parts by name and converted components below
 * the active root part.
 */
#include "convertfromdievalidation/OldPressModelFixture.hpp"

#include "../../tools/OldPressModelBuilder.hpp"

#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Layers.hpp"
#include "part/Velk_PartFile.hpp"

#include <fstream>
#include <sstream>

namespace Velk::Test {

namespace {

std::string SampleDescription()
{
    // A file that cannot be opened gives an empty string here, not an error.
    std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/examples/old_press_models/old_press_line.oldkin");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

QV_KIM_component* FindIn(QV_KIM_component* root, std::string const& name)
{
    QV_KIM_component* found = nullptr;
    if (root != nullptr)
        root->ForEach([&](QV_KIM_component* component) {
            if (component->GetNameUtf8() == name)
                found = component;
            // True from the first match on, which ends the walk; otherwise a later component of
            // the same name would replace it.
            return found != nullptr;
        });
    return found;
}

}  // namespace

void OldPressModelFixture::SetUp()
{
    OM::ResetSession();
    {
        // The block ends the life of the built model before the next reset empties the session it
        // points into.
        Tarvic::Tools::OldPressModel const built = Tarvic::Tools::BuildOldPressModel(SampleDescription());
        // The junction of the OP10 slide axis gets a coordinate system, and the part a model reference set
        // and a work layer, so that the conversion has something to move.
        PART_part& modelPart = *built.ModelPart();
        QV_KIM_junction* junction =
            static_cast<QV_KIM_component*>(OM::TagToPointer(built.components.at("OP10_SLIDE")))->AskJunction(0);
        double const origin[3] = {0.0, 0.0, 2000.0};
        // Orthonormal and right-handed: the first row crossed with the second, (0,0,-1) x (0,1,0),
        // gives the third, (1,0,0).
        double const rows[9] = {0.0, 0.0, -1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0};
        tag_t csys = 0;
        ASSERT_EQ(ES_create_csys(modelPart.GetTag(), origin, rows, &csys), 0);
        // Differs from work layer 3 set below, so a test can tell that the conversion moved the
        // object.
        ASSERT_EQ(OBJ_set_layer(csys, 50), 0);
        junction->SetCsys(csys);
        tag_t referenceSet = 0;
        ASSERT_EQ(REFSET_create(modelPart.GetTag(), REFSET_model_reference_set_name, &referenceSet), 0);
        ASSERT_EQ(LAYER_set_work_layer(modelPart.GetTag(), 3), 0);
        Tarvic::Tools::SaveOldPressModel(built, directory.Path().string());
    }
    OM::ResetSession();
    assembly = Part::CreatePart("assembly");
    ASSERT_EQ(Part::Context::GetActiveRootPartTag(), assembly->GetTag());
    oldModelPart = Part::LoadPart((directory.Path() / "old_press_line.vprt").string());
    ASSERT_NE(oldModelPart, nullptr);
    Part::Context::SetRootPart(assembly->GetTag());
    Part::Context::SetWorkPart(assembly->GetTag());
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        assembly->GetTag(), oldModelPart->GetTag(), Math::TransformMatrix::Translation({0.0, OffsetY, 0.0}), "",
        "old_press_line", -1, true);
    ASSERT_EQ(ASSY_add_part_to_assembly(data, true), 0);
    // Must be read before the creation data is deleted on the next line.
    oldModelInstance = data->GetCreatedInstanceTag();
    OM_delete_object(data);

    SIM_KIM_main* oldMain = SIM_KIM_ask_main_of_part(oldModelPart->GetTag());
    ASSERT_NE(oldMain, nullptr);
    QV_KIM_junction const* junction = FindIn(oldMain->GetKim()->AskRootComponent(0), "OP10_SLIDE")->AskJunction(0);
    oldSlideJunctionCsys = junction->GetCsys();
    ASSERT_NE(oldSlideJunctionCsys, 0u);
    oldModelReferenceSet = PART_ask_model_reference_set(oldModelPart->GetTag());
    ASSERT_NE(oldModelReferenceSet, 0u);
}

PART_part* OldPressModelFixture::OpenPart(std::string const& name) const
{
    for (PART_part* part : Part::OpenParts())
        if (part->GetName().utf8() == name)
            return part;
    return nullptr;
}

QV_KIM_component* OldPressModelFixture::NewComponent(std::string const& name) const
{
    // This is the assembly, or the separate kinematics part once CreateNewParts has made that the
    // root.
    tag_t const part = Part::Context::GetActiveRootPartTag();
    SIM_KIM_main* main = nullptr;
    // The converted kinematics are the last main object of the kinematics part.
    for (OM::Object* object : OM::ObjectsOfClass(part, SIM_KIM_mainClassId))
        main = static_cast<SIM_KIM_main*>(object);
    if (main == nullptr || main->GetKim() == nullptr)
        return nullptr;
    return FindIn(main->GetKim()->AskRootComponent(0), name);
}

}  // namespace Velk::Test
