// The module's side of the host's simulation front end: drivers of a setup's kinematic model and
// controller, with collision state checkers on the setup's collision models. Registered with the host
// while the module is loaded.
#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_SimulationFrontEnd.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "update/Velk_Update.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/simulation/ind/Tarvic_KinematicModelDriver.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include <cmath>

namespace Velk::Tarvic {

namespace {

using namespace Velk::Korr;

// Null means that the tag gives no driver; the callers turn that into KORR_NOT_A_DRIVER.
KinematicModelDriver* DriverOf(tag_t driver)
{
    return static_cast<KinematicModelDriver*>(OM::TagToTypedPointer(driver, KinematicModelDriverClassId));
}

// The provider keeps no list of checkers. They are found again among the driver's observers, so a
// checker attached by other code counts too, and observers of other classes are passed over.
std::vector<CollisionStateChecker*> CheckersOf(KinematicModelDriver const& driver)
{
    std::vector<CollisionStateChecker*> checkers;
    for (OM::Object* observer : driver.GetObservers())
        if (observer != nullptr && observer->IsOfClass(CollisionStateCheckerClassId))
            checkers.push_back(static_cast<CollisionStateChecker*>(observer));
    return checkers;
}

/// Runs the edit on the driver of the tag: 0, or KORR_NOT_A_DRIVER when the tag is none.
template <class Edit>
int WithDriver(tag_t driver, Edit&& edit)
{
    KinematicModelDriver* d = DriverOf(driver);
    if (d == nullptr)
        return KORR_NOT_A_DRIVER;
    edit(*d);
    return 0;
}

// Null when the object's part tag does not lead to a part.
PART_part* PartOf(OM::Object const& object)
{
    return dynamic_cast<PART_part*>(OM::TagToPointer(object.GetOMPartTag()));
}

// Keeps no state between calls: a driver is known to the host by its tag, and each method looks it
// up again. Failures are reported as KORR codes and success as 0. Construction registers the
// object and destruction withdraws it, and copying is deleted because a copy would withdraw itself
// without ever having been registered.
class SimulationFrontEndProvider final : public ISimulationProvider {
public:
    SimulationFrontEndProvider() { RegisterSimulationProvider(this); }
    ~SimulationFrontEndProvider() { WithdrawSimulationProvider(this); }
    SimulationFrontEndProvider(SimulationFrontEndProvider const&) = delete;
    SimulationFrontEndProvider& operator=(SimulationFrontEndProvider const&) = delete;

    int CreateDriver(OM::Object* object, tag_t* driver) const override
    {
        auto* setup = dynamic_cast<SimulationSetup*>(object);
        // Covers a null object as well as an object of another class, since the cast gives null
        // for both.
        if (setup == nullptr)
            return KORR_NULL_OBJECT;
        KinematicModel* model = setup->GetKinematicModel();
        SimulationController* controller = setup->GetSimulationController();
        if (model == nullptr || controller == nullptr)
            return KORR_SETUP_NOT_READY;
        KinematicModelDriver* made = KinematicModelDriverFactory::CreateFromController(*model, *controller);
        // The driver stands at the start angle before the host receives its tag. The output tag is
        // written only on success.
        made->GotoStartAngle();
        *driver = made->GetOMTag();
        return 0;
    }

    int AddCollisionStateChecker(tag_t driver, const char* collisionModel) const override
    {
        KinematicModelDriver* d = DriverOf(driver);
        if (d == nullptr)
            return KORR_NOT_A_DRIVER;
        PART_part* part = PartOf(*d);
        // HasInstance is asked first, so GetInstance is called only for a part that already has a
        // setup. A missing part, setup, manager or model all end in the same code.
        if (part == nullptr || !SimulationSetup::HasInstance(*part))
            return KORR_NO_SUCH_COLLISION_MODEL;
        CollisionManager* manager = SimulationSetup::GetInstance(*part)->GetCollisionManager();
        if (manager == nullptr)
            return KORR_NO_SUCH_COLLISION_MODEL;
        // The name must not be null, because a std::string is built from it.
        std::string const name = collisionModel;
        // An empty name selects the current model. Otherwise the display names are compared, and
        // the test for a null model in the loop keeps the first match when several models share a
        // name.
        CollisionModel* model = name.empty() ? manager->GetCurrentCollisionModel() : nullptr;
        for (CollisionModel* candidate : manager->GetCollisionModels())
            if (model == nullptr && candidate->GetDisplayName().utf8() == name)
                model = candidate;
        if (model == nullptr)
            return KORR_NO_SUCH_COLLISION_MODEL;
        CollisionStateChecker* checker = CollisionStateCheckerFactory::CreateFromCollisionModel(
            *model, CustomerDefaults::GetCamCollisionFacetingTolerance(part->GetTag()));
        // The observer link is what lets Step and Delete find the checker later. Nothing looks for
        // an earlier checker on the same model, so a second call with the same name adds a second
        // one.
        d->AddObserver(checker);
        return 0;
    }

    int SetStepSize(tag_t driver, double degrees) const override
    {
        return WithDriver(driver, [degrees](KinematicModelDriver& d) { d.SetStepSize(degrees); });
    }

    int SetAngle(tag_t driver, double degrees) const override
    {
        return WithDriver(driver, [degrees](KinematicModelDriver& d) { d.SetCurrentAngle(degrees); });
    }

    // Advances the driver once and reports the angle, the axis values and the crashes of all its
    // checkers. Names, values and crashes are appended and changed is only ever switched on, so
    // the caller should pass a fresh state for each step.
    int Step(tag_t driver, SimulationStepState& state) const override
    {
        KinematicModelDriver* d = DriverOf(driver);
        if (d == nullptr)
            return KORR_NOT_A_DRIVER;
        // The step comes before all the reading below, so that the state describes the position
        // after it.
        d->StepForward();
        state.angle = d->GetCurrentAngle().GetValue();
        for (auto const& [name, value] : d->GetSimulationController()->GetCurrentAxesValues()) {
            state.axisNames.push_back(name.utf8());
            state.axisValues.push_back(value);
        }
        for (CollisionStateChecker* checker : CheckersOf(*d)) {
            for (CollisionCrash const* crash : checker->GetCollisionCrashesRange()) {
                auto const [first, second] = crash->GetCrashName();
                // Crash names "A" and "B" become "A / B". Two checkers that report the same crash
                // give two entries.
                state.crashes.push_back(first.utf8() + " / " + second.utf8());
            }
            state.changed = state.changed || checker->HasCollisionCrashesChanged();
        }
        return 0;
    }

    int Delete(tag_t driver) const override
    {
        KinematicModelDriver* d = DriverOf(driver);
        if (d == nullptr)
            return KORR_NOT_A_DRIVER;
        // The checkers are collected while the driver still exists, because its observer list is
        // the way to them. The driver goes first, then its checkers, and one update follows all
        // the deletions.
        std::vector<CollisionStateChecker*> const checkers = CheckersOf(*d);
        OM_delete_object(d);
        for (CollisionStateChecker* checker : checkers)
            OM_delete_object(checker);
        UPDATE_do_update();
        return 0;
    }
};

// The lifetime of this static object is the time of registration with the host.
SimulationFrontEndProvider s_provider;

}  // namespace

}  // namespace Velk::Tarvic
