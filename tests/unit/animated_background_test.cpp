// SPDX-License-Identifier: GPL-3.0-or-later
// The animated backgrounds: pictures as pure functions of (progress, flag), shapes per scene, the
// boost, motion directions, tiny areas, and the element's progress and repaint rules.
#include "widgets/animated_background.h"

#include <QDir>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <map>

namespace {

/// What a frame drew: counts per kind of shape and where each one sits.
struct Shapes {
    // Every total counts shapes, not calls, except polygons, which the tests expect to stay at
    // zero.
    int ellipses = 0, paths = 0, lines = 0, rects = 0, polygons = 0;
    // Entries are kept in drawing order, so index i in two frames of a scene can be compared as
    // one particle. The first two lists hold device coordinates; ellipseLocalCentres keeps the
    // centre as the scene passed it, before the painter's transform.
    std::vector<QPointF> ellipseCentres, pathCentres, ellipseLocalCentres;
    std::vector<QSizeF> ellipseSizes;
};

/// Counts what the painter draws instead of rasterising it.
class CountingEngine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating gradients or transforms, which would
    // turn one shape into others and spoil the counts. The price is that coordinates arrive
    // untransformed, so the engine has to apply the transform itself.
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& changed) override {
        // Pens, brushes and opacity have no effect on counts or positions, so only transform
        // changes are taken over. The last one stays in force until the next change.
        if (changed.state() & QPaintEngine::DirtyTransform)
            _transform = changed.transform();
    }
    // QRect ellipses end up here too, because the base class forwards them to this overload. The
    // size is recorded unscaled, as the scene gave it.
    void drawEllipse(const QRectF& r) override {
        ++s.ellipses;
        s.ellipseCentres.push_back(_transform.map(r.center()));
        s.ellipseSizes.push_back(r.size());
        s.ellipseLocalCentres.push_back(r.center());
    }
    // The centre of the bounding box stands for the whole path, which is enough to see which way a
    // leaf moves between two frames.
    void drawPath(const QPainterPath& path) override {
        ++s.paths;
        s.pathCentres.push_back(_transform.map(path.boundingRect().center()));
    }
    // One call may carry several lines, so n is added rather than 1; the rectangles work the same
    // way.
    void drawLines(const QLineF*, int n) override { s.lines += n; }
    void drawRects(const QRectF*, int n) override { s.rects += n; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++s.polygons; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The base class would draw text as paths and so add to the path count; the empty body
    // prevents that.
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return QPaintEngine::User; }

    Shapes s;

private:
    QTransform _transform;
};

// Gives QPainter something to open at a chosen size without any pixels behind it, and owns the
// engine that collects the shapes.
class CountingDevice : public QPaintDevice {
public:
    explicit CountingDevice(QSize size) : _size(size) {}
    QPaintEngine* paintEngine() const override { return &_engine; }
    CountingEngine& engine() { return _engine; }

protected:
    // QPainter and QPaintDevice ask for these values when painting begins. With 96 dpi and a pixel
    // ratio of 1, one logical unit is one device pixel, so recorded positions compare directly
    // with the frame size.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is a fixed-point number that Qt divides by this same factor, so
            // returning the factor itself means a ratio of exactly 1.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize _size;
    // Mutable because paintEngine() is const in Qt but has to hand out a pointer through which the
    // engine is changed.
    mutable CountingEngine _engine;
};

// The expected counts and positions below hold for this size only: the grid lines start from half
// the height, and the sparkles wrap at 1280 and 800.
const QSize frameSize(1280, 800);

// An unknown name is recorded as a failure here, with the name in the message. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
SceneDefinition definitionOf(const QString& name) {
    auto d = sceneDefinition(name);
    EXPECT_TRUE(d.has_value()) << name.toStdString();
    return d.value_or(SceneDefinition{});
}

