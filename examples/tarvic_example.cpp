// The main example: the furthest end-to-end run that the built parts of the system allow. For now it
// makes a part with objects of every attribute kind, saves it, loads it into a fresh session and prints
// what it loaded.
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_PartFile.hpp"

#include <filesystem>
#include <iostream>

namespace Velk::Example {

// Builds three linked stations in a part, saves the part, resets the session, loads the file again
// and prints the stations it finds, so the output shows which values came through the file.
// Setters pass their values to object manager functions instead of assigning members, and the
// registration below the class describes the same attributes to the object manager by number, type
// and default. Print turns the references and tags it reads back into display names. Saving must
// come before the reset, and after the reset everything is reached from the loaded part.
VELK_OM_CLASS_ID(Station);

/// A press-line station with one attribute of every kind the object manager stores.
class Station : public OM::VersionedObject {
    VELK_OM_CLASS(Station, OM::VersionedObject)
public:
    // These lines supply the ids that the setters name, such as m_indexAttId. A new attribute
    // needs an id here, an entry in the registration and, unless it is optional, a data member.
    VELK_OM_ATTRIBUTE_ID(m_index);
    VELK_OM_ATTRIBUTE_ID(m_tolerance);
    VELK_OM_ATTRIBUTE_ID(m_classificationBits);
    VELK_OM_ATTRIBUTE_ID(m_body);
    VELK_OM_ATTRIBUTE_ID(m_displayName);
    VELK_OM_ATTRIBUTE_ID(m_curveFile);
    VELK_OM_ATTRIBUTE_ID(m_previous);
    VELK_OM_ATTRIBUTE_ID(m_neighbours);
    VELK_OM_ATTRIBUTE_ID(m_tools);
    VELK_OM_ATTRIBUTE_ID(m_strokeAngles);
    VELK_OM_ATTRIBUTE_ID(m_placement);
    VELK_OM_ATTRIBUTE_ID(m_notifiers);
    VELK_OM_ATTRIBUTE_ID(m_precision);
    VELK_OM_ATTRIBUTE_ID(m_stepCount);
    // Station::Create, which main calls with a part's tag, runs InitCreate on the new station with
    // that tag.
    VELK_OM_FACTORY_METHOD(Station, Create, InitCreate)
    void InitCreate(tag_t part) { init_object(OM::TagToPointer(part)); }

    void SetIndex(int index) { OM::Pattern::SetValue(this, m_indexAttId, m_index, index); }
    void SetTolerance(double t) { OM::Pattern::SetValue(this, m_toleranceAttId, m_tolerance, t); }
    void SetClassificationBits(std::uint64_t b) { OM::Pattern::SetValue(this, m_classificationBitsAttId, m_classificationBits, b); }
    void SetBody(tag_t body) { OM::Pattern::SetValue(this, m_bodyAttId, m_body, body); }
    void SetDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_displayNameAttId, name); }
    void SetCurveFile(const char* file) { OM::Pattern::SetBytes(this, m_curveFileAttId, file); }
    void SetPrevious(Station* previous) { OM::Pattern::SetReference(this, m_previousAttId, previous); }
    bool AddNeighbour(Station const* s) { return OM::Pattern::AddLink(this, m_neighboursAttId, s); }
    bool AddTool(Station const* s) { return OM::Pattern::AddLink(this, m_toolsAttId, s); }
    void SetStrokeAngle(int i, double a) { OM::Pattern::SetElement(this, m_strokeAnglesAttId, m_strokeAngles, i, a); }
    // The array has a fixed 16 elements, so i must be 0 to 15. Unlike the other setters, this one
    // passes no attribute id.
    void SetPlacement(int i, double v) { OM::Pattern::SetFixed(this, m_placement, i, v); }
    void SetNotifier(int i, tag_t t) { OM::Pattern::SetElement(this, m_notifiersAttId, m_notifiers, i, t); }
    // The class has no m_precision member. The value is reached by its attribute id alone, and a
    // station may have none.
    void SetPrecision(double p) { OM::SetOptionalDouble(this, m_precisionAttId, p); }
    void SetStepCount(int n) { OM::Pattern::SetValue(this, m_stepCountAttId, m_stepCount, n); }

    /// One line: every attribute, references by display name.
    void Print(std::ostream& out) const
    {
        // The cast is unchecked, so whatever is referenced must be a Station; a null reference
        // prints as "-".
        auto name = [](OM::Object* o) { return o ? static_cast<Station*>(o)->m_displayName.utf8() : "-"; };
        auto nameOfTag = [&](tag_t t) { return name(OM::TagToPointer(t)); };
        // std::hex stays set on the stream, so std::dec has to follow the bits: otherwise a later
        // step count of -1 would print as ffffffff.
        out << m_displayName.utf8() << ": index " << m_index << ", tolerance " << m_tolerance << ", bits 0x"
            << std::hex << m_classificationBits << std::dec << ", body " << nameOfTag(m_body) << ", curves '"
            << m_curveFile.GetChars() << "', previous " << name(m_previous) << ", neighbours [";
        for (OM::Object* s : m_neighbours)
            out << ' ' << name(s);
        out << " ], tools [";
        for (OM::Object* s : m_tools)
            out << ' ' << name(s);
        out << " ], angles [";
        for (double a : m_strokeAngles)
            out << ' ' << a;
        // Only element 3 of the placement is printed, the one main sets to 1500.
        out << " ], offset " << m_placement[3] << ", notifiers [";
        for (tag_t t : m_notifiers)
            out << ' ' << nameOfTag(t);
        out << " ], precision ";
        // Main gives a precision to the press only, so the other two stations have no value to
        // read and need this test.
        if (OM::HasOptionalValue(this, m_precisionAttId))
            out << OM::AskOptionalDouble(this, m_precisionAttId);
        else
            out << "absent";
        out << ", steps " << m_stepCount << " (transient)\n";
    }

