#include "ui/qt/QtForm.h"
#include "ui/qt/QtBinding.h"
#include "ui/ProgressBar.h"
#include "ui/qt/QtThumbnailList.h"
#include "ui/qt/QtGrid.h"
#include "ui/qt/QtTreeView.h"
#include "ui/qt/QtWindowFit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QScreen>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QGuiApplication>

#include <algorithm>
#include <functional>
#include <memory>
#include <limits>
#include <vector>

namespace tess {

namespace {

using qtbind::Binding;
using qtbind::BindingOf;
using qtbind::Q;

// A panel filled with one colour; a click runs the control's OnClick.
class ColourSwatch : public QFrame {
public:
    explicit ColourSwatch(TColorPanel& panel, QWidget* parent) : QFrame(parent), panel_(panel) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setMinimumSize(48, 22);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) panel_.Click();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return)
            panel_.Click();
        else
            QFrame::keyPressEvent(e);
    }

private:
    TColorPanel& panel_;
};

// Shows what a paint box's OnPaint draws and passes the mouse to it.
class PaintBoxWidget : public QWidget {
public:
    PaintBoxWidget(TPaintBox& box, QWidget* parent)
        : QWidget(parent), box_(box), declared_(box.Width(), box.Height()) {
        repaint_ = box_.RepaintRequested().Connect([this] { update(); });
        setMouseTracking(true);
        if (Grows()) {
            // A box that takes the free room starts at the size its form gave it and may
            // shrink to a smaller one, so its window still fits a small screen; the form
            // learns the size it is shown at and draws for that.
            setSizePolicy(QSizePolicy::Expanding, box_.Grow == TGrow::Both ? QSizePolicy::Expanding : QSizePolicy::Fixed);
            const QSize least = declared_.boundedTo(QSize(kLeastWidth, kLeastHeight));
            setMinimumSize(least.width(), box_.Grow == TGrow::Both ? least.height() : declared_.height());
        }
    }
    ~PaintBoxWidget() override { box_.RepaintRequested().Disconnect(repaint_); }
    bool Grows() const { return box_.Grow != TGrow::None; }
    QSize sizeHint() const override { return Grows() ? declared_ : QSize(box_.Width(), box_.Height()); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (Grows()) box_.SetSize(width(), height());
    }
    void paintEvent(QPaintEvent*) override {
        box_.Paint(canvas_);
        if (canvas_.Width <= 0 || canvas_.Height <= 0) return;
        // Qt's RGB32 wants an opaque alpha byte (0xffRRGGBB).
        for (std::uint32_t& p : canvas_.Pixels) p |= 0xFF000000u;
        QImage image(reinterpret_cast<const uchar*>(canvas_.Pixels.data()), canvas_.Width, canvas_.Height,
                     canvas_.Width * 4, QImage::Format_RGB32);
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
    void mousePressEvent(QMouseEvent* e) override {
        box_.MouseShift = ShiftOf(e->modifiers());
        if (box_.OnMouseDown) box_.OnMouseDown(ButtonOf(e), int(e->position().x()), int(e->position().y()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        box_.MouseShift = ShiftOf(e->modifiers());
        if (box_.OnMouseMove) box_.OnMouseMove(int(e->position().x()), int(e->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        box_.MouseShift = ShiftOf(e->modifiers());
        if (box_.OnMouseUp) box_.OnMouseUp(ButtonOf(e), int(e->position().x()), int(e->position().y()));
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!box_.OnMouseWheel) return QWidget::wheelEvent(e);
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        box_.MouseWheel(delta, int(e->position().x()), int(e->position().y()), ShiftOf(e->modifiers()));
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        const QString key = KeyText(e);
        if (!box_.OnKeyDown || key.isEmpty()) return QWidget::keyPressEvent(e);
        box_.KeyDown(key.toStdString());
        e->accept();
    }
public:
    // "Left", "Ctrl+PgUp", "+", "A"; empty for a lone modifier key.
    static QString KeyText(QKeyEvent* e) {
        switch (e->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_unknown: return {};
        default: break;
        }
        // Shift is part of what the character already says for "+" or "*".
        Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (!e->text().isEmpty() && !e->text().at(0).isLetterOrNumber() && e->key() < Qt::Key_Escape)
            mods &= ~Qt::ShiftModifier;
        return QKeySequence(QKeyCombination(mods, Qt::Key(e->key()))).toString(QKeySequence::PortableText);
    }

protected:

private:
    static TShiftState ShiftOf(Qt::KeyboardModifiers m) {
        return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier)};
    }
    static TMouseButton ButtonOf(QMouseEvent* e) {
        return e->button() == Qt::RightButton ? TMouseButton::Right
               : e->button() == Qt::MiddleButton ? TMouseButton::Middle
                                                 : TMouseButton::Left;
    }
    // The smallest a growing box gets (it keeps its declared size when that is smaller).
    static constexpr int kLeastWidth = 240, kLeastHeight = 160;
    TPaintBox& box_;
    const QSize declared_;
    TPaintCanvas canvas_;
    int repaint_ = 0;
};

QStringList ToQt(const std::vector<std::string>& items) {
    QStringList out;
    for (const auto& s : items) out << Q(s);
    return out;
}

QWidget* MakeEdit(TEdit& c, QWidget* parent) {
    auto* w = new QLineEdit(parent);
    // A whole-number field takes digits only, no more of them than its largest value has;
    // a value outside the range is refused, by the field's name, when it is used.
    if (c.WholeNumber() && c.NumberMin() >= 0) {
        const QString digits = QString::number(QString::number(c.NumberMax()).size());
        w->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0," + digits + "}"), w));
    }
    new Binding(c, w, [&c, w] {
        if (w->text() != Q(c.Text())) w->setText(Q(c.Text()));
        w->setReadOnly(c.ReadOnly());
    });
    QObject::connect(w, &QLineEdit::textChanged, w, [&c, w](const QString& t) {
        c.SetText(t.toStdString());
        BindingOf(w)->Refresh();
    });
    QObject::connect(w, &QLineEdit::editingFinished, w, [&c, w] {
        c.Exit();
        BindingOf(w)->Refresh();
    });
    return w;
}

QWidget* MakeCheckBox(TCheckBox& c, QWidget* parent) {
    auto* w = new QCheckBox(parent);
    new Binding(c, w, [&c, w] {
        w->setText(Q(c.Caption()));
        w->setChecked(c.Checked());
    });
    QObject::connect(w, &QCheckBox::toggled, w, [&c, w](bool on) {
        c.SetChecked(on);
        BindingOf(w)->Refresh();
    });
    return w;
}

QWidget* MakeRadioButton(TRadioButton& c, QWidget* parent) {
    auto* w = new QRadioButton(parent);
    w->setAutoExclusive(false); // the form keeps radio buttons exclusive
    new Binding(c, w, [&c, w] {
        w->setText(Q(c.Caption()));
        w->setChecked(c.Checked());
    });
    QObject::connect(w, &QRadioButton::toggled, w, [&c, w](bool on) {
        if (on) c.SetChecked(true); // a radio button is unchecked only by checking another
        BindingOf(w)->Refresh();
    });
    return w;
}

QWidget* MakeRadioGroup(TRadioGroup& c, QWidget* parent) {
    auto* box = new QGroupBox(parent);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    auto shown = std::make_shared<std::vector<std::string>>();
    auto columns = std::make_shared<int>(0);
    new Binding(c, box, [&c, box, grid, group, shown, columns] {
        box->setTitle(Q(c.Caption()));
        if (*shown != c.Items() || *columns != c.Columns()) {
            for (QAbstractButton* b : group->buttons()) {
                group->removeButton(b);
                delete b;
            }
            *shown = c.Items();
            *columns = c.Columns();
            const int n = int(shown->size());
            const int perColumn = (n + *columns - 1) / std::max(1, *columns);
            for (int i = 0; i < n; ++i) {
                auto* rb = new QRadioButton(Q((*shown)[std::size_t(i)]), box);
                rb->setObjectName(Q(c.Name() + "_" + std::to_string(i)));
                group->addButton(rb, i);
                grid->addWidget(rb, perColumn ? i % perColumn : i, perColumn ? i / perColumn : 0);
            }
        }
        const QSignalBlocker block(group);
        if (c.ItemIndex() >= 0) {
            if (QAbstractButton* b = group->button(c.ItemIndex())) b->setChecked(true);
        } else if (QAbstractButton* b = group->checkedButton()) {
            group->setExclusive(false);
            b->setChecked(false);
            group->setExclusive(true);
        }
        for (QAbstractButton* b : group->buttons()) b->setEnabled(c.Enabled());
    });
    QObject::connect(group, &QButtonGroup::idClicked, box, [&c, box](int id) {
        c.SetItemIndex(id);
        BindingOf(box)->Refresh();
    });
    return box;
}

// Set on a combo box whose entries are too long to size it by (full paths).
constexpr const char* kLongItems = "tessLongItems";

// A box is as wide as its entries while they are short; entries longer than a readable line
// (full paths) would widen the page past the window, so the box then keeps a readable width,
// takes what its row leaves free, and its list shows the entries whole, elided in the middle
// only when even the screen is too narrow for them.
void FitComboToItems(const TComboBox& c, QComboBox* w) {
    constexpr int kReadable = 40; // characters
    std::size_t longest = 0;
    for (const std::string& item : c.Items()) longest = std::max(longest, item.size());
    const bool longItems = longest > std::size_t(kReadable);
    w->setProperty(kLongItems, longItems);
    if (longItems) {
        w->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        w->setMinimumContentsLength(kReadable / 2);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        w->view()->setTextElideMode(Qt::ElideMiddle);
        int widest = 0;
        for (int i = 0; i < w->count(); ++i) widest = std::max(widest, w->fontMetrics().horizontalAdvance(w->itemText(i)));
        int room = 1200;
        if (QScreen* screen = w->screen()) room = screen->availableGeometry().width() * 9 / 10;
        w->view()->setMinimumWidth(std::min(widest + 40, room));
    } else {
        w->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        w->setSizePolicy(c.Editable() ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        w->view()->setMinimumWidth(0);
    }
}

QWidget* MakeComboBox(TComboBox& c, QWidget* parent) {
    auto* w = new QComboBox(parent);
    w->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A drop-down list is as wide as its items; an editable box grows with the window.
    w->setSizePolicy(c.Editable() ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto shown = std::make_shared<std::vector<std::string>>();
    new Binding(c, w, [&c, w, shown] {
        w->setEditable(c.Editable());
        if (*shown != c.Items()) {
            w->clear();
            w->addItems(ToQt(c.Items()));
            *shown = c.Items();
            FitComboToItems(c, w);
        }
        if (w->currentIndex() != c.ItemIndex()) w->setCurrentIndex(c.ItemIndex());
        if (c.Editable() && w->currentText() != Q(c.Text())) w->setEditText(Q(c.Text()));
        // A long entry (a file's full path) shows whole in the tooltip.
        if (c.Hint().empty() && w->property(kLongItems).toBool()) w->setToolTip(w->currentText());
    });
    QObject::connect(w, &QComboBox::currentIndexChanged, w, [&c, w](int i) {
        c.SetItemIndex(i);
        BindingOf(w)->Refresh();
    });
    QObject::connect(w, &QComboBox::editTextChanged, w, [&c, w](const QString& t) {
        if (!c.Editable()) return;
        c.SetText(t.toStdString());
        BindingOf(w)->Refresh();
    });
    return w;
}

QWidget* MakeListBox(TListBox& c, QWidget* parent) {
    auto* w = new QListWidget(parent);
    auto shown = std::make_shared<std::vector<std::string>>();
    auto drawn = std::make_shared<unsigned>(0);
    new Binding(c, w, [&c, w, shown, drawn] {
        bool rebuilt = false;
        if (*shown != c.Items()) {
            w->clear();
            w->addItems(ToQt(c.Items()));
            *shown = c.Items();
            rebuilt = true;
        }
        if (c.OnDrawItem && c.ItemHeight > 0 && (rebuilt || *drawn != c.ItemsDrawn())) {
            // Each item's sample, drawn by the form, before its text.
            *drawn = c.ItemsDrawn();
            const QSize sample(c.SampleWidth > 0 ? c.SampleWidth : 3 * c.ItemHeight, std::max(1, c.ItemHeight - 6));
            w->setIconSize(sample);
            int widest = 0;
            for (int i = 0; i < w->count(); ++i) {
                TPaintCanvas canvas;
                canvas.Resize(sample.width(), sample.height());
                c.OnDrawItem(i, canvas);
                QListWidgetItem* item = w->item(i);
                item->setIcon(QPixmap::fromImage(ToQImage(canvas)));
                const int width = sample.width() + w->fontMetrics().horizontalAdvance(item->text()) + 16;
                item->setSizeHint(QSize(width, c.ItemHeight));
                widest = std::max(widest, width);
            }
            w->setMinimumWidth(widest + w->verticalScrollBar()->sizeHint().width() + 2 * w->frameWidth() + 4);
        }
        if (w->currentRow() != c.ItemIndex()) w->setCurrentRow(c.ItemIndex());
    });
    QObject::connect(w, &QListWidget::currentRowChanged, w, [&c, w](int row) {
        c.SetItemIndex(row);
        BindingOf(w)->Refresh();
    });
    return w;
}

QWidget* MakeMemo(TMemo& c, QWidget* parent) {
    auto* w = new QPlainTextEdit(parent);
    new Binding(c, w, [&c, w] {
        if (w->toPlainText() != Q(c.Text())) w->setPlainText(Q(c.Text()));
        w->setReadOnly(c.ReadOnly());
    });
    QObject::connect(w, &QPlainTextEdit::textChanged, w, [&c, w] {
        c.SetText(w->toPlainText().toStdString());
        BindingOf(w)->Refresh();
    });
    return w;
}

QWidget* MakeTrackBar(TTrackBar& c, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, host);
    slider->setObjectName(Q(c.Name() + "_slider"));
    auto* value = new QLabel(host);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00000 MB")));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(slider, 1);
    row->addWidget(value);
    host->setFocusProxy(slider);
    new Binding(c, host, [&c, slider, value] {
        const QSignalBlocker block(slider);
        slider->setRange(c.Min(), c.Max());
        slider->setValue(c.Position());
        slider->setPageStep(std::max(1, (c.Max() - c.Min()) / 10));
        value->setVisible(c.ShowValue);
        value->setText(QString::number(c.Position()) + Q(c.ValueSuffix));
    });
    QObject::connect(slider, &QSlider::valueChanged, host, [&c, host](int v) {
        c.SetPosition(v);
        BindingOf(host)->Refresh();
    });
    return host;
}

QWidget* MakeProgressBar(TProgressBar& c, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    new Binding(c, bar, [&c, bar] {
        bar->setRange(0, 100);
        bar->setValue(c.Position());
    });
    return bar;
}

QWidget* MakeSpinEdit(TSpinEdit& c, QWidget* parent) {
    auto* w = new QSpinBox(parent);
    // A number box is as wide as its numbers, not as the window.
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new Binding(c, w, [&c, w] {
        w->setRange(c.Min(), c.Max());
        w->setValue(c.Value());
    });
    QObject::connect(w, &QSpinBox::valueChanged, w, [&c, w](int v) {
        c.SetValue(v);
        BindingOf(w)->Refresh();
    });
    return w;
}

QWidget* MakeColorPanel(TColorPanel& c, QWidget* parent) {
    auto* w = new ColourSwatch(c, parent);
    new Binding(c, w, [&c, w] {
        QPalette pal = w->palette();
        const std::uint32_t col = c.Color();
        pal.setColor(QPalette::Window, QColor(int(col & 255), int((col >> 8) & 255), int((col >> 16) & 255)));
        w->setPalette(pal);
    });
    return w;
}

QWidget* MakeButton(TButton& c, QWidget* parent) {
    auto* w = new QPushButton(parent);
    w->setAutoDefault(false);
    new Binding(c, w, [&c, w] {
        w->setText(Q(c.Caption()));
        w->setDefault(c.Default);
    });
    QObject::connect(w, &QPushButton::clicked, w, [&c] { c.Click(); });
    return w;
}

QWidget* MakeSpeedButton(TSpeedButton& c, QWidget* parent) {
    auto* w = new QToolButton(parent);
    w->setToolButtonStyle(Qt::ToolButtonTextOnly);
    w->setMinimumWidth(72);
    // The drop-down is filled as it opens, so items added or changed later show too.
    auto* menu = new QMenu(w);
    menu->setObjectName(Q(c.Name() + "_menu"));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&c, menu] {
        menu->clear();
        if (c.DropDownMenu) FillMenu(*c.DropDownMenu, menu);
    });
    new Binding(c, w, [&c, w, menu] {
        w->setText(Q(c.Caption()));
        w->setCheckable(c.GroupIndex() > 0 || c.Down());
        w->setChecked(c.Down());
        if (c.HasDropDown() && !w->menu()) {
            w->setMenu(menu);
            w->setPopupMode(QToolButton::MenuButtonPopup);
        } else if (!c.HasDropDown() && w->menu()) {
            w->setMenu(nullptr);
        }
    });
    QObject::connect(w, &QToolButton::clicked, w, [&c, w] {
        c.Click();
        BindingOf(w)->Refresh(); // a grouped button stays down when clicked again
    });
    return w;
}