/// One frame through the element, exactly as the view paints it (base layer, painter, repaint rules).
QImage renderFrame(const QString& name, double v, bool boosted, QSize size = frameSize) {
    AnimatedBackground item;
    item.setScene(name);
    item.setSize(size);
    item.setBoosted(boosted);
    // The value is the controller's, not the final progress: for a boosted scene the element
    // multiplies it by the boost speed and wraps. Stars at 0.37 are therefore drawn at 0.37 × 1.6
    // = 0.592.
    item.setControllerValue(v);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without the fill, two equal frames could differ
    // wherever the scene leaves a pixel partly transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    return image;
}

// Calls the scene's painter directly, past the element. So p is the progress itself and is not
// sped up by the boost; the flag only changes what the painter draws. The still and the moving
// part go to the same engine, and their counts add up.
Shapes countShapes(const QString& name, double p, bool boosted, QSize size = frameSize) {
    CountingDevice device(size);
    {
        // The inner block ends the painter before the shapes are read, and while the device it
        // paints on still exists.
        QPainter painter(&device);
        definitionOf(name).painter->renderStill(painter, size);
        definitionOf(name).painter->render(painter, size, p, boosted);
    }
    return device.engine().s;
}

// Scenes whose picture changes with the boost flag. Together with the steady ones they must cover
// the whole catalogue, so a new scene has to be entered in one of the two lists.
const QStringList reactingScenes = {
    "StarsBackground",          "GalaxyBackground",        "EclipseBackground",
    "SunsetVibeBackground",     "MidnightNeonBackground",  "RoyalAmethystBackground",
    "EmeraldMatrixBackground",  "CyberpunkGridBackground", "OceanBackground",
    "DeepOceanAbyssBackground", "BubblesBackground",       "FrostGlassBackground",
    "SakuraBackground",         "EmberBackground",         "DarkRedBackground"};
const QStringList steadyScenes = {"AuroraBackground", "AutumnBackground", "VolcanoBackground",
                                  "SolarFlareBackground"};

} // namespace

TEST(AnimatedBackgrounds, catalogueHasNineteenScenesWithTheirTimings) {
    EXPECT_EQ(sceneNames().size(), 19);
    EXPECT_EQ(reactingScenes.size() + steadyScenes.size(), 19);
    struct Row {
        const char* name;
        int periodMs;
        double boost;
    };
    // A sample of eight scenes. The two steady ones, Aurora and Volcano, carry a boost speed of 0.
    // Midnight Neon's 6000 ms is one direction only; its controller runs for twice that.
    for (const Row& row :
         {Row{"StarsBackground", 20000, 1.6}, Row{"GalaxyBackground", 30000, 1.7},
          Row{"AuroraBackground", 12000, 0}, Row{"MidnightNeonBackground", 6000, 1.8},
          Row{"EmeraldMatrixBackground", 5000, 1.9}, Row{"DeepOceanAbyssBackground", 9000, 1.5},
          Row{"VolcanoBackground", 6000, 0}, Row{"DarkRedBackground", 9000, 1.7}}) {
        const SceneDefinition d = definitionOf(QString::fromLatin1(row.name));
        EXPECT_EQ(d.periodMs, row.periodMs) << row.name;
        EXPECT_DOUBLE_EQ(d.boostSpeed, row.boost) << row.name;
    }
    for (const QString& name : reactingScenes)
        EXPECT_TRUE(definitionOf(name).reacts()) << name.toStdString();
    for (const QString& name : steadyScenes)
        EXPECT_FALSE(definitionOf(name).reacts()) << name.toStdString();
    EXPECT_FALSE(sceneDefinition("NoSuchBackground").has_value());
}

