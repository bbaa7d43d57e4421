#include "DesktopProgram.h"

#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtPictureWindow.h"
#include "ui/qt/ReportPrint.h"
#include "ui/qt/QtWindowFit.h"
#include "DesktopCommands.h"
#include "workspace/Settings.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGroupBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

namespace tess {

namespace {

// As large as the window wants, but never larger than the screen (a 1366 × 768 laptop shows
// every page whole).
void FitToScreen(QWidget& window) {
    QSize size = window.sizeHint().expandedTo(QSize(1360, 732));
    const QRect free = WindowArea(&window);
    // Room for the window manager's frame and title bar.
    size = size.boundedTo(QSize(free.width() - 6, free.height() - 36));
    window.resize(size);
}

// The settings value that keeps where a window was and how large.
std::string PlaceKey(const QWidget& window) { return "WindowPlace_" + window.objectName().toStdString(); }

// Remembers where the user left a window (when it is hidden or the program ends) and puts it
// there again at the next start; a place that no longer fits the screen is moved back onto it.
class PlaceMemory : public QObject {
public:
    PlaceMemory(QWidget& window, TSettingsStore* settings) : QObject(&window), window_(window), settings_(settings) {
        window.installEventFilter(this);
    }
    void Restore() {
        if (!settings_) return;
        const QStringList v = QString::fromStdString(settings_->Get(PlaceKey(window_))).split(' ', Qt::SkipEmptyParts);
        if (v.size() == 1 && v[0] == QStringLiteral("max")) {
            window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
            return;
        }
        if (v.size() != 4) return;
        bool ok[4];
        const int x = v[0].toInt(&ok[0]), y = v[1].toInt(&ok[1]), w = v[2].toInt(&ok[2]), h = v[3].toInt(&ok[3]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3]) || w < 100 || h < 80) return;
        window_.resize(QSize(w, h).expandedTo(window_.minimumSizeHint()));
        window_.move(x, y);
        restored_ = true;
    }
    bool Restored() const { return restored_; }
    void Save() {
        if (!settings_ || !seen_) return;
        if (window_.isMaximized()) {
            settings_->Set(PlaceKey(window_), "max");
            return;
        }
        const QRect r(window_.pos(), window_.size());
        settings_->Set(PlaceKey(window_), QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &window_ && e->type() == QEvent::Show) seen_ = true;
        if (watched == &window_ && e->type() == QEvent::Hide && !window_.isMinimized()) Save();
        return false;
    }

private:
    QWidget& window_;
    TSettingsStore* settings_;
    bool seen_ = false, restored_ = false;
};

// A window shown over another (a tool window over the main one) stays in front of it.
class StayAbove : public QObject {
public:
    StayAbove(QWidget& window, QWidget& owner) : QObject(&window), window_(window), owner_(owner) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &window_ && e->type() == QEvent::Show)
            if (QWindow* mine = window_.windowHandle())
                if (QWindow* theirs = owner_.window()->windowHandle()) mine->setTransientParent(theirs);
        return false;
    }

private:
    QWidget& window_;
    QWidget& owner_;
};

// The pages and boxes that the modes hide and show.
void FollowModeLayout(TfmMainMosaic& form, QWidget& window) {
    auto apply = [&form, &window] {
        if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageControl")))
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabVisible(i, form.PageVisible(tabs->tabBar()->tabData(i).toString().toStdString()));
        // Boxes of a page carry their group's name (their title may be a translation).
        for (QGroupBox* box : window.findChildren<QGroupBox*>())
            if (const QVariant group = box->property("tessGroup"); group.isValid())
                box->setVisible(form.GroupVisible(group.toString().toStdString()));
    };
    const int id = form.LayoutChanged().Connect(apply);
    QObject::connect(&window, &QObject::destroyed, [&form, id] { form.LayoutChanged().Disconnect(id); });
    apply();
}

// The undo buttons in the tool bar: each covers its "No" button, resting the pointer on one
// starts the preview timer, moving over the bar itself ends the preview; the preview window.
void AttachUndoView(TfmMainMosaic& form, TUndoCommands& undo, TfmImage& preview, TQtMainWindow& window) {
    auto* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    StackToolBarButtons(bar, window.WidgetOf(form.sbUndo), form.sbUndo, window.WidgetOf(form.sbUndod));
    StackToolBarButtons(bar, window.WidgetOf(form.sbRedo), form.sbRedo, window.WidgetOf(form.sbRedoD));
    OnPointerOver(window.WidgetOf(form.sbUndo), [&undo] { undo.sbUndoMouseMove(); });
    OnPointerOver(window.WidgetOf(form.sbRedo), [&undo] { undo.sbRedoMouseMove(); });
    if (bar) {
        // Moves over the buttons reach the bar too: only the bar's own room ends the preview.
        QWidget* onUndo = window.WidgetOf(form.sbUndo);
        QWidget* onRedo = window.WidgetOf(form.sbRedo);
        OnPointerOver(bar, [&undo, bar, onUndo, onRedo] {
            QWidget* under = bar->childAt(bar->mapFromGlobal(QCursor::pos()));
            if (under && (under == onUndo || under == onRedo || onUndo->isAncestorOf(under) ||
                          onRedo->isAncestorOf(under)))
                return;
            undo.Panel10MouseMove();
        });
    }
    TQtPictureWindow::TSource source;
    source.Canvas = [&preview] { return preview.Canvas(); };
    source.Geometry = [&preview] { return QRect(preview.Left(), preview.Top(), preview.Width(), preview.Height()); };
    source.Placed = &preview.Placed();
    source.PointerMoved = [&preview] { preview.PointerMoved(); };
    source.Clicked = [&preview] { preview.Clicked(); };
    source.KeepOnScreen = true;
    auto* popup = new TQtPictureWindow(preview, std::move(source));
    QObject::connect(&window, &QObject::destroyed, popup, [popup] { delete popup; });
}

} // namespace