QWidget* MakePaintBox(TPaintBox& c, QWidget* parent) {
    auto* w = new PaintBoxWidget(c, parent);
    new Binding(c, w, [&c, w] {
        // A fixed box is as large as its form makes it; a growing one tells the form its size.
        if (!w->Grows()) w->setMinimumSize(c.Width(), c.Height());
        // Keys reach a box that handles them; a click or the Tab key gives it the focus.
        w->setFocusPolicy(c.OnKeyDown ? Qt::StrongFocus : c.OnMouseWheel ? Qt::WheelFocus : Qt::NoFocus);
        w->update();
    });
    return w;
}

// Panels as labels in the bar: fixed ones as wide as asked, the others share the rest.
void BindStatusBar(TStatusBar& c, QStatusBar* bar) {
    bar->setSizeGripEnabled(false);
    new Binding(c, bar, [&c, bar] {
        QList<QLabel*> labels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = int(labels.size()); i < c.PanelCount(); ++i) {
            auto* label = new QLabel(bar);
            label->setObjectName(Q(c.Name() + "_" + std::to_string(i)));
            const int width = c.Panels()[std::size_t(i)].Width;
            if (width > 0) label->setFixedWidth(width);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            bar->addWidget(label, width > 0 ? 0 : 1);
            labels.push_back(label);
        }
        for (int i = 0; i < c.PanelCount(); ++i) labels[i]->setText(Q(c.PanelText(i)));
        bar->setVisible(c.Visible() && c.PanelCount() > 0);
    });
}