// Each frame comes from a newly built element, so equal pictures mean that nothing random and
// nothing left over from an earlier frame enters the drawing.
TEST(AnimatedBackgrounds, sameProgressAndFlagGiveIdenticalPictures) {
    for (const QString& name : sceneNames()) {
        for (bool boosted : {false, true}) {
            const QImage a = renderFrame(name, 0.37, boosted);
            const QImage b = renderFrame(name, 0.37, boosted);
            EXPECT_EQ(a, b) << name.toStdString() << " boosted " << boosted;
            // And the scene moves: another progress gives another picture.
            EXPECT_NE(a, renderFrame(name, 0.61, boosted)) << name.toStdString();
        }
    }
}

// For a reacting scene the flag changes both the progress and what the painter draws, so this test
// does not tell the two apart. A steady scene must come out pixel for pixel the same.
TEST(AnimatedBackgrounds, boostChangesTheReactingScenesOnly) {
    for (const QString& name : reactingScenes)
        EXPECT_NE(renderFrame(name, 0.3, false), renderFrame(name, 0.3, true)) << name.toStdString();
    for (const QString& name : steadyScenes)
        EXPECT_EQ(renderFrame(name, 0.3, false), renderFrame(name, 0.3, true)) << name.toStdString();
}

TEST(AnimatedBackgrounds, shapeCountsPerSceneWithAndWithoutTheFlag) {
    struct Counts {
        int ellipses, paths, lines, rects;
        // Lets EXPECT_EQ compare all four counts at once; the message below spells them out, since
        // a failure would otherwise not show which one is off.
        bool operator==(const Counts&) const = default;
    };
    // Painter shapes only (the base gradients are the element's). The galaxy draws its core and up
    // to 700 stars; every other scene stays under 200 shapes. The long waves and arcs are stroked as
    // pieces plus their two caps: Aurora 3 × (11 + 2), Midnight Neon 6 × (26 + 1: its right end lies past the
    // edge), Ocean 4 × (15 + 2), Solar Flare 3 × (16 + 2).
    const std::map<QString, std::pair<Counts, Counts>> expected = {
        {"StarsBackground", {{110, 0, 20, 0}, {150, 0, 26, 0}}},
        {"GalaxyBackground", {{551, 0, 0, 0}, {701, 0, 0, 0}}},
        {"AuroraBackground", {{0, 39, 0, 0}, {0, 39, 0, 0}}},
        {"EclipseBackground", {{45 + 5, 0, 0, 1}, {65 + 5, 0, 0, 1}}},
        {"SunsetVibeBackground", {{1 + 25, 0, 0, 1}, {1 + 40, 0, 0, 1}}},
        {"MidnightNeonBackground", {{0, 162, 0, 0}, {0, 162, 0, 0}}},
        {"RoyalAmethystBackground", {{18, 0, 0, 0}, {28, 0, 0, 0}}},
        {"EmeraldMatrixBackground", {{0, 0, 25, 0}, {0, 0, 40, 0}}},
        // Lines every 40 px from 0.5h + (50p mod 40): 415 … 775 at p = 0.3.
        {"CyberpunkGridBackground", {{0, 0, 10, 0}, {0, 0, 10, 0}}},
        {"OceanBackground", {{0, 68, 0, 0}, {0, 68, 0, 0}}},
        {"DeepOceanAbyssBackground", {{20, 3, 0, 1}, {30, 3, 0, 1}}},
        {"BubblesBackground", {{25, 0, 0, 0}, {38, 0, 0, 0}}},
        {"FrostGlassBackground", {{0, 5, 0, 0}, {0, 5, 0, 0}}},
        {"SakuraBackground", {{25, 0, 0, 0}, {40, 0, 0, 0}}},
        {"AutumnBackground", {{0, 22, 0, 3}, {0, 22, 0, 3}}},
        {"EmberBackground", {{30, 0, 0, 0}, {50, 0, 0, 0}}},
        {"VolcanoBackground", {{35, 1, 0, 0}, {35, 1, 0, 0}}},
        {"SolarFlareBackground", {{20, 54, 0, 1}, {20, 54, 0, 1}}},
        {"DarkRedBackground", {{2 + 30, 0, 0, 1}, {2 + 45, 0, 0, 1}}},
    };
    // Map keys are unique, so 19 entries mean that no scene was listed twice.
    ASSERT_EQ(expected.size(), 19u);
    for (const auto& [name, counts] : expected) {
        for (bool boosted : {false, true}) {
            // Both variants use the same progress of 0.3, so a difference in the counts comes from
            // the flag alone. The grid therefore keeps its 10 lines, although the element would
            // show a boosted grid at another progress.
            const Shapes e = countShapes(name, 0.3, boosted);
            const Counts got{e.ellipses, e.paths, e.lines, e.rects};
            const Counts want = boosted ? counts.second : counts.first;
            EXPECT_EQ(got, want) << name.toStdString() << " boosted " << boosted << ": got " << got.ellipses
                                 << " ellipses, " << got.paths << " paths, " << got.lines << " lines, "
                                 << got.rects << " rects";
            EXPECT_EQ(e.polygons, 0) << name.toStdString();
        }
    }
}

