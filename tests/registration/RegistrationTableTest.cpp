// The registration of every module class against the table of registration values
// (tests/data/registration_table.csv).
#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string name, parent, schema;
    std::uint32_t classNumber, flags, perSchema, attributes, layout;
};

std::vector<Row> const& Table()
{
    static std::vector<Row> rows = [] {
        std::vector<Row> read;
        std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/tests/data/registration_table.csv");
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            std::vector<std::string> cells;
            std::stringstream fields(line);
            for (std::string cell; std::getline(fields, cell, ',');)
                cells.push_back(cell);
            EXPECT_EQ(cells.size(), 8u) << line;
            if (cells.size() != 8)
                continue;
            auto number = [](std::string const& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 0)); };
            read.push_back({cells[0], cells[1], cells[2], number(cells[3]), number(cells[4]), number(cells[5]),
                            number(cells[6]), number(cells[7])});
        }
        return read;
    }();
    return rows;
}

bool Transient(Row const& row) { return (row.flags & 0x1000) != 0; }

/// Rows whose classes are not written yet. Each one's registration is checked as soon as it exists, and
/// its name must then leave this list.
std::set<std::string> const kNotYetBuilt = {};

}  // namespace

// The table's own invariants, which catch typos in it.
TEST(RegistrationTable, TableIsConsistent)
{
    std::vector<Row> const& rows = Table();
    ASSERT_EQ(rows.size(), 99u);
    std::map<std::string, Row const*> byName;
    for (Row const& row : rows)
        EXPECT_TRUE(byName.emplace(row.name, &row).second) << row.name << " twice";
    std::set<std::string> const hostParents = {"Velk::OM::TaggedObject", "Velk::OM::VersionedObject", "Velk::KRX_BUILDER",
                                               "Velk::QV_storable_entity", "Velk::BaseTypes::ExtendedObject"};
    std::set<std::uint32_t> const persistentNumbers = {100, 200, 1000, 2000, 3000, 4000};
    std::map<std::string, std::uint32_t> perSchemaOf;
    int persistent = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.name.starts_with("Velk::Tarvic::"));
        EXPECT_TRUE(hostParents.count(row.parent) || byName.count(row.parent)) << row.parent;
        EXPECT_TRUE(byName.count(row.schema)) << row.schema;
        if (Transient(row)) {
            EXPECT_TRUE(row.flags == 0x1000 || row.flags == 0x1001);
            EXPECT_EQ(row.perSchema, 0u);
            EXPECT_EQ(row.layout, 0u);
            EXPECT_GE(row.classNumber, 0x80000000u);
            // The class number is 0x80000000 plus the next unused transient index; a non-undoable block
            // takes the last index itself.
            EXPECT_GE(row.classNumber - 0x80000000u + 1, row.attributes);
            EXPECT_EQ(row.schema, row.name);
            if (byName.count(row.parent)) {
                EXPECT_TRUE(Transient(*byName.at(row.parent))) << "a transient class under " << row.parent;
            }
        } else {
            ++persistent;
            EXPECT_TRUE(row.flags == 0 || row.flags == 1 || row.flags == 2);
            EXPECT_TRUE(persistentNumbers.count(row.classNumber)) << row.classNumber;
            EXPECT_GT(row.perSchema, 0u);
            EXPECT_NE(row.layout, 0u);
            if (row.attributes == 0) {
                EXPECT_EQ(row.layout, 46947589u);
            }
            auto [at, fresh] = perSchemaOf.emplace(row.schema, row.perSchema);
            EXPECT_EQ(at->second, row.perSchema) << "per-schema number of schema " << row.schema;
            EXPECT_FALSE(Transient(*byName.at(row.schema)));
        }
    }
    EXPECT_EQ(persistent, 62);
    // The schema class is the first of its schema: the smallest class number of the schema.
    for (Row const& row : rows) {
        if (!Transient(row)) {
            EXPECT_LE(byName.at(row.schema)->classNumber, row.classNumber) << row.name;
        }
    }
}

// Every row of the table is registered exactly once with the values of its row, and no module class is
// registered outside the table: a class that lost its registration fails here, whichever translation
// unit registers it.
TEST(RegistrationTable, EveryRowIsRegisteredOnceAsStored)
{
    std::vector<std::string> const registered = Velk::OM::RegisteredClassNames("Velk::Tarvic::");
    std::map<std::string, int> timesRegistered;
    for (std::string const& name : registered)
        ++timesRegistered[name];
    std::set<std::string> inTable;
    for (Row const& row : Table()) {
        std::string const& name = row.name;
        SCOPED_TRACE(name);
        inTable.insert(name);
        if (kNotYetBuilt.count(name)) {
            EXPECT_EQ(timesRegistered[name], 0) << "registered now: take it off the list of classes not yet built";
            continue;
        }
        EXPECT_EQ(timesRegistered[name], 1) << "registrations of a row";
        Velk::OM::ClassRecord const* record = Velk::OM::FindClassRecord(name);
        ASSERT_NE(record, nullptr) << "not registered";
        EXPECT_STREQ(OM_ask_class_name(Velk::OM::ClassIdOf(name)), name.c_str());
        EXPECT_EQ(record->parentName, row.parent);
        EXPECT_EQ(record->schemaName, row.schema);
        EXPECT_EQ(record->classNumber, row.classNumber);
        EXPECT_EQ(record->flags, row.flags);
        EXPECT_EQ(record->perSchemaNumber, row.perSchema);
        EXPECT_EQ(record->attributes.size(), row.attributes);
        EXPECT_EQ(record->layoutNumber, row.layout);
        EXPECT_TRUE(record->names.empty());
        EXPECT_TRUE(record->secondNames.empty());
        EXPECT_EQ(record->customProperties, nullptr);
        EXPECT_EQ(record->allocFunction, nullptr);
        EXPECT_NE(record->createCallback, nullptr);
        // Abstract classes and InterfaceObject have no object-size function.
        bool const sized = !(row.flags & 0x1) && name != "Velk::Tarvic::InterfaceObject";
        EXPECT_EQ(record->sizeFunction != nullptr, sized);
        for (Velk::OM::AttributeRecord const& attribute : record->attributes)
            EXPECT_EQ(attribute.classIdVariable, record->classIdVariable) << attribute.name;
    }
    for (auto const& [name, times] : timesRegistered)
        EXPECT_TRUE(inTable.count(name)) << name << " is registered but not in the registration table";
    EXPECT_EQ(registered.size(), Table().size() - kNotYetBuilt.size());
    EXPECT_TRUE(Velk::OM::RegistrationProblems().empty()) << Velk::OM::RegistrationProblems().front();
}