// Runs a form's timer on the event loop for as long as `owner` lives.
class TimerBinding : public QTimer {
public:
    TimerBinding(TTimer& timer, QObject* owner) : QTimer(owner), timer_(timer) {
        setObjectName(Q(timer.Name()));
        connection_ = timer_.Changed().Connect([this] { Sync(); });
        QObject::connect(this, &QTimer::timeout, this, [this] { timer_.Fire(); });
        Sync();
    }
    ~TimerBinding() override { timer_.Changed().Disconnect(connection_); }

private:
    void Sync() {
        if (!timer_.Running())
            stop();
        else if (!isActive() || interval() != timer_.Interval())
            start(timer_.Interval());
    }
    TTimer& timer_;
    int connection_ = 0;
};

bool TakesRowLabel(TControlKind k) {
    switch (k) {
    case TControlKind::Edit:
    case TControlKind::ComboBox:
    case TControlKind::ListBox:
    case TControlKind::Memo:
    case TControlKind::TrackBar:
    case TControlKind::SpinEdit:
    case TControlKind::ColorPanel:
    case TControlKind::PaintBox: return true;
    default: return false;
    }
}

// Controls that take the width a row leaves over (a drop-down list keeps its items' width).
bool GrowsInRow(const TControl& c) {
    if (c.Grow != TGrow::None) return true;
    switch (c.Kind()) {
    case TControlKind::Edit:
    case TControlKind::ListBox:
    case TControlKind::Memo:
    case TControlKind::TrackBar: return true;
    case TControlKind::ComboBox: return static_cast<const TComboBox&>(c).Editable();
    default: return false;
    }
}

