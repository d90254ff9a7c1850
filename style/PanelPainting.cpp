// The painted face of the panel: frame, name plate, section plates, the valve window that
// glows with the drive, the lamp, the jack lights, the level bar, the signal-path words and
// the scope section. Everything is drawn afresh from the feed at each call; the framework
// clips to the dirty region.

#include "editor/EmraPanel.h"
#include "processor/EmraAudioProcessor.h"
#include "style/Palette.h"
#include "style/Readouts.h"
#include "style/ScopeDisplay.h"

namespace
{
using namespace ArmColours;

const juce::Colour socketBlack { 0xFF10110F };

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

void drawValve(juce::Graphics& g, float glow)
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

    // Even a cold valve shows a faint glow.
    g.setGradientFill(juce::ColourGradient(sodium.withAlpha(0.15f + 0.77f * glow), 438.0f, 283.0f,
                                           sodium.withAlpha(0.0f), 438.0f + 57.0f, 283.0f, true));
    g.fillEllipse(381.0f, 220.0f, 114.0f, 126.0f);

    const auto filament = sodium.interpolatedWith(juce::Colour(0xFFFFDF93), glow).withAlpha(0.52f + 0.48f * glow);
    for (int i = 0; i <= 13; ++i)
    {
        const float y = 245.0f + 5.4f * (float) i;
        g.setColour(juce::Colour(0xCC10110F));
        g.drawLine(413.0f, y, 463.0f, y, 2.0f);
        g.setColour(filament);
        g.drawLine(428.0f, y, 448.0f, y + 3.0f, 1.8f);
    }

    g.setColour(text.withAlpha(0.2f));
    g.fillRoundedRectangle(408.0f, 206.0f, 5.0f, 121.0f, 2.0f);
    g.setColour(text.withAlpha(0.48f));
    g.fillRoundedRectangle(421.0f, 191.0f, 34.0f, 4.0f, 2.0f);
}

void drawLamp(juce::Graphics& g, float modValue, bool cvConnected)
{
    const float alpha = 0.35f + 0.65f * juce::jlimit(0.0f, 1.0f, 0.5f + 0.5f * modValue);
    g.setColour(cold.withAlpha(alpha));
    g.fillEllipse(408.0f, 87.0f, 9.0f, 9.0f);
    g.setFont(tele::font(10.0f, true));
    g.drawText(cvConnected ? "CV" : "LFO", juce::Rectangle<int>(422, 84, 38, 15), juce::Justification::centredLeft, true);
}

void drawJacks(juce::Graphics& g, const soldra::EditorFeed& feed)
{
    static const char* const labels[] = { "INPUT", "CV IN", "L OUT", "R OUT" };
    for (int i = 0; i < 4; ++i)
    {
        const int x = 267 + 87 * i;
        const float fx = (float) x;
        g.setColour(muted);
        g.setFont(tele::font(10.0f, true));
        g.drawText(labels[i], juce::Rectangle<int>(x, 518, 80, 14), juce::Justification::centred, true);

        g.setColour(line2);
        g.fillEllipse(fx + 27.0f, 536.0f, 26.0f, 26.0f);
        g.setColour(socketBlack);
        g.fillEllipse(fx + 30.0f, 539.0f, 20.0f, 20.0f);

        const float level = feed.meters[(size_t) i].load();
        g.setColour((i == 1 ? cold : sodium).withAlpha(std::min(1.0f, 2.0f * level + 0.08f)));
        g.fillEllipse(fx + 33.0f, 542.0f, 14.0f, 14.0f);
    }
}

int levelBarWidth(float peak)
{
    if (! (peak >= 0.0f))
        return 0;
    if (peak > 1.0f)
        return 210;
    return (int) (210.0f * peak);
}

struct Plate
{
    const char* title;
    const char* subtitle;
    juce::Rectangle<int> area;
};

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

void EmraPanel::paint(juce::Graphics& g)
{
    const auto& feed = processor.feed;

    drawFrame(g);
    drawPlate(g, masterPlate);
    drawPlate(g, soldraPlate);
    drawValve(g, feed.glow.load());
    drawLamp(g, feed.modValue.load(), feed.cvConnected.load());
    drawJacks(g, feed);

    g.setColour(muted);
    g.setFont(tele::font(10.0f, true));
    g.drawText(stagesButton.getToggleState() ? "4096 STAGES" : "1024 STAGES", juce::Rectangle<int>(385, 135, 106, 16),
               juce::Justification::centred, true);

    for (const auto& plate : laterPlates)
        drawPlate(g, plate);

    emra::drawScopeStrips(g, feed);

    g.setColour(muted);
    g.setFont(tele::font(11.0f, false));
    g.drawText("FLANGER", juce::Rectangle<int>(24, 387, 185, 18), juce::Justification::centredLeft, true);
    g.drawText("INPUT LEVEL", juce::Rectangle<int>(24, 512, 180, 16), juce::Justification::centredLeft, true);

    g.setColour(cold);
    g.fillRect(24, 538, levelBarWidth(feed.outputPeak.load()), 4);

    const float tubePath = parameters.getRawParameterValue("tubePath")->load();
    const float filterPath = parameters.getRawParameterValue("filterPath")->load();
    g.setColour(cold);
    g.setFont(tele::font(13.0f, true));
    g.drawText(emra::outputPathText(tubePath, filterPath), juce::Rectangle<int>(650, 492, 600, 22),
               juce::Justification::centredLeft, true);
    g.drawText(emra::returnPathText(tubePath, filterPath), juce::Rectangle<int>(650, 525, 600, 22),
               juce::Justification::centredLeft, true);

    emra::drawReadouts(g, feed);
}
