// The older default collision manager's built-in table of object kinds that collide, written once as
// data in its compact form: each row names class a and class b, the operation offset d (a's operation
// index minus b's) and the subtypes of a, each of which pairs with every subtype of b listed. A row
// whose class is "motion" stands for each of the four motion classes. ExpandDefaultCollisionPairTable
// turns the rows into the 373 keys.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace Velk::Tarvic::DefaultCollisionPairTable {

/// One key of the table by class name: a's class and subtype, b's class and subtype, the offset d.
struct NamedKey {
    std::string classA;
    int subtypeA = 0;
    std::string classB;
    int subtypeB = 0;
    int offset = 0;

    friend auto operator<=>(NamedKey const&, NamedKey const&) = default;
};

/// The rows expanded into keys, in row order (motion rows once per motion class, the combinations of two
/// motion classes once per pair of classes in the order LinearCam, RotaryCam, HydraulicLifter, UserMotion).
std::vector<NamedKey> ExpandDefaultCollisionPairTable();

}  // namespace Velk::Tarvic::DefaultCollisionPairTable