bool GrowsTall(const TControl& c) { return c.Grow == TGrow::Both; }

// A control that takes the free room of its place says so to the layouts around it.
void TakeFreeRoom(const TControl& c, QWidget* w) {
    if (c.Grow == TGrow::None || c.Kind() == TControlKind::PaintBox) return; // paint boxes know it
    QSizePolicy policy = w->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    if (GrowsTall(c)) policy.setVerticalPolicy(QSizePolicy::Expanding);
    w->setSizePolicy(policy);
}

bool IsButton(TControlKind k) { return k == TControlKind::Button || k == TControlKind::SpeedButton; }

// Controls of one place (page and group), in the order added, with rows combined.
struct Place {
    std::vector<TControl*> controls; // one, or a row
};

std::vector<Place> PlacesOf(const std::vector<TControl*>& controls) {
    std::vector<Place> places;
    std::map<int, std::size_t> rowPlace;
    for (TControl* c : controls) {
        if (c->Placement.Row >= 0) {
            auto it = rowPlace.find(c->Placement.Row);
            if (it != rowPlace.end()) {
                places[it->second].controls.push_back(c);
                continue;
            }
            rowPlace[c->Placement.Row] = places.size();
        }
        places.push_back({{c}});
    }
    return places;
}

QLabel* RowLabel(TControl& c, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(Q(c.Caption()));
    label->setBuddy(buddy);
    label->setObjectName(Q(c.Name() + "_label"));
    if (Binding* b = BindingOf(buddy)) {
        b->label = label;
        b->Refresh();
    }
    return label;
}

// Lays one place's controls into a form layout.
void LayPlace(const std::vector<TControl*>& controls, QFormLayout* form, QWidget* parent,
              std::map<const TControl*, QWidget*>& widgets) {
    for (const Place& place : PlacesOf(controls)) {
        if (place.controls.size() == 1) {
            TControl& c = *place.controls[0];
            QWidget* w = CreateBoundWidget(c, parent);
            widgets[&c] = w;
            TakeFreeRoom(c, w);
            if (TakesRowLabel(c.Kind()) && !c.Caption().empty())
                form->addRow(RowLabel(c, w, parent), w);
            else if (IsButton(c.Kind())) {
                auto* row = new QHBoxLayout;
                row->addWidget(w);
                row->addStretch(1);
                form->addRow(row);
            } else
                form->addRow(w);
            continue;
        }
        auto* row = new QHBoxLayout;
        QLabel* first = nullptr;
        bool allButtons = true;
        for (TControl* c : place.controls) {
            QWidget* w = CreateBoundWidget(*c, parent);
            widgets[c] = w;
            TakeFreeRoom(*c, w);
            allButtons = allButtons && IsButton(c->Kind());
            if (TakesRowLabel(c->Kind()) && !c->Caption().empty()) {
                QLabel* label = RowLabel(*c, w, parent);
                if (!first && row->count() == 0)
                    first = label;
                else
                    row->addWidget(label);
            }
            row->addWidget(w, GrowsInRow(*c) ? 1 : 0);
        }
        bool grows = false;
        for (TControl* c : place.controls) grows = grows || GrowsInRow(*c);
        // Nothing to widen: the row keeps its controls together at the left.
        if (allButtons || !grows) row->addStretch(1);
        if (first)
            form->addRow(first, row);
        else
            form->addRow(row);
    }
}

// The first index of each of k columns that split the heights in order with the lowest
// tallest column (a column's height counts `spacing` between its blocks).
std::vector<std::size_t> SplitIntoColumns(const std::vector<int>& heights, int spacing, std::size_t k, int* tallest) {
    const std::size_t n = heights.size();
    std::vector<long> prefix(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + heights[i];
    auto column = [&](std::size_t a, std::size_t b) { // blocks [a, b)
        return b <= a ? 0L : prefix[b] - prefix[a] + long(spacing) * long(b - a - 1);
    };
    const long inf = std::numeric_limits<long>::max();
    // best[j][i]: the lowest tallest column laying the first i blocks in j columns.
    std::vector<std::vector<long>> best(k + 1, std::vector<long>(n + 1, inf));
    std::vector<std::vector<std::size_t>> cut(k + 1, std::vector<std::size_t>(n + 1, 0));
    best[0][0] = 0;
    for (std::size_t j = 1; j <= k; ++j)
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t a = 0; a <= i; ++a) {
                if (best[j - 1][a] == inf) continue;
                const long v = std::max(best[j - 1][a], column(a, i));
                if (v < best[j][i]) {
                    best[j][i] = v;
                    cut[j][i] = a;
                }
            }
    std::vector<std::size_t> starts(k);
    std::size_t i = n;
    for (std::size_t j = k; j >= 1; --j) {
        starts[j - 1] = cut[j][i];
        i = cut[j][i];
    }
    if (tallest) *tallest = int(best[k][n]);
    return starts;
}

