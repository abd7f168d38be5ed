// The circle zoom: the sampled disc, the zoom steps, clipped drawing, Esc
// through the held-key table and the frame wait across midnight.
#include "demo_machine.h"
#include "demos/zoom/zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using demotest::DemoMachine;
using zoom::Point;

TEST(ZoomDisc, PointListIsTheRedDiscColumnByColumn) {
    DemoMachine machine;
    vga::Vga display(machine);
    display.setGraphicsMode();
    zoom::Zoom z;
    zoom::collectDisc(z, display);
    const auto& pts = z.pointList;
    // About π × 25² pixels.
    EXPECT_GT(pts.size(), 1900u);
    EXPECT_LT(pts.size(), 2100u);
    // Column by column: dx ascending, and dy ascending within a column.
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end(), [](const Point& a, const Point& b) {
        return a.dx != b.dx ? a.dx < b.dx : a.dy < b.dy;
    }));
    EXPECT_EQ(pts.front().dx, -25);
    EXPECT_EQ(pts.back().dx, 25);
    EXPECT_EQ(pts.front().dy, -pts.back().dy) << "the flat ends of the circle";
    std::set<std::pair<int, int>> set;
    for (const Point& p : pts) {
        EXPECT_LE(p.dx * p.dx + p.dy * p.dy, 26 * 26) << p.dx << "," << p.dy;
        set.insert({p.dx, p.dy});
    }
    EXPECT_EQ(set.size(), pts.size()) << "each pixel once";
    EXPECT_TRUE(set.count({0, 0}));
    EXPECT_TRUE(set.count({0, -25}));
    EXPECT_TRUE(set.count({0, 25}));
    // A round disc, without holes: symmetric and every column one run.
    for (const Point& p : pts) {
        EXPECT_TRUE(set.count({-p.dx, p.dy}) && set.count({p.dx, -p.dy}) && set.count({p.dy, p.dx}))
            << p.dx << "," << p.dy;
        if (p.dy < 0) {
            EXPECT_TRUE(set.count({p.dx, p.dy + 1}));
        }
    }
    // Every point is red on the screen, which keeps showing the disc.
    for (const Point& p : pts) EXPECT_EQ(display.pixel(159 + p.dx, 99 + p.dy), 4);
}

TEST(ZoomSteps, TwentyEightSinglesFrom13ToJustBelow4) {
    const std::vector<float> steps = zoom::zoomSteps();
    ASSERT_EQ(steps.size(), 28u);
    EXPECT_EQ(steps.front(), 1.3f);
    EXPECT_LT(steps.back(), 4.0f);
    EXPECT_GT(steps.back(), 3.99f);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], steps[i - 1] + 0.1f);
}

TEST(ZoomDraw, DiscsAndRingsAreClippedNotWrapped) {
    zoom::Zoom z;
    // Far outside: nothing at all.
    for (auto [x, y] : {std::pair{-1000, 50}, {5000, 5000}, {160, -29}, {160, 228}, {-29, 0}}) {
        zoom::drawDisc(z, x, y, 28, 2);
        zoom::drawRing(z, x, y, 28, 2);
    }
    EXPECT_TRUE(std::all_of(z.frameBuffer2.begin(), z.frameBuffer2.end(), [](auto c) { return c == 0; }));
    // Across the left edge: the part inside only, nothing at the end of the row above.
    zoom::drawDisc(z, -10, 100, 28, 2);
    EXPECT_EQ(z.frameBuffer2[100 * 320 + 0], 2);
    EXPECT_EQ(z.frameBuffer2[100 * 320 + 18], 2);
    EXPECT_EQ(z.frameBuffer2[100 * 320 + 19], 0);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(z.frameBuffer2[std::size_t(y * 320 + 319)], 0) << y;
    // Across the bottom edge.
    zoom::fillBuffer(z, 0);
    zoom::drawRing(z, 160, 199, 5, 2);
    EXPECT_EQ(z.frameBuffer2[194 * 320 + 160], 2);
    EXPECT_EQ(z.frameBuffer2[199 * 320 + 155], 2);
    EXPECT_EQ(z.frameBuffer2[0 * 320 + 160], 0) << "nothing wrapped to the top";
    // Radius 0 is one pixel.
    zoom::fillBuffer(z, 0);
    zoom::drawDisc(z, 7, 8, 0, 2);
    EXPECT_EQ(std::count(z.frameBuffer2.begin(), z.frameBuffer2.end(), 2), 1);
    EXPECT_EQ(z.frameBuffer2[8 * 320 + 7], 2);
}

