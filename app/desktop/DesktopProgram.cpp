#include "DesktopProgram.h"

#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtPictureWindow.h"
#include "ui/qt/ReportPrint.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGroupBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

namespace tess {

namespace {

// As large as the window wants, but never larger than the screen (a 1366 × 768 laptop shows
// every page whole).
void FitToScreen(QWidget& window) {
    QSize size = window.sizeHint().expandedTo(QSize(1360, 732));
    if (QScreen* screen = window.screen()) {
        const QRect free = screen->availableGeometry();
        // Room for the window manager's frame and title bar.
        size = size.boundedTo(QSize(free.width() - 6, free.height() - 36));
    }
    window.resize(size);
}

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
    main_ = std::make_unique<TQtMainWindow>(w.Main);
    windowOf_[&w.Main] = main_.get();
    FitToScreen(*main_);
    FollowModeLayout(w.Main, *main_);
    AttachUndoView(w.Main, w.Undo, w.UndoPreview, *main_);

    for (TForm* form : w.Satellites()) {
        std::unique_ptr<QWidget> window;
        if (form == &w.PatternEditor) {
            // The pattern editor has its own menu bar.
            auto editor = std::make_unique<TQtMainWindow>(*form, main_.get());
            editor->setWindowFlag(Qt::Window);
            editor->resize(900, 700);
            window = std::move(editor);
        } else {
            // The animation options belong to the movie window.
            QWidget* parent = form == &w.Avi ? windowOf_[&w.Movie] : main_.get();
            auto dialog = std::make_unique<TQtFormWindow>(*form, parent);
            if (form == &w.PatternTest) dialog->setWindowState(Qt::WindowMaximized);
            window = std::move(dialog);
        }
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
