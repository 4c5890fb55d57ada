// A closer look at one crash with the solid kernel: the exact bodies of both elements, copied into the
// kernel where the crash found them, their minimum distance with the two nearest points and, when they
// touch or penetrate, the bodies of their intersection with its volume and area.
//
// All results are in part units, whatever units the kernel works in (the host's kernel scale record).
// The analyzer is transient; host modules make one on demand for a crash they want to look at.
#pragma once

#include "geometry/Velk_Math.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/utilities/ind/Tarvic_IErrorTrackerItem.hpp"

#include <vector>

namespace Velk::Tarvic {

class CollisionCrash;
class ErrorTracker;

/// A problem found by crash analysis; always severity 1.
class CollisionCrashAnalyzerErrorTracker : public IErrorTrackerItem {
public:
    CollisionCrashAnalyzerErrorTracker(UString mainMessage, UString detailMessage);
    int GetSeverity() const override { return 1; }
    UString GetMainMessage() const override { return m_mainMessage; }
    UString GetDetailMessage() const override { return m_detailMessage; }

private:
    UString m_mainMessage;
    UString m_detailMessage;
};

VELK_OM_CLASS_ID(CollisionCrashAnalyzer);

class CollisionCrashAnalyzer : public OM::TaggedObject {
    VELK_OM_CLASS(CollisionCrashAnalyzer, OM::TaggedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_intersectionVolume);
    VELK_OM_ATTRIBUTE_ID(m_intersectionArea);
    VELK_OM_ATTRIBUTE_ID(m_firstPeerPoint);
    VELK_OM_ATTRIBUTE_ID(m_secondPeerPoint);
    VELK_OM_ATTRIBUTE_ID(m_crash);
    VELK_OM_ATTRIBUTE_ID(m_intersectionBodies);

    /// Runs the analysis, replacing earlier results. Problems go to errorTracker (may be null: then they
    /// are not reported): a side without analyzable geometry, light-weight geometry left out, and an
    /// intersection that the kernel could not compute. No kernel failure passes out of here as an error
    /// once the kernel copies exist: the copies are deleted and the error passes on.
    void Execute(ErrorTracker* errorTracker);
    /// Volume and area 0, intersection bodies deleted in the kernel. Peer points stay.
    void Reset();

    double GetIntersectionVolume() const { return m_intersectionVolume; }
    double GetIntersectionArea() const { return m_intersectionArea; }
    void GetFirstPeerPoint(Math::Point3& point) const;
    void GetSecondPeerPoint(Math::Point3& point) const;
    /// Kernel tags of the intersection bodies: the sheets, then the solids. Valid until the next
    /// Execute or Reset, which delete them.
    std::vector<int> GetIntersectionBodies() const;
    CollisionCrash* GetCrash() const;

    /// Deletes the intersection bodies in the kernel, then the base clean-up.
    void cascade_destroy() override;

private:
    friend class CollisionCrashAnalyzerFactory;

    double m_intersectionVolume = 0.0;
    double m_intersectionArea = 0.0;
    OM::FixedArray<double, 3> m_firstPeerPoint{};
    OM::FixedArray<double, 3> m_secondPeerPoint{};
    OM::Object* m_crash = nullptr;
    OM::Vla<int> m_intersectionBodies;
};

class CollisionCrashAnalyzerFactory {
public:
    /// An analyzer in the crash's part for the crash, without results.
    static CollisionCrashAnalyzer* CreateFromCrash(CollisionCrash& crash);
};

}  // namespace Velk::Tarvic
