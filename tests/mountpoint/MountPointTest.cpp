// Mount points: the mount type with its classification bits, links, junctions, the body search, undo,
// save and load.
#include "fixtures/PressLineFixture.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ICoordinateSystem.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::PressLineFixture;

namespace {

struct MountTypeCase {
    TVC_MountLocationTypes_t type;
    std::uint64_t bit;
};

class MountTypeBits : public PressLineFixture, public ::testing::WithParamInterface<MountTypeCase> {};

class MountPointTest : public PressLineFixture {};

}  // namespace

// Each mount type sets exactly its own classification bit and clears every other mount-type bit, the
// "TVC_ADJ", "TVC_CON" and "TVC_COMP" bits among them; "TVC_IFC", "TVC_OPER" and bits 0 to 4 stay.
TEST_P(MountTypeBits, SetsOnlyItsOwnBit)
{
    namespace C = Classification;
    std::uint64_t const kept = C::SYS | C::IFC | C::PART | C::DIE | C::TOOL | C::OPER;
    upperDie->SetClassificationBits(kept | C::PSP_IN | C::ADJ | C::CON | C::COMP | C::TFT | C::PSP_OUT);
    upperDie->SetMountType(GetParam().type);
    EXPECT_EQ(upperDie->GetClassificationBits(), kept | GetParam().bit);
    EXPECT_EQ(upperDie->GetMountType(), GetParam().type);
    EXPECT_EQ(upperDie->GetSubType(), static_cast<int>(GetParam().type));
}

INSTANTIATE_TEST_SUITE_P(
    MountPoint, MountTypeBits,
    ::testing::Values(MountTypeCase{TVC_MountLocationTypes_t::NONE, 0},
                      MountTypeCase{TVC_MountLocationTypes_t::LOWERDIE, Classification::LD},
                      MountTypeCase{TVC_MountLocationTypes_t::UPPERDIE, Classification::UD},
                      MountTypeCase{TVC_MountLocationTypes_t::UPPERCUSHION, Classification::UC},
                      MountTypeCase{TVC_MountLocationTypes_t::LOWERCUSHION, Classification::LC},
                      MountTypeCase{TVC_MountLocationTypes_t::DESTACKERPART, Classification::DSP},
                      MountTypeCase{TVC_MountLocationTypes_t::DESTACKERTOOLING, Classification::DST},
                      MountTypeCase{TVC_MountLocationTypes_t::PRESSSTATIONPARTIN, Classification::PSP_IN},
                      MountTypeCase{TVC_MountLocationTypes_t::INTERMEDIATESTATIONPART, Classification::INP},
                      MountTypeCase{TVC_MountLocationTypes_t::INTERMEDIATESTATIONTOOLING, Classification::INT},
                      MountTypeCase{TVC_MountLocationTypes_t::PARTREMOVALSTATIONPART, Classification::PRP},
                      MountTypeCase{TVC_MountLocationTypes_t::PARTREMOVALSTATIONTOOLING, Classification::PRT},
                      MountTypeCase{TVC_MountLocationTypes_t::TRANSFERPART, Classification::TFP},
                      MountTypeCase{TVC_MountLocationTypes_t::TRANSFERTOOLING, Classification::TFT},
                      MountTypeCase{TVC_MountLocationTypes_t::PRESSSTATIONPARTOUT, Classification::PSP_OUT},
                      MountTypeCase{static_cast<TVC_MountLocationTypes_t>(99), 0}),
    [](::testing::TestParamInfo<MountTypeCase> const& info) {
        return "Type" + std::to_string(static_cast<int>(info.param.type));
    });

