// The main example: the furthest end-to-end run that the built parts of the system allow. For now it
// makes a part with objects of every attribute kind, saves it, loads it into a fresh session and prints
// what it loaded.
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_PartFile.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace Velk::Example {

VELK_OM_CLASS_ID(Station);

/// A small persistent class: a value, a string, a reference, an owned link set and an array.
class Station : public OM::VersionedObject {
    VELK_OM_CLASS(Station, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_index);
    VELK_OM_ATTRIBUTE_ID(m_displayName);
    VELK_OM_ATTRIBUTE_ID(m_previous);
    VELK_OM_ATTRIBUTE_ID(m_parts);
    VELK_OM_ATTRIBUTE_ID(m_strokeAngles);
    VELK_OM_FACTORY_METHOD(Station, Create, InitCreate)
    void InitCreate(tag_t part) { init_object(OM::TagToPointer(part)); }

    int GetIndex() const { return m_index; }
    void SetIndex(int index) { OM::Pattern::SetValue(this, m_indexAttId, m_index, index); }
    UString GetDisplayName() const { return m_displayName.GetUString(); }
    void SetDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_displayNameAttId, name); }
    Station* GetPrevious() const { return OM::Pattern::GetReference<Station>(m_previous); }
    void SetPrevious(Station* previous) { OM::Pattern::SetReference(this, m_previousAttId, previous); }
    bool AddPart(Station const* part) { return OM::Pattern::AddLink(this, m_partsAttId, part); }
    std::vector<Station*> GetParts() const { return OM::Pattern::List<Station>(m_parts); }
    int GetStrokeAnglesLength() const { return m_strokeAngles.GetLength(); }
    double GetStrokeAngle(int i) const { return OM::Pattern::GetElement(m_strokeAngles, i); }
    void SetStrokeAngle(int i, double a) { OM::Pattern::SetElement(this, m_strokeAnglesAttId, m_strokeAngles, i, a); }

private:
    int m_index = 0;
    OM::Utf8String m_displayName;
    OM::Object* m_previous = nullptr;
    OM::LinkSet m_parts;
    OM::Vla<double> m_strokeAngles;
};

constexpr int kIndexDefaultAndLimit[] = {0, 0};

VELK_OM_REGISTER(Station, "Velk::Example::Station", 1000, 0x0, "Velk::OM::VersionedObject", "Velk::Example::Station",
                 1, VELK_OM_SIZE(Station), 123456789u,
                 VELK_OM_ATT(Station, m_index, 1001, 0x0, 0x3, 0x3, nullptr, kIndexDefaultAndLimit),
                 VELK_OM_ATT(Station, m_displayName, 1002, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Station, m_previous, 1003, 0x404000, 0x4, 0x10000, "Velk::Example::Station", nullptr),
                 VELK_OM_ATT(Station, m_parts, 1004, 0xc04000, 0x12, 0x10000, "Velk::Example::Station", nullptr),
                 VELK_OM_ATT(Station, m_strokeAngles, 1005, 0x200, 0xffff0006, 0x0, nullptr, nullptr));

}  // namespace Velk::Example

int main()
{
    using namespace Velk;
    using Velk::Example::Station;
    std::string const path = (std::filesystem::temp_directory_path() / "tarvic_example.vprt").string();

    PART_part* line = Part::CreatePart("line");
    Station* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        Station* station = Station::Create(line->GetTag());
        station->SetIndex(i);
        station->SetDisplayName(i == 0 ? "Destacker" : "Presse " + std::to_string(i));
        station->SetPrevious(previous);
        for (int angle = 0; angle < 3; ++angle)
            station->SetStrokeAngle(angle, 120.0 * angle + 10.0 * i);
        if (previous)
            previous->AddPart(station);
        previous = station;
    }
    Part::SavePart(*line, path);
    std::cout << "saved " << OM::ObjectsOfClass(line->GetTag(), Example::StationClassId).size() << " stations to "
              << path << '\n';

    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    std::cout << "loaded part \"" << loaded->GetName() << "\":\n";
    for (OM::Object* object : BaseTypes::IteratorByClass(*loaded, Example::StationClassId)) {
        auto* station = static_cast<Station*>(object);
        std::cout << "  station " << station->GetIndex() << " \"" << station->GetDisplayName() << "\" after "
                  << (station->GetPrevious() ? station->GetPrevious()->GetDisplayName().utf8() : "nothing")
                  << ", owns " << station->GetParts().size() << ", angles";
        for (int i = 0; i < station->GetStrokeAnglesLength(); ++i)
            std::cout << ' ' << station->GetStrokeAngle(i);
        std::cout << '\n';
    }
    std::filesystem::remove(path);
    return 0;
}
