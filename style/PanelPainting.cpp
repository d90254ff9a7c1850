// The painted face of the panel: frame, name plate, section plates, the valve window that
// glows with the drive, the lamp, the jack lights, the level bar, the signal-path words and
// the scope section. The static face is drawn in the order the parts lie on each other; the
// live parts go over it, none of them under a static part (the valve's reflections, which lie
// over the glow, are drawn with the live parts).

#include "style/LiveFace.h"

#include "editor/EditorGeometry.h"
#include "editor/EmraPanel.h"

#include "style/Palette.h"
#include "style/Readouts.h"
#include "style/ScopeDisplay.h"

#include <cstring>

namespace
{
using namespace ArmColours;

const juce::Colour socketBlack { 0xFF10110F };

// Must come first on the static face: the fill covers the whole context. It also makes the face
// opaque, which the cached picture relies on, being kept without alpha.
void drawFrame(juce::Graphics& g)
{
    g.fillAll(ground);

    for (const float x : { 0.0f, 1281.0f })
    {
        tele::metal(g, { x, 0.0f, 9.0f, 780.0f }, juce::Colour(0xFF714731), 3.0f);
        g.setColour(juce::Colour(0x40FFCA89));
        for (const float d : { 2.0f, 4.0f, 7.0f })
            g.fillRect(juce::Rectangle<float>(x + d, 2.0f, 1.0f, 776.0f));
    }

    tele::metal(g, { 15.0f, 6.0f, 180.0f, 39.0f }, juce::Colour(0xFFCCA96D), 4.0f);
    g.setColour(juce::Colour(0xFF28251E));
    g.setFont(tele::font(30.81f, true).withHorizontalScale(0.84f));
    g.drawFittedText("EMRA", { 29, 7, 152, 37 }, juce::Justification::centred, 1);
    tele::screw(g, 23.0f, 25.5f, -0.6f);
    tele::screw(g, 187.0f, 25.5f, 0.7f);

    g.setColour(muted);
    g.setFont(tele::font(11.5f, true));
    g.drawFittedText(juce::String(juce::CharPointer_UTF8("ANALOG SOLDRA  \xc2\xb7  SKORVELUNDA  /  ZUMBRELIX AUDIO")),
                     { 206, 0, 205, 50 }, juce::Justification::centredLeft, 2);

    tele::metal(g, { 505.0f, 6.0f, 520.0f, 40.0f }, juce::Colour(0xFF171713), 4.0f);
    g.setColour(line);
    g.drawRoundedRectangle(505.5f, 6.5f, 519.0f, 39.0f, 4.0f, 1.0f);
}

// Painted from back to front: the outline rings, the black socket, the glass, then the posts and
// the plates across them. The rings grow by 3 on each side per step, so the outermost runs from x
// 384 to 492.
void drawValveSocket(juce::Graphics& g)
{
    g.setColour(line);
    for (const float i : { 0.0f, 3.0f, 6.0f })
        g.drawRoundedRectangle(390.0f - i, 170.0f - i, 96.0f + 2.0f * i, 215.0f + 2.0f * i, 27.0f, 1.0f);

    g.setColour(socketBlack);
    g.fillRoundedRectangle(393.0f, 173.0f, 90.0f, 209.0f, 26.0f);

    g.setGradientFill(juce::ColourGradient(raised, 402.0f, 181.0f, socketBlack, 472.0f, 361.0f, false));
    g.fillRoundedRectangle(403.0f, 184.0f, 70.0f, 181.0f, 30.0f);
    g.setColour(line2);
    g.drawRoundedRectangle(403.0f, 184.0f, 70.0f, 181.0f, 30.0f, 1.0f);

    for (const float x : { 416.0f, 458.0f })
    {
        g.setColour(concrete);
        g.fillRect(juce::Rectangle<float>(x, 219.0f, 2.0f, 130.0f));
        g.setColour(line2);
        g.fillRect(juce::Rectangle<float>(x + 5.0f, 213.0f, 1.0f, 132.0f));
    }

    for (const float y : { 216.0f, 233.0f, 324.0f, 341.0f })
    {
        g.setColour(raised);
        g.fillRoundedRectangle(409.0f, y, 58.0f, 8.0f, 2.0f);
        g.setColour(line2);
        g.fillRect(juce::Rectangle<float>(410.0f, y, 56.0f, 1.0f));
    }
}

// The gradient fades to nothing 57 from the centre at (438, 283), while the ellipse reaches 57
// sideways and 63 up and down, so no hard edge shows. Changing the size means changing the valve's
// rectangle in livePartArea too, which clips this drawing and leaves one pixel around the ellipse.
void drawValveGlow(juce::Graphics& g, juce::Colour centre, juce::Colour filament)
{
    // Even a cold valve shows a faint glow.
    g.setGradientFill(
        juce::ColourGradient(centre, 438.0f, 283.0f, sodium.withAlpha(0.0f), 438.0f + 57.0f, 283.0f, true));
    g.fillEllipse(381.0f, 220.0f, 114.0f, 126.0f);

    for (int i = 0; i <= 13; ++i)
    {
        // The 14 turns start at y 245 and the last at 315.2. Each dark line is drawn before its
        // bright one, which therefore lies on top.
        const float y = 245.0f + 5.4f * (float) i;
        g.setColour(juce::Colour(0xCC10110F));
        g.drawLine(413.0f, y, 463.0f, y, 2.0f);
        g.setColour(filament);
        g.drawLine(428.0f, y, 448.0f, y + 3.0f, 1.8f);
    }
}

// Encloses both strokes of drawValveReflections and serves as a quick test against the clip. It
// has to grow with them, or a paint that touches only the new part would skip them.
const juce::Rectangle<int> reflectionArea { 408, 191, 48, 136 };

// Both strokes are translucent, so each pixel may receive them only once per paint; a second pass
// would make them brighter. The upper stroke and the top of the long one (y 206 to 219) lie above
// the valve's live part.
void drawValveReflections(juce::Graphics& g)
{
    g.setColour(text.withAlpha(0.2f));
    g.fillRoundedRectangle(408.0f, 206.0f, 5.0f, 121.0f, 2.0f);
    g.setColour(text.withAlpha(0.48f));
    g.fillRoundedRectangle(421.0f, 191.0f, 34.0f, 4.0f, 2.0f);
}

void drawLamp(juce::Graphics& g, juce::Colour colour, bool cvConnected)
{
    g.setColour(colour);
    g.fillEllipse(408.0f, 87.0f, 9.0f, 9.0f);
    g.setFont(tele::font(10.0f, true));
    g.drawText(cvConnected ? "CV" : "LFO", juce::Rectangle<int>(422, 84, 38, 15), juce::Justification::centredLeft,
               true);
}

// Left edge of a jack's 80-wide column: 267, 354, 441 and 528 for 0 to 3. Labels, sockets, lights
// and the lights' live areas all derive from it, so they move together.
int jackX(int i) { return 267 + 87 * i; }

void drawJackSockets(juce::Graphics& g)
{
    static const char* const labels[] = { "INPUT", "CV IN", "L OUT", "R OUT" };
    for (int i = 0; i < 4; ++i)
    {
        const int x = jackX(i);
        const float fx = (float) x;
        g.setColour(muted);
        g.setFont(tele::font(10.0f, true));
        g.drawText(labels[i], juce::Rectangle<int>(x, 518, 80, 14), juce::Justification::centred, true);

        g.setColour(line2);
        g.fillEllipse(fx + 27.0f, 536.0f, 26.0f, 26.0f);
        g.setColour(socketBlack);
        g.fillEllipse(fx + 30.0f, 539.0f, 20.0f, 20.0f);
    }
}

void drawJackLight(juce::Graphics& g, int i, juce::Colour colour)
{
    // Centred at (x + 40, 549) like the socket's two circles, and small enough to leave a black
    // rim around it.
    g.setColour(colour);
    g.fillEllipse((float) jackX(i) + 33.0f, 542.0f, 14.0f, 14.0f);
}

int levelBarWidth(float peak)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here instead of reaching the cast to int, which is undefined for it.
    if (! (peak >= 0.0f))
        return 0;
    if (peak > 1.0f)
        return 210;
    // Cuts down to whole pixels: 0.5 gives 105 and 0.999 gives 209. Peaks that land on the same
    // width make equal looks, so they cause no repaint.
    return (int) (210.0f * peak);
}

