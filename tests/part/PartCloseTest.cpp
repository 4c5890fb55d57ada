// Closing a part: its objects leave the session for good (tags find nothing, the file opens again from
// disk with the same objects and values), the undo history can no longer reach them, and a part that
// another open part uses stays open.
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/OMTestClasses.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "solid/Velk_Kernel.hpp"
#include "system/Velk_Error.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velk;
using namespace Velk::Test;

namespace {

class PartClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        kept = FreshSession();
        keptGadget = Gadget::Create(kept->GetTag());
        keptGadget->SetCount(1);
        baseline = OM::LiveObjectCount();
        closing = Part::CreatePart("closing");
        Part::Context::SetWorkPart(closing->GetTag());
        root = Gadget::Create(closing->GetTag());
        first = Gadget::Create(closing->GetTag());
        second = Gadget::Create(closing->GetTag());
        root->SetName("root");
        root->AddChild(second);
        root->AddChild(first);
        first->SetParent(root);
        first->SetPartner(second->GetTag());
        first->SetNotifier(0, root->GetTag());
        first->SetItem(0, second);
        first->SetValue(0, 2.5);
        second->SetPrecision(0.001);
        second->SetTolerance(0.25);
        // A reference out of the closing part.
        second->SetItem(0, keptGadget);
    }
    void TearDown() override { OM::ResetSession(); }

    bool IsOpen(tag_t part) const
    {
        auto const open = Part::OpenParts();
        return std::any_of(open.begin(), open.end(), [part](PART_part* p) { return p->GetTag() == part; });
    }

    TempDirectory directory;
    PART_part* kept = nullptr;
    Gadget* keptGadget = nullptr;
    std::size_t baseline = 0;
    PART_part* closing = nullptr;
    Gadget* root = nullptr;
    Gadget* first = nullptr;
    Gadget* second = nullptr;
};

TEST_F(PartClose, OpeningTheFileAgainGivesTheSameObjectsAndValues)
{
    second->SetItem(0, nullptr);  // what goes out of the file is not kept by it (see the next test)
    std::string const file = (directory.Path() / "closing.vprt").string();
    Part::SavePart(*closing, file);
    std::string const before = Snapshot(closing->GetTag(), false, false);
    std::size_t const objectCount = OM::Internal::Session::Get().ObjectsInPart(closing->GetTag()).size();

    Part::ClosePart(*closing);
    EXPECT_EQ(OM::LiveObjectCount(), baseline);
    EXPECT_EQ(Part::FindPartByFileName(file), nullptr);
    EXPECT_EQ(Part::OpenParts(), std::vector<PART_part*>{kept});
    // The work and root part move to the part still open.
    EXPECT_EQ(Part::Context::GetWorkPartTag(), kept->GetTag());
    EXPECT_EQ(Part::Context::GetActiveRootPartTag(), kept->GetTag());

    PART_part* reopened = Part::LoadPart(file);
    EXPECT_EQ(Snapshot(reopened->GetTag(), false, false), before);
    EXPECT_EQ(OM::Internal::Session::Get().ObjectsInPart(reopened->GetTag()).size(), objectCount);
    auto const gadgets = OM::ObjectsOfClass(reopened->GetTag(), GadgetClassId);
    ASSERT_EQ(gadgets.size(), 3u);
    EXPECT_EQ(static_cast<Gadget*>(gadgets[1])->GetParent(), gadgets[0]);
    EXPECT_EQ(static_cast<Gadget*>(gadgets[0])->GetChildren(), (std::vector<Gadget*>{static_cast<Gadget*>(gadgets[2]),
                                                                                    static_cast<Gadget*>(gadgets[1])}));
}

TEST_F(PartClose, TagsOfTheClosedPartFindNothingAndNothingPointsIntoIt)
{
    tag_t const part = closing->GetTag(), rootTag = root->GetTag(), firstTag = first->GetTag();
    EXPECT_EQ(OM::AskReferencingObjects(keptGadget), std::vector<OM::Object*>{second});
    Gadget::destroyed.clear();
    Part::ClosePart(*closing);

    // The memory went as in a fresh session: no cascade_destroy ran.
    EXPECT_TRUE(Gadget::destroyed.empty());
    for (tag_t tag : {part, rootTag, firstTag}) {
        EXPECT_EQ(OM::TagToPointer(tag), nullptr) << tag;
        EXPECT_EQ(PART_ask_part_of_object(tag), 0u) << tag;
    }
    try {
        OM::TagCast<Gadget>(firstTag);
        ADD_FAILURE() << "a tag of a closed part cast to an object";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), OM::OM_INVALID_TAG);
    }
    int units = 0;
    EXPECT_EQ(PART_ask_units(part, &units), OM::OM_INVALID_TAG);
    EXPECT_EQ(PART_close(part), OM::OM_INVALID_TAG);
    EXPECT_TRUE(OM::ObjectsOfClass(part, GadgetClassId).empty());

    // The object it referred to has no referencer left, and can go as usual.
    EXPECT_TRUE(OM::AskReferencingObjects(keptGadget).empty());
    OM_delete_object(keptGadget);
    EXPECT_EQ(OM::LiveObjectCount(), baseline - 1);
}

