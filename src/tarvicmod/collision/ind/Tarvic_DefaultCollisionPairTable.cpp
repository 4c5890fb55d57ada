/*
 * Turns a compact table of colliding object kinds into a flat list of keys by class name. Each row
 * is multiplied out over its two subtype lists, and rows with a motion class also over the four
 * motion class names. The result follows row order and is built anew on each call. The tables are
 * built during static initialisation, so the expansion must not be called before this file's
 * statics exist.
 */
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionPairTable.hpp"

#include <span>

namespace Velk::Tarvic::DefaultCollisionPairTable {

namespace {

enum Kind { PG, MA, MP, Motion };

// One row stands for every combination of its subtypes: {PG, MA, 1, {0, 1, 2}, {0}} gives three
// keys, all with offset 1. Motion may stand in a only when it also stands in b, because the
// expansion has no branch for a motion class in a alone. Within one class at offset 0, a mixed
// pair is listed one way only: mount types 5 and 6 appear as (5, 6), not as (6, 5).
struct Row {
    Kind a;
    Kind b;
    int offset;
    std::vector<int> subtypesA;
    std::vector<int> subtypesB;
};

// Every mount type, NONE 0 to PRESSSTATIONPARTOUT 14.
const std::vector<int> kAllMountTypes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// clang-format off
const std::vector<Row> kRows{
    // press geometry with machine adjustment
    {PG, MA, 0, {0}, {0}},
    {PG, MA, 1, {0, 1, 2}, {0}},
    // press geometry with mount point
    {PG, MP, 0, {0}, kAllMountTypes},
    {PG, MP, 0, {1}, {0, 1, 3, 4, 7, 14}},
    {PG, MP, 0, {2}, {0, 2, 3, 4, 7, 14}},
    {PG, MP, 1, {0}, kAllMountTypes},
    {PG, MP, 1, {1, 2}, {0, 12, 13}},
    {PG, MP, 2, {0}, {12, 13}},
    // press geometry with each motion class
    {PG, Motion, 0, {0, 1, 2}, {0}},
    {PG, Motion, 1, {0, 1, 2}, {0}},
    // press geometry with press geometry
    {PG, PG, 1, {0}, {0, 1, 2}},
    {PG, PG, 2, {0}, {0}},
    // machine adjustment with machine adjustment, mount point, each motion class
    {MA, MA, 0, {0}, {0}},
    {MA, MA, 1, {0}, {0}},
    {MA, MA, 2, {0}, {0}},
    {MA, MP, 0, {0}, kAllMountTypes},
    {MA, MP, 1, {0}, kAllMountTypes},
    {MA, MP, 2, {0}, {11, 12}},
    {MA, Motion, 0, {0}, {0}},
    {MA, Motion, 1, {0}, {0}},
    // mount point with mount point
    {MP, MP, 0, {0}, kAllMountTypes},
    {MP, MP, 0, {1}, {1, 2, 3, 4, 7, 14}},
    {MP, MP, 0, {2}, {2, 3, 4, 7, 14}},
    {MP, MP, 0, {4}, {3, 4, 7, 14}},
    {MP, MP, 0, {3}, {3, 7, 14}},
    {MP, MP, 0, {5}, {5, 6}},
    {MP, MP, 0, {6}, {6}},
    {MP, MP, 0, {7}, {7, 14}},
    {MP, MP, 0, {14}, {14}},
    {MP, MP, 0, {8}, {8, 9}},
    {MP, MP, 0, {9}, {9}},
    {MP, MP, 0, {10}, {10, 11}},
    {MP, MP, 0, {11}, {11}},
    {MP, MP, 0, {12}, {12, 13}},
    {MP, MP, 0, {13}, {13}},
    {MP, MP, 1, {0}, kAllMountTypes},
    {MP, MP, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14}, {12, 13}},
    {MP, MP, 2, {12}, {12, 13}},
    {MP, MP, 2, {13}, {13}},
    // mount point with each motion class
    {MP, Motion, 0, kAllMountTypes, {0}},
    {MP, Motion, 1, kAllMountTypes, {0}},
    {MP, Motion, 2, {12, 13}, {0}},
    // motion class with motion class (each class with itself and with every later class)
    {Motion, Motion, 0, {0}, {0}},
    {Motion, Motion, 1, {0}, {0}},
    {Motion, Motion, 2, {0}, {0}},
};
// clang-format on

const std::vector<std::string> kMotionClasses{"Velk::Tarvic::LinearCam", "Velk::Tarvic::RotaryCam",
                                              "Velk::Tarvic::HydraulicLifter", "Velk::Tarvic::UserMotion"};

// Motion stands for four classes and so has no single name; the empty result is not reached from
// the expansion of the present rows.
std::string ClassName(Kind kind)
{
    switch (kind) {
    case PG: return "Velk::Tarvic::PressGeometry";
    case MA: return "Velk::Tarvic::MachineAdjustment";
    case MP: return "Velk::Tarvic::MountPoint";
    case Motion: break;
    }
    return {};
}

void AddKeys(Row const& row, std::string const& classA, std::string const& classB, std::vector<NamedKey>& keys)
{
    for (int subtypeA : row.subtypesA)
        for (int subtypeB : row.subtypesB)
            keys.push_back({classA, subtypeA, classB, subtypeB, row.offset});
}

}  // namespace

std::vector<NamedKey> ExpandDefaultCollisionPairTable()
{
    std::vector<NamedKey> keys;
    for (Row const& row : kRows) {
        // Starting j at i yields each combination of motion classes once, including a class with
        // itself: 4 + 3 + 2 + 1 = 10 keys for a row with one subtype on each side. Starting at 0
        // would add the reversed pairs.
        if (row.a == Motion && row.b == Motion) {
            for (std::size_t i = 0; i < kMotionClasses.size(); ++i)
                for (std::size_t j = i; j < kMotionClasses.size(); ++j)
                    AddKeys(row, kMotionClasses[i], kMotionClasses[j], keys);
        } else if (row.b == Motion) {
            // The row is repeated per motion class: {PG, Motion, 0, {0, 1, 2}, {0}} gives 3
            // subtypes times 4 classes, 12 keys. This test must follow the one for two motion
            // classes, which it would otherwise catch as well.
            for (std::string const& motion : kMotionClasses)
                AddKeys(row, ClassName(row.a), motion, keys);
        } else {
            AddKeys(row, ClassName(row.a), ClassName(row.b), keys);
        }
    }
    return keys;
}

}  // namespace Velk::Tarvic::DefaultCollisionPairTable
