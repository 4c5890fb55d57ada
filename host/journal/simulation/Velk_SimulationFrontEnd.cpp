/*
 * Lets automation code and journals create a kinematic model driver, attach collision checkers to
 * it, move it and read back the resulting axes and crashes. The work sits in the Body functions,
 * which check their input and answer a code; the wrappers around them declare the call to the
 * journal and turn standard exceptions into codes. The replay functions unpack a recorded call and
 * go through the same wrappers. SimulationImpl offers both routes, journalled or direct, behind
 * one interface. The class handles are shared by the whole file and null until InitializeClass has
 * run, so each wrapper calls Ensure before it uses one.
 */
#include "journal/simulation/Velk_SimulationFrontEnd.hpp"

#include "journal/Velk_HostAutomation.hpp"

#include "part/Velk_Part.hpp"
#include "system/Velk_Memory.hpp"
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

namespace Velk::Korr {

using Tarvic::CollisionStateChecker;
using Tarvic::KinematicModelDriver;
using Tarvic::SimulationSetup;

void FreeSimulationState(SimulationState& state)
{
    // A count can be above 0 while its array is null, because ReadState stores the count before
    // CopyTexts allocates; testing the pointer keeps the loop from indexing null.
    for (int i = 0; i < state.axisCount && state.axisNames; ++i)
        SM_free(state.axisNames[i]);
    for (int i = 0; i < state.crashCount && state.crashes; ++i)
        SM_free(state.crashes[i]);
    SM_free(state.axisNames);
    SM_free(state.axisValues);
    SM_free(state.crashes);
    state = SimulationState{};
}

namespace {

constexpr const char* Source = "host/journal/simulation/Velk_SimulationFrontEnd";

Korr_type_class_s* s_simulation = nullptr;
Korr_type_class_s* s_setup = nullptr;
Korr_type_class_s* s_driver = nullptr;
Korr_type_class_s* s_checker = nullptr;
bool s_initialised = false;

void InitializeClass();
void Ensure()
{
    if (!s_initialised)
        InitializeClass();
}

// ---- Bodies ----

int CreateDriverBody(SimulationSetup* setup, KinematicModelDriver** driver)
{
    if (setup == nullptr)
        return KORR_NULL_OBJECT;
    if (setup->GetKinematicModel() == nullptr || setup->GetSimulationController() == nullptr)
        return SIMULATION_NOT_SET_UP;
    *driver = Tarvic::KinematicModelDriverFactory::CreateFromController(*setup->GetKinematicModel(),
                                                                        *setup->GetSimulationController());
    return 0;
}

// Goes from the driver to its part, from the part to its setup and on to the setup's collision
// manager, then takes the first model whose display name equals modelName. Later models of the
// same name are not looked at.
int AddCheckerBody(KinematicModelDriver* driver, const char* modelName, double tolerance, CollisionStateChecker** checker)
{
    if (driver == nullptr || modelName == nullptr)
        return KORR_NULL_OBJECT;
    // Checked before the comparison with 0 further down: NaN would fail that test and silently
    // pick the default, and infinity would pass it and reach the factory.
    if (!std::isfinite(tolerance))
        return SIMULATION_NOT_FINITE;
    PART_part* part = PART_ask_part_of_object_p(driver);
    if (part == nullptr || !SimulationSetup::HasInstance(*part))
        return SIMULATION_NOT_SET_UP;
    Tarvic::CollisionManager* manager = SimulationSetup::GetInstance(*part)->GetCollisionManager();
    if (manager == nullptr)
        return SIMULATION_NO_COLLISION_MODEL;
    for (Tarvic::CollisionModel* model : manager->GetCollisionModels()) {
        if (model->GetDisplayName() != modelName)
            continue;
        // A tolerance of 0.05 is used as given, while 0 or -1 falls back to the customer default
        // of the driver's part.
        double const faceting = tolerance > 0 ? tolerance : Tarvic::CustomerDefaults::GetCamCollisionFacetingTolerance(part->GetTag());
        *checker = Tarvic::CollisionStateCheckerFactory::CreateFromCollisionModel(*model, faceting);
        // ReadState finds checkers only through the driver's observers, so without this the new
        // checker's crashes would not show in a state.
        driver->AddObserver(*checker);
        return 0;
    }
    return SIMULATION_NO_COLLISION_MODEL;
}

int SetStepSizeBody(KinematicModelDriver* driver, double step)
{
    if (driver == nullptr)
        return KORR_NULL_OBJECT;
    if (!std::isfinite(step))
        return SIMULATION_NOT_FINITE;
    driver->SetStepSize(step);
    return 0;
}

// Copies the texts into one SM_calloc block of pointers plus one SM_string_copy per text, the
// layout that FreeSimulationState takes apart. An empty list gives null and no allocation.
char** CopyTexts(std::vector<std::string> const& texts)
{
    if (texts.empty())
        return nullptr;
    auto** copies = static_cast<char**>(SM_calloc(texts.size(), sizeof(char*)));
    if (copies)
        for (std::size_t i = 0; i < texts.size(); ++i)
            copies[i] = SM_string_copy(texts[i].c_str());
    return copies;
}

// Collects everything in vectors first, then fills the state's arrays. It overwrites the pointers
// without freeing them and leaves axisValues alone when there are no axes, so the state has to
// come in empty.
void ReadState(KinematicModelDriver const& driver, SimulationState* state)
{
    std::vector<std::string> names;
    std::vector<double> values;
    // Name and value are pushed in the same pass, so axisValues[i] belongs to axisNames[i] and
    // both counts agree.
    for (auto const& [name, value] : driver.GetSimulationController()->GetCurrentAxesValues()) {
        names.push_back(name.utf8());
        values.push_back(value);
    }
    std::vector<std::string> crashes;
    bool changed = false;
    for (OM::Object* observer : driver.GetObservers()) {
        auto* checker = dynamic_cast<CollisionStateChecker*>(observer);
        if (checker == nullptr)
            continue;
        // Once one checker reports a change the others are not asked, but their crashes are still
        // collected below. With answers false, true and false the third checker is not asked and
        // changed ends true.
        changed = changed || checker->HasCollisionCrashesChanged();
        for (Tarvic::CollisionCrash const* crash : checker->GetCollisionCrashes()) {
            auto const [first, second] = crash->GetCrashName();
            crashes.push_back(first.utf8() + "|" + second.utf8());
        }
    }
    state->axisCount = static_cast<int>(names.size());
    state->axisNames = CopyTexts(names);
    state->valueCount = static_cast<int>(values.size());
    if (!values.empty()) {
        state->axisValues = static_cast<double*>(SM_alloc(values.size() * sizeof(double)));
        if (state->axisValues)
            std::copy(values.begin(), values.end(), state->axisValues);
    }
    state->crashCount = static_cast<int>(crashes.size());
    state->crashes = CopyTexts(crashes);
    state->changed = changed;
}

int SetAngleBody(KinematicModelDriver* driver, double angle, SimulationState* state)
{
    if (driver == nullptr)
        return KORR_NULL_OBJECT;
    if (!std::isfinite(angle))
        return SIMULATION_NOT_FINITE;
    driver->SetCurrentAngle(angle);
    // The update has to sit between the move and the read, so that the axes and crashes reported
    // are those the model has after it.
    UPDATE_do_update();
    ReadState(*driver, state);
    return 0;
}

int StepForwardBody(KinematicModelDriver* driver, SimulationState* state)
{
    if (driver == nullptr)
        return KORR_NULL_OBJECT;
    driver->StepForward();
    UPDATE_do_update();
    ReadState(*driver, state);
    return 0;
}

// ---- Wrappers ----

void ReplayCreateDriver(Call& call);
void ReplayAddChecker(Call& call);
void ReplaySetStepSize(Call& call);
void ReplaySetAngle(Call& call);
void ReplayStepForward(Call& call);

// The order here fixes the places StateInCall uses later: names, values, crashes, changed.
// Addresses are declared rather than contents because the body fills the fields only after
// Korr_end_of_arguments.
void DeclareState(SimulationState* state)
{
    Korr_result_string_array(&state->axisCount, &state->axisNames, "axisNames");
    Korr_result_double_array(&state->valueCount, &state->axisValues, "axisValues");
    Korr_result_string_array(&state->crashCount, &state->crashes, "crashes");
    Korr_result_logical(&state->changed, "changed");
}

// The wrappers share one sequence: declare the object and the arguments in order, close the list,
// run the body, then close the call with its code. The order matters because replay reads
// arguments back by position, here setup at 0 and driver at 1.
int CreateDriver(SimulationSetup* setup, KinematicModelDriver** driver)
{
    Ensure();
    *driver = nullptr;
    try {
        Korr_start_call(s_simulation, "CreateDriver", &ReplayCreateDriver);
        Korr_this_implicit();
        Korr_in_ptr(s_setup, &setup, "setup");
        Korr_result_ptr(s_driver, driver, "driver");
        Korr_end_of_arguments();
        int code = CreateDriverBody(setup, driver);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int AddCollisionChecker(KinematicModelDriver* driver, const char* modelName, double tolerance, CollisionStateChecker** checker)
{
    Ensure();
    *checker = nullptr;
    try {
        Korr_start_call(s_simulation, "AddCollisionChecker", &ReplayAddChecker);
        Korr_this_ptr(driver);
        Korr_in_string(modelName, "modelName");
        // The tolerance is declared as the caller gave it, not as the body resolves it, so a 0
        // stays 0 and a replay asks for the customer default again.
        Korr_in_double(&tolerance, "tolerance", 0);
        Korr_result_ptr(s_checker, checker, "checker");
        Korr_end_of_arguments();
        int code = AddCheckerBody(driver, modelName, tolerance, checker);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int SetStepSize(KinematicModelDriver* driver, double step)
{
    Ensure();
    try {
        Korr_start_call(s_simulation, "SetStepSize", &ReplaySetStepSize);
        Korr_this_ptr(driver);
        Korr_in_double(&step, "step", 0);
        Korr_end_of_arguments();
        int code = SetStepSizeBody(driver, step);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

// The state is replaced by an empty one without freeing what it held, so a caller that reuses a
// state calls FreeSimulationState on it first.
int SetAngle(KinematicModelDriver* driver, double angle, SimulationState* state)
{
    Ensure();
    *state = SimulationState{};
    try {
        Korr_start_call(s_simulation, "SetAngle", &ReplaySetAngle);
        Korr_this_ptr(driver);
        Korr_in_double(&angle, "angle", 0);
        DeclareState(state);
        Korr_end_of_arguments();
        int code = SetAngleBody(driver, angle, state);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int StepForward(KinematicModelDriver* driver, SimulationState* state)
{
    Ensure();
    *state = SimulationState{};
    try {
        Korr_start_call(s_simulation, "StepForward", &ReplayStepForward);
        Korr_this_ptr(driver);
        DeclareState(state);
        Korr_end_of_arguments();
        int code = StepForwardBody(driver, state);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

/// The state's places in a replayed call, from the argument where the state starts.
class StateInCall {
public:
    // The argument first is the place of axisNames; with first 1 the values are at 2, the crashes
    // at 3 and changed at 4.
    StateInCall(Call& call, int first) : m_call(call), m_first(first) {}
    SimulationState* State() { return &m_state; }
    /// Hands the state's arrays to the call, which frees them.
    void Hand()
    {
        *m_call.ResultCount(m_first) = m_state.axisCount;
        *m_call.ResultStringArray(m_first) = m_state.axisNames;
        *m_call.ResultCount(m_first + 1) = m_state.valueCount;
        *m_call.ResultDoubleArray(m_first + 1) = m_state.axisValues;
        *m_call.ResultCount(m_first + 2) = m_state.crashCount;
        *m_call.ResultStringArray(m_first + 2) = m_state.crashes;
        *m_call.ResultLogical(m_first + 3) = m_state.changed;
        // The call owns the arrays now; emptying the state keeps the destructor from freeing them
        // a second time.
        m_state = SimulationState{};
    }
    ~StateInCall() { FreeSimulationState(m_state); }

private:
    Call& m_call;
    int m_first;
    SimulationState m_state;
};

void ReplayCreateDriver(Call& call)
{
    call.SetCode(CreateDriver(call.InPtr<SimulationSetup>(0), call.ResultPtr<KinematicModelDriver>(1)));
}
void ReplayAddChecker(Call& call)
{
    call.SetCode(AddCollisionChecker(call.ThisPtr<KinematicModelDriver>(), call.InString(0), call.InDouble(1),
                                     call.ResultPtr<CollisionStateChecker>(2)));
}
void ReplaySetStepSize(Call& call)
{
    call.SetCode(SetStepSize(call.ThisPtr<KinematicModelDriver>(), call.InDouble(0)));
}
void ReplaySetAngle(Call& call)
{
    StateInCall state(call, 1);
    double const angle = call.InDouble(0);
    call.ResultLogical(4);  // the record has the state's places
    call.SetCode(SetAngle(call.ThisPtr<KinematicModelDriver>(), angle, state.State()));
    state.Hand();
}
void ReplayStepForward(Call& call)
{
    StateInCall state(call, 0);
    call.ResultLogical(3);
    call.SetCode(StepForward(call.ThisPtr<KinematicModelDriver>(), state.State()));
    state.Hand();
}

// With Journalled true a call goes to the wrappers, with false straight to the bodies, where
// nothing is declared to the journal and exceptions travel on to the caller.
template <bool Journalled>
class SimulationImpl final : public ISimulationInterface {
public:
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int CreateDriver(SimulationSetup* setup, KinematicModelDriver** driver) const override
    {
        // The Korr:: prefix is needed: the member of the same name hides the namespace function,
        // and an unqualified call would come back here without end.
        return Journalled ? Korr::CreateDriver(setup, driver) : CreateDriverBody(setup, driver);
    }
    int AddCollisionChecker(KinematicModelDriver* driver, const char* modelName, double tolerance,
                            CollisionStateChecker** checker) const override
    {
        return Journalled ? Korr::AddCollisionChecker(driver, modelName, tolerance, checker)
                          : AddCheckerBody(driver, modelName, tolerance, checker);
    }
    int SetStepSize(KinematicModelDriver* driver, double step) const override
    {
        return Journalled ? Korr::SetStepSize(driver, step) : SetStepSizeBody(driver, step);
    }
    int SetAngle(KinematicModelDriver* driver, double angle, SimulationState* state) const override
    {
        *state = SimulationState{};
        return Journalled ? Korr::SetAngle(driver, angle, state) : SetAngleBody(driver, angle, state);
    }
    int StepForward(KinematicModelDriver* driver, SimulationState* state) const override
    {
        *state = SimulationState{};
        return Journalled ? Korr::StepForward(driver, state) : StepForwardBody(driver, state);
    }
};

SimulationImpl<true> s_journalled;
SimulationImpl<false> s_unjournalled;

void InitializeClass()
{
    if (s_initialised)
        return;
    // Set before the work, so that an Ensure reached while the classes are being made returns at
    // once instead of starting again.
    s_initialised = true;
    FileInitializer::Initialize(SessionClassName);
    s_setup = Korr_lookup_or_create_class("VornOpen.Tarvic.SimulationSetup");
    s_simulation = Korr_create_class(SimulationClassName, ObjectClassName);
    s_driver = Korr_create_class(SimulationDriverClassName, ObjectClassName);
    s_checker = Korr_create_class(CollisionCheckerClassName, ObjectClassName);
    // Each name equals the one its wrapper gives Korr_start_call. All five are registered under
    // the simulation class, also the four that take the driver as their object.
    for (auto const& [member, replay] : {std::pair{"CreateDriver", &ReplayCreateDriver}, std::pair{"AddCollisionChecker", &ReplayAddChecker},
                                         std::pair{"SetStepSize", &ReplaySetStepSize}, std::pair{"SetAngle", &ReplaySetAngle},
                                         std::pair{"StepForward", &ReplayStepForward}})
        Korr_register_replay_function(SimulationClassName, CallKind::Method, member, 0, nullptr, replay);
}

void DestroyClass()
{
    Korr_destroy_class(SimulationClassName, ObjectClassName);
}

FileInitializer s_file(SimulationClassName, &InitializeClass, &DestroyClass);
// Statics of one file are constructed in the order they are defined, so both implementations
// already exist when their addresses are handed over here.
ClassInitializer s_interfaces(SimulationClassName, &s_journalled, &s_unjournalled);

}  // namespace

void EnsureSimulationFrontEnd()
{
    Ensure();
}

}  // namespace Velk::Korr
