/*
 * Shows a string grid as a Qt table and keeps the two in step. GridModel exposes the grid's data
 * rows, with the title row as the horizontal header, and sends pick-list edits back to the grid
 * through Pick. GridDelegate draws each cell from the grid's style and edits pick-list columns
 * through a combo box. GridView owns both, passes clicks, double clicks and row selection to the
 * grid, and rebuilds itself from the grid whenever it reports a change. A shared syncing_ flag
 * keeps the grid's changes and the view's own changes from echoing back and forth.
 */
#include "ui/qt/QtGrid.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

namespace tess {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Splits 0xRRGGBB into its channels and ignores the top byte, so 0x00FF8000 becomes (255, 128, 0).
QColor Rgb(std::uint32_t c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }

// The grid's data rows as a table model; the title row becomes the horizontal header.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TStringGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}
    // Grid row 0 is the title row, so the model has one row fewer than the grid, and model row r
    // reads grid row r + 1. Model row 0 is grid row 1.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_.RowCount() - 1; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_.ColCount(); }
    QVariant data(const QModelIndex& index, int role) const override {
        // Display shows the styled text, but editing starts from the raw cell text, which the
        // combo editor then looks up among its choices.
        if (role == Qt::DisplayRole) return Q(grid_.Style(index.column(), index.row() + 1).Text);
        if (role == Qt::EditRole) return Q(grid_.Cell(index.column(), index.row() + 1));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return Q(grid_.Cell(section, 0));
        // Row headers count from 1 to match grid rows. The view hides them.
        return section + 1;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only pick-list columns are editable, so createEditor is asked only where a list exists.
        if (grid_.PickListOf(index.column())) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        // Goes through Pick rather than writing the cell, so the grid's own logic handles the
        // choice. The model row is turned back into grid numbering.
        grid_.Pick(index.column(), index.row() + 1, value.toString().toStdString());
        return true;
    }
    // Drops every index and row count at once. Refresh uses it when the grid's row or column count
    // has changed.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TStringGrid& grid_;
};

// Draws a cell as the form's style says: a small picture, a yes/no sign, a gradient bar,
// bold or coloured text with its alignment; a pick-list column edits through a combo box.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TStringGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    // Painted in layers: background first, then the picture, then one of mark, bar or text, each
    // using the space left over.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TGridCellStyle s = grid_.Style(index.column(), index.row() + 1);
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        QRect r = option.rect;
        // The side margin is a quarter of the width of "Mi", so it grows with the font.
        const int margin = option.fontMetrics.horizontalAdvance(QStringLiteral("Mi")) / 4;
        r.adjust(margin, 0, -margin, 0);
        if (!s.Picture.empty()) {
            // The picture side follows the row height. A 24-pixel row gives 20-pixel pictures, and
            // the side never goes below 4.
            const int side = std::max(4, option.rect.height() - 4);
            // The key includes the side, so the same file at two row heights is cached as two
            // separate pixmaps.
            const QString key = Q(s.Picture) + QStringLiteral("@") + QString::number(side);
            QPixmap pm;
            if (!QPixmapCache::find(key, &pm)) {
                QImage img(Q(s.Picture));
                if (!img.isNull()) pm = QPixmap::fromImage(img.scaled(side, side, Qt::KeepAspectRatio,
                                                                      Qt::SmoothTransformation));
                QPixmapCache::insert(key, pm);
            }
            if (!pm.isNull()) p->drawPixmap(r.left(), r.top() + (r.height() - pm.height()) / 2, pm);
            // Text starts one margin after the picture.
            r.setLeft(r.left() + side + margin);
        }
        if (s.Mark != TCellMark::None) {
            const bool yes = s.Mark == TCellMark::Yes;
            QFont f = option.font;
            f.setBold(true);
            p->setFont(f);
            p->setPen(yes ? QColor(0, 140, 0) : QColor(200, 0, 0));
            // The mark is centred in the whole cell, ignoring any picture offset.
            p->drawText(option.rect, Qt::AlignCenter, yes ? QStringLiteral("\u2714") : QStringLiteral("\u2718"));
        } else if (s.Bar >= 0) {
            const QRect inner = option.rect.adjusted(1, 1, -1, -1);
            const QRect bar(inner.left(), inner.top(), std::min(s.Bar, inner.width()), inner.height());
            if (bar.width() > 0) {
                QLinearGradient g(bar.topLeft(), bar.topRight());
                g.setColorAt(0, Rgb(s.BarFrom));
                g.setColorAt(1, Rgb(s.BarTo));
                p->fillRect(bar, g);
            }
        } else {
            QFont f = option.font;
            f.setBold(s.Bold);
            p->setFont(f);
            // Selected rows use the palette's highlighted text colour, so coloured text stays
            // readable on the highlight.
            p->setPen(selected ? option.palette.highlightedText().color() : Rgb(s.Color));
            const Qt::Alignment a = s.Align == TCellAlign::Right    ? Qt::AlignRight
                                    : s.Align == TCellAlign::Center ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
            p->drawText(r, int(a | Qt::AlignVCenter), Q(s.Text));
        }
        p->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto* items = grid_.PickListOf(index.column());
        // No editor for columns without a pick list.
        if (!items) return nullptr;
        auto* box = new QComboBox(parent);
        for (const std::string& s : *items) box->addItem(Q(s));
        // Choosing an item stores it at once, as leaving the list does.
        QObject::connect(box, &QComboBox::activated, box, [this, box] {
            // createEditor is const, but commitData and closeEditor are signals on the delegate
            // itself.
            auto* self = const_cast<GridDelegate*>(this);
            emit self->commitData(box);
            emit self->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        // If the cell's text is not among the choices, findText gives -1 and the combo starts with
        // no current item.
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    TStringGrid& grid_;
};

// A table view bound to one grid. The grid's Changed signal triggers Refresh, and user actions go
// back to the grid with row numbers shifted by one.
class GridView : public QTableView {
public:
    GridView(TStringGrid& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
        model_ = new GridModel(grid, this);
        setModel(model_);
        setItemDelegate(new GridDelegate(grid, this));
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ContiguousSelection);
        setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
        verticalHeader()->setVisible(false);
        horizontalHeader()->setStretchLastSection(true);
        setMinimumSize(480, 240);
        // The connection id is kept so the destructor can disconnect from the grid's signal.
        connection_ = grid_.Changed().Connect([this] { Refresh(); });
        connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) {
            grid_.Click(i.column(), i.row() + 1);
            // Opens the combo on the first click in a pick-list column, rather than waiting for a
            // second click.
            if (grid_.PickListOf(i.column())) edit(i);
        });
        connect(this, &QTableView::doubleClicked, this,
                [this](const QModelIndex& i) { grid_.DblClick(i.column(), i.row() + 1); });
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (syncing_) return;
            // Selected rows become their span in grid numbering. Model rows 2 and 4 give top 3 and
            // bottom 5. With nothing selected, top and bottom stay 0, since grid data rows start
            // at 1.
            const QModelIndexList rows = selectionModel()->selectedRows();
            int top = 0, bottom = 0;
            for (const QModelIndex& i : rows) {
                const int r = i.row() + 1;
                top = top ? std::min(top, r) : r;
                bottom = std::max(bottom, r);
            }
            // While Select runs, any Changed it raises only repaints the view instead of
            // rebuilding it.
            syncing_ = true;
            grid_.Select(top, bottom);
            syncing_ = false;
        });
        Refresh();
    }
    ~GridView() override { grid_.Changed().Disconnect(connection_); }

