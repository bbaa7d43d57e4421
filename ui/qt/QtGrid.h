// The table widget of a string grid (ui/Grid.h): a table view over the grid's rows whose cells
// are drawn as the form's style says; clicks, double clicks, pick lists and the row selection
// go back to the grid.
#pragma once

#include "ui/Grid.h"

class QWidget;

namespace tess {

QWidget* MakeStringGrid(TStringGrid& grid, QWidget* parent);

} // namespace tess
