// The simulation front end's automation classes: class records, journal wrappers, replay functions and
// bodies that hand each call to the provider the module registered.
#include "journal/Velk_SimulationFrontEnd.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "om/Velk_Object.hpp"
#include "system/Velk_Memory.hpp"

#include <cmath>
#include <cstring>

namespace Velk::Korr {

namespace {

// Each driver operation exists in three layers: a body that checks for the registered provider and
// forwards to it, a wrapper that surrounds the body with Korr journal calls, and a replay function
// that reads arguments from a recorded call and runs the wrapper again. One interface template
// picks wrapper or body, so both routes end in the same provider call. The layers share the class
// records and the provider pointer. The records are filled once by InitializeClass, which the
// wrappers trigger on demand, while the provider may come and go at any time. Every result is an
// int code, with 0 for success.
constexpr const char* Source = "host/journal/Velk_SimulationFrontEnd";

// The three class records stay null until InitializeClass has run, so a wrapper must call
// EnsureInitialised before it passes one to a Korr function.
Korr_type_class_s* s_simulation = nullptr;
Korr_type_class_s* s_driver = nullptr;
Korr_type_class_s* s_setup = nullptr;
bool s_initialised = false;
// Borrowed pointer, never deleted here. The provider must outlive its registration, since each
// body dereferences it after nothing more than a null test.
ISimulationProvider const* s_provider = nullptr;

void InitializeClass();
// Leaves s_initialised set and the records in place, so a later InitializeClass does nothing.
void DestroyClass() {}

void EnsureInitialised()
{
    if (!s_initialised)
        InitializeClass();
}

// ---- Bodies ------------------------------------------------------------------------------------------

int CreateDriverBody(OM::Object* setup, tag_t* driver)
{
    // The provider is tested before the setup, so a call with neither answers
    // KORR_NO_SIMULATION_PROVIDER, not KORR_NULL_OBJECT.
    if (s_provider == nullptr)
        return KORR_NO_SIMULATION_PROVIDER;
    if (setup == nullptr)
        return KORR_NULL_OBJECT;
    return s_provider->CreateDriver(setup, driver);
}

int AddCheckerBody(tag_t driver, const char* collisionModel)
{
    if (s_provider == nullptr)
        return KORR_NO_SIMULATION_PROVIDER;
    // A null name becomes the empty string, so the provider never receives a null pointer and both
    // forms select the current model.
    return s_provider->AddCollisionStateChecker(driver, collisionModel ? collisionModel : "");
}

int SetStepSizeBody(tag_t driver, double degrees)
{
    if (s_provider == nullptr)
        return KORR_NO_SIMULATION_PROVIDER;
    // Neither the tag nor the value is examined here; the provider's code goes back to the caller
    // unchanged.
    return s_provider->SetStepSize(driver, degrees);
}

int SetAngleBody(tag_t driver, double degrees)
{
    if (s_provider == nullptr)
        return KORR_NO_SIMULATION_PROVIDER;
    return s_provider->SetAngle(driver, degrees);
}

int DeleteBody(tag_t driver)
{
    if (s_provider == nullptr)
        return KORR_NO_SIMULATION_PROVIDER;
    return s_provider->Delete(driver);
}

/// Message number of a result that cannot be allocated.
constexpr int OutOfMemory = KORR_RESULT_NOT_ALLOCATED;

/// An SM_alloc'ed array of SM_string_copy'ed texts, null when there are none; false when out of memory
/// (nothing is left allocated).
bool CopyTexts(std::vector<std::string> const& texts, int* count, char*** array)
{
    // Success without touching the outputs: the caller must already have set the count to 0 and
    // the array to null, as both Step functions do.
    if (texts.empty())
        return true;
    auto** copies = static_cast<char**>(SM_calloc(texts.size(), sizeof(char*)));
    if (copies == nullptr)
        return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        copies[i] = SM_string_copy(texts[i].c_str());
        if (copies[i] == nullptr) {
            // Undoes the copies made so far. If the third of five texts fails, i is 2, so copies 0
            // and 1 are freed, then the array itself, and the outputs keep their earlier values.
            for (std::size_t j = 0; j < i; ++j)
                SM_free(copies[j]);
            SM_free(copies);
            return false;
        }
    }
    *count = static_cast<int>(texts.size());
    *array = copies;
    return true;
}

// Counterpart of CopyTexts. It resets count and array after freeing, so the caller is not left
// with pointers to released memory.
void FreeTexts(int* count, char*** array)
{
    for (int i = 0; i < *count; ++i)
        SM_free((*array)[i]);
    SM_free(*array);
    *count = 0;
    *array = nullptr;
}

// Turns the provider's vectors into SM-allocated arrays that the caller will own. The counts must
// be 0 and the array pointers null on entry, because empty vectors leave them unwritten and the
// cleanup path reads them.
int StepBody(tag_t driver, double* angle, int* axisCount, char*** axisNames, int* valueCount, double** axisValues,
             int* crashCount, char*** crashes, bool* changed)
{
    if (s_provider == nullptr)
        return KORR_NO_SIMULATION_PROVIDER;
    SimulationStepState state;
    // On a provider error nothing has been allocated or written yet, so returning at once leaves
    // the outputs as the caller set them.
    if (int code = s_provider->Step(driver, state); code != 0)
        return code;
    // An empty vector skips the allocation, so no values means a null array with count 0, not a
    // zero-sized block.
    if (!state.axisValues.empty()) {
        *axisValues = static_cast<double*>(SM_alloc(state.axisValues.size() * sizeof(double)));
        if (*axisValues == nullptr)
            return OutOfMemory;
        std::memcpy(*axisValues, state.axisValues.data(), state.axisValues.size() * sizeof(double));
        *valueCount = static_cast<int>(state.axisValues.size());
    }
    // The names are copied first, and a failure there skips the crashes. If three names succeed
    // and the crashes then fail, CopyTexts has released its own partial crash copies, and the
    // lines below release the values and the three names. The caller gets either all the arrays or
    // none.
    if (!CopyTexts(state.axisNames, axisCount, axisNames) || !CopyTexts(state.crashes, crashCount, crashes)) {
        SM_free(*axisValues);
        *axisValues = nullptr;
        *valueCount = 0;
        FreeTexts(axisCount, axisNames);
        return OutOfMemory;
    }
    *angle = state.angle;
    *changed = state.changed;
    return 0;
}

// ---- Journal wrappers and replay functions ------------------------------------------------------------

void ReplayCreateDriver(Call& call);
void ReplayAddChecker(Call& call);
void ReplaySetStepSize(Call& call);
void ReplaySetAngle(Call& call);
void ReplayStep(Call& call);
void ReplayDelete(Call& call);

int CreateDriver(OM::Object* setup, tag_t* driver)
{
    // Must precede Korr_start_call, which takes s_simulation by value and would otherwise be given
    // null on a first call.
    EnsureInitialised();
    *driver = 0;
    try {
        // The replay function is declared ahead of the wrappers because the two refer to each
        // other: the wrapper passes its address here, and it calls the wrapper.
        Korr_start_call(s_simulation, "CreateDriver", &ReplayCreateDriver);
        // Creating a driver has no driver tag to act on yet, so the object is implicit; the other
        // wrappers name theirs with Korr_this.
        Korr_this_implicit();
        Korr_in_ptr(s_setup, &setup, "setup");
        // The result is announced by address before the body has filled it in, so the pointer has
        // to stay valid until the call ends.
        Korr_result_tag(s_driver, driver, "driver");
        Korr_end_of_arguments();
        int code = CreateDriverBody(setup, driver);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        // An exception from the body skips Korr_end_call. It is turned into a return code here, so
        // a std::exception does not reach the caller of the wrapper.
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int AddChecker(tag_t driver, const char* collisionModel)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_driver, "AddCollisionStateChecker", &ReplayAddChecker);
        Korr_this(driver);
        Korr_in_string(collisionModel, "collisionmodel");
        Korr_end_of_arguments();
        int code = AddCheckerBody(driver, collisionModel);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int SetStepSize(tag_t driver, double degrees)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_driver, "SetStepSize", &ReplaySetStepSize);
        Korr_this(driver);
        Korr_in_double(&degrees, "stepsize", 0);
        Korr_end_of_arguments();
        int code = SetStepSizeBody(driver, degrees);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int SetAngle(tag_t driver, double degrees)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_driver, "SetAngle", &ReplaySetAngle);
        Korr_this(driver);
        Korr_in_double(&degrees, "angle", 0);
        Korr_end_of_arguments();
        int code = SetAngleBody(driver, degrees);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int Step(tag_t driver, double* angle, int* axisCount, char*** axisNames, int* valueCount, double** axisValues,
         int* crashCount, char*** crashes, bool* changed)
{
    // The outputs are cleared next, which StepBody relies on and which also gives defined results
    // when the provider fails or throws.
    EnsureInitialised();
    *angle = 0.0;
    *axisCount = *valueCount = *crashCount = 0;
    *axisNames = *crashes = nullptr;
    *axisValues = nullptr;
    *changed = false;
    try {
        Korr_start_call(s_driver, "Step", &ReplayStep);
        Korr_this(driver);
        // The order of these declarations fixes the slot numbers ReplayStep uses: angle 0,
        // axisnames 1, axisvalues 2, crashes 3, changed 4. An array and its count share one slot.
        Korr_result_double(angle, "angle");
        Korr_result_string_array(axisCount, axisNames, "axisnames");
        Korr_result_double_array(valueCount, axisValues, "axisvalues");
        Korr_result_string_array(crashCount, crashes, "crashes");
        Korr_result_logical(changed, "changed");
        Korr_end_of_arguments();
        int code = StepBody(driver, angle, axisCount, axisNames, valueCount, axisValues, crashCount, crashes, changed);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

int Delete(tag_t driver)
{
    EnsureInitialised();
    try {
        Korr_start_call(s_driver, "Delete", &ReplayDelete);
        Korr_this(driver);
        Korr_end_of_arguments();
        int code = DeleteBody(driver);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, Source, __LINE__);
    }
}

void ReplayCreateDriver(Call& call)
{
    // Slots follow the order in which the wrapper declares its arguments, inputs and results
    // together: setup is 0 and driver is 1. Changing the order there means changing the indices
    // here.
    call.SetCode(CreateDriver(call.InPtr<OM::Object>(0), call.ResultTag(1)));
}
void ReplayAddChecker(Call& call)
{
    // The driver comes from ThisTag and takes no slot, so the first declared argument is still
    // number 0.
    call.SetCode(AddChecker(call.ThisTag(), call.InString(0)));
}
void ReplaySetStepSize(Call& call)
{
    call.SetCode(SetStepSize(call.ThisTag(), call.InDouble(0)));
}
void ReplaySetAngle(Call& call)
{
    call.SetCode(SetAngle(call.ThisTag(), call.InDouble(0)));
}
void ReplayStep(Call& call)
{
    call.SetCode(Step(call.ThisTag(), call.ResultDouble(0), call.ResultCount(1), call.ResultStringArray(1),
                      call.ResultCount(2), call.ResultDoubleArray(2), call.ResultCount(3), call.ResultStringArray(3),
                      call.ResultLogical(4)));
}
void ReplayDelete(Call& call)
{
    call.SetCode(Delete(call.ThisTag()));
}

// ---- Interface implementations -----------------------------------------------------------------------

template <bool Journalled>
class DriverImpl final : public ISimulationDriverInterface {
public:
    std::uint32_t GetInterfaceHash() const override { return Hash; }
    int CreateDriver(OM::Object* setup, tag_t* driver) const override
    {
        // The Korr:: qualifier is needed because the member of the same name hides the namespace
        // function; without it the call would find this method again.
        return Journalled ? Korr::CreateDriver(setup, driver) : CreateDriverBody(setup, driver);
    }
    int AddCollisionStateChecker(tag_t driver, const char* collisionModel) const override
    {
        return Journalled ? AddChecker(driver, collisionModel) : AddCheckerBody(driver, collisionModel);
    }
    int SetStepSize(tag_t driver, double degrees) const override
    {
        return Journalled ? Korr::SetStepSize(driver, degrees) : SetStepSizeBody(driver, degrees);
    }
    int SetAngle(tag_t driver, double degrees) const override
    {
        return Journalled ? Korr::SetAngle(driver, degrees) : SetAngleBody(driver, degrees);
    }
    int Step(tag_t driver, double* angle, int* axisCount, char*** axisNames, int* valueCount, double** axisValues,
             int* crashCount, char*** crashes, bool* changed) const override
    {
        if (Journalled)
            return Korr::Step(driver, angle, axisCount, axisNames, valueCount, axisValues, crashCount, crashes, changed);
        *axisCount = *valueCount = *crashCount = 0;
        *axisNames = *crashes = nullptr;
        *axisValues = nullptr;
        // This route has no try block, so an exception from the provider passes through to the
        // caller.
        return StepBody(driver, angle, axisCount, axisNames, valueCount, axisValues, crashCount, crashes, changed);
    }
    int Delete(tag_t driver) const override { return Journalled ? Korr::Delete(driver) : DeleteBody(driver); }
};

DriverImpl<true> s_journalled;
DriverImpl<false> s_unjournalled;

// Both class names share one initialise function, and its guard makes whichever call comes second
// a no-op.
FileInitializer s_simulationFile(SimulationClassName, &InitializeClass, &DestroyClass);
FileInitializer s_driverFile(SimulationDriverClassName, &InitializeClass, &DestroyClass);
// Both class names are given the same pair of objects, since one interface serves the two classes.
ClassInitializer s_simulationInterfaces(SimulationClassName, &s_journalled, &s_unjournalled);
ClassInitializer s_driverInterfaces(SimulationDriverClassName, &s_journalled, &s_unjournalled);

void InitializeClass()
{
    if (s_initialised)
        return;
    // Set before the work starts, so a nested call during the set-up returns at once instead of
    // creating the classes twice.
    s_initialised = true;
    InitializeHostAutomation();
    s_simulation = Korr_create_class(SimulationClassName, ObjectClassName);
    s_driver = Korr_create_class(SimulationDriverClassName, VornObjectClassName);
    // Looked up first and created only if absent, unlike the two classes above, which are created
    // outright.
    s_setup = Korr_lookup_or_create_class(SimulationSetupClassName);
    Korr_register_replay_function(SimulationClassName, CallKind::Method, "CreateDriver", 0, nullptr, &ReplayCreateDriver);
    // The member names repeat the strings the wrappers pass to Korr_start_call; keep the two in
    // step when renaming or adding a method.
    struct Entry {
        const char* member;
        ReplayFunction replay;
    } const members[] = {{"AddCollisionStateChecker", &ReplayAddChecker},
                         {"SetStepSize", &ReplaySetStepSize},
                         {"SetAngle", &ReplaySetAngle},
                         {"Step", &ReplayStep},
                         {"Delete", &ReplayDelete}};
    for (Entry const& entry : members)
        Korr_register_replay_function(SimulationDriverClassName, CallKind::Method, entry.member, 0, nullptr, entry.replay);
}

}  // namespace

void RegisterSimulationProvider(ISimulationProvider const* provider)
{
    s_provider = provider;
}

void WithdrawSimulationProvider(ISimulationProvider const* provider)
{
    // With A registered and then B, withdrawing A changes nothing and B stays in use; withdrawing
    // B leaves no provider, as A is not restored.
    if (s_provider == provider)
        s_provider = nullptr;
}

}  // namespace Velk::Korr