// A group box shows only while one of its controls is visible: a window that hides a whole
// group leaves no empty frame. A box hidden this way comes back with its first visible
// control; a box hidden by anyone else stays as they left it.
void HideWhileEmpty(QGroupBox* box, const std::vector<TControl*>& controls) {
    auto follow = [box, controls] {
        const bool any = std::any_of(controls.begin(), controls.end(), [](const TControl* c) { return c->Visible(); });
        const char* const mark = "tessHiddenEmpty";
        // isHidden() is also true of a box whose window has not been shown yet.
        const bool hiddenByOthers = box->testAttribute(Qt::WA_WState_ExplicitShowHide) && box->isHidden() &&
                                    !box->property(mark).toBool();
        if (!any && !hiddenByOthers && !box->property(mark).toBool()) {
            box->setProperty(mark, true);
            box->setVisible(false);
        } else if (any && box->property(mark).toBool()) {
            box->setProperty(mark, false);
            box->setVisible(true);
        }
    };
    for (TControl* c : controls) {
        const int id = c->Changed().Connect(follow);
        QObject::connect(box, &QObject::destroyed, [c, id] { c->Changed().Disconnect(id); });
    }
    follow();
}

// Lays a page's controls: each group in a group box (ungrouped controls in a plain block), the
// blocks one under the other, in columns when the placements ask for them or when the page
// would be taller than `options.MaxPageHeight`. A block holding a control that takes the free
// height gets the page's free height (and its column the page's free width); returns whether
// the page has such a block.
bool FillPage(const std::vector<TControl*>& controls, QVBoxLayout* page, QWidget* parent,
              std::map<const TControl*, QWidget*>& widgets, const TQtLayoutOptions& options = {}) {
    // Groups in order of their first control; ungrouped controls where they first appear.
    std::vector<std::string> order;
    std::map<std::string, std::vector<TControl*>> byGroup;
    for (TControl* c : controls) {
        if (!byGroup.count(c->Placement.Group)) order.push_back(c->Placement.Group);
        byGroup[c->Placement.Group].push_back(c);
    }
    std::vector<QWidget*> blocks;
    std::vector<int> columns;
    std::vector<bool> grows;
    for (const std::string& group : order) {
        QWidget* block;
        if (group.empty()) {
            block = new QWidget(parent);
            auto* form = new QFormLayout(block);
            form->setContentsMargins(0, 0, 0, 0);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            LayPlace(byGroup[group], form, block, widgets);
        } else {
            auto* box = new QGroupBox(Q(group), parent);
            // The group's name: the form may show another caption for it (a translation).
            box->setProperty("tessGroup", Q(group));
            auto* form = new QFormLayout(box);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            LayPlace(byGroup[group], form, box, widgets);
            HideWhileEmpty(box, byGroup[group]);
            block = box;
        }
        const bool tall = std::any_of(byGroup[group].begin(), byGroup[group].end(), [](const TControl* c) { return GrowsTall(*c); });
        if (tall) block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        blocks.push_back(block);
        grows.push_back(tall);
        columns.push_back(std::max(0, byGroup[group].front()->Placement.Column));
    }
    if (blocks.empty()) return false;
    const bool anyGrows = std::find(grows.begin(), grows.end(), true) != grows.end();
    const int spacing = page->spacing() >= 0 ? page->spacing() : 6;
    const bool placed = std::any_of(columns.begin(), columns.end(), [](int c) { return c > 0; });
    if (!placed && (options.MaxPageHeight > 0 || options.MaxPageWidth > 0) && blocks.size() > 1) {
        std::vector<int> heights;
        for (QWidget* b : blocks) heights.push_back(b->sizeHint().height());
        const std::size_t most = std::min<std::size_t>(std::max(1, options.MaxColumns), blocks.size());
        // A wide window shows columns of a readable width even when one would be high enough;
        // a page with a picture or a list that takes the free room gives it the whole width.
        const std::size_t fewest =
            options.MaxPageWidth > 0 && options.MinColumnWidth > 0 && !anyGrows
                ? std::clamp<std::size_t>(std::size_t(options.MaxPageWidth / options.MinColumnWidth), 1, most)
                : 1;
        const int maxHeight = options.MaxPageHeight > 0 ? options.MaxPageHeight : std::numeric_limits<int>::max();
        for (std::size_t k = fewest; k <= most; ++k) {
            int tallest = 0;
            const std::vector<std::size_t> starts = SplitIntoColumns(heights, spacing, k, &tallest);
            if (tallest > maxHeight && k < most) continue;
            for (std::size_t j = 0; j < k; ++j)
                for (std::size_t i = starts[j]; i < (j + 1 < k ? starts[j + 1] : blocks.size()); ++i) columns[i] = int(j);
            break;
        }
    }
    const int columnCount = 1 + *std::max_element(columns.begin(), columns.end());
    if (columnCount == 1) {
        for (std::size_t i = 0; i < blocks.size(); ++i) page->addWidget(blocks[i], grows[i] ? 1 : 0);
        return anyGrows;
    }
    auto* row = new QHBoxLayout;
    for (int j = 0; j < columnCount; ++j) {
        auto* column = new QVBoxLayout;
        bool columnGrows = false;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (columns[i] == j) {
                column->addWidget(blocks[i], grows[i] ? 1 : 0);
                columnGrows = columnGrows || grows[i];
            }
        if (!columnGrows) column->addStretch(1);
        // The free width goes to the columns whose pictures or lists take it.
        row->addLayout(column, !anyGrows || columnGrows ? 1 : 0);
    }
    page->addLayout(row, anyGrows ? 1 : 0);
    return anyGrows;
}

void BindPages(TPageControl& pages, QTabWidget* tabs) {
    new Binding(pages, tabs, [&pages, tabs] {
        // Each tab keeps its page's name; the text shown is the page's caption.
        for (int i = 0; i < tabs->count() && i < int(pages.Pages().size()); ++i) {
            tabs->tabBar()->setTabData(i, Q(pages.Pages()[std::size_t(i)]));
            if (tabs->tabText(i) != Q(pages.PageCaption(i))) tabs->setTabText(i, Q(pages.PageCaption(i)));
        }
        // As wide as the tabs need (up to the screen's width), so that no tab hides behind the
        // scroll arrows, also after a language with longer captions was chosen.
        if (!tabs->tabBar()->isHidden()) {
            const QScreen* screen = tabs->screen();
            const int room = screen ? screen->availableGeometry().width() - 48 : QWIDGETSIZE_MAX;
            const int frame = 2 * tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs) + 4;
            tabs->setMinimumWidth(std::min(tabs->tabBar()->sizeHint().width() + frame, room));
        }
        if (tabs->currentIndex() != pages.ActivePageIndex()) tabs->setCurrentIndex(pages.ActivePageIndex());
    });
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [&pages, tabs](int i) {
        pages.SetActivePageIndex(i);
        BindingOf(tabs)->Refresh();
    });
}