private:
    int m_index = 0;
    double m_tolerance = 0.0;
    std::uint64_t m_classificationBits = 0;
    tag_t m_body = 0;
    OM::Utf8String m_displayName;
    OM::String m_curveFile;
    OM::Object* m_previous = nullptr;
    OM::LinkSet m_neighbours;
    // Same type as m_neighbours. That tools are owned and neighbours merely linked cannot be seen
    // here; the two differ only in their registration entries.
    OM::LinkSet m_tools;
    OM::Vla<double> m_strokeAngles;
    OM::FixedArray<double, 16> m_placement{};
    OM::TagVla m_notifiers;
    int m_stepCount = 0;
};

// The layouts of these arrays differ: default then limit, a limit alone, or a default alone. Each
// must stay with the registration entry written for it.
constexpr int kIndexDefaultAndLimit[] = {0, 0};
constexpr double kToleranceDefaultAndLimit[] = {0.5, 0.0};
constexpr double kPrecisionLimit[] = {0.0};
// Differs from the member's initial 0 and from the 42 set in main, so a printed -1 can only be
// this default.
constexpr int kStepCountDefault[] = {-1};

VELK_OM_REGISTER(Station, "Velk::Example::Station", 1000, 0x0, "Velk::OM::VersionedObject", "Velk::Example::Station",
                 1, VELK_OM_SIZE(Station), 123456790u,
                 VELK_OM_ATT(Station, m_index, 1001, 0x0, 0x3, 0x3, nullptr, kIndexDefaultAndLimit),
                 VELK_OM_ATT(Station, m_tolerance, 1002, 0x0, 0x6, 0x3, nullptr, kToleranceDefaultAndLimit),
                 VELK_OM_ATT(Station, m_classificationBits, 1003, 0x0, 0x16, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Station, m_body, 1004, 0x404000, 0x9, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Station, m_displayName, 1005, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Station, m_curveFile, 1006, 0x200, 0xd, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Station, m_previous, 1007, 0x404000, 0x4, 0x10000, "Velk::Example::Station", nullptr),
                 VELK_OM_ATT(Station, m_neighbours, 1008, 0x404000, 0x12, 0x10000, "Velk::Example::Station", nullptr),
                 VELK_OM_ATT(Station, m_tools, 1009, 0xc04000, 0x12, 0x10000, "Velk::Example::Station", nullptr),
                 VELK_OM_ATT(Station, m_strokeAngles, 1010, 0x200, 0xffff0006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Station, m_placement, 1011, 0x0, 0x100006, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Station, m_notifiers, 1012, 0x604200, 0xffff0009, 0x0, nullptr, nullptr),
                 VELK_OM_OPTIONAL_ATT(Station, m_precision, 1013, 0x4008000, 0x6, 0x2, nullptr, kPrecisionLimit),
                 VELK_OM_ATT(Station, m_stepCount, 0x80000000, 0x1, 0x3, 0x1, nullptr, kStepCountDefault),
                 VELK_OM_SYSTEM_ATT(Station, "om_opt_att_values", 0xC0000000 + 1000, 0x10000, 0x4, 0x10000,
                                    "Velk::OM::OptAttValue"));

}  // namespace Velk::Example

// The press gets a value for every attribute while the other two stations get only a name, so the
// output shows both set and unset attributes after a load.
int main()
{
    using namespace Velk;
    using Velk::Example::Station;
    std::string const path = (std::filesystem::temp_directory_path() / "tarvic_example.vprt").string();

    PART_part* line = Part::CreatePart("line");
    Station* destacker = Station::Create(line->GetTag());
    destacker->SetDisplayName("Destacker");
    Station* press = Station::Create(line->GetTag());
    // A hex escape takes in every hex digit that follows, so text added after \x9C belongs in a
    // separate literal.
    press->SetDisplayName("Presse 1 \xC3\x9C");  // UTF-8 survives the file
    Station* die = Station::Create(line->GetTag());
    die->SetDisplayName("Die");

    press->SetIndex(1);
    press->SetTolerance(0.25);
    // Sets bits 63 and 0, the two ends of the word, so a value cut to 32 bits or passed through a
    // double would print differently.
    press->SetClassificationBits(0x8000000000000001ull);
    press->SetBody(die->GetOMTag());
    press->SetCurveFile("curves/presse1.csv");
    press->SetPrevious(destacker);
    press->AddNeighbour(destacker);
    press->AddTool(die);  // owned: deleting the press would delete the die
    for (int i = 0; i < 4; ++i)
        press->SetStrokeAngle(i, 90.0 * i);
    press->SetPlacement(3, 1500.0);
    // The array starts empty and is filled from slot 0 upwards, as the stroke angles are with 0,
    // 90, 180 and 270.
    press->SetNotifier(0, destacker->GetOMTag());
    press->SetNotifier(1, die->GetOMTag());
    press->SetPrecision(0.001);
    press->SetStepCount(42);  // not stored: back at its default after the load
    Part::SavePart(*line, path);
    std::cout << "saved " << OM::ObjectsOfClass(line->GetTag(), Example::StationClassId).size() << " stations to "
              << path << "\n";

    // The pointers line, destacker, press and die belong to the session that ends here and are not
    // used below.
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    std::cout << "loaded part '" << loaded->GetName().utf8() << "' into a fresh session:\n";
    // Asking by class id is what makes the cast to Station valid.
    for (OM::Object* object : OM::ObjectsOfClass(loaded->GetTag(), Example::StationClassId))
        static_cast<Station*>(object)->Print(std::cout);
    std::filesystem::remove(path);
    return 0;
}
