#pragma once
// The page's door into the program: the method list its forms are made from, the key filter
// and length rule of its fields, and one case run through the runner, each as a JSON text.
// Plain C++ here, so that the native tests call exactly what the page calls; WebMain.cpp
// exports it to JavaScript.
#include <memory>
#include <string>
#include <vector>

#include "gridform/GridMethods.h"
#include "methods/Method.h"

namespace tarnwick::web {

// Every method with what a form needs of each input: key, caption, rule, whether required and
// whether part of the control data, the words of a choice; "form": false for a method whose
// inputs are read from files and which has no grid (the page has no form for it), "limits" for
// one whose report follows the choice of limits. A method entered in the item grid and the
// matrix has "grid": its fields (caption, default text, offered values), its choices, the
// grid's column captions and most rows, the cells' lengths and the grid's messages; null for
// the others. Beside them the fields' length, the notes' caption and the choice of limits'
// captions.
std::string FormsJson();

// The key filter: {"ok": true} for a key a numeric field takes, else {"ok": false, "message"}.
std::string KeyJson(char32_t key);

// The six-character rule of a typed field: {"text": the text kept, "message": the warning or ""}.
std::string LengthJson(const std::string& text);

// A text pasted or dropped at [start, end) of the field's `current` text: {"ok": true, "text":
// the field's new text} or {"ok": false, "message"} (refused whole: the field stays as it is).
std::string InsertJson(const std::string& current, std::size_t start, std::size_t end, const std::string& text);

// The grid's rows for the texts of a grid method's fields: {"rows": [{"caption", "role"}]},
// none while the fields give no valid shape (the page then keeps the rows it shows).
std::string GridRowsJson(const std::string& method, const std::string& fields);

// A block pasted into the grid of a grid method at (top, left) of the rows of these captions:
// {"ok": true, "cells": [{"row", "column", "text"}]} or {"ok": false, "message"} (nothing
// changes); a blank text gives no cells.
std::string GridPasteJson(const std::string& method, const std::string& captions, int top, int left,
                          const std::string& text);

// The variables' names of the rows of these captions and typed names, as the matrix shows them.
std::string GridNamesJson(const std::string& captions, const std::string& names);

// A block or a whole matrix pasted at (top, left) into the matrix of the rows of these captions
// and typed names: {"ok": true, "cells": [{"row", "column", "text"}]} (the cells below the
// diagonal it fills) or {"ok": false, "message"}.
std::string MatrixPasteJson(const std::string& captions, const std::string& names, int top, int left,
                            const std::string& text);

// The question Clear Data asks of a grid method's rows (in use and kept out of use, each
// [name, mean, SD, value]) and correlations' texts: {"question"}, "" when they are all blank.
std::string ClearQuestionJson(const std::string& rows, const std::string& correlations);

// The computations of one page: one generator stream, which each computation continues
// where the last one stopped, as the desktop's do (the first starts at the fixed seeds), and
// the storage the runner lends to each.
class Session {
public:
    // One case of method `name`: `request` is {"texts": [...], "area_has_lines": bool,
    // "limits": 0|1|2, "notes": [...]}. The answer: {"ok": false, "field", "key", "message"}
    // for a refused input; {"ok": false, "fatal"} for a case without a report; else {"ok": true,
    // "lines": the report's lines, "missing", "json": the one JSON object of the run, "svg": the
    // chart that goes below the report (the battery's profile, a power case's curve) or ""}.
    // A grid method's request is {"fields": [...], "choices": [...], "rows": [[name, mean, SD,
    // value], ...], "matrix": [[], [r21], [r31, r32], ...], "area_has_lines", "notes"}; its
    // refusal {"ok": false, "message", "field" (1-based, 0: none), "row", "column" (-1: none),
    // "in_matrix", "matrix_row", "matrix_column"}.
    std::string Run(const std::string& name, const std::string& request);
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    std::string RunGrid(GridMethod& grid, const std::string& request);

    std::vector<std::unique_ptr<GridMethod>> grids_;
    distrib::UniformStream stream_;
    methods::CaseBuffers buffers_;
};

// A message as a page shows it: the desktop's line breaks ('\r') as line ends.
std::string PageMessage(const std::string& message);

} // namespace tarnwick::web