TEST(ZoomDraw, FirstAndLastStepsShowPointsAroundTheCentreAndOneBigDisc) {
    DemoMachine machine;
    vga::Vga display(machine);
    display.setGraphicsMode();
    zoom::Zoom z;
    zoom::collectDisc(z, display);
    const std::vector<float> steps = zoom::zoomSteps();

    zoom::fillBuffer(z, 0);
    zoom::drawZoomFrame(z, steps.front());  // z = 1.3^1.3 ≈ 1.41, R = 0
    int green = 0, farthest = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (z.frameBuffer2[std::size_t(y * 320 + x)] == 2) {
                ++green;
                farthest = std::max(farthest, (x - 159) * (x - 159) + (y - 99) * (y - 99));
            }
    EXPECT_GT(green, 1000);
    EXPECT_LE(farthest, 37 * 37);
    EXPECT_GE(farthest, 34 * 34);
    EXPECT_EQ(z.frameBuffer2[99 * 320 + 159], 2);

    zoom::fillBuffer(z, 0);
    zoom::drawZoomFrame(z, steps.back());  // z ≈ 256, R = 28
    // The disc of the centre point covers its neighbourhood; its neighbours
    // are 256 pixels away, so the corners stay dark.
    for (auto [x, y] : {std::pair{159, 99}, {159 + 27, 99}, {159, 99 - 27}})
        EXPECT_EQ(z.frameBuffer2[std::size_t(y * 320 + x)], 2) << x << "," << y;
    EXPECT_EQ(z.frameBuffer2[99 * 320 + 159 + 30], 0);
    EXPECT_EQ(z.frameBuffer2[0], 0);
}

TEST(ZoomWait, EndsJustAfterTheIntervalAlsoAcrossMidnight) {
    for (double start : {1000.0, 86399.95, 86399.999}) {
        DemoMachine machine;
        vga::Vga display(machine);
        machine.headless.setClock(start);
        zoom::waitSince(display, start, 0.1);
        double elapsed = display.clock() - start;
        if (elapsed < 0) elapsed += 86400;
        EXPECT_GT(elapsed, 0.1) << start;
        EXPECT_LT(elapsed, 0.11) << start;
    }
}

// Runs zumfa with the given held-key events; returns the frames it showed.
int zoomFrames(const std::function<void(DemoMachine&)>& keys) {
    DemoMachine machine;
    vga::Vga display(machine);
    machine.tapKey();  // leaves the title page
    keys(machine);
    int frames = 0;
    machine.onPresent = [&](int) { frames += display.mode() == vga::Vga::Mode::Graphics; };
    zoom::runZumfa(display);
    EXPECT_EQ(display.mode(), vga::Vga::Mode::Text) << "back to text at the end";
    EXPECT_FALSE(display.keyHandlerInstalled());
    return frames;
}

TEST(ZoomRun, TitlePageThenTheRedDiscBeforeTheFirstFrame) {
    DemoMachine machine;
    vga::Vga display(machine);
    machine.tapKey();
    machine.pressAfter(2, vga::scanEscape, 27);
    std::vector<std::uint8_t> firstGraphics;
    std::string title;
    machine.onPresent = [&](int n) {
        if (n == 1)
            for (int c = 0; c < 14; ++c) title += char(display.textCell(0, c).character);
        if (display.mode() == vga::Vga::Mode::Graphics && firstGraphics.empty())
            firstGraphics.assign(display.frame(), display.frame() + vga::frameBytes);
    };
    zoom::runZumfa(display);
    EXPECT_EQ(title, " KLOMP WIDGET ");
    ASSERT_FALSE(firstGraphics.empty());
    EXPECT_EQ(firstGraphics[99 * 320 + 159], 4) << "the red disc is shown before the zoom";
}

TEST(ZoomRun, EscIsSeenOncePerFrameEvenWhenTappedBetweenFrames) {
    // Frame n checks Esc after 1 (title) + 1 (disc) + n − 1 presents.
    const int pressed = zoomFrames([](DemoMachine& m) { m.pressAfter(6, vga::scanEscape, 27); });
    EXPECT_EQ(pressed, 1 + 5);  // the disc, then frames 1..5; frame 6 sees Esc and ends

    // A tap that goes down and up between two checks is still seen by the
    // next frame.
    const int tapped = zoomFrames([](DemoMachine& m) {
        m.pressAfter(6, vga::scanEscape, 27);
        m.releaseAfter(6, vga::scanEscape);
    });
    EXPECT_EQ(tapped, 1 + 5);
    // Other keys do nothing.
    const int others = zoomFrames([](DemoMachine& m) {
        m.pressAfter(7, 0x1E, 'a');
        m.releaseAfter(7, 0x1E);
        m.pressAfter(8, 0x1C, 13);
        m.pressAfter(40, vga::scanEscape, 27);
    });
    EXPECT_EQ(others, 1 + 39);
}

TEST(ZoomRun, FramesAreATenthOfASecondApartAndTheZoomStartsOverAfterFour) {
    DemoMachine machine;
    vga::Vga display(machine);
    machine.tapKey();
    machine.pressAfter(32, vga::scanEscape, 27);  // seen by frame 32
    std::vector<double> times;
    std::vector<std::vector<std::uint8_t>> frames;  // [0] the disc, [n] frame n
    machine.onPresent = [&](int) {
        if (display.mode() != vga::Vga::Mode::Graphics) return;
        times.push_back(display.clock());
        frames.emplace_back(display.frame(), display.frame() + vga::frameBytes);
    };
    zoom::runZumfa(display);
    ASSERT_EQ(times.size(), 32u);
    for (std::size_t i = 2; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 0.1 - 1e-9) << i;
        EXPECT_LT(times[i] - times[i - 1], 0.12) << i;
    }
    // Frame 28 (s just below 4) covers (179, 99) with the centre disc; frame 29
    // is s = 1.3 again.
    EXPECT_EQ(frames[28][99 * 320 + 159 + 20], 2);
    EXPECT_NE(frames[27], frames[28]);
    EXPECT_TRUE(frames[29] == frames[1]);
    EXPECT_TRUE(frames[30] == frames[2]);
}

}  // namespace