void SetTabOrder(const TForm& form, const std::map<const TControl*, QWidget*>& widgets) {
    QWidget* previous = nullptr;
    for (const TControl* c : form.Controls()) {
        auto it = widgets.find(c);
        if (it == widgets.end() || c->Kind() == TControlKind::Label) continue;
        QWidget* w = it->second->focusProxy() ? it->second->focusProxy() : it->second;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void FocusActiveControl(TForm& form, QWidget* window) {
    if (!form.ActiveControl) return;
    if (auto* w = window->findChild<QWidget*>(Q(form.ActiveControl->Name()))) w->setFocus(Qt::OtherFocusReason);
}

} // namespace

void RunFormTimers(TForm& form, QObject* owner) {
    for (TTimer* t : form.Timers()) new TimerBinding(*t, owner);
}

QWidget* CreateBoundWidget(TControl& c, QWidget* parent) {
    QWidget* w = nullptr;
    switch (c.Kind()) {
    case TControlKind::Label: {
        auto* l = new QLabel(parent);
        // The forms' texts are plain: "<br>" in a caption is shown as written.
        l->setTextFormat(Qt::PlainText);
        new Binding(c, l, [&c, l] { l->setText(Q(c.Caption())); });
        w = l;
        break;
    }
    case TControlKind::Edit: w = MakeEdit(static_cast<TEdit&>(c), parent); break;
    case TControlKind::CheckBox: w = MakeCheckBox(static_cast<TCheckBox&>(c), parent); break;
    case TControlKind::RadioButton: w = MakeRadioButton(static_cast<TRadioButton&>(c), parent); break;
    case TControlKind::RadioGroup: w = MakeRadioGroup(static_cast<TRadioGroup&>(c), parent); break;
    case TControlKind::ComboBox: w = MakeComboBox(static_cast<TComboBox&>(c), parent); break;
    case TControlKind::ListBox:
        if (auto* thumbnails = dynamic_cast<TThumbnailList*>(&c))
            w = MakeThumbnailListWidget(*thumbnails, parent);
        else
            w = MakeListBox(static_cast<TListBox&>(c), parent);
        break;
    case TControlKind::Memo: w = MakeMemo(static_cast<TMemo&>(c), parent); break;
    case TControlKind::TrackBar: w = MakeTrackBar(static_cast<TTrackBar&>(c), parent); break;
    case TControlKind::SpinEdit: w = MakeSpinEdit(static_cast<TSpinEdit&>(c), parent); break;
    case TControlKind::ColorPanel: w = MakeColorPanel(static_cast<TColorPanel&>(c), parent); break;
    case TControlKind::Button: w = MakeButton(static_cast<TButton&>(c), parent); break;
    case TControlKind::SpeedButton: w = MakeSpeedButton(static_cast<TSpeedButton&>(c), parent); break;
    case TControlKind::PaintBox: w = MakePaintBox(static_cast<TPaintBox&>(c), parent); break;
    case TControlKind::ProgressBar: w = MakeProgressBar(static_cast<TProgressBar&>(c), parent); break;
    case TControlKind::StatusBar: {
        auto* bar = new QStatusBar(parent);
        BindStatusBar(static_cast<TStatusBar&>(c), bar);
        w = bar;
        break;
    }
    case TControlKind::StringGrid: w = MakeStringGrid(static_cast<TStringGrid&>(c), parent); break;
    case TControlKind::TreeView: w = MakeTreeView(static_cast<TTreeView&>(c), parent); break;
    case TControlKind::PageControl: {
        auto* tabs = new QTabWidget(parent);
        auto& pages = static_cast<TPageControl&>(c);
        for (const std::string& p : pages.Pages()) tabs->addTab(new QWidget(tabs), Q(p));
        BindPages(pages, tabs);
        w = tabs;
        break;
    }
    }
    w->setObjectName(Q(c.Name()));
    return w;
}

namespace {

// A scroll area as large as what it shows (a plain one asks for a small fixed size) that
// may still get smaller, showing scroll bars then. When what it shows grows (boxes appear)
// the window grows with it as far as its screen lets it; it never shrinks by itself.
class FitScrollArea : public QScrollArea {
public:
    explicit FitScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void Show(QWidget* body) {
        setWidget(body);
        body->installEventFilter(this);
    }
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(2 * frameWidth(), 2 * frameWidth());
    }
    QSize minimumSizeHint() const override {
        // Room for a few lines; the scroll bars take care of the rest.
        const QSize whole = sizeHint();
        return whole.boundedTo(QSize(320, 160));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == widget() && e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            QTimer::singleShot(0, this, [this] { GrowWindow(); });
        }
        return QScrollArea::eventFilter(watched, e);
    }

private:
    void GrowWindow() {
        if (!widget() || !isVisible()) return;
        QWidget* top = window();
        if (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        const QSize wanted = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
        const QSize missing(std::max(0, wanted.width() - viewport()->width()), std::max(0, wanted.height() - viewport()->height()));
        if (missing.width() == 0 && missing.height() == 0) return;
        const QRect area = WindowArea(top);
        const QSize grown = (top->size() + missing).boundedTo(area.size() - QSize(4, 30));
        if (grown.width() > top->width() || grown.height() > top->height())
            top->resize(grown.expandedTo(top->size()));
    }
};

} // namespace