private:
    void Refresh() {
        // During a sync only repaint. A full refresh here would re-select rows and feed back into
        // Select.
        if (syncing_) {
            viewport()->update();
            return;
        }
        syncing_ = true;
        // A changed shape needs a model reset. With the same shape, it is enough to say that every
        // cell may have changed.
        if (model_->rowCount({}) != grid_.RowCount() - 1 || model_->columnCount({}) != grid_.ColCount())
            model_->Reset();
        else
            emit model_->dataChanged(model_->index(0, 0), model_->index(grid_.RowCount() - 2, grid_.ColCount() - 1));
        emit model_->headerDataChanged(Qt::Horizontal, 0, grid_.ColCount() - 1);
        // A column is never narrower than its title (fonts here are wider than the sizes the
        // forms were laid out for).
        QFont titleFont = horizontalHeader()->font();
        titleFont.setBold(true);
        const QFontMetrics titles(titleFont);
        // With a header margin of 4, each column gets 16 pixels of margin around its text.
        const int margins = 4 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
        // Nor narrower than its values (the first rows stand for the rest) or the choices of
        // its pick list with the list's arrow; the last column takes what is left.
        const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + margins;
        // Only grid rows 1 to 199 are measured, so sizing costs the same however long the grid is.
        const int rows = std::min(grid_.RowCount(), 200);
        for (int c = 0; c < grid_.ColCount(); ++c) {
            int width = std::max(grid_.ColWidth(c), titles.horizontalAdvance(Q(grid_.Cell(c, 0))) + margins);
            // The last column is sized only by its grid width and title, since it stretches to
            // fill what is left.
            if (c + 1 < grid_.ColCount()) {
                for (int r = 1; r < rows; ++r) width = std::max(width, fontMetrics().horizontalAdvance(Q(grid_.Cell(c, r))) + margins);
                if (const std::vector<std::string>* picks = grid_.PickListOf(c))
                    for (const std::string& item : *picks) width = std::max(width, fontMetrics().horizontalAdvance(Q(item)) + arrow);
            }
            setColumnWidth(c, width);
        }
        verticalHeader()->setDefaultSectionSize(grid_.DefaultRowHeight());
        // A top of 0 means the grid has no selection.
        if (grid_.SelectionTop() >= 1) {
            const QItemSelection sel(model_->index(grid_.SelectionTop() - 1, 0),
                                     model_->index(grid_.SelectionBottom() - 1, grid_.ColCount() - 1));
            selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
        } else {
            selectionModel()->clearSelection();
        }
        setEnabled(grid_.Enabled());
        // isHidden() equals Visible() exactly when the two disagree. Only then is visibility
        // changed.
        if (isHidden() == grid_.Visible()) setVisible(grid_.Visible());
        viewport()->update();
        syncing_ = false;
    }

    TStringGrid& grid_;
    GridModel* model_ = nullptr;
    int connection_ = 0;
    bool syncing_ = false;
};

} // namespace

// The view is owned by parent and disconnects from the grid when destroyed.
QWidget* MakeStringGrid(TStringGrid& grid, QWidget* parent) { return new GridView(grid, parent); }

} // namespace tess