TEST_F(PartClose, UndoCannotReachTheClosedPart)
{
    int const mark = UNDO_HM_set_mark(nullptr);
    root->SetCount(7);
    OM_delete_object(first);  // kept by the history until it ends
    keptGadget->SetCount(2);
    Gadget* keptLater = Gadget::Create(kept->GetTag());
    tag_t const keptLaterTag = keptLater->GetTag();
    ASSERT_EQ(Undo::OpenMarkCount(), 1);

    Part::ClosePart(*closing);
    // The whole history ends with the close: the mark is gone, and what stays is as it was at the close.
    EXPECT_EQ(Undo::OpenMarkCount(), 0);
    EXPECT_EQ(Undo::JournalSize(), 0u);
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 1);
    EXPECT_EQ(UNDO_HM_delete_mark(mark, nullptr), 1);
    EXPECT_EQ(keptGadget->GetCount(), 2);
    EXPECT_EQ(OM::TagToPointer(keptLaterTag), keptLater);
    EXPECT_EQ(OM::LiveObjectCount(), baseline + 1);

    // Undo works again from the next mark.
    int const next = UNDO_HM_set_mark(nullptr);
    keptGadget->SetCount(3);
    ASSERT_EQ(UNDO_HM_undo_to_mark(next, nullptr), 0);
    EXPECT_EQ(keptGadget->GetCount(), 2);
    UNDO_HM_delete_mark(next, nullptr);
}

TEST_F(PartClose, APartThatAnotherOpenPartUsesStaysOpen)
{
    // A component of an assembly, and a part whose object another part refers to.
    PART_part* assembly = Part::CreatePart("assembly");
    PART_part* component = Part::CreatePart("component");
    tag_t const box = AddBox(*component, {0, 0, 0}, 1.0, "box");
    AddComponent(*assembly, *component);
    keptGadget->SetParent(root);
    std::size_t const live = OM::LiveObjectCount();
    Korr::InitializeHostAutomation();
    auto const* session = Korr::ClassInitializer::GetJournalled<Korr::ISessionInterface>(Korr::SessionClassName);

    struct Case {
        PART_part* part;
        const char* text;
    } const cases[] = {
        {component, "Cannot close part component: it is a component of the open part assembly"},
        {closing, "Cannot close part closing: objects of the open part fixture refer to it"},
    };
    for (Case const& c : cases) {
        try {
            Part::ClosePart(*c.part);
            ADD_FAILURE() << c.text;
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), Part::PART_CLOSE_IN_USE);
            EXPECT_EQ(error.askText(), c.text);
        }
        EXPECT_TRUE(IsOpen(c.part->GetTag())) << c.text;
        EXPECT_EQ(PART_close(c.part->GetTag()), Part::PART_CLOSE_IN_USE);
        EXPECT_EQ(session->ClosePart(c.part), Part::PART_CLOSE_IN_USE);  // the automation call's code
    }
    EXPECT_EQ(OM::LiveObjectCount(), live);
    EXPECT_EQ(keptGadget->GetParent(), root);

    // Closing the assembly first lets the component go; its bodies leave the kernel with it.
    ASSERT_NE(ES_solid_ask_solvra_tag(box), 0);
    std::size_t const kernelBodies = Solid::AskLiveKernelBodyCount();
    Part::ClosePart(*assembly);
    Part::ClosePart(*component);
    EXPECT_EQ(Solid::AskLiveKernelBodyCount(), kernelBodies - 1);
    keptGadget->SetParent(nullptr);
    Part::ClosePart(*closing);
    EXPECT_EQ(OM::LiveObjectCount(), baseline);
    EXPECT_EQ(Part::OpenParts(), std::vector<PART_part*>{kept});
}

}  // namespace
