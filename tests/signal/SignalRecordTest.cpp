#include "fixtures/SignalTestClasses.hpp"

#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/signal/ind/Tarvic_MountPointSignalHolder.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalListImpl.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::ObservedCall;
using Velk::Test::RecordingObserver;

namespace {

class SignalFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Velk::Test::EnsureSignalTestClasses();
        OM::ResetSession();
        part = Part::CreatePart("signals");
        RecordingObserver::calls.clear();
    }

    SignalRecordImpl* MakeSignal(double on, double off, const char* name = "clamp")
    {
        SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString(name));
        signal->SetOnAngle(on);
        signal->SetOffAngle(off);
        return signal;
    }

    PART_part* part = nullptr;
};

struct WindowCase {
    double on, off, angle;
    bool expected;
};

class SignalWindow : public SignalFixture, public ::testing::WithParamInterface<WindowCase> {};

}  // namespace

// An ordinary window is closed at on and open at off; a window with on after off runs over the end of
// the cycle; coinciding angles are never on; the comparison allows the cycle-angle tolerance.
TEST_P(SignalWindow, StateFollowsTheWindow)
{
    WindowCase const c = GetParam();
    SignalRecordImpl* signal = MakeSignal(c.on, c.off);
    EXPECT_EQ(signal->IsOnAt(c.angle), c.expected) << "on " << c.on << " off " << c.off << " at " << c.angle;
    signal->Notify(c.angle);
    EXPECT_EQ(signal->GetState(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalWindow,
    ::testing::Values(WindowCase{30, 90, 30, true}, WindowCase{30, 90, 60, true}, WindowCase{30, 90, 90, false},
                      WindowCase{30, 90, 29.9, false}, WindowCase{30, 90, 89.999999, true},
                      WindowCase{30, 90, 30 - 1e-13, true}, WindowCase{30, 90, 90 - 1e-13, false},
                      WindowCase{300, 60, 350, true}, WindowCase{300, 60, 10, true}, WindowCase{300, 60, 0, true},
                      WindowCase{300, 60, 60, false}, WindowCase{300, 60, 200, false},
                      WindowCase{300, 60, 300, true}, WindowCase{300, 60, 299.99, false},
                      WindowCase{45, 45, 45, false}, WindowCase{45, 45, 0, false}, WindowCase{45, 45, 200, false},
                      WindowCase{45, 45 + 1e-13, 45, false}, WindowCase{0, 360, 0, true},
                      WindowCase{0, 360, 359.99, true}));

// Observers are told once per change of state, in link order, and not at all while the state stays.
TEST_F(SignalFixture, ObserversAreToldOncePerChange)
{
    SignalRecordImpl* signal = MakeSignal(30, 90);
    RecordingObserver* first = RecordingObserver::Create(part);
    RecordingObserver* second = RecordingObserver::Create(part);
    signal->AddObserver(first);
    signal->AddObserver(second);
    signal->AddObserver(first);  // kept once
    signal->AddObserver(nullptr);
    ASSERT_EQ(signal->GetObservers().size(), 2u);

    for (double angle : {0.0, 10.0, 30.0, 40.0, 89.0, 90.0, 100.0})
        signal->Notify(angle);
    std::vector<ObservedCall> const expected{
        {"signal", signal->GetOMTag(), true, 0, 0.0, 0}, {"signal", signal->GetOMTag(), true, 0, 0.0, 0},
        {"signal", signal->GetOMTag(), false, 0, 0.0, 0}, {"signal", signal->GetOMTag(), false, 0, 0.0, 0}};
    EXPECT_EQ(RecordingObserver::calls, expected);

    signal->RemoveObserver(first);
    RecordingObserver::calls.clear();
    signal->Notify(50.0);
    ASSERT_EQ(RecordingObserver::calls.size(), 1u);
}

// An observer that is no object-manager object is refused with the host assertion.
TEST_F(SignalFixture, ObserverThatIsNoManagedObjectIsRefused)
{
    SignalRecordImpl* signal = MakeSignal(30, 90);
    Velk::Test::DetachedObserver detached;
    System::LogCapture log;
    signal->AddObserver(&detached);
    EXPECT_TRUE(signal->GetObservers().empty());
    EXPECT_TRUE(log.Contains("Never condition true: allowedObserver == nullptr"));
}

// An observer object that does not answer the interface is skipped at notification.
TEST_F(SignalFixture, ObjectsWithoutTheInterfaceAreSkipped)
{
    SignalRecordImpl* signal = MakeSignal(30, 90);
    SignalRecordImpl* notAnObserver = MakeSignal(0, 1, "other");
    OM_add_link(signal, SignalRecord::m_observersAttId, notAnObserver);
    signal->AddObserver(RecordingObserver::Create(part));
    signal->Notify(40.0);
    EXPECT_EQ(RecordingObserver::calls.size(), 1u);
}

// The change-on and change-off observers are told the angle and event id, each list on its own.
TEST_F(SignalFixture, AngleObserversGetAngleAndEvent)
{
    SignalRecordImpl* signal = MakeSignal(30, 90);
    RecordingObserver* onObserver = RecordingObserver::Create(part);
    RecordingObserver* offObserver = RecordingObserver::Create(part);
    signal->AddChangeOnObserver(onObserver);
    signal->AddChangeOffObserver(offObserver);
    signal->NotifyChangeOnObservers(12.5, 7);
    signal->NotifyChangeOffObservers(99.0, 8);
    std::vector<ObservedCall> const expected{{"angle", 0, false, 0, 12.5, 7}, {"angle", 0, false, 0, 99.0, 8}};
    EXPECT_EQ(RecordingObserver::calls, expected);
    signal->RemoveChangeOnObserver(onObserver);
    EXPECT_TRUE(signal->GetChangeOnObservers().empty());
    EXPECT_EQ(signal->GetChangeOffObservers().size(), 1u);
}

TEST_F(SignalFixture, DefaultsAndJournalName)
{
    SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString("gripper"));
    EXPECT_EQ(signal->GetDisplayName(), "gripper");
    EXPECT_EQ(signal->GetOnAngle().GetValue(), 0.0);
    EXPECT_EQ(signal->GetOffAngle().GetValue(), 0.0);
    EXPECT_FALSE(signal->GetState());
    EXPECT_TRUE(signal->IsUserEditable());
    EXPECT_FALSE(signal->IsExternal());
    EXPECT_EQ(signal->GetOMPartTag(), part->GetOMTag());
    char* name = signal->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.SignalRecord");
    SM_free(name);
    EXPECT_EQ(signal->update().status, 0u);
}

// The abstract base raises 580203 naming the method, for each of its abstract operations.
TEST_F(SignalFixture, AbstractOperationsRaise580203)
{
    SignalRecordImpl* signal = MakeSignal(30, 90);
    SignalRecord& base = *signal;
    auto text = [](auto&& call) -> std::string {
        try {
            call();
        } catch (Error::Exception const& e) {
            EXPECT_EQ(e.askCode(), 580203);
            return e.askText();
        }
        ADD_FAILURE() << "nothing raised";
        return {};
    };
    EXPECT_NE(text([&] { base.SignalRecord::GetDisplayName(); }).find("SignalRecord::GetDisplayName"), std::string::npos);
    EXPECT_NE(text([&] { base.SignalRecord::GetDescription(); }).find("SignalRecord::GetDescription"), std::string::npos);
    EXPECT_NE(text([&] { base.SignalRecord::Notify(0.0); }).find("SignalRecord::Notify"), std::string::npos);
    EXPECT_NE(text([&] { base.SignalRecord::GetState(); }).find("SignalRecord::GetState"), std::string::npos);
    EXPECT_NE(text([&] { base.SignalRecord::IsExternal(); }).find("of class Velk::Tarvic::SignalRecordImpl"),
              std::string::npos);
    SignalListImpl* list = SignalListImplFactory::Create(part);
    EXPECT_NE(text([&] { list->SignalList::AddSignalRecord(signal); }).find("SignalList::AddSignalRecord"),
              std::string::npos);
}

// A switched signal reaches the holder's observers with its mount point; the holder is logged for
// update, and a holder without a mount point tells nobody.
TEST_F(SignalFixture, HolderPassesChangesWithItsMountPoint)
{
    SignalRecordImpl* signal = MakeSignal(300, 60);
    auto* mountPoint = Velk::Test::FakeMountPoint::Create(part);
    MountPointSignalHolder* holder = MountPointSignalHolderFactory::Create(part, signal, mountPoint);
    MountPointSignalHolder* orphan = MountPointSignalHolderFactory::Create(part, signal, nullptr);
    signal->AddObserver(holder);
    signal->AddObserver(orphan);
    RecordingObserver* element = RecordingObserver::Create(part);
    holder->AddObserver(element);
    orphan->AddObserver(element);
    EXPECT_EQ(holder->GetSignal(), signal);
    EXPECT_EQ(holder->GetMountPoint(), mountPoint);

    signal->Notify(310.0);
    std::vector<ObservedCall> const expected{{"mount point", signal->GetOMTag(), true, mountPoint->GetOMTag(), 0.0, 0}};
    EXPECT_EQ(RecordingObserver::calls, expected);
    EXPECT_EQ(Update::PendingUpdateCount(), 2u);  // both holders
    UPDATE_do_update();
    EXPECT_EQ(holder->update().status, 1u);

    // The holder answers its observer face by name and by type.
    EXPECT_EQ(holder->GetInterfaceByName("Velk::Tarvic::ISignalRecordObserver"),
              static_cast<void*>(static_cast<ISignalRecordObserver*>(holder)));
    EXPECT_EQ(holder->GetInterfaceByName("Velk::Tarvic::IMountPointSignalHolderObserver"), nullptr);

    Velk::Test::DetachedObserver detached;
    System::LogCapture log;
    holder->AddObserver(&detached);
    EXPECT_EQ(holder->GetObservers().size(), 1u);
    EXPECT_TRUE(log.Contains("Never condition true: allowedObserver == nullptr"));
}

// A signal's geometry is what its observers report; a mount point reports its associated geometry.
TEST_F(SignalFixture, GeometryComesFromTheObservers)
{
    SignalRecordImpl* signal = MakeSignal(30, 90);
    auto* mountPoint = Velk::Test::FakeMountPoint::Create(part);
    signal->AddObserver(MountPointSignalHolderFactory::Create(part, signal, mountPoint));
    signal->AddObserver(MountPointSignalHolderFactory::Create(part, signal, nullptr));
    signal->AddObserver(RecordingObserver::Create(part));
    EXPECT_EQ(signal->GetGeometry(), (std::set<tag_t>{mountPoint->GetOMTag() * 10, 777}));
}

TEST_F(SignalFixture, HolderManagerListsHoldersOnce)
{
    SignalRecordImpl* signal = MakeSignal(30, 90);
    SignalHolderManager* manager = SignalHolderManagerFactory::Create(part);
    MountPointSignalHolder* a = MountPointSignalHolderFactory::Create(part, signal, nullptr);
    MountPointSignalHolder* b = MountPointSignalHolderFactory::Create(part, signal, nullptr);
    EXPECT_TRUE(manager->AddMountPointSignalHolder(b));
    EXPECT_TRUE(manager->AddMountPointSignalHolder(a));
    EXPECT_FALSE(manager->AddMountPointSignalHolder(b));
    EXPECT_EQ(manager->GetMountPointSignalHolder(), (std::vector<MountPointSignalHolder*>{b, a}));
    manager->ClearMountPointSignalHolder();
    EXPECT_TRUE(manager->GetMountPointSignalHolder().empty());
    EXPECT_NE(OM::TagToPointer(a->GetOMTag()), nullptr);  // the holders stay
}

// The older list switches every entry and runs the update, which runs the holders' updates.
TEST_F(SignalFixture, OlderSignalListSwitchesEveryEntry)
{
    SignalListImpl* list = SignalListImplFactory::Create(part);
    SignalRecordImpl* early = MakeSignal(0, 100, "early");
    SignalRecordImpl* late = MakeSignal(200, 300, "late");
    list->AddSignalRecord(early);
    list->AddSignalRecord(late);
    ASSERT_EQ(list->GetSignalsLength(), 2);
    MountPointSignalHolder* holder = MountPointSignalHolderFactory::Create(part, late, nullptr);
    late->AddObserver(holder);

    list->Notify(250.0);
    EXPECT_FALSE(early->GetState());
    EXPECT_TRUE(late->GetState());
    EXPECT_EQ(Update::PendingUpdateCount(), 0u);
    list->Notify(50.0);
    EXPECT_TRUE(early->GetState());
    EXPECT_FALSE(late->GetState());
}