// In areas this small, a width or height reduced by a margin can reach zero, and fmod by zero
// gives NaN. Both routes are tried: the element for the picture, the painter for the positions.
TEST(AnimatedBackgrounds, tinyAreasPaintWithoutFailure) {
    for (const QString& name : sceneNames()) {
        for (QSize size : {QSize(1, 1), QSize(3, 2), QSize(2, 7)}) {
            for (bool boosted : {false, true}) {
                const QImage image = renderFrame(name, 0.9, boosted, size);
                EXPECT_EQ(image.size(), size);
                // Every particle lands inside the area by the wrapping rule, never at NaN.
                const Shapes e = countShapes(name, 0.9, boosted, size);
                for (QPointF c : e.ellipseCentres)
                    EXPECT_TRUE(std::isfinite(c.x()) && std::isfinite(c.y())) << name.toStdString();
            }
        }
    }
}

TEST(AnimatedBackgrounds, particlesRiseOrFallAsTheProgressGrows) {
    struct Row {
        const char* name;
        int skipEllipses; // glows and suns drawn before the particles
        bool usePaths;    // autumn leaves are rounded rectangles
        bool rising;
    };
    // The skip counts drop shapes that do not belong to the particles: plain Dark Red draws 32
    // ellipses, of which the first 2 are skipped and 30 are followed.
    for (const Row& row :
         {Row{"BubblesBackground", 0, false, true}, Row{"EmberBackground", 0, false, true},
          Row{"DeepOceanAbyssBackground", 0, false, true}, Row{"VolcanoBackground", 0, false, true},
          Row{"SolarFlareBackground", 0, false, true}, Row{"DarkRedBackground", 2, false, true},
          Row{"SunsetVibeBackground", 1, false, true}, Row{"SakuraBackground", 0, false, false},
          Row{"AutumnBackground", 0, true, false}}) {
        for (bool boosted : {false, true}) {
            // The step of 0.001 is small enough that a particle hardly moves, so the sign of its
            // shift gives its direction.
            const Shapes a = countShapes(QString::fromLatin1(row.name), 0.40, boosted);
            const Shapes b = countShapes(QString::fromLatin1(row.name), 0.401, boosted);
            const auto& before = row.usePaths ? a.pathCentres : a.ellipseCentres;
            const auto& after = row.usePaths ? b.pathCentres : b.ellipseCentres;
            // Particles are paired by index, which only works when both frames drew the same
            // number of shapes.
            ASSERT_EQ(before.size(), after.size());
            int up = 0, down = 0;
            for (size_t i = size_t(row.skipEllipses); i < before.size(); ++i) {
                // The y axis points down, so a negative shift means rising. Shapes that did not
                // move count for neither side.
                const double dy = after[i].y() - before[i].y();
                // A wrap jumps by most of the height; it is neither rising nor falling.
                if (std::abs(dy) > 0.5 * frameSize.height())
                    continue;
                (dy < 0 ? up : down) += dy != 0 ? 1 : 0;
            }
            const int moved = up + down;
            // Guards the next check, which would also hold if nothing had moved at all.
            ASSERT_GT(moved, 10) << row.name;
            EXPECT_EQ(row.rising ? up : down, moved) << row.name << " boosted " << boosted;
        }
    }
}

