/*
 * Shows a thumbnail list control as a Qt icon view. The control's thumbnail cache does the
 * loading, with QtLoadThumbnail as the loader if the form sets none. ThumbnailModel shows a blank
 * square for any thumbnail still missing and starts a 30 ms poll. Collect then turns finished
 * thumbnails into pixmaps held in a bounded cache. Sync follows the control's item list, by
 * inserting rows for appended items or resetting when the list is replaced. The binding created in
 * MakeThumbnailListWidget runs Sync and keeps the icon size and the current item in step in both
 * directions.
 */
#include "ui/qt/QtThumbnailList.h"

#include "ui/qt/QtBinding.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFileInfo>
#include <QImageReader>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace tess {

using qtbind::Binding;
using qtbind::BindingOf;
using qtbind::Q;

QImage ToQImage(const TPaintCanvas& canvas) {
    QImage image(canvas.Width, canvas.Height, QImage::Format_RGB32);
    for (int y = 0; y < canvas.Height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* from = canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width);
        // Qt's RGB32 wants an opaque alpha byte (0xffRRGGBB).
        for (int x = 0; x < canvas.Width; ++x) line[x] = from[x] | 0xFF000000u;
    }
    return image;
}

bool QtLoadThumbnail(const std::string& path, int size, TPaintCanvas& out) {
    QImageReader reader(Q(path));
    // Applies the orientation stored in the file, so rotated photos come out upright.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > size || full.height() > size))
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return false;
    // Handles readers that ignore the scaled size or could not report the full size.
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGB32);
    out.Width = image.width();
    out.Height = image.height();
    out.Pixels.resize(std::size_t(out.Width) * std::size_t(out.Height));
    for (int y = 0; y < out.Height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // Clears the alpha byte to match the canvas's 0x00RRGGBB pixels.
        for (int x = 0; x < out.Width; ++x) out.Pixels[std::size_t(y) * std::size_t(out.Width) + std::size_t(x)] = line[x] & 0xFFFFFFu;
    }
    return true;
}

namespace {

// Rows of the control's items; the decoration is the thumbnail, asked for when a row is shown.
class ThumbnailModel : public QAbstractListModel {
public:
    explicit ThumbnailModel(TThumbnailList& list, QObject* parent) : QAbstractListModel(parent), list_(list) {
        // The timer starts stopped. Decoration starts it only when a thumbnail is missing.
        collect_ = new QTimer(this);
        collect_->setInterval(30);
        QObject::connect(collect_, &QTimer::timeout, this, [this] { Collect(); });
    }

    // Counts shown_ rather than the list's length, so new items appear only after Sync's insert or
    // reset calls.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shown_; }

    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against the list having shrunk before Sync has caught up.
        if (!index.isValid() || index.row() >= list_.Count()) return {};
        const std::string& path = list_.Items()[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return QFileInfo(Q(path)).fileName();
        case Qt::ToolTipRole: return Q(path);
        case Qt::DecorationRole: return Decoration(path);
        default: return {};
        }
    }

    // Follows the control's items: appended items are inserted, a replaced list resets.
    void Sync() {
        // Detects a replaced list by a new items version, and a shrunk list by its count. Either
        // way, all rows and cached pixmaps are dropped.
        if (version_ != list_.ItemsVersion() || list_.Count() < shown_) {
            beginResetModel();
            version_ = list_.ItemsVersion();
            shown_ = list_.Count();
            pixmaps_.clear();
            endResetModel();
        } else if (list_.Count() > shown_) {
            beginInsertRows({}, shown_, list_.Count() - 1);
            shown_ = list_.Count();
            endInsertRows();
        }
        if (size_ != list_.ThumbSize()) {
            size_ = list_.ThumbSize();
            pixmaps_.clear();
            blank_ = QPixmap();
            // Every row is asked for its picture again at the new size.
            if (shown_ > 0) emit dataChanged(index(0), index(shown_ - 1), {Qt::DecorationRole});
        }
    }

