/*
 * Finds the pairs that the rules of several models qualify without testing every object against
 * every other. The constructor reads the operation indexes and works out, per rule side, which
 * objects it takes. CandidatesOf then gathers possible partners of one object from these groups,
 * and RuleFor gives the exact answer per model. Objects and models are known by their positions in
 * the constructor's lists. The filters are held by plain pointer, so they must outlive the
 * qualifier, and later changes to rules or objects are not seen.
 */
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionPairQualifier.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterComponent.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ICollisionClassificator.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Velk::Tarvic {

// The vector usable is read at every object position, so it must be at least as long as objects.
DefaultCollisionPairQualifier::DefaultCollisionPairQualifier(std::vector<DefaultCollisionModel*> const& models,
                                                             std::vector<ICollisionClassificator const*> const& objects,
                                                             std::vector<char> const& usable)
{
    m_indexes.reserve(objects.size());
    for (ICollisionClassificator const* object : objects)
        m_indexes.push_back(object->AskOperationIndex());
    // A side that several rules share (a group of the definitions) is asked once per object.
    std::unordered_map<CollisionPairFilterComponent const*, Side> sides;
    // Keyed by the component's address. Only the first call for a component asks the objects;
    // later calls return the stored side.
    auto sideOf = [&](CollisionPairFilterComponent const& component) -> Side const& {
        auto [found, added] = sides.try_emplace(&component);
        Side& side = found->second;
        if (!added)
            return side;
        // Sized for all objects, so that takes can be read at any object position; unusable
        // objects stay 0 and therefore never pair.
        side.takes.assign(objects.size(), 0);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (!usable[i] || !component.QualifiesForCollisionPair(*objects[i]))
                continue;
            side.takes[i] = 1;
            side.all.push_back(i);
            if (m_indexes[i] < 0)
                side.outside.push_back(i);
            else
                side.byIndex[m_indexes[i]].push_back(i);
        }
        return side;
    };
    // One entry per model even when a model has no rules, because RuleFor looks up by model
    // position.
    m_rules.resize(models.size());
    for (std::size_t m = 0; m < models.size(); ++m) {
        for (CollisionPairFilter const* filter : models[m]->GetCollisionPairFiltersRange()) {
            CollisionPairFilterComponent const* first = filter->GetFisrtComponent();
            CollisionPairFilterComponent const* second = filter->GetSecondComponent();
            if (first == nullptr || second == nullptr)
                continue;  // qualifies nothing
            Rule& rule = m_rules[m].emplace_back();
            rule.filter = filter;
            rule.stationOffset = filter->GetStationOffset();
            // The side is copied into the rule, since the map of shared sides ends with the
            // constructor.
            rule.first = sideOf(*first);
            rule.second = sideOf(*second);
        }
    }
}

// Appends the objects on one side of a rule that an object with the given index might pair with on
// the other side. Duplicates are allowed here; CandidatesOf removes them.
void DefaultCollisionPairQualifier::AddPartners(Rule const& rule, Side const& side, int index,
                                                std::vector<std::size_t>& candidates)
{
    auto addAll = [&](std::vector<std::size_t> const& objects) {
        candidates.insert(candidates.end(), objects.begin(), objects.end());
    };
    auto addIndex = [&](long long partnerIndex) {
        // The sum is formed in 64 bits, so the range test comes before the cast to int. Index 0
        // with offset 1 gives 1 and -1, and -1 is dropped because negative indexes mean no
        // operation and are not in byIndex.
        if (partnerIndex < 0 || partnerIndex > INT_MAX)
            return;
        if (auto found = side.byIndex.find(static_cast<int>(partnerIndex)); found != side.byIndex.end())
            addAll(found->second);
    };
    // Offset -1 pairs objects of different operations: any partner may do.
    if (rule.stationOffset == -1) {
        addAll(side.all);
        return;
    }
    // Otherwise the indexes differ by the offset in either direction, and an object without an operation
    // counts as a difference of 0.
    long long const distance = std::llabs(static_cast<long long>(rule.stationOffset));
    // An object without an operation has a difference of 0 to every partner, so it matches the
    // whole side at offset 0 and nothing at any other offset.
    if (index < 0) {
        if (distance == 0)
            addAll(side.all);
        return;
    }
    // Index 30 with offset 1 looks up 31 and 29. At offset 0 both directions are the same index,
    // so it is looked up once and the objects without an operation are added instead.
    addIndex(index + distance);
    if (distance != 0)
        addIndex(index - distance);
    else
        addAll(side.outside);
}

void DefaultCollisionPairQualifier::CandidatesOf(std::size_t i, std::vector<std::size_t>& candidates) const
{
    candidates.clear();
    int const index = m_indexes[i];
    for (std::vector<Rule> const& rules : m_rules) {
        for (Rule const& rule : rules) {
            // An object may stand on either side of a rule, so both sides are tried, each time
            // against the opposite one.
            if (rule.first.takes[i])
                AddPartners(rule, rule.second, index, candidates);
            if (rule.second.takes[i])
                AddPartners(rule, rule.first, index, candidates);
        }
    }
    // Sorting has to come first, as unique drops only adjacent duplicates. The object itself is
    // removed last, because a rule whose two sides both take it would offer it as its own partner.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    candidates.erase(std::remove(candidates.begin(), candidates.end(), i), candidates.end());
}

CollisionPairFilter const* DefaultCollisionPairQualifier::RuleFor(std::size_t model, std::size_t i, std::size_t j) const
{
    for (Rule const& rule : m_rules[model]) {
        // The candidates ignore which model a rule belongs to and are only possible partners, so
        // the filter's own station test decides here, with i's index first and j's second.
        if (!rule.filter->PassesStationTest(m_indexes[i], m_indexes[j]))
            continue;
        if ((rule.first.takes[i] && rule.second.takes[j]) || (rule.first.takes[j] && rule.second.takes[i]))
            return rule.filter;
    }
    return nullptr;
}

}  // namespace Velk::Tarvic