// The names, the parent and the interfaces.
TEST_F(MountPointTest, MountPointAnswersItsNamesAndLinks)
{
    EXPECT_EQ(upperDie->AskObjectTypeName(), "Mount Point");
    char* journalName = upperDie->ask_journal_class_name();
    EXPECT_STREQ(journalName, "VornOpen.Tarvic.MountPoint");
    SM_free(journalName);
    EXPECT_EQ(upperDie->GetParent(), static_cast<IMountPointParent*>(op10));
    EXPECT_EQ(upperDie->AskOperation(), op10);
    EXPECT_EQ(Util::FindMountPoints(owner, nullptr), (std::vector<MountPoint*>{upperDie, transfer}));
    EXPECT_NE(upperDie->GetInterfaceByName("Velk::Tarvic::IMotionParent"), nullptr);
    EXPECT_EQ(OM::Pattern::GetInterface<IMotionParent>(upperDie), static_cast<IMotionParent*>(upperDie));
    EXPECT_NE(upperDie->GetInterfaceByName("Velk::Tarvic::ICollisionClassificator"), nullptr);
    EXPECT_TRUE(upperDie->GetChildMotions().empty());
    EXPECT_TRUE(upperDie->GetChildren().empty());
    EXPECT_EQ(upperDie->AskMountPoint(), upperDie);
}

// The junctions of the component and of everything below it: the transfer arm has its axis junction,
// the upper die (below the slide, without an axis) has none.
TEST_F(MountPointTest, JunctionsComeFromTheComponentAndBelow)
{
    std::vector<Memory::SharedPtr<ICoordinateSystem>> const junctions = transfer->GetJunctions();
    ASSERT_EQ(junctions.size(), 1u);
    EXPECT_EQ(junctions[0]->GetName(), "TRANSFER_AXIS_JUNC");
    EXPECT_EQ(junctions[0]->GetOrigin(), (Math::Point3{2000, 0, 1000}));
    EXPECT_FALSE(upperDie->HasJunctions());
    // Bound to the slide, a mount point sees the slide's junction and nothing more (the die below has none).
    MountPoint* onSlide = MountPointFactory::Create(owner->GetTag());
    onSlide->SetKinematicComponent(Component("OP10_SLIDE"));
    EXPECT_EQ(onSlide->GetJunctions().size(), 1u);
    EXPECT_EQ(Util::FindJunctionsInComponent(nullptr, true).size(), 0u);
}

// The body search returns the mount point that has the body mounted, and null for any other body.
TEST_F(MountPointTest, FindsTheMountPointOfABody)
{
    EXPECT_EQ(MountPoint::FindMountPointOfGeometry(owner, BodyOn("OP10_UD")), upperDie);
    EXPECT_EQ(MountPoint::FindMountPointOfGeometry(owner, BodyOn("TRANSFER")), transfer);
    EXPECT_EQ(MountPoint::FindMountPointOfGeometry(owner, BodyOn("OP10_SLIDE")), nullptr);
    EXPECT_EQ(MountPoint::FindMountPointOfGeometry(owner, 0), nullptr);
}

// Undo takes the mount type and its bits back together.
TEST_F(MountPointTest, UndoRestoresTypeAndBits)
{
    std::uint64_t const before = upperDie->GetClassificationBits();
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("mount type");
    upperDie->SetMountType(TVC_MountLocationTypes_t::LOWERCUSHION);
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(upperDie->GetMountType(), TVC_MountLocationTypes_t::UPPERDIE);
    EXPECT_EQ(upperDie->GetClassificationBits(), before);
}

// Type, parent, component and the operation's list survive a save and a load.
TEST_F(MountPointTest, SaveAndLoadKeepTheMountPoints)
{
    upperDie->SetMountType(TVC_MountLocationTypes_t::PRESSSTATIONPARTOUT);
    PART_part* loaded = SaveAndReload();
    std::vector<MountPoint*> const mountPoints = Util::FindMountPoints(loaded, nullptr);
    ASSERT_EQ(mountPoints.size(), 2u);
    MountPoint* die = mountPoints[0];
    EXPECT_EQ(die->GetMountType(), TVC_MountLocationTypes_t::PRESSSTATIONPARTOUT);
    EXPECT_EQ(die->GetDisplayName(), "OP10_UD");
    ASSERT_NE(die->GetParent(), nullptr);
    EXPECT_EQ(static_cast<Operation*>(die->GetParent())->GetDisplayName(), "OP10");
    EXPECT_EQ(mountPoints[1]->GetMountType(), TVC_MountLocationTypes_t::TRANSFERTOOLING);
    ASSERT_NE(die->GetKinematicComponent(), nullptr);
    EXPECT_EQ(die->GetKinematicComponent()->GetIDString(), "OP10_UD");
    EXPECT_EQ(die->GetAssociatedGeometry(false).size(), 1u);
}
