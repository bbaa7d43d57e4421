// How responsive the main window stays while a folder of many cell images is added and their
// thumbnails load: a 5 ms timer on the event loop measures the gaps between its ticks, and the
// longest gap is how long a user's click or repaint would have waited.
//
//   xvfb-run -a -s "-screen 0 1366x768x24" build/bin/bench_window_thumbnails [--count 10000] [--dir DIR]
//   (or QT_QPA_PLATFORM=offscreen build/bin/bench_window_thumbnails)
//
// The pictures (small JPEGs of varied colours) are made in DIR (default: a folder in /tmp that
// is kept for the next run) when it does not hold them yet.
#include "base/CellFolderScan.h"
#include "ui/Dialogs.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtThumbnailList.h"
#include "workspace/Settings.h"
#include "windows/main/fm_MainMosaic.h"
#include "windows/main/fm_Options.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Ticks every 5 ms and keeps the longest gap between two ticks since the last Reset.
class GapMeter {
public:
    GapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    void Reset() {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    double LongestMs() const { return double(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Runs the event loop until `done` holds or `limitMs` passed; returns the time taken.
template <class F>
double RunUntil(F done, int limitMs = 600000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

void MakePictures(const QString& dir, int count) {
    QDir().mkpath(dir);
    if (QDir(dir).entryList({"*.jpg"}, QDir::Files).size() >= count) return;
    std::printf("making %d pictures in %s ...\n", count, qPrintable(dir));
    for (int i = 0; i < count; ++i) {
        QImage image(96, 72, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 80 + i % 150, 90 + (i * 7) % 160));
        QPainter p(&image);
        p.fillRect(10 + i % 40, 10 + i % 30, 30, 20, QColor::fromHsv((i * 91) % 360, 200, 200));
        p.end();
        image.save(QStringLiteral("%1/cell%2.jpg").arg(dir).arg(i, 5, 10, QChar('0')), "JPG", 85);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    int count = 10000;
    QString dir = QDir::tempPath() + "/tess-bench-cells";
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--count") count = args[i + 1].toInt();
        if (args[i] == "--dir") dir = args[i + 1];
    }
    MakePictures(dir, count);

    // A private home for the window's settings and work folder.
    std::string home = (std::filesystem::temp_directory_path() / "tess-bench-home-XXXXXX").string();
    home = mkdtemp(home.data());
    double addMs = 0, addBlock = 0, thumbMs = 0, thumbBlock = 0, scanMs = 0, showMs = 0;
    int listed = 0;
    std::atomic<int> made{0};
    {
        tess::TSettingsStore store(home + "/Tessarion.conf");
        tess::TScriptedDialogs dialogs;
        tess::TRecordingShell shell;
        tess::TOptionsEnvironment env;
        env.Settings = &store;
        env.Dialogs = &dialogs;
        env.Desktop = {home + "/data", home + "/config"};
        env.ProgramPath = "/usr/bin/tessarion";
        env.CacheFolder = home + "/cache/";
        env.MemoryKB = 2000000;
        env.SetPriority = [](int) { return true; };
        env.Run = [](const std::vector<std::string>&) { return 0; };
        tess::TfmOptions options(env);
        tess::TMainMosaicServices services;
        services.Dialogs = &dialogs;
        services.Shell = &shell;
        services.WorkFolder = home + "/Tessarion/";
        services.MemoryKB = 2000000;
        tess::TfmMainMosaic form(options, store, home + "/cache/", services);
        options.FormCreate();
        form.FormCreate();
        // Counts the thumbnails made, with the loader the window uses.
        form.mFileImages.SetLoader([&made](const std::string& path, int size, tess::TPaintCanvas& out) {
            const bool ok = tess::QtLoadThumbnail(path, size, out);
            ++made;
            return ok;
        });

        tess::TQtMainWindow window(form);
        window.resize(1360, 732);
        form.Show();
        auto* tabs = window.findChild<QTabWidget*>("PageControl");
        form.Pages().SetActivePageIndex(form.Pages().PageIndexOf(tess::TfmMainMosaic::PageCells));
        auto* list = window.findChild<QListView*>("mFileImages");
        if (!tabs || !list) {
            std::fprintf(stderr, "the main window has no page control or no cell image list\n");
            return 1;
        }
        RunUntil([] { return false; }, 300); // the window settles
        GapMeter meter;

        // Adding: " Add Dir" with the folder chosen in its dialog.
        dialogs.PathAnswers.push_back(dir.toStdString());
        meter.Reset();
        QTimer::singleShot(0, [&] { form.bAddDir.Click(); });
        addMs = RunUntil([&] { return form.mFileImages.Count() >= count; });
        RunUntil([] { return false; }, 200);
        addBlock = meter.LongestMs();
        listed = form.mFileImages.Count();

        // Where the add's time goes: the folder scan alone, and the list shown anew.
        QElapsedTimer part;
        part.start();
        const std::vector<std::string> scanned = tess::ScanCellImageFolder(dir.toStdString(), false);
        scanMs = double(part.nsecsElapsed()) / 1e6;
        part.restart();
        form.mFileImages.SetItems({});
        form.mFileImages.SetItems(scanned);
        QApplication::processEvents();
        showMs = double(part.nsecsElapsed()) / 1e6;

        // Thumbnails: the list scrolls a page every 20 ms to its end, so every row is shown
        // once; then the rows still waiting load.
        meter.Reset();
        QElapsedTimer clock;
        clock.start();
        QTimer scroller;
        QObject::connect(&scroller, &QTimer::timeout, [&] {
            QScrollBar* bar = list->verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
            if (bar->value() >= bar->maximum()) scroller.stop();
        });
        scroller.start(20);
        RunUntil([&] { return !scroller.isActive() && form.mFileImages.Thumbnails().Pending() == 0; });
        thumbMs = double(clock.nsecsElapsed()) / 1e6;
        thumbBlock = meter.LongestMs();
        form.Close();
    }
    std::filesystem::remove_all(home);

    std::printf("cell images listed      %d of %d\n", listed, count);
    std::printf("add folder              %.0f ms, longest event-loop block %.1f ms\n", addMs, addBlock);
    std::printf("  of which folder scan   %.0f ms, list shown anew %.0f ms\n", scanMs, showMs);
    std::printf("thumbnails (scrolled)   %d made in %.0f ms (%.0f/s), longest event-loop block %.1f ms\n", made.load(),
                thumbMs, made.load() * 1000.0 / std::max(1.0, thumbMs), thumbBlock);
    std::printf("goal: every block under 100 ms: %s\n", std::max(addBlock, thumbBlock) < 100 ? "met" : "NOT met");
    return 0;
}
