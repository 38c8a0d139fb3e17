#pragma once
// What a worksheet keeps for the next patient: the control sample's field texts, the item
// grid's rows and the correlations, in the control-data file (ControlData.h), read back at
// start-up, written after an accepted Compute, erased by Clear Data.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/InputField.h"
#include "controldata/ControlData.h"
#include "matrix/CorrelationMatrix.h"
#include "common/ExeFolder.h"

namespace tarnwick {

inline constexpr const char* kControlDataNotKept = "The control data could not be kept for the next start in ";

// What one Compute keeps: the texts of the fields kept (the others ""), and for a worksheet
// with the item grid its rows (the patient's values left out) and the strict lower triangle
// of the correlation matrix, row by row.
struct ControlDataSet {
    std::array<std::string, kInputFieldCount> Fields;
    bool HasGrid = false;
    std::vector<GridRowTexts> Rows;
    std::vector<std::string> Triangle;
};

class ControlDataStore {
public:
    // The files of `paths`; `makeSaveFolder` when the file Compute writes lies in a folder of
    // the program's own that may not exist yet (the user's configuration folder).
    ControlDataStore(ControlDataPaths paths, bool makeSaveFolder);

    const ControlDataPaths& Paths() const { return paths_; }

    // The first `count` fields' texts as the fields show them, read from the start-up file;
    // empty when there is none. Error is the message to show when the file is there but
    // cannot be read or holds no valid set: the worksheet then starts without them.
    struct Fields {
        std::vector<std::string> Texts;
        std::string Error;
    };
    Fields LoadFields(int count);

    // After LoadFields: the grid's `rows` rows (names, means and SDs; the patient's values
    // empty) and, for two rows or more, their correlations, which follow the first
    // `fieldTokens` tokens of the same file. Error as above: half a set is no set.
    struct Grid {
        std::vector<GridRowTexts> Rows;
        std::optional<matrix::CorrelationMatrix> Matrix;
        std::string Error;
    };
    Grid LoadGrid(int fieldTokens, int rows) const;

    // Writes `data` in place of the file, so that a failure leaves the old one. "" when
    // written, else the message to show.
    std::string Save(const ControlDataSet& data) const;

    // Removes the file Compute writes (a folder of that name is left alone).
    void Erase() const;

private:
    std::string ReadFailure(const std::string& reason) const;

    ControlDataPaths paths_;
    bool makeSaveFolder_;
    std::string bytes_; // the start-up file, as LoadFields read it
};

} // namespace tarnwick
