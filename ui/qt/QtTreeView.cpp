/*
 * Shows a tree view control as a single-column QTreeWidget. Each item stores the control's data
 * pointer, and selection, context clicks and drops are reported to the control by that pointer.
 * Sync, run by the binding, rebuilds all items only when the control's items or image colours
 * differ from the copies it keeps, then restores the selection by pointer. The rebuilding_ flag
 * keeps these programmatic changes from being reported back as user selections. A drop is handed
 * to the control after the drag has finished, and Qt itself never moves anything.
 */
#include "ui/qt/QtTreeView.h"
#include "ui/qt/QtBinding.h"
#include "ui/qt/QtForm.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <map>

namespace tess {

namespace {

using qtbind::Binding;
using qtbind::Q;

const void* DataOf(const QTreeWidgetItem* item) {
    // Reads back the pointer stored as a quintptr in the item's user role. A null item gives
    // nullptr.
    return item ? reinterpret_cast<const void*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

class TreeWidget : public QTreeWidget {
public:
    TreeWidget(TTreeView& tree, QWidget* parent) : QTreeWidget(parent), tree_(tree) {
        setHeaderHidden(true);
        setColumnCount(1);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setContextMenuPolicy(Qt::CustomContextMenu);
        setMinimumSize(260, 240);
        connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            // Selections made by Sync are not reported back to the control.
            if (!rebuilding_) tree_.Select(DataOf(item));
        });
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // ContextClick runs first, so the control can prepare the popup menu for the clicked
            // item. A missing or empty menu shows nothing.
            tree_.ContextClick(DataOf(itemAt(at)));
            if (!tree_.PopupMenu || tree_.PopupMenu->Items().empty()) return;
            QMenu menu(this);
            FillMenu(*tree_.PopupMenu, &menu);
            menu.exec(viewport()->mapToGlobal(at));
        });
    }

    // Shows the control's items and selection.
    void Sync() {
        // Compares against the kept copies, so a Sync with no real change keeps the expansion
        // state and scroll position.
        if (shown_ != tree_.Items() || colours_ != tree_.ImageColours) {
            rebuilding_ = true;
            clear();
            shown_ = tree_.Items();
            colours_ = tree_.ImageColours;
            for (const TTreeItem& item : shown_) addTopLevelItem(Make(item));
            expandAll();
            rebuilding_ = false;
        }
        // The selection is found again by data pointer, since a rebuild makes new
        // QTreeWidgetItems.
        QTreeWidgetItem* wanted = ItemOf(tree_.Selected());
        if (currentItem() != wanted) {
            rebuilding_ = true;
            setCurrentItem(wanted);
            if (!wanted) clearSelection();
            rebuilding_ = false;
        }
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        QTreeWidget::dragEnterEvent(e); // the view's dragging state and its drop indicator
        // Only drags that start in this tree are accepted.
        if (e->source() == this)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        QTreeWidget::dragMoveEvent(e); // scrolling and the drop indicator
        if (e->source() == this && tree_.CanDrop(DataOf(currentItem()), DataOf(itemAt(e->position().toPoint()))))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    // The control moves the item in its model and rebuilds the tree after the drag has
    // ended; Qt itself moves nothing (the drop is reported as not taken).
    void dropEvent(QDropEvent* e) override {
        const void* dragged = DataOf(currentItem());
        const void* target = DataOf(itemAt(e->position().toPoint()));
        // Ignored in every case, so Qt never moves the items itself.
        e->ignore();
        if (e->source() != this || !tree_.CanDrop(dragged, target)) return;
        QPointer<TreeWidget> self(this);
        // Deferred until the drag has ended. QPointer skips the call if the widget is destroyed
        // before then.
        QTimer::singleShot(0, this, [self, dragged, target] {
            if (self) self->tree_.DragDrop(dragged, target);
        });
    }

private:
    QTreeWidgetItem* Make(const TTreeItem& item) {
        auto* w = new QTreeWidgetItem(QStringList{Q(item.Text)});
        w->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(item.Data)));
        w->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        // An item gets a colour swatch only when ImageIndex points inside ImageColours.
        if (item.ImageIndex >= 0 && item.ImageIndex < int(colours_.size())) w->setIcon(0, Swatch(colours_[std::size_t(item.ImageIndex)]));
        for (const TTreeItem& child : item.Items) w->addChild(Make(child));
        return w;
    }
    QIcon Swatch(std::uint32_t rgb) {
        QPixmap p(12, 12);
        p.fill(QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)));
        // Draws the painter's default pen as an 11×11 outline on the 12×12 swatch.
        QPainter(&p).drawRect(0, 0, 11, 11);
        return QIcon(p);
    }
    QTreeWidgetItem* ItemOf(const void* data) {
        if (!data) return nullptr;
        // Linear search through every item. The first one holding the pointer wins.
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            if (DataOf(*it) == data) return *it;
        return nullptr;
    }

    TTreeView& tree_;
    std::vector<TTreeItem> shown_;
    std::vector<std::uint32_t> colours_;
    bool rebuilding_ = false;
};

} // namespace

QWidget* MakeTreeView(TTreeView& tree, QWidget* parent) {
    auto* w = new TreeWidget(tree, parent);
    new Binding(tree, w, [w] { w->Sync(); });
    return w;
}

} // namespace tess
