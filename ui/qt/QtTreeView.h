// The widget of a tree view (ui/TreeView.h): the items as a tree widget, each marked with its
// image index's colour; selecting, dragging an item onto another and the right-click menu go
// back to the control, which decides what is allowed and rebuilds the items.
#pragma once

#include "ui/TreeView.h"

class QWidget;

namespace tess {

QWidget* MakeTreeView(TTreeView& tree, QWidget* parent);

} // namespace tess