struct Plate
{
    const char* title;
    const char* subtitle;
    juce::Rectangle<int> area;
};

// The plates are filled areas, so this pair has to be drawn before what stands on it: the valve
// socket and the jacks on the second, two fixed labels on the first.
const Plate masterPlate { "MASTER", "", { 12, 56, 238, 522 } };
const Plate soldraPlate { "SOLDRA", "BBD", { 260, 56, 356, 522 } };
const Plate laterPlates[] = {
    { "STEREO", "VINTAGE ENSEMBLE", { 626, 56, 652, 259 } },
    { "SIGNAL PATH", "PATCHER", { 626, 325, 652, 253 } },
    { "TUBE", "", { 12, 588, 320, 186 } },
    { "MODULATION", "", { 342, 588, 541, 186 } },
    { "SCOPE", "METERS", { 893, 588, 385, 186 } },
};

void drawPlate(juce::Graphics& g, const Plate& plate) { drawPanel(g, plate.area, plate.title, plate.subtitle); }
} // namespace

namespace emra
{
// Turns each value into what will be seen of it: 8-bit colours, whole pixels, finished texts. A
// change too small to alter these leaves the look equal, and partDiffers then reports nothing to
// repaint. Values used by several parts, such as the glow and the CV state, are loaded once so
// that those parts agree within one look.
LiveLook readLiveLook(const soldra::EditorFeed& feed, float tubePath, float filterPath, bool longStages)
{
    LiveLook look;
    const float glow = feed.glow.load();
    // A glow of 0 to 1 gives the centre an alpha of 0.15 to 0.92 and the filament 0.52 to 1, while
    // the filament's colour also moves from sodium to a paler yellow.
    look.glowCentre = sodium.withAlpha(0.15f + 0.77f * glow).getARGB();
    look.filament = sodium.interpolatedWith(juce::Colour(0xFFFFDF93), glow).withAlpha(0.52f + 0.48f * glow).getARGB();
    // Maps a modulation of -1 to 1 onto 0 to 1 and clamps the rest; a value of 0 gives a level of
    // 0.5 and an alpha of 0.675.
    const float lampLevel = juce::jlimit(0.0f, 1.0f, 0.5f + 0.5f * feed.modValue.load());
    look.lamp = cold.withAlpha(0.35f + 0.65f * lampLevel).getARGB();
    look.cvConnected = feed.cvConnected.load();
    for (size_t i = 0; i < 4; ++i)
        look.jacks[i] =
            (i == 1 ? cold : sodium).withAlpha(std::min(1.0f, 2.0f * feed.meters[i].load() + 0.08f)).getARGB();
    look.longStages = longStages;
    look.levelBar = levelBarWidth(feed.outputPeak.load());
    look.outputPath = outputPathText(tubePath, filterPath);
    look.returnPath = returnPathText(tubePath, filterPath);
    look.correlationSide = correlationSideText(feed.correlation.load(), feed.sideAmount.load());
    look.sourceDelay = sourceDelayText(look.cvConnected, feed.delayMs.load());
    look.outputColumns = readColumns(feed.audioScope);
    look.modColumns = readColumns(feed.modScope);
    return look;
}

// These rectangles are both the clip a part is drawn under and the area tested for repainting, so
// anything drawLivePart puts outside them is cut off. They must not overlap: a repaint of one part
// lays the static face down again in its rectangle and would wipe a neighbour drawn earlier.
juce::Rectangle<int> livePartArea(LivePart part)
{
    // clang-format off
    switch (part)
    {
        case LivePart::valve:       return { 380, 219, 116, 128 };
        case LivePart::lamp:        return { 407, 83, 54, 17 };
        case LivePart::jack0:       return { jackX(0) + 32, 541, 16, 16 };
        case LivePart::jack1:       return { jackX(1) + 32, 541, 16, 16 };
        case LivePart::jack2:       return { jackX(2) + 32, 541, 16, 16 };
        case LivePart::jack3:       return { jackX(3) + 32, 541, 16, 16 };
        case LivePart::stageLabel:  return { 385, 135, 106, 16 };
        case LivePart::levelBar:    return { 24, 538, 210, 4 };
        case LivePart::signalPath:  return { 650, 492, 600, 55 };
        case LivePart::correlationSide: return { 905, 719, 360, 20 };
        case LivePart::sourceDelay: return { 905, 743, 360, 20 };
        case LivePart::outputTrace: return { 988, 624, 277, 33 };
        case LivePart::modLabel:    return { 908, 665, 78, 38 };
        case LivePart::modTrace:    return { 988, 668, 277, 33 };
    }
    // clang-format on
    return {};
}

namespace
{
// Columns are compared as they are stored: the same bits draw the same trace.
bool sameColumns(const ScopeColumns& a, const ScopeColumns& b)
{
    // The parameters are references to arrays, so sizeof gives the size of the whole array, not of
    // a pointer. Comparing bytes also lets a NaN equal itself, where a comparison of floats would
    // report a difference every time.
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}
} // namespace

// Has to compare every field of the look that drawLivePart reads for the part; one left out would
// stay stale on screen. The CV state counts for the lamp and the modulation label, and reaches the
// source read-out through its text.
bool partDiffers(LivePart part, const LiveLook& a, const LiveLook& b)
{
    // clang-format off
    switch (part)
    {
        case LivePart::valve:       return a.glowCentre != b.glowCentre || a.filament != b.filament;
        case LivePart::lamp:        return a.lamp != b.lamp || a.cvConnected != b.cvConnected;
        case LivePart::jack0:       return a.jacks[0] != b.jacks[0];
        case LivePart::jack1:       return a.jacks[1] != b.jacks[1];
        case LivePart::jack2:       return a.jacks[2] != b.jacks[2];
        case LivePart::jack3:       return a.jacks[3] != b.jacks[3];
        case LivePart::stageLabel:  return a.longStages != b.longStages;
        case LivePart::levelBar:    return a.levelBar != b.levelBar;
        case LivePart::signalPath:  return a.outputPath != b.outputPath || a.returnPath != b.returnPath;
        case LivePart::correlationSide: return a.correlationSide != b.correlationSide;
        case LivePart::sourceDelay: return a.sourceDelay != b.sourceDelay;
        case LivePart::outputTrace: return ! sameColumns(a.outputColumns, b.outputColumns);
        case LivePart::modLabel:    return a.cvConnected != b.cvConnected;
        case LivePart::modTrace:    return ! sameColumns(a.modColumns, b.modColumns);
    }
    // clang-format on
    return true;
}

void drawStaticFace(juce::Graphics& g)
{
    drawFrame(g);
    drawPlate(g, masterPlate);
    drawPlate(g, soldraPlate);
    drawValveSocket(g);
    drawJackSockets(g);

    for (const auto& plate : laterPlates)
        drawPlate(g, plate);

    drawScopePlate(g, outputStripOffset);
    // This label is fixed, so it belongs here; the other strip's label changes with the CV state
    // and is a live part.
    drawScopeLabel(g, outputStripOffset, "OUT L", sodium);
    drawScopePlate(g, modulationStripOffset);

    g.setColour(muted);
    g.setFont(tele::font(11.0f, false));
    g.drawText("FLANGER", juce::Rectangle<int>(24, 387, 185, 18), juce::Justification::centredLeft, true);
    g.drawText("INPUT LEVEL", juce::Rectangle<int>(24, 512, 180, 16), juce::Justification::centredLeft, true);
}

// Adds to what is already on the context and erases nothing, so the static face must lie freshly
// under the part. Without it the old words would remain and the translucent colours would build
// up.
void drawLivePart(juce::Graphics& g, LivePart part, const LiveLook& look)
{
    switch (part)
    {
        case LivePart::valve:
            drawValveGlow(g, juce::Colour(look.glowCentre), juce::Colour(look.filament));
            drawValveReflections(g);
            return;
        case LivePart::lamp: drawLamp(g, juce::Colour(look.lamp), look.cvConnected); return;
        case LivePart::jack0:
        case LivePart::jack1:
        case LivePart::jack2:
        case LivePart::jack3:
        {
            // Relies on the four jack values following each other in LivePart: jack2 gives index
            // 2.
            const int i = (int) part - (int) LivePart::jack0;
            drawJackLight(g, i, juce::Colour(look.jacks[(size_t) i]));
            return;
        }
        case LivePart::stageLabel:
            g.setColour(muted);
            g.setFont(tele::font(10.0f, true));
            g.drawText(look.longStages ? "4096 STAGES" : "1024 STAGES", juce::Rectangle<int>(385, 135, 106, 16),
                       juce::Justification::centred, true);
            return;
        case LivePart::levelBar:
            g.setColour(cold);
            g.fillRect(24, 538, look.levelBar, 4);
            return;
        case LivePart::signalPath:
            g.setColour(cold);
            g.setFont(tele::font(13.0f, true));
            g.drawText(look.outputPath, juce::Rectangle<int>(650, 492, 600, 22), juce::Justification::centredLeft,
                       true);
            g.drawText(look.returnPath, juce::Rectangle<int>(650, 525, 600, 22), juce::Justification::centredLeft,
                       true);
            return;
        case LivePart::correlationSide: drawReadout(g, look.correlationSide, 719); return;
        case LivePart::sourceDelay: drawReadout(g, look.sourceDelay, 743); return;
        case LivePart::outputTrace: drawScopeTraces(g, look.outputColumns, outputStripOffset, sodium); return;
        case LivePart::modLabel:
            drawScopeLabel(g, modulationStripOffset, look.cvConnected ? "CV IN" : "MOD L", cold);
            return;
        case LivePart::modTrace: drawScopeTraces(g, look.modColumns, modulationStripOffset, cold); return;
    }
}

// A key must contain everything that can change the part's drawing, since its picture is reused
// while the key is equal. The lamp has a word too, but its colour follows the modulation, so it is
// drawn afresh.
std::optional<juce::String> pictureKey(LivePart part, const LiveLook& look)
{
    switch (part)
    {
        case LivePart::stageLabel: return juce::String((int) look.longStages);
        // The line break keeps the two texts apart, so that moving characters from one to the
        // other cannot give the same key.
        case LivePart::signalPath: return look.outputPath + "\n" + look.returnPath;
        case LivePart::correlationSide: return look.correlationSide;
        case LivePart::sourceDelay: return look.sourceDelay;
        case LivePart::modLabel: return juce::String((int) look.cvConnected);
        default: return std::nullopt;
    }
}

// The counterpart of the valve part, which draws the same strokes inside its own rectangle.
// Excluding that rectangle keeps the translucent strokes from being laid on twice where the two
// meet.
void drawReflectionsBeyondTheValvePart(juce::Graphics& g)
{
    if (g.clipRegionIntersects(reflectionArea))
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.excludeClipRegion(livePartArea(LivePart::valve));
        drawValveReflections(g);
    }
}
} // namespace emra