// The petal grows from its top left corner, not from its middle. A plain 8 × 4 petal starts at
// (-4, -2); at 12 × 6 from the same corner its centre lies at (-4 + 6, -2 + 3) = (2, 1). Local
// centres are compared because the device ones also contain the petal's place on the screen.
TEST(AnimatedBackgrounds, boostedSakuraPetalsGrowAndLeaveTheirCentre) {
    const Shapes plain = countShapes("SakuraBackground", 0.2, false);
    const Shapes boosted = countShapes("SakuraBackground", 0.2, true);
    ASSERT_FALSE(plain.ellipseSizes.empty());
    ASSERT_FALSE(boosted.ellipseSizes.empty());
    EXPECT_EQ(plain.ellipseSizes.front(), QSizeF(8, 4));
    EXPECT_EQ(plain.ellipseLocalCentres.front(), QPointF(0, 0));
    EXPECT_EQ(boosted.ellipseSizes.front(), QSizeF(12, 6));
    EXPECT_EQ(boosted.ellipseLocalCentres.front(), QPointF(2, 1));
}

TEST(AnimatedBackgrounds, latticeScenesDependOnlyOnIndexProgressAndSize) {
    // No generator: the sparkles sit at (51i mod w, …), whatever ran before.
    const Shapes e = countShapes("RoyalAmethystBackground", 0.0, false);
    ASSERT_EQ(e.ellipseCentres.size(), 18u);
    for (int i = 0; i < 18; ++i) {
        EXPECT_NEAR(e.ellipseCentres[size_t(i)].x(), std::fmod(51.0 * i, 1280.0), 1e-9);
        // Sine takes the index in radians. Up to i = 12 the sum stays just below 800; at i = 13 it
        // is 871 + 6.3 = 877.3, which wraps to 77.3. In x nothing wraps yet, as 51 × 17 is only
        // 867.
        EXPECT_NEAR(e.ellipseCentres[size_t(i)].y(), std::fmod(67.0 * i + 15 * std::sin(double(i)), 800.0),
                    1e-9);
    }
}

TEST(AnimatedBackgroundElement, progressFollowsTheControllerAndTheBoostSpeed) {
    AnimatedBackground item;
    QSignalSpy progress(&item, &AnimatedBackground::progressChanged);
    item.setScene("StarsBackground");
    item.setSize(QSizeF(100, 100));
    item.setControllerValue(0.75);
    EXPECT_DOUBLE_EQ(item.progress(), 0.75);
    EXPECT_FALSE(item.effectiveBoosted());
    const int before = progress.count();
    item.setBoosted(true); // the next frame runs 1.6 times as fast, wrapping past 1
    // 0.75 × 1.6 = 1.2, of which the whole part is dropped. The tolerance is needed because 1.2 -
    // 1 is not exactly 0.2 in floating point.
    EXPECT_NEAR(item.progress(), 0.2, 1e-12);
    EXPECT_TRUE(item.effectiveBoosted());
    // Switching the flag must announce the new progress once, not once for the flag and again for
    // the speed.
    EXPECT_EQ(progress.count(), before + 1);
    // The same value again is no new picture.
    item.setControllerValue(0.75);
    EXPECT_EQ(progress.count(), before + 1);

    AnimatedBackground aurora;
    aurora.setScene("AuroraBackground");
    aurora.setControllerValue(0.75);
    // Attached after the value was set, so it counts only what the boost causes.
    QSignalSpy auroraProgress(&aurora, &AnimatedBackground::progressChanged);
    aurora.setBoosted(true);
    EXPECT_DOUBLE_EQ(aurora.progress(), 0.75);
    EXPECT_FALSE(aurora.effectiveBoosted());
    EXPECT_EQ(auroraProgress.count(), 0); // a scene that does not react does not repaint
}