std::map<const TControl*, QWidget*> BuildFormContents(TForm& form, QWidget* host, const TQtLayoutOptions& options) {
    std::map<const TControl*, QWidget*> widgets;
    auto* outer = new QVBoxLayout(host);
    // What goes above the button row: straight into the window, or into a scroll area.
    QVBoxLayout* main = outer;
    QWidget* const window = host;
    FitScrollArea* scroll = nullptr;
    if (options.ScrollBody) {
        scroll = new FitScrollArea(window);
        scroll->setObjectName(QStringLiteral("FormBody"));
        auto* body = new QWidget(scroll);
        body->setObjectName(QStringLiteral("FormBodyContents"));
        main = new QVBoxLayout(body);
        main->setContentsMargins(0, 0, 0, 0);
        host = body;
        outer->addWidget(scroll, 1);
    }

    std::map<std::string, std::vector<TControl*>> byPage;
    std::vector<TControl*> outside;
    for (TControl* c : form.Controls()) {
        if (c->Placement.Page.empty())
            outside.push_back(c);
        else
            byPage[c->Placement.Page].push_back(c);
    }

    // Controls outside the pages: grouped ones above the pages, the rest as the window's
    // button row below them.
    std::vector<TControl*> grouped, footer;
    for (TControl* c : outside) (c->Placement.Group.empty() ? footer : grouped).push_back(c);
    int outsideHeight = 0;
    bool topGrows = false;
    if (!grouped.empty()) {
        auto* top = new QVBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        topGrows = FillPage(grouped, top, host, widgets);
        main->addLayout(top, topGrows ? 1 : 0);
        outsideHeight += top->sizeHint().height() + main->spacing();
    }
    QHBoxLayout* footerRow = nullptr;
    QWidget* const footerHost = window;
    if (!footer.empty() && options.ToolBar) {
        int group = -1;
        for (TControl* c : footer) {
            const int g = c->Kind() == TControlKind::SpeedButton ? static_cast<TSpeedButton*>(c)->GroupIndex() : 0;
            if (group >= 0 && g != group) options.ToolBar->addSeparator();
            group = g;
            QWidget* w = CreateBoundWidget(*c, options.ToolBar);
            widgets[c] = w;
            if (auto* b = qobject_cast<QToolButton*>(w)) b->setAutoRaise(true);
            options.ToolBar->addWidget(w);
        }
        outsideHeight += options.ToolBar->sizeHint().height();
    } else if (!footer.empty()) {
        footerRow = new QHBoxLayout;
        footerRow->addStretch(1);
        for (TControl* c : footer) {
            QWidget* w = CreateBoundWidget(*c, footerHost);
            widgets[c] = w;
            footerRow->addWidget(w);
        }
        outsideHeight += footerRow->sizeHint().height() + main->spacing();
    }

    if (!form.Pages().Pages().empty()) {
        auto* tabs = new QTabWidget(host);
        tabs->setObjectName(Q(form.Pages().Name()));
        TQtLayoutOptions pageOptions = options;
        if (pageOptions.MaxPageHeight > 0) {
            // The tab bar, the frame and the page's margins take their share of the height.
            const int tabBar = tabs->tabBar()->sizeHint().height() > 0 ? tabs->tabBar()->sizeHint().height()
                                                                        : tabs->fontMetrics().height() + 12;
            QStyle* style = host->style();
            const int margins = style->pixelMetric(QStyle::PM_LayoutTopMargin) + style->pixelMetric(QStyle::PM_LayoutBottomMargin);
            // The window's margins and the page's, the tab bar and the frame around the pages.
            pageOptions.MaxPageHeight = std::max(100, pageOptions.MaxPageHeight - outsideHeight - tabBar - 2 * margins - 6);
        }
        for (const std::string& page : form.Pages().Pages()) {
            auto* pageWidget = new QWidget(tabs);
            pageWidget->setObjectName(Q("page_" + std::to_string(tabs->count())));
            auto* pageLayout = new QVBoxLayout(pageWidget);
            // The page's free height goes to its picture or list, else below its boxes.
            if (!FillPage(byPage[page], pageLayout, pageWidget, widgets, pageOptions)) pageLayout->addStretch(1);
            if (options.ScrollPages) {
                // A page taller or wider than the window scrolls instead of squeezing its boxes.
                auto* scroll = new QScrollArea(tabs);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setWidgetResizable(true);
                scroll->setWidget(pageWidget);
                scroll->viewport()->setAutoFillBackground(false);
                pageWidget->setAutoFillBackground(false);
                tabs->addTab(scroll, Q(page));
            } else {
                tabs->addTab(pageWidget, Q(page));
            }
        }
        BindPages(form.Pages(), tabs);
        main->addWidget(tabs, 1);
    }
    if (footerRow) outer->addLayout(footerRow);
    if (form.Pages().Pages().empty() && form.Controls().size() == footer.size()) main->insertStretch(0, 1);
    // Boxes that do not take the free height stay together at the top of a scrolled body.
    else if (scroll && !topGrows && form.Pages().Pages().empty()) main->addStretch(1);
    if (scroll) scroll->Show(host);
    host = window;

    RunFormTimers(form, host);

    // Group boxes show the caption the form gives their group.
    auto retitle = [&form, host] {
        for (QGroupBox* box : host->findChildren<QGroupBox*>()) {
            const QVariant group = box->property("tessGroup");
            if (group.isValid()) box->setTitle(Q(form.GroupCaption(group.toString().toStdString())));
        }
    };
    retitle();
    const int groupsId = form.GroupCaptionsChanged().Connect(retitle);
    QObject::connect(host, &QObject::destroyed, [&form, groupsId] { form.GroupCaptionsChanged().Disconnect(groupsId); });

    // Labels whose accelerator moves the focus elsewhere.
    for (TControl* c : form.Controls())
        if (c->Kind() == TControlKind::Label)
            if (TControl* target = static_cast<TLabel*>(c)->FocusControl)
                if (widgets.count(c) && widgets.count(target))
                    static_cast<QLabel*>(widgets[c])->setBuddy(widgets[target]);
    SetTabOrder(form, widgets);
    return widgets;
}

namespace {

// The actions of one menu level: separators, sub-menus and commands, each kept in step with
// its item.
void FillMenuLevel(TMenuItem& item, QMenu* into);

// A sub-menu's title follows its item's caption, and its entries follow the item's children:
// an entry added after the menu was built appears in it.
void BindSubMenu(TMenuItem& item, QMenu* menu) {
    auto built = std::make_shared<std::size_t>(item.Items().size());
    const int id = item.Changed().Connect([&item, menu, built] {
        menu->setTitle(Q(item.Caption()));
        menu->menuAction()->setVisible(item.Visible());
        menu->setEnabled(item.Enabled());
        if (item.Items().size() == *built) return;
        // Rebuilt whole: the entries keep the form's order.
        for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) delete sub;
        menu->clear();
        FillMenuLevel(item, menu);
        *built = item.Items().size();
    });
    QObject::connect(menu, &QObject::destroyed, [&item, id] { item.Changed().Disconnect(id); });
}

void FillMenuLevel(TMenuItem& item, QMenu* into) {
    for (auto& child : item.Items()) {
        TMenuItem& mi = *child;
        if (mi.IsSeparator()) {
            into->addSeparator();
        } else if (!mi.Items().empty()) {
            QMenu* sub = into->addMenu(Q(mi.Caption()));
            sub->setObjectName(Q(mi.Name()));
            BindSubMenu(mi, sub);
            FillMenuLevel(mi, sub);
        } else {
            QAction* a = into->addAction(Q(mi.Caption()));
            a->setObjectName(Q(mi.Name()));
            auto sync = [&mi, a] {
                a->setText(Q(mi.Caption()));
                a->setToolTip(Q(ShortHint(mi.Hint())));
                a->setStatusTip(Q(mi.Hint().substr(mi.Hint().find('|') == std::string::npos ? 0 : mi.Hint().find('|') + 1)));
                a->setShortcut(QKeySequence(Q(mi.ShortCut())));
                a->setEnabled(mi.Enabled());
                a->setVisible(mi.Visible());
            };
            sync();
            const int id = mi.Changed().Connect(sync);
            QObject::connect(a, &QObject::destroyed, [&mi, id] { mi.Changed().Disconnect(id); });
            QObject::connect(a, &QAction::triggered, a, [&mi] { mi.Click(); });
        }
    }
}