void EmraPanel::paint(juce::Graphics& g)
{
    const auto paintStatic = [](juce::Graphics& layer) { emra::drawStaticFace(layer); };
    const auto drawStatic = [&] {
        if (layerCaching)
            staticFace.draw(g, emra::designWidth, emra::designHeight, paintStatic);
        else
            emra::drawStaticFace(g);
    };

    // Drawn from the feed as it is now; a part drawn with a look other than the one the last
    // tick asked for may be on screen only in part, so the next tick draws it again whole.
    // A tick's repaint covers live parts only, each drawn over the static face under it; any
    // other paint draws the whole static face first.
    const auto look = readLook();
    // Has to be asked before the loop narrows the clip, as the answer concerns everything
    // invalidated.
    const bool onlyLiveParts = onlyLivePartsIn(g);
    if (! onlyLiveParts)
        drawStatic();

    // Part by part, each under a clip of one rectangle: that makes each fill far cheaper than
    // the whole list of invalidated areas would. A part that shows only words is copied from
    // its picture while the words stay the same.
    for (int p = 0; p < emra::numLiveParts; ++p)
    {
        // The loop needs the enumerators to run from 0 without gaps and numLiveParts to match
        // their count; a part added without raising it would not be drawn.
        const auto part = (emra::LivePart) p;
        const auto area = emra::livePartArea(part);
        if (! g.clipRegionIntersects(area))
            continue;
        // Gives the next part the original clip back; without it the clips would shrink to the
        // intersection of separate rectangles, which is empty.
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(area);
        const auto drawPart = [&](juce::Graphics& over) { emra::drawLivePart(over, part, look); };
        // The kept picture already contains the static face under the words, so this branch needs
        // no drawStatic, even in a repaint of live parts only.
        if (const auto key = emra::pictureKey(part, look); key && layerCaching)
            partPictures[(size_t) p].draw(g, staticFace, emra::designWidth, emra::designHeight, area, *key, paintStatic,
                                          drawPart);
        else
        {
            // In a full paint the static face is already there. Here it is drawn under the part's
            // clip, so only this rectangle is renewed.
            if (onlyLiveParts)
                drawStatic();
            drawPart(g);
        }
    }
    // When only live parts are repainted, the glass outside them still shows its reflections from
    // an earlier paint.
    if (! onlyLiveParts)
        emra::drawReflectionsBeyondTheValvePart(g);

    // Uses the same look that was just drawn, against the one the tick last stored. Bits are only
    // set here and shownLook is left alone, so marks from several paints add up.
    for (int p = 0; p < emra::numLiveParts; ++p)
    {
        const auto part = (emra::LivePart) p;
        if (g.clipRegionIntersects(emra::livePartArea(part)) && emra::partDiffers(part, shownLook, look))
            redrawnNewer.set((size_t) p);
    }
}

// The clip can be several separate rectangles, and their bounds also take in the gaps between
// them. Whatever the live areas leave of the bounds is therefore tested against the real clip.
// With the lamp and the stage label invalidated, the strip between them (y 100 to 135) remains in
// the list but does not touch the clip, so the answer is still true.
bool EmraPanel::onlyLivePartsIn(juce::Graphics& g)
{
    juce::RectangleList<int> rest(g.getClipBounds());
    for (int p = 0; p < emra::numLiveParts; ++p)
        rest.subtract(emra::livePartArea((emra::LivePart) p));
    for (const auto& r : rest)
        if (g.clipRegionIntersects(r))
            return false;
    return true;
}
