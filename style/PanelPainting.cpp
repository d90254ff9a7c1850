// The static face is drawn in the order the parts lie on each other; the live parts go over
// it, none of them under a static part (the valve's reflections, which lie over the glow, are
// drawn with the live parts).

#include "style/PanelPainting.h"

#include "style/Palette.h"
#include "style/ScopeDisplay.h"

#include <optional>

namespace emra
{
namespace
{
const juce::Colour socketBlack { 0xFF10110F };

void drawFrame(juce::Graphics& g)
{
    g.fillAll(ArmColours::ground);

    for (const float x : { 0.0f, 1281.0f })
    {
        metal(g, { x, 0.0f, 9.0f, 780.0f }, juce::Colour(0xFF714731), 3.0f);
        g.setColour(juce::Colour(0x40FFCA89));
        for (const float d : { 2.0f, 4.0f, 7.0f })
            g.fillRect(juce::Rectangle<float>(x + d, 2.0f, 1.0f, 776.0f));
    }

    metal(g, { 15.0f, 6.0f, 180.0f, 39.0f }, juce::Colour(0xFFCCA96D), 4.0f);
    g.setColour(juce::Colour(0xFF28251E));
    g.setFont(font(30.81f, true).withHorizontalScale(0.84f));
    g.drawFittedText("EMRA", { 29, 7, 152, 37 }, juce::Justification::centred, 1);
    screw(g, 23.0f, 25.5f, -0.6f);
    screw(g, 187.0f, 25.5f, 0.7f);

    g.setColour(ArmColours::muted);
    g.setFont(font(11.5f, true));
    g.drawFittedText(juce::String(juce::CharPointer_UTF8("ANALOG SOLDRA  \xc2\xb7  SKORVELUNDA  /  ZUMBRELIX AUDIO")),
                     { 206, 0, 205, 50 }, juce::Justification::centredLeft, 2);

    metal(g, { 505.0f, 6.0f, 520.0f, 40.0f }, juce::Colour(0xFF171713), 4.0f);
    g.setColour(ArmColours::line);
    g.drawRoundedRectangle(505.5f, 6.5f, 519.0f, 39.0f, 4.0f, 1.0f);
}

void drawValveSocket(juce::Graphics& g)
{
    g.setColour(ArmColours::line);
    for (const float i : { 0.0f, 3.0f, 6.0f })
        g.drawRoundedRectangle(390.0f - i, 170.0f - i, 96.0f + 2.0f * i, 215.0f + 2.0f * i, 27.0f, 1.0f);

    g.setColour(socketBlack);
    g.fillRoundedRectangle(393.0f, 173.0f, 90.0f, 209.0f, 26.0f);

    g.setGradientFill(juce::ColourGradient(ArmColours::raised, 402.0f, 181.0f, socketBlack, 472.0f, 361.0f, false));
    g.fillRoundedRectangle(403.0f, 184.0f, 70.0f, 181.0f, 30.0f);
    g.setColour(ArmColours::line2);
    g.drawRoundedRectangle(403.0f, 184.0f, 70.0f, 181.0f, 30.0f, 1.0f);

    for (const float x : { 416.0f, 458.0f })
    {
        g.setColour(ArmColours::concrete);
        g.fillRect(juce::Rectangle<float>(x, 219.0f, 2.0f, 130.0f));
        g.setColour(ArmColours::line2);
        g.fillRect(juce::Rectangle<float>(x + 5.0f, 213.0f, 1.0f, 132.0f));
    }

    for (const float y : { 216.0f, 233.0f, 324.0f, 341.0f })
    {
        g.setColour(ArmColours::raised);
        g.fillRoundedRectangle(409.0f, y, 58.0f, 8.0f, 2.0f);
        g.setColour(ArmColours::line2);
        g.fillRect(juce::Rectangle<float>(410.0f, y, 56.0f, 1.0f));
    }
}

// The glow fills the ellipse one pixel inside the valve's live area; even a cold valve shows a
// faint glow.
void drawValveGlow(juce::Graphics& g, juce::Rectangle<int> area, juce::Colour centre, juce::Colour filament)
{
    const auto glow = area.reduced(1).toFloat();
    g.setGradientFill(juce::ColourGradient(centre, glow.getCentreX(), glow.getCentreY(),
                                           ArmColours::sodium.withAlpha(0.0f),
                                           glow.getCentreX() + glow.getWidth() * 0.5f, glow.getCentreY(), true));
    g.fillEllipse(glow);

    for (int i = 0; i <= 13; ++i)
    {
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

void drawValveReflections(juce::Graphics& g)
{
    g.setColour(ArmColours::text.withAlpha(0.2f));
    g.fillRoundedRectangle(408.0f, 206.0f, 5.0f, 121.0f, 2.0f);
    g.setColour(ArmColours::text.withAlpha(0.48f));
    g.fillRoundedRectangle(421.0f, 191.0f, 34.0f, 4.0f, 2.0f);
}

// The lamp's disc at the left of its area, its word to the right.
void drawLamp(juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, bool cvConnected)
{
    const auto inside = area.reduced(1);
    g.setColour(colour);
    g.fillEllipse(inside.toFloat().removeFromLeft(9.0f).withSizeKeepingCentre(9.0f, 9.0f));
    g.setFont(font(10.0f, true));
    g.drawText(cvConnected ? "CV" : "LFO", inside.withTrimmedLeft(14), juce::Justification::centredLeft, true);
}

void drawJackSockets(juce::Graphics& g)
{
    static const char* const labels[] = { "INPUT", "CV IN", "L OUT", "R OUT" };
    for (int i = 0; i < 4; ++i)
    {
        const int x = jackX(i);
        const float fx = (float) x;
        g.setColour(ArmColours::muted);
        g.setFont(font(10.0f, true));
        g.drawText(labels[i], juce::Rectangle<int>(x, 518, 80, 14), juce::Justification::centred, true);

        g.setColour(ArmColours::line2);
        g.fillEllipse(fx + 27.0f, 536.0f, 26.0f, 26.0f);
        g.setColour(socketBlack);
        g.fillEllipse(fx + 30.0f, 539.0f, 20.0f, 20.0f);
    }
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
    drawScopeLabel(g, outputStripOffset, "OUT L", ArmColours::sodium);
    drawScopePlate(g, modulationStripOffset);

    g.setColour(ArmColours::muted);
    g.setFont(font(11.0f, false));
    g.drawText("FLANGER", juce::Rectangle<int>(24, 387, 185, 18), juce::Justification::centredLeft, true);
    g.drawText("INPUT LEVEL", juce::Rectangle<int>(24, 512, 180, 16), juce::Justification::centredLeft, true);
}

// One live part over the static face, in its area.
void drawLivePart(juce::Graphics& g, LivePart part, const LiveLook& look)
{
    const auto area = livePartArea(part);
    switch (part)
    {
        case LivePart::valve:
            drawValveGlow(g, area, juce::Colour(look.glowCentre), juce::Colour(look.filament));
            drawValveReflections(g);
            return;
        case LivePart::lamp: drawLamp(g, area, juce::Colour(look.lamp), look.cvConnected); return;
        case LivePart::jack0:
        case LivePart::jack1:
        case LivePart::jack2:
        case LivePart::jack3:
            g.setColour(juce::Colour(look.jacks[(size_t) part - (size_t) LivePart::jack0]));
            g.fillEllipse(area.reduced(1).toFloat());
            return;
        case LivePart::stageLabel:
            g.setColour(ArmColours::muted);
            g.setFont(font(10.0f, true));
            g.drawText(look.longStages ? "4096 STAGES" : "1024 STAGES", area, juce::Justification::centred, true);
            return;
        case LivePart::levelBar:
            g.setColour(ArmColours::cold);
            g.fillRect(area.withWidth(look.levelBar));
            return;
        case LivePart::signalPath:
        {
            constexpr int lineHeight = 22;
            g.setColour(ArmColours::cold);
            g.setFont(font(13.0f, true));
            g.drawText(look.outputPath, area.withHeight(lineHeight), juce::Justification::centredLeft, true);
            g.drawText(look.returnPath, area.withTrimmedTop(area.getHeight() - lineHeight),
                       juce::Justification::centredLeft, true);
            return;
        }
        case LivePart::correlationSide: drawReadout(g, look.correlationSide, area); return;
        case LivePart::sourceDelay: drawReadout(g, look.sourceDelay, area); return;
        case LivePart::outputTrace:
            drawScopeTraces(g, look.outputColumns, outputStripOffset, ArmColours::sodium);
            return;
        case LivePart::modLabel:
            drawScopeLabel(g, modulationStripOffset, look.cvConnected ? "CV IN" : "MOD L", ArmColours::cold);
            return;
        case LivePart::modTrace: drawScopeTraces(g, look.modColumns, modulationStripOffset, ArmColours::cold); return;
    }
}

// For a part that shows only words (or a word chosen by a switch), what they are: the part is
// kept as a picture until they change. None for the parts drawn in colours and shapes.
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

// The valve's reflections where they lie outside its live part, on the static glass.
void drawReflectionsBeyondTheValvePart(juce::Graphics& g)
{
    if (g.clipRegionIntersects(reflectionArea))
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.excludeClipRegion(livePartArea(LivePart::valve));
        drawValveReflections(g);
    }
}

// Whether the context's clip lies within the live parts' areas (a tick's repaint).
bool onlyLivePartsIn(juce::Graphics& g)
{
    juce::RectangleList<int> rest(g.getClipBounds());
    for (int p = 0; p < numLiveParts; ++p)
        rest.subtract(livePartArea((LivePart) p));
    for (const auto& r : rest)
        if (g.clipRegionIntersects(r))
            return false;
    return true;
}
} // namespace

LiveParts paintPanel(juce::Graphics& g, int width, int height, const LiveLook& look, FacePictures& pictures)
{
    const auto paintStatic = [](juce::Graphics& layer) { drawStaticFace(layer); };
    const auto drawStatic = [&] {
        if (pictures.on)
            pictures.staticFace.draw(g, width, height, paintStatic);
        else
            drawStaticFace(g);
    };

    // A tick's repaint covers live parts only, each drawn over the static face under it; any
    // other paint draws the whole static face first.
    const bool onlyLiveParts = onlyLivePartsIn(g);
    if (! onlyLiveParts)
        drawStatic();

    // Part by part, each under a clip of one rectangle: that makes each fill far cheaper than
    // the whole list of invalidated areas would. A part that shows only words is copied from
    // its picture while the words stay the same.
    LiveParts drawn;
    for (int p = 0; p < numLiveParts; ++p)
    {
        const auto part = (LivePart) p;
        const auto area = livePartArea(part);
        if (! g.clipRegionIntersects(area))
            continue;
        drawn.set((size_t) p);
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(area);
        const auto drawPart = [&](juce::Graphics& over) { drawLivePart(over, part, look); };
        if (const auto key = pictureKey(part, look); key && pictures.on)
            pictures.parts[(size_t) p].draw(g, pictures.staticFace, width, height, area, *key, paintStatic, drawPart);
        else
        {
            if (onlyLiveParts)
                drawStatic();
            drawPart(g);
        }
    }
    if (! onlyLiveParts)
        drawReflectionsBeyondTheValvePart(g);
    return drawn;
}
} // namespace emra