TEST(AnimatedBackgroundElement, midnightNeonRunsForwardsAndBack) {
    AnimatedBackground neon;
    neon.setScene("MidnightNeonBackground");
    // The controller is a child object of the element, so it can be found by its type.
    auto* controller = neon.findChild<QVariantAnimation*>();
    ASSERT_NE(controller, nullptr);
    // There and back: twice the scene's period of 6000 ms.
    EXPECT_EQ(controller->duration(), 12000);
    EXPECT_EQ(controller->loopCount(), -1);
    // Setting the time moves the animation without waiting for the clock. 3000 of 6000 ms is
    // halfway up; 9000 is 3000 ms into the way back, so the value is 0.5 again.
    controller->setCurrentTime(3000);
    EXPECT_NEAR(controller->currentValue().toDouble(), 0.5, 1e-9);
    controller->setCurrentTime(6000);
    EXPECT_NEAR(controller->currentValue().toDouble(), 1.0, 1e-9);
    controller->setCurrentTime(9000);
    EXPECT_NEAR(controller->currentValue().toDouble(), 0.5, 1e-9);
    EXPECT_NEAR(neon.progress(), 0.5, 1e-9);

    AnimatedBackground stars;
    stars.setScene("StarsBackground");
    auto* starsController = stars.findChild<QVariantAnimation*>();
    ASSERT_NE(starsController, nullptr);
    EXPECT_EQ(starsController->duration(), 20000);
    // Stars run one way only, so the value is simply 15000 / 20000 = 0.75.
    starsController->setCurrentTime(15000);
    EXPECT_NEAR(stars.controllerValue(), 0.75, 1e-9);
}

// Writes pictures for people to look at. Beyond the saving itself nothing is checked, and no
// reference images are compared.
TEST(AnimatedBackgroundScreenshots, allScenesPlainAndBoosted) {
    QDir().mkpath(QStringLiteral(TEMBRO_TEST_ARTIFACTS "/backgrounds"));
    const QDir out(QStringLiteral(TEMBRO_TEST_ARTIFACTS "/backgrounds"));
    const QStringList names = sceneNames();
    // A contact sheet of all scenes (plain left, boosted right) besides the full-size pictures.
    const QSize thumb(320, 200);
    // Two scenes per row with two thumbnails each, and 30 px between the pairs: 4 × 320 + 30 =
    // 1310 wide. Adding 1 before halving rounds up, so 19 scenes get 10 rows of 210 px, 2100 in
    // all.
    QImage sheet(QSize(thumb.width() * 4 + 30, (thumb.height() + 10) * int((names.size() + 1) / 2)),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::gray);
    QPainter sheetPainter(&sheet);
    for (int n = 0; n < names.size(); ++n) {
        for (bool boosted : {false, true}) {
            const QImage image = renderFrame(names[n], 0.3, boosted);
            const QString file = out.filePath(names[n] + (boosted ? "_boosted.png" : ".png"));
            ASSERT_TRUE(image.save(file)) << file.toStdString();
            // Even indices fill columns 0 and 1, odd ones 2 and 3. The second scene boosted lands
            // in column 3, at x = 3 × 320 + 30 = 990.
            const int column = (n % 2) * 2 + (boosted ? 1 : 0);
            sheetPainter.drawImage(
                QRect(QPoint(column * thumb.width() + (n % 2) * 30, (n / 2) * (thumb.height() + 10)), thumb),
                image);
        }
    }
    // The painter has to let go of the sheet before it is saved.
    sheetPainter.end();
    EXPECT_TRUE(sheet.save(out.filePath("contact_sheet.png")));
}
