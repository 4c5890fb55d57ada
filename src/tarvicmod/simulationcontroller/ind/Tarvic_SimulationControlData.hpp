// The older control data model: a part's list of control columns, one per kinematic axis, each with a
// value per whole degree of one press cycle, and their exchange with a temporary CSV file.
//
// Nothing in the module creates or calls these objects any more; parts saved with them still hold them
// (the simulation controller's legacy reference), and other host modules use them through
// IControlledAxesData and IAxisControlData.
//
// Invariant: after every operation of this class the list of columns holds no null entry (it is
// compacted first, so entries cleared by a deletion elsewhere do not linger).
#pragma once

#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlledAxesData.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace Velk::Tarvic {

/// Message numbers of the control data file exchange.
enum ControlDataMessages : int {
    /// The import could not open or read the file.
    TVC_CONTROL_DATA_FILE_UNREADABLE = 80000281,
    /// The import refused the file's content.
    TVC_CONTROL_DATA_FILE_INVALID = 80000282,
    /// The export could not write its file.
    TVC_CONTROL_DATA_FILE_UNWRITABLE = 80000283,
    /// The export refused a column whose axis name the import would not read back as that name.
    TVC_CONTROL_DATA_NAME_NOT_EXPORTABLE = 80000284,
};

VELK_OM_CLASS_ID(SimulationControlData);

class SimulationControlData : public ControlledAxesData {
    VELK_OM_CLASS(SimulationControlData, ControlledAxesData)
public:
    VELK_OM_ATTRIBUTE_ID(m_controlColumns);
    VELK_OM_ATTRIBUTE_ID(m_interimData);
    VELK_OM_ATTRIBUTE_ID(m_strokesPerMinute);
    VELK_OM_ATTRIBUTE_ID(m_rootKimComp);
    VELK_OM_ATTRIBUTE_ID(m_currentAngle);
    VELK_OM_ATTRIBUTE_ID(m_stepSize);

    // The axes, looked up by name without regard to case; the first column of the name in list order
    // answers. Pointers handed out are valid until the column is removed from the list or deleted.

    IAxisControlData* GetAxisControlData(UString const& name) override;
    std::vector<UString> GetControlledAxisNames() const override;
    double GetSynchronizedAxisValue(UString const& name, double angle) const override;
    /// 360.0.
    double GetMaxAngle() const override { return 360.0; }
    /// 1.
    std::uint64_t GetNumberOfCycles() const override { return 1; }
    bool HasAxisControlData(UString const& name) const override { return GetControlColumnByName(name) != nullptr; }
    /// Removes the column of the name and logs it for deletion; nothing when there is none.
    void DeleteAxisControlData(UString const& name) override;
    void DeleteAllAxisControlData() override { RemoveAllControlColumns(); }
    /// The column of the name, else a new one with 360 zero values and signal words.
    IAxisControlData* CreateAxisControlData(UString const& name) override;
    /// Null when no column is named from; the source itself when from equals to exactly; else the
    /// source's values and signal words are copied into the column named to (from and to differing only
    /// in case copy the column onto itself), which is made when there is none. Returns the target.
    IAxisControlData* CloneAxisControlData(UString const& from, UString const& to) override;
    /// Null when no column is named from. Otherwise, when to differs from from, every other column named
    /// to is removed and logged for deletion and the source is renamed to. Returns the source.
    IAxisControlData* MoveAxisControlData(UString const& from, UString const& to) override;

    /// Replaces the columns with those of a file in the format CreateTempCsvFile writes: a header line
    /// whose fields name one column each (a blank first field stands above the row numbers and names
    /// none), then at most 360 rows of values by header position. The file is read and checked in full
    /// before anything changes: false, with the columns as they were and the reason reported as a severe
    /// error (80000281 or 80000282), when the file cannot be read, a header field after the first is
    /// blank (a column without a name would be lost), a row ends before the last header position, or a
    /// field is longer than 2048 characters.
    bool InitializeFromCsvFile(UString const& path);
    /// Writes the columns to a new file "TVC_<unique name>.csv" in the host's temporary directory and
    /// returns its path; "" (and no file) with fewer than two columns, when an axis name would not read
    /// back as itself (blank, or holding ',', a line feed, a quote, an apostrophe, a control character,
    /// or blanks at either end; reported as severe error 80000284), or when the file cannot be written
    /// (reported as severe error 80000283). What the export writes, the import reads back as the same
    /// columns.
    /// @throws the index-out-of-range error, before any file is made, when a column has fewer values
    ///         than the first.
    UString CreateTempCsvFile();
    /// Compacts the list, then appends a new column with the values and signal words; returns it.
    ControlColumn* AddControlColumn(UString const& name, std::span<double const, ControlColumn::ColumnLength> values,
                                    std::span<std::uint64_t const, ControlColumn::ColumnLength> signals);
    /// Null for an empty name; else the first column in list order whose axis name equals name without
    /// regard to case; null when none.
    ControlColumn* GetControlColumnByName(UString const& name) const;
    /// Clears the first entry that holds column and, when deleteColumn is true, logs the column for
    /// deletion; then compacts the list. Nothing for null.
    void RemoveControlColumn(ControlColumn* column, bool deleteColumn);
    /// Logs every column for deletion and empties the list.
    void RemoveAllControlColumns();
    /// Moves the set entries to the front, in their order, and cuts the list to their number.
    void CompressControlColumns();

    /// @throws the index-out-of-range error for an index outside the list.
    ControlColumn* GetControlColumn(int index) const { return OM::Pattern::GetReferenceElement<ControlColumn>(m_controlColumns, index); }
    int GetControlColumnsLength() const { return m_controlColumns.GetLength(); }
    /// index == length appends one entry; beyond it raises the index-out-of-range error.
    void SetControlColumn(int index, ControlColumn* column)
    {
        OM::Pattern::SetElement(this, m_controlColumnsAttId, m_controlColumns, index, column);
    }
    /// New entries are null. @throws the index-out-of-range error for a negative length.
    void SetControlColumnsLength(int length);

    double GetCurrentAngle() const { return m_currentAngle; }
    void SetCurrentAngle(double angle) { OM::Pattern::SetValue(this, m_currentAngleAttId, m_currentAngle, angle); }
    double GetStepSize() const { return m_stepSize; }
    void SetStepSize(double step) { OM::Pattern::SetValue(this, m_stepSizeAttId, m_stepSize, step); }
    double GetStrokesPerMinute() const { return m_strokesPerMinute; }
    void SetStrokesPerMinute(double rate) { OM::Pattern::SetValue(this, m_strokesPerMinuteAttId, m_strokesPerMinute, rate); }
    /// The host kinematic component at the root of the axes, or null.
    OM::Object* GetRootKimComp() const { return m_rootKimComp; }
    void SetRootKimComp(OM::Object* component) { OM::Pattern::SetReference(this, m_rootKimCompAttId, component); }

private:
    OM::PointerVla m_controlColumns;
    OM::PointerVla m_interimData;  // carried for stored parts; nothing reads or writes it
    double m_strokesPerMinute = 0.0;
    OM::Object* m_rootKimComp = nullptr;
    double m_currentAngle = 0.0;
    double m_stepSize = 1.0;
};

class SimulationControlDataFactory {
public:
    /// A new, empty control data in the part of owner (a part holds itself).
    static SimulationControlData* Instance(OM::Object const* owner);
};

}  // namespace Velk::Tarvic
