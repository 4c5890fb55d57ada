// The import of controller curves: a curve CSV file (a first row of column names, one column of values
// per axis) turned into the axis control columns of those names in the part's control item manager.
//
// Each column of the file replaces the values of the axis control column with the same reference name,
// which stays in its control unit; a name the manager does not hold yet gets a new column, placed in the
// controller's default unit and reported to the builder's error tracker. Columns the file does not name
// are left as they are. The values of a column are spread over the whole control domain of its unit.
//
// A commit changes all of the named columns or none: a file that cannot be read, or a column that
// cannot be placed, leaves the manager and the controller as they were.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "update/Velk_Builder.hpp"

#include "tarvicmod/utilities/ind/Tarvic_ErrorTracker.hpp"

#include <memory>
#include <vector>

namespace Velk::Tarvic {

class ControlItemManager;
class IMotionCurveAxisController;

/// Message numbers of the motion curves import.
enum MotionCurvesMessages : int {
    /// The builder has no control item manager.
    MOTION_CURVES_no_control_item_manager = 80000144,
    /// The controller has no control unit for an axis.
    MOTION_CURVES_no_control_unit = 80000147,
    /// The builder has no controller.
    MOTION_CURVES_no_controller = 80000150,
    /// Reported (not raised): a column named no axis the controller knew, so a new axis was made for it.
    MOTION_CURVES_new_axis = 80000192,
    /// A column names an axis of the controller that takes no curve (a machine adjustment's value).
    MOTION_CURVES_axis_takes_no_curve = 80000193,
};

VELK_OM_CLASS_ID(MotionCurvesBuilder);

class MotionCurvesBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(MotionCurvesBuilder, KRX_BUILDER)
public:
    VELK_OM_ATTRIBUTE_ID(m_curveFile);
    VELK_OM_ATTRIBUTE_ID(m_errors);
    VELK_OM_ATTRIBUTE_ID(m_controller);

    /// Binds the builder to part, makes its object the control item manager, gives it a new empty error
    /// tracker and stores the controller.
    void InitCreate(PART_part* part, ControlItemManager* manager, IMotionCurveAxisController* controller);

    /// The path of the CSV file; empty when unset.
    UString GetCurveFile() const;
    void SetCurveFile(UString const& path);

    /// The controller face that places axes in control units; null when unset or when its object was
    /// deleted.
    IMotionCurveAxisController* GetController() const;
    void SetController(IMotionCurveAxisController* controller);

    /// The tracker that collects the import's reports. The builder owns every tracker it is given and
    /// frees them with itself; a caller reads the reports before it destroys the builder.
    ErrorTracker* GetErrors() const { return m_errors; }
    void SetErrors(ErrorTracker* errors);

    /// The control item manager.
    ControlItemManager* GetObject() const;

    /// 0, or in this order: 1020005 (no file given), 1020001 (file missing), 1020009 (not readable),
    /// 80000150 (no controller).
    int validate_nothrow() override;
    /// Reads the file and installs its columns in byte-wise order of their names; returns 0.
    /// @throws the errors of the CSV reader (1020005, 1020014, 1020023, ...), 80000144 without a control
    ///         item manager, 80000150 without a controller, 80000147 when the controller has no unit for
    ///         an axis, 80000135 for a unit whose control domain is below one cycle, and the controller's
    ///         own errors; after any of them nothing is changed.
    tag_t commit() override;

    /// "VornOpen.Tarvic.MotionCurvesBuilder", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    void cascade_destroy() override;

private:
    void ImportColumns();

    OM::String m_curveFile;
    ErrorTracker* m_errors = nullptr;
    OM::Object* m_controller = nullptr;
    // Every tracker m_errors ever pointed to. The pointer itself is undo-logged, so an undo can bring back
    // an earlier tracker: none is freed before the builder's memory is.
    std::vector<std::unique_ptr<ErrorTracker>> m_ownedTrackers;
};

class MotionCurvesBuilderFactory {
public:
    /// A new builder for part, editing manager through controller.
    static MotionCurvesBuilder* Create(PART_part* part, ControlItemManager* manager,
                                       IMotionCurveAxisController* controller);
};

}  // namespace Velk::Tarvic
