// Speed button drop-downs, paint box wheel and keys, scaled drawing, timers, the status line
// and the thumbnail list.
#include "ui/Form.h"
#include "ui/ThumbnailList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tess {
namespace {

TEST(SpeedButton, DropDownItemsRunTheirCommandsApartFromTheButton) {
    TSpeedButton sb("sbPhotoMode");
    TMenuItem pmPhotoMode("pmPhotoMode");
    // With no DropDownMenu set there is no drop-down.
    EXPECT_FALSE(sb.HasDropDown());
    sb.DropDownMenu = &pmPhotoMode;
    EXPECT_FALSE(sb.HasDropDown()) << "an empty menu is no drop-down";
    int buttonClicks = 0, wizardClicks = 0;
    sb.OnClick = [&] { ++buttonClicks; };
    TMenuItem& wizard = pmPhotoMode.Add("miPhotoWizard", "Photo Mosaic Wizard");
    wizard.OnClick = [&] { ++wizardClicks; };
    pmPhotoMode.Add("miSelectTemplate", "Select template");
    EXPECT_TRUE(sb.HasDropDown());
    // Clicking an item of the drop-down runs only that item's handler. The button's own OnClick
    // stays at 0 until the button itself is clicked.
    sb.DropDownMenu->Find("miPhotoWizard")->Click();
    EXPECT_EQ(wizardClicks, 1);
    EXPECT_EQ(buttonClicks, 0);
    sb.Click();
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(wizardClicks, 1);
}

TEST(PaintBox, WheelAndKeysReachTheHandlersOnlyWhileEnabled) {
    TPaintBox pb("pbSource");
    int wheel = 0, wx = -1, wy = -1;
    std::vector<std::string> keys;
    pb.MouseWheel(120, 1, 1); // no handler: nothing happens
    pb.OnMouseWheel = [&](int delta, int x, int y) {
        wheel += delta;
        wx = x;
        wy = y;
    };
    pb.OnKeyDown = [&](const std::string& k) { keys.push_back(k); };
    pb.MouseWheel(120, 10, 20);
    pb.MouseWheel(-240, 11, 21);
    pb.KeyDown("Left");
    pb.KeyDown("Ctrl++");
    // After SetEnabled(false) the wheel and key calls below are dropped, so the totals come only
    // from the two handled wheel turns: 120 + (-240) = -120, with the last position at (11, 21).
    pb.SetEnabled(false);
    pb.MouseWheel(120, 0, 0);
    pb.KeyDown("Right");
    EXPECT_EQ(wheel, -120);
    EXPECT_EQ(wx, 11);
    EXPECT_EQ(wy, 21);
    EXPECT_EQ(keys, (std::vector<std::string>{"Left", "Ctrl++"}));
}

// Builds a w × h canvas straight from a pixel vector, without going through Resize. The vector is
// moved in as given.
TPaintCanvas Picture(int w, int h, std::vector<std::uint32_t> pixels) {
    TPaintCanvas c;
    c.Width = w;
    c.Height = h;
    c.Pixels = std::move(pixels);
    return c;
}

TEST(PaintCanvas, StretchDrawAveragesWhenShrinkingAndRepeatsWhenEnlarging) {
    // 4 × 2 picture: left half black/white, right half red/blue, stacked in rows.
    const TPaintCanvas image = Picture(4, 2, {0x000000, 0xFFFFFF, 0xFF0000, 0xFF0000,   //
                                              0x000000, 0xFFFFFF, 0x0000FF, 0x0000FF}); //
    TPaintCanvas shrunk;
    // The third argument fills the canvas first. 0x123456 must not survive, since the draw covers
    // the whole 2 × 1 target.
    shrunk.Resize(2, 1, 0x123456);
    shrunk.StretchDraw(image, 0, 0, 2, 1);
    EXPECT_EQ(shrunk.Pixel(0, 0), 0x808080u); // four pixels: two black, two white
    // The right half holds two red 0xFF0000 and two blue 0x0000FF pixels. Red averages
    // (255+255+0+0)/4 = 127.5, and blue the same, both expected as 0x80 = 128.
    EXPECT_EQ(shrunk.Pixel(1, 0), 0x800080u);

    TPaintCanvas enlarged;
    enlarged.Resize(8, 4);
    // Doubling both sides must repeat each source pixel in a 2 × 2 block, so target (x, y) equals
    // source (x / 2, y / 2).
    enlarged.StretchDraw(image, 0, 0, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(enlarged.Pixel(x, y), image.Pixel(x / 2, y / 2)) << x << "," << y;

    // Drawn partly outside the canvas: clipped, and the rest of the canvas untouched.
    TPaintCanvas clipped;
    clipped.Resize(3, 3, 0x00FF00);
    // The target rectangle (-4, 1)–(4, 5) is 8 × 4, twice the picture. Canvas column 0 maps to
    // source column 2 and rows 1–2 to source row 0, both red. Row 0 lies above the rectangle and
    // keeps the green fill.
    clipped.StretchDraw(image, -4, 1, 4, 5);
    EXPECT_EQ(clipped.Pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(clipped.Pixel(0, 1), 0xFF0000u);
    EXPECT_EQ(clipped.Pixel(2, 2), 0xFF0000u);
    clipped.StretchDraw(TPaintCanvas{}, 0, 0, 3, 3); // an empty picture draws nothing
    EXPECT_EQ(clipped.Pixel(0, 0), 0x00FF00u);
}

TEST(PaintCanvas, FitRectKeepsTheAspectAndCentres) {
    struct Case {
        int w, h, x0, y0, x1, y1;
        bool enlarge;
        TPaintCanvas::Rect expected;
    };
    // Wide case: 400 × 200 in a 100 × 100 box scales to 100 × 50 and is centred with 25 above and
    // below. Thin case: 3000 × 1 stays 1 tall, and (100 − 1) / 2 = 49 puts it at 10 + 49 = 59.
    // Unenlarged 10 × 10 is centred at 45–55 by 20–30.
    const Case cases[] = {
        {400, 200, 0, 0, 100, 100, true, {0, 25, 100, 75}},   // wide picture in a square
        {200, 400, 0, 0, 100, 100, true, {25, 0, 75, 100}},   // tall picture
        {10, 10, 0, 0, 100, 50, true, {25, 0, 75, 50}},       // enlarged to the height
        {10, 10, 0, 0, 100, 50, false, {45, 20, 55, 30}},     // kept at its size
        {3000, 1, 10, 10, 110, 110, true, {10, 59, 110, 60}}, // never thinner than a pixel
        {0, 10, 0, 0, 100, 100, true, {0, 0, 0, 0}},          // nothing to draw
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitRect(c.w, c.h, c.x0, c.y0, c.x1, c.y1, c.enlarge), c.expected) << c.w << "x" << c.h;

    TPaintCanvas canvas;
    canvas.Resize(10, 10, 0);
    const TPaintCanvas white = Picture(1, 2, {0xFFFFFF, 0xFFFFFF});
    // The 1 × 2 picture fits as 5 × 10 with left edge (10 − 5) / 2 = 2 and right edge 7,
    // exclusive. So columns 2 to 6 turn white and columns 1 and 7 keep the black fill.
    const auto r = canvas.DrawFitted(white, 0, 0, 10, 10);
    EXPECT_EQ(r, (TPaintCanvas::Rect{2, 0, 7, 10}));
    EXPECT_EQ(canvas.Pixel(1, 5), 0u);
    EXPECT_EQ(canvas.Pixel(2, 5), 0xFFFFFFu);
    EXPECT_EQ(canvas.Pixel(6, 5), 0xFFFFFFu);
    EXPECT_EQ(canvas.Pixel(7, 5), 0u);
}

TEST(Timer, FiresOnlyWhileEnabledWithAnIntervalAndTellsViewsOfChanges) {
    TTimer t("tmLoadThumbnails");
    int ticks = 0, changes = 0;
    t.Changed().Connect([&] { ++changes; });
    t.OnTimer = [&] {
        ++ticks;
        t.SetEnabled(false); // a one-shot timer
    };
    // A new timer reports Running and fires on the first Fire. The second Fire does nothing
    // because the handler has switched it off.
    EXPECT_TRUE(t.Running());
    t.Fire();
    t.Fire();
    EXPECT_EQ(ticks, 1);
    t.SetEnabled(true);
    t.SetInterval(0);
    t.Fire();
    EXPECT_EQ(ticks, 1) << "an interval of 0 stops the timer";
    t.SetInterval(50);
    // Setting the same interval again emits no change, which is why the total below is 5 and not
    // 6.
    t.SetInterval(50);
    t.Fire();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(changes, 5); // off, on, interval 0, interval 50, off
}

TEST(Form, TimersAndStatusLineBelongToTheForm) {
    TForm f("fmMain");
    TTimer t1("Timer1"), t2("Timer2");
    f.AddTimer(t1);
    f.AddTimer(t2);
    ASSERT_EQ(f.Timers().size(), 2u);
    EXPECT_EQ(f.Timers()[1]->Name(), "Timer2");

    int changes = 0;
    f.StatusBar.Changed().Connect([&] { ++changes; });
    // AddPanel returns the new panel's index, starting at 0, and may be called without a width.
    EXPECT_EQ(f.StatusBar.AddPanel(200), 0);
    EXPECT_EQ(f.StatusBar.AddPanel(), 1);
    f.StatusBar.SetPanelText(1, "Ready");
    // The repeated text and the indexes 5 and -1 change nothing and signal nothing. Only the two
    // AddPanel calls and the first "Ready" count, giving 3.
    f.StatusBar.SetPanelText(1, "Ready");
    f.StatusBar.SetPanelText(5, "nowhere");
    f.StatusBar.SetPanelText(-1, "nowhere");
    EXPECT_EQ(f.StatusBar.PanelText(1), "Ready");
    // An index with no panel reads as an empty string.
    EXPECT_EQ(f.StatusBar.PanelText(5), "");
    EXPECT_EQ(f.StatusBar.Panels()[0].Width, 200);
    EXPECT_EQ(changes, 3);
}

TEST(Controls, AppendedItemsKeepTheListVersion) {
    TListBox lb("lb");
    lb.SetItems({"a", "b"});
    lb.SetItemIndex(1);
    const unsigned v = lb.ItemsVersion();
    int changes = 0;
    lb.Changed().Connect([&] { ++changes; });
    // Appending keeps ItemIndex and ItemsVersion and signals one change, and an empty append
    // signals nothing. Only SetItems gives a new version.
    lb.AddItems({"c", "d"});
    lb.AddItems({});
    EXPECT_EQ(lb.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(lb.ItemIndex(), 1);
    EXPECT_EQ(lb.ItemsVersion(), v);
    EXPECT_EQ(changes, 1);
    lb.SetItems({"x"});
    EXPECT_NE(lb.ItemsVersion(), v);
}

// A loader that makes a size × size picture whose colour is the name's length, records the
// order of its calls and the thread it ran on, and fails for names starting with "bad".
struct FakeLoader {
    // calls is written from the worker thread, so it is guarded by m. The atomics are shared
    // across threads without the lock.
    std::mutex m;
    std::vector<std::string> calls;
    std::atomic<bool> onCallerThread{false};
    // Captured when the fake is made, on the test's thread, so the loader can tell whether it runs
    // there.
    std::thread::id caller = std::this_thread::get_id();
    // While hold is true the loader spins inside its call, keeping the worker busy so later
    // requests pile up. entered lets the test wait until that call has begun.
    std::atomic<bool> hold{false};
    std::atomic<int> entered{0};

    TThumbnailLoader Make() {
        return [this](const std::string& path, int size, TPaintCanvas& out) {
            ++entered;
            while (hold) std::this_thread::yield();
            if (std::this_thread::get_id() == caller) onCallerThread = true;
            {
                std::lock_guard lock(m);
                calls.push_back(path);
            }
            if (path.starts_with("bad")) return false;
            // The colour is the path length, so "a.jpg" gives 5, which the test reads back from
            // the thumbnail.
            out.Resize(size, size, std::uint32_t(path.size()));
            return true;
        };
    }
};

TEST(ThumbnailCache, MakesThumbnailsOnAWorkerAndHandsThemOverOnCollect) {
    FakeLoader fake;
    TThumbnailCache cache;
    cache.SetSize(8);
    EXPECT_EQ(cache.Get("a.jpg"), nullptr) << "no loader: nothing is queued";
    EXPECT_EQ(cache.StateOf("a.jpg"), TThumbnailCache::State::Missing);
    cache.SetLoader(fake.Make());
    EXPECT_EQ(cache.Get("a.jpg"), nullptr);
    EXPECT_EQ(cache.Get("bad.jpg"), nullptr);
    EXPECT_EQ(cache.Get("a.jpg"), nullptr); // asked twice, made once
    cache.WaitIdle();
    EXPECT_EQ(cache.StateOf("a.jpg"), TThumbnailCache::State::Queued) << "finished work waits for Collect";
    // Collect returns how many finished thumbnails it moved into the cache. Here that is one,
    // because bad.jpg failed.
    EXPECT_EQ(cache.Collect(), 1);
    const TPaintCanvas* t = cache.Get("a.jpg");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width, 8);
    EXPECT_EQ(t->Pixel(0, 0), 5u);
    EXPECT_EQ(cache.StateOf("bad.jpg"), TThumbnailCache::State::Failed);
    EXPECT_EQ(cache.Get("bad.jpg"), nullptr); // a failed file is not tried again
    cache.WaitIdle();
    EXPECT_EQ(cache.Pending(), 0u);
    EXPECT_EQ(fake.calls.size(), 2u);
    // The loader must never have run on the test's thread.
    EXPECT_FALSE(fake.onCallerThread);

    cache.SetSize(16); // a new size forgets the old thumbnails
    EXPECT_EQ(cache.Get("a.jpg"), nullptr);
    cache.WaitIdle();
    cache.Collect();
    EXPECT_EQ(cache.Get("a.jpg")->Width, 16);
}

TEST(ThumbnailCache, NewestRequestsFirstWithBoundedQueueAndCache) {
    FakeLoader fake;
    // Keeps at most three thumbnails and at most four waiting requests.
    TThumbnailCache cache(/*capacity*/ 3, /*maxQueued*/ 4);
    cache.SetLoader(fake.Make());
    fake.hold = true;
    cache.Get("first");
    while (fake.entered == 0) std::this_thread::yield(); // the worker holds "first"
    // With the worker held on "first", the six requests queue up. Only the last four, p3 to p6,
    // stay queued, and they are then taken newest first.
    for (const char* p : {"p1", "p2", "p3", "p4", "p5", "p6"}) cache.Get(p);
    fake.hold = false;
    cache.WaitIdle();
    cache.Collect();
    // The oldest waiting requests were dropped; the rest ran newest first.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"first", "p6", "p5", "p4", "p3"}));
    EXPECT_EQ(cache.StateOf("p1"), TThumbnailCache::State::Missing) << "dropped requests are asked for again later";
    // Only the three made last are kept.
    int ready = 0;
    // Five thumbnails were made in the order first, p6, p5, p4, p3. Only the last three made, p5,
    // p4 and p3, are expected to remain.
    for (const char* p : {"first", "p1", "p2", "p3", "p4", "p5", "p6"})
        ready += cache.StateOf(p) == TThumbnailCache::State::Ready;
    EXPECT_EQ(ready, 3);
    EXPECT_EQ(cache.StateOf("p3"), TThumbnailCache::State::Ready);
    EXPECT_EQ(cache.StateOf("first"), TThumbnailCache::State::Missing);
}

TEST(ThumbnailList, ItemsAndThumbnailsOfTheControl) {
    TThumbnailList list("lvCellImages");
    int clicks = 0, doubleClicks = 0;
    list.OnClick = [&] { ++clicks; };
    list.OnDblClick = [&] { ++doubleClicks; };
    list.SetItems({"/x/a.jpg", "/x/b.jpg"});
    list.SetItemIndex(1);
    list.DblClick();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_FALSE(list.HasLoader());
    FakeLoader fake;
    list.SetLoader(fake.Make());
    // Thumbnails are made at ThumbSize, so the collected picture below is 32 tall.
    list.SetThumbSize(32);
    EXPECT_EQ(list.ThumbSize(), 32);
    list.Thumbnails().Get(list.Items()[0]);
    list.Thumbnails().WaitIdle();
    EXPECT_EQ(list.Thumbnails().Collect(), 1);
    EXPECT_EQ(list.Thumbnails().Get("/x/a.jpg")->Height, 32);
}

} // namespace
} // namespace tess