void AddTopMenu(TMenuItem& top, QMenuBar* bar) {
    QMenu* m = bar->addMenu(Q(top.Caption()));
    m->setObjectName(Q(top.Name()));
    BindSubMenu(top, m);
    FillMenuLevel(top, m);
}

} // namespace

void BuildMenuBar(TMenuItem& menu, QMenuBar* bar) {
    for (auto& top : menu.Items()) AddTopMenu(*top, bar);
    // A menu added to the bar later appears at its end.
    auto built = std::make_shared<std::size_t>(menu.Items().size());
    const int id = menu.Changed().Connect([&menu, bar, built] {
        for (std::size_t i = *built; i < menu.Items().size(); ++i) AddTopMenu(*menu.Items()[i], bar);
        *built = menu.Items().size();
    });
    QObject::connect(bar, &QObject::destroyed, [&menu, id] { menu.Changed().Disconnect(id); });
}

// Pop-up menus are filled as they open, so they need no binding of their own.
void FillMenu(TMenuItem& menu, QMenu* into) { FillMenuLevel(menu, into); }

TQtFormWindow::TQtFormWindow(TForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(Q(form.Name()));
    TQtLayoutOptions options;
    options.ScrollBody = true;
    widgets_ = BuildFormContents(form, this, options);
    // A tool window's menu (the price list and filling matrix exports) as a menu bar above its
    // controls, as the main window shows its own.
    if (!form.Menu.Items().empty() && layout()) {
        auto* bar = new QMenuBar(this);
        BuildMenuBar(form.Menu, bar);
        layout()->setMenuBar(bar);
    }
    if (form.Modal) setWindowModality(Qt::ApplicationModal);
    connection_ = form.Changed().Connect([this] { Sync(); });
    Sync();
}

TQtFormWindow::~TQtFormWindow() { form_.Changed().Disconnect(connection_); }

QWidget* TQtFormWindow::WidgetOf(const TControl& c) const {
    auto it = widgets_.find(&c);
    return it == widgets_.end() ? nullptr : it->second;
}

void TQtFormWindow::Sync() {
    setWindowTitle(Q(form_.Caption()));
    if (form_.Visible() && !isVisible()) {
        show();
        FocusActiveControl(form_, this);
    } else if (!form_.Visible() && isVisible()) {
        hide();
    }
}

void TQtFormWindow::closeEvent(QCloseEvent* e) {
    form_.Close();
    if (form_.Visible())
        e->ignore(); // the form refused to close
    else
        e->accept();
}

void TQtFormWindow::reject() { form_.Close(); }

TQtMainWindow::TQtMainWindow(TForm& form, QWidget* parent) : TQtMainWindow(form, ScreenLayout(), parent) {}

TQtMainWindow::TQtMainWindow(TForm& form, const TQtLayoutOptions& options, QWidget* parent)
    : QMainWindow(parent), form_(form) {
    setObjectName(Q(form.Name()));
    TQtLayoutOptions layout = options;
    if (!form.Menu.Items().empty()) {
        BuildMenuBar(form.Menu, menuBar());
        if (layout.MaxPageHeight > 0) layout.MaxPageHeight -= menuBar()->sizeHint().height();
    }
    BindStatusBar(form.StatusBar, statusBar());
    if (layout.MaxPageHeight > 0 && form.StatusBar.PanelCount() > 0) layout.MaxPageHeight -= statusBar()->sizeHint().height();
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->toggleViewAction()->setEnabled(false); // no context menu that hides the commands
    addToolBar(Qt::TopToolBarArea, toolBar);
    layout.ToolBar = toolBar;
    auto* central = new QWidget(this);
    widgets_ = BuildFormContents(form, central, layout);
    setCentralWidget(central);
    toolBar->setVisible(!toolBar->actions().isEmpty());
    connection_ = form.Changed().Connect([this] { Sync(); });
    Sync();
}

TQtLayoutOptions TQtMainWindow::ScreenLayout() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return LayoutForScreen(screen->availableGeometry().width(), screen->availableGeometry().height());
    return LayoutForScreen(1366, 768);
}

TQtLayoutOptions TQtMainWindow::LayoutForScreen(int width, int height) {
    TQtLayoutOptions options;
    options.ScrollPages = true;
    // The window manager's title bar and frame; the window's own bars are taken off as they
    // are made.
    options.MaxPageHeight = std::max(300, height - 36);
    options.MaxPageWidth = std::max(400, width - 40);
    return options;
}

QWidget* TQtMainWindow::WidgetOf(const TControl& c) const {
    auto it = widgets_.find(&c);
    return it == widgets_.end() ? nullptr : it->second;
}

TQtMainWindow::~TQtMainWindow() { form_.Changed().Disconnect(connection_); }

void TQtMainWindow::Sync() {
    setWindowTitle(Q(form_.Caption()));
    if (form_.Visible() && !isVisible())
        show();
    else if (!form_.Visible() && isVisible() && !closing_)
        close();
}

void TQtMainWindow::closeEvent(QCloseEvent* e) {
    closing_ = true;
    form_.Close();
    closing_ = false;
    if (form_.Visible())
        e->ignore(); // the form refused to close
    else
        e->accept();
}

QString QtFileFilter(const std::string& filter) {
    QStringList parts = Q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
        if (description.contains('(') && description.endsWith(')'))
            out << description.left(description.lastIndexOf('(')).trimmed() + " (" + patterns + ")";
        else
            out << description + " (" + patterns + ")";
    }
    return out.join(";;");
}

std::function<void()> QueuedOnce(std::atomic<bool>& posted, std::function<void()> call) {
    return [&posted, call = std::move(call)] {
        if (posted.exchange(true)) return;
        QMetaObject::invokeMethod(qApp, [&posted, call] {
            posted = false;
            call();
        }, Qt::QueuedConnection);
    };
}

} // namespace tess
