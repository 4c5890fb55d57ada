// The press model tree of a press line without a press model definition: derived, in one traversal,
// from the classification names ("TVC_SYS", "TVC_OPER", ...) of the components of the line's kinematic
// model. Each object made is bound to the component it was made from.
#pragma once

#include "om/Velk_Object.hpp"

namespace Velk::Tarvic {

class KinematicModel;
class PressModelRoot;

class PressComponentParser {
public:
    /// tag: an object of the part the tree is made in (the part's SimulationSetup); model: the line's
    /// kinematic model, which must outlive the parser.
    PressComponentParser(tag_t tag, KinematicModel* model);

    /// On the first call walks the model and builds the tree (the first component visited becomes the
    /// root; the root is hung nowhere, the caller stores it); later calls return the same root. Null for
    /// a model without components.
    /// @throws host errors of object creation and attribute limits (they pass on). After an error the part
    ///         is unchanged.
    PressModelRoot* Parse();

    /// The faceting tolerance given to the cushion controls made (0.01 until set).
    double GetCamCollisionFacetingTolerance() const { return m_camCollisionFacetingTolerance; }
    void SetCamCollisionFacetingTolerance(double tolerance) { m_camCollisionFacetingTolerance = tolerance; }

private:
    PressModelRoot* m_pressModelRoot = nullptr;
    double m_camCollisionFacetingTolerance = 0.01;
    tag_t m_tag = 0;
    KinematicModel* m_model = nullptr;
};

}  // namespace Velk::Tarvic