TProgramPlatform TDesktopProgram::WithQt(TProgramPlatform p) {
    p.ProcessMessages = [] { QApplication::processEvents(); };
    p.PostToWindow = [](std::atomic<bool>& posted, std::function<void()> call) {
        return QueuedOnce(posted, std::move(call));
    };
    p.ScreenWidth = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().width() : 0;
    };
    p.OpenPage = [](const std::string& page) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
    };
    p.PrintReport = [this](const std::string& title, const std::string& html) {
        ShowReportPreview(title, html, main_.get());
    };
    p.Busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    p.Beep = [] { QApplication::beep(); };
    p.MainWindowActive = [this] { return main_ && main_->isActiveWindow(); };
    p.PointerOn = [this](const TControl& c) -> std::optional<TUndoEnvironment::TPoint> {
        QWidget* w = main_ ? main_->WidgetOf(c) : nullptr;
        if (!w || !w->isVisible()) return std::nullopt;
        const QPoint at = QCursor::pos();
        if (!w->rect().contains(w->mapFromGlobal(at))) return std::nullopt;
        return TUndoEnvironment::TPoint{at.x(), at.y()};
    };
    p.ShowModal = [this](TForm& form) {
        if (auto* dialog = dynamic_cast<QDialog*>(WindowOf(form))) dialog->exec();
    };
    return p;
}

TDesktopProgram::TDesktopProgram(TProgramPlatform platform) : windows_(WithQt(std::move(platform))) {}

TDesktopProgram::~TDesktopProgram() {
    // Windows still open at the end are found there at the next start.
    for (auto& [form, window] : windowOf_)
        if (window->isVisible())
            for (QObject* child : window->children())
                if (auto* memory = dynamic_cast<PlaceMemory*>(child)) memory->Save();
    // The hooks that reach a Qt window go before the windows do; a window owned by another
    // (the animation options by the movie window) goes before its owner.
    windows_.Forget();
    while (!satellites_.empty()) satellites_.pop_back();
}

void TDesktopProgram::Start(bool restoreSession) {
    windows_.Start(true);
    // The window comes back as the user left it: source, cell images, sizes.
    if (restoreSession) windows_.RestoreLastSession();
    BuildWindows();
}

void TDesktopProgram::BuildWindows() {
    TProgramWindows& w = windows_;
    ChooseIconTheme();
    TSettingsStore* settings = w.Platform().Settings;
    const std::optional<TQtLayoutOptions> layout =
        area_ ? std::optional(TQtMainWindow::LayoutForScreen(area_->width(), area_->height())) : std::nullopt;
    main_ = layout ? std::make_unique<TQtMainWindow>(w.Main, *layout) : std::make_unique<TQtMainWindow>(w.Main);
    if (area_) SetWindowArea(main_.get(), *area_);
    windowOf_[&w.Main] = main_.get();
    FitToScreen(*main_);
    (new PlaceMemory(*main_, settings))->Restore();
    KeepInsideArea(main_.get());
    FollowModeLayout(w.Main, *main_);
    AttachUndoView(w.Main, w.Undo, w.UndoPreview, *main_);
    DecorateMainCommands(w, *main_);

    for (TForm* form : w.Satellites()) {
        std::unique_ptr<QWidget> window;
        // The animation options belong to the movie window, the others to the main one.
        QWidget* owner = form == &w.Avi ? windowOf_[&w.Movie] : main_.get();
        if (form == &w.PatternEditor) {
            // The pattern editor has its own menu bar.
            auto editor = layout ? std::make_unique<TQtMainWindow>(*form, *layout, owner)
                                 : std::make_unique<TQtMainWindow>(*form, owner);
            editor->setWindowFlag(Qt::Window);
            editor->resize(900, 700);
            window = std::move(editor);
        } else {
            auto dialog = std::make_unique<TQtFormWindow>(*form, owner);
            // The pattern test shows its picture as large as the screen allows.
            if (form == &w.PatternTest) dialog->resize(1360, 900);
            window = std::move(dialog);
        }
        if (area_) SetWindowArea(window.get(), *area_);
        if (form == &w.Progress) DecorateProgressWindow(w, *window);
        new StayAbove(*window, *owner);
        (new PlaceMemory(*window, settings))->Restore();
        KeepInsideArea(window.get());
        windowOf_[form] = window.get();
        satellites_.push_back(std::move(window));
    }
    if (auto* dialogs = dynamic_cast<TQtDialogs*>(w.Platform().Dialogs)) dialogs->SetParent(main_.get());
}

QWidget* TDesktopProgram::WindowOf(const TForm& form) const {
    const auto it = windowOf_.find(&form);
    return it == windowOf_.end() ? nullptr : it->second;
}

} // namespace tess
