// Which ordered pairs of press-line objects the rules of a set of default models qualify, without trying
// every pair. Each rule side is asked once per object; the objects that a side takes are grouped by
// operation index, so that the partners an object can have under a rule are found from the rule's station
// offset. The answers are those of DefaultCollisionModel::QualifiesForCollisionPair and GetClearance for
// the same objects.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Velk::Tarvic {

class CollisionPairFilter;
class DefaultCollisionModel;
class ICollisionClassificator;

class DefaultCollisionPairQualifier {
public:
    /// The rules of the models, and every object where usable is non-zero (the others take part in no
    /// pair). The objects' operation indexes and the rules' sides are read here, once.
    DefaultCollisionPairQualifier(std::vector<DefaultCollisionModel*> const& models,
                                  std::vector<ICollisionClassificator const*> const& objects,
                                  std::vector<char> const& usable);

    /// The objects j, ascending, other than i and usable, that some rule of some model may pair with
    /// object i in either order (a superset of those that RuleFor accepts).
    void CandidatesOf(std::size_t i, std::vector<std::size_t>& candidates) const;
    /// The first rule of the model (by its position in the constructor's list) that qualifies (i, j), or
    /// null: the model qualifies the pair exactly when there is one, and its clearance is that rule's.
    CollisionPairFilter const* RuleFor(std::size_t model, std::size_t i, std::size_t j) const;

private:
    /// The usable objects that one side of a rule takes, ascending, and grouped by operation index.
    struct Side {
        std::vector<std::size_t> all;
        std::unordered_map<int, std::vector<std::size_t>> byIndex;
        std::vector<std::size_t> outside;  // objects without an operation (a negative index)
        std::vector<char> takes;           // by object
    };
    struct Rule {
        CollisionPairFilter const* filter = nullptr;
        int stationOffset = 0;
        Side first;
        Side second;
    };

    static void AddPartners(Rule const& rule, Side const& side, int index, std::vector<std::size_t>& candidates);

    std::vector<int> m_indexes;
    std::vector<std::vector<Rule>> m_rules;  // by model, in link order; rules with a missing side left out
};

}  // namespace Velk::Tarvic