    // Finished thumbnails go to the rows; the poll runs only while work is pending.
    void Collect() {
        // When any thumbnails have arrived, every row is asked for its picture again. Rows whose
        // thumbnail is still missing get the blank again.
        if (list_.Thumbnails().Collect() > 0 && shown_ > 0)
            emit dataChanged(index(0), index(shown_ - 1), {Qt::DecorationRole});
        // Stops polling once nothing is pending. The next missing thumbnail restarts it.
        if (list_.Thumbnails().Pending() == 0) collect_->stop();
    }

private:
    QVariant Decoration(const std::string& path) const {
        const QString key = Q(path);
        if (QPixmap* p = pixmaps_.object(key)) return *p;
        if (const TPaintCanvas* t = list_.Thumbnails().Get(path)) {
            // A ready thumbnail is framed once and cached by path.
            auto* p = new QPixmap(Framed(QPixmap::fromImage(ToQImage(*t))));
            pixmaps_.insert(key, p);
            return *p;
        }
        if (!collect_->isActive()) collect_->start();
        return Blank();
    }
    // Every row has a thumbnail-sized icon, so rows keep one height before and after loading.
    QPixmap Framed(const QPixmap& picture) const {
        QPixmap out = Blank();
        QPainter p(&out);
        // Centres the picture. With size 128, a 128×96 picture is drawn 16 pixels from the top.
        p.drawPixmap((size_ - picture.width()) / 2, (size_ - picture.height()) / 2, picture);
        return out;
    }
    // Built once per size and shared. Sync clears it when the size changes.
    QPixmap Blank() const {
        if (blank_.isNull()) {
            blank_ = QPixmap(size_, size_);
            blank_.fill(Qt::transparent);
        }
        return blank_;
    }

    TThumbnailList& list_;
    int shown_ = 0;
    unsigned version_ = 0;
    int size_ = 0;
    QTimer* collect_;
    // Each insert costs 1, so up to 2000 pixmaps are kept. An evicted one is rebuilt the next time
    // Decoration is asked for it.
    mutable QCache<QString, QPixmap> pixmaps_{2000};
    mutable QPixmap blank_;
};

} // namespace

QWidget* MakeThumbnailListWidget(TThumbnailList& c, QWidget* parent) {
    if (!c.HasLoader()) c.SetLoader(QtLoadThumbnail);
    auto* w = new QListView(parent);
    auto* model = new ThumbnailModel(c, w);
    w->setModel(model);
    w->setViewMode(QListView::IconMode);
    w->setMovement(QListView::Static);
    w->setResizeMode(QListView::Adjust);
    w->setUniformItemSizes(true);
    // Lays items out 400 at a time, so a long list does not block the event loop while it is first
    // laid out.
    w->setLayoutMode(QListView::Batched);
    w->setBatchSize(400);
    // A name takes up to two lines under its picture, so names that differ only at their
    // end ("cell_0117.jpg", "cell_0118.jpg") read apart; only a longer one is shortened.
    w->setWordWrap(true);
    w->setTextElideMode(Qt::ElideMiddle);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    new Binding(c, w, [&c, w, model] {
        model->Sync();
        const QSize icon(c.ThumbSize(), c.ThumbSize());
        if (w->iconSize() != icon) {
            w->setIconSize(icon);
            // The cell is wide enough for the thumbnail plus 16 or a typical name plus 8,
            // whichever is larger. For 128-pixel thumbnails and a name 110 pixels wide, that is
            // 144.
            const int textWidth = std::max(c.ThumbSize() + 16, w->fontMetrics().horizontalAdvance(QStringLiteral("photo_00000.jpg")) + 8);
            // The height holds the picture, two lines of name and 12 pixels of spacing.
            const QSize grid(textWidth, c.ThumbSize() + 2 * w->fontMetrics().lineSpacing() + 12);
            w->setGridSize(grid);
            // Room for a couple of rows of pictures, however short the page; the list takes
            // what its page has beyond that.
            w->setMinimumHeight(2 * grid.height() + 2 * w->frameWidth() + 4);
        }
        const int current = w->currentIndex().isValid() ? w->currentIndex().row() : -1;
        // The current index is set only when it differs, so the currentChanged handler below is
        // not set off again for no change.
        if (current != c.ItemIndex())
            w->setCurrentIndex(c.ItemIndex() >= 0 ? model->index(c.ItemIndex()) : QModelIndex());
    });
    QObject::connect(w->selectionModel(), &QItemSelectionModel::currentChanged, w,
                     [&c, w](const QModelIndex& now, const QModelIndex&) {
                         // A row of -1 means no current item.
                         c.SetItemIndex(now.isValid() ? now.row() : -1);
                         BindingOf(w)->Refresh();
                     });
    QObject::connect(w, &QListView::doubleClicked, w, [&c](const QModelIndex&) { c.DblClick(); });
    return w;
}

} // namespace tess
