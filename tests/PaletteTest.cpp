// The palette and the framework colour arithmetic that the drawing relies on.
#include "Palette.h"

#include <gtest/gtest.h>

// Each entry must have alpha 0xFF, so any translucency the drawing needs comes from withAlpha at
// the point of use rather than from the palette.
TEST (Palette, EveryNamedColourIsOpaque)
{
    const juce::Colour all[] = {
        col::bgOff,      col::panel,     col::panelHi,     col::panelLo,    col::panelEdge,   col::morv3,
        col::screw,      col::screwEdge, col::screwHi,     col::screwLo,    col::ink,         col::inkDim,
        col::plate,      col::plateHi,   col::plateEdge,   col::titleMorv,  col::titleMorvHi, col::knobBody,
        col::knobBodyLo, col::knobEdge,  col::knobFace,    col::knurl,      col::pointer,     col::vuBezel,
        col::vuBezelHi,  col::vuBezelLo, col::vuFace,      col::vuFaceEdge, col::vuInk,       col::vuRed,
        col::needle,     col::ledRed,    col::ledRedHi,    col::swHousing,  col::swEdge,      col::swToggle,
        col::swToggleHi, col::swRed,     col::btnHousing,  col::btnEdge,    col::hoverGlow,   col::offWhite,
        col::linkOff,    col::knobGlow,  col::vuGlowWarm,  col::vuFaceOff,  col::morvStain,   col::morvCore,
        col::morvPit,    col::metalBare, col::ledHaloDirty};
    // The failure message prints the colour with its alpha so the offending entry can be
    // identified in the list.
    for (const auto& c : all)
        EXPECT_EQ (c.getAlpha(), 0xFF) << c.toDisplayString (true);
}

TEST (ColourArithmetic, WithAlphaRoundsToTheNearestByteAndClampsTheEnds)
{
    struct Case
    {
        float alpha;
        juce::uint8 byte;
    };
    // Rounding to the nearest byte, not truncation, separates the cases: 0.5 × 255 = 127.5 gives
    // 0x80; 0.002 × 255 = 0.51 gives 0x01 while 0.001 × 255 = 0.255 gives 0x00; 0.999 × 255 =
    // 254.745 reaches 0xFF.
    const Case cases[] = {
        {0.5f, 0x80},  {0.4f, 0x66},   {0.7f, 0xB2},   {0.38f, 0x61},  {0.0f, 0x00},   {1.0f, 0xFF},
        {0.95f, 0xF2}, {0.001f, 0x00}, {0.002f, 0x01}, {0.998f, 0xFE}, {0.999f, 0xFF},
    };
    for (auto c : cases)
    {
        // morvStain is used for every case, so the three checks below show that changing the alpha
        // leaves its red, green and blue bytes as they were.
        const auto faded = col::morvStain.withAlpha (c.alpha);
        EXPECT_EQ (faded.getAlpha(), c.byte) << c.alpha;
        EXPECT_EQ (faded.getRed(), 154);
        EXPECT_EQ (faded.getGreen(), 90);
        EXPECT_EQ (faded.getBlue(), 44);
    }
}

TEST (ColourArithmetic, BrighterAndDarkerTruncateSinglePrecisionResults)
{
    struct Case
    {
        juce::Colour colour;
        bool brighter;
        float amount;
        juce::uint8 r, g, b;
    };
    // Worked out separately in single precision; the last two rows fall one below
    // the exact result, because 1 / (1 + amount) is rounded to a float.
    const Case cases[] = {
        {col::metalBare, true, 0.3f, 165, 161, 151},
        {col::metalBare, true, 0.25f, 161, 157, 147},
        {col::panel, true, 0.35f, 127, 128, 120},
        {juce::Colour (2, 43, 255), true, 0.15f, 34, 70, 255},
        {juce::Colour (33, 66, 121), false, 0.1f, 29, 59, 109},
    };
    for (const auto& c : cases)
    {
        // Starting from a translucent colour shows that brighter and darker change only the colour
        // channels, never the alpha.
        const auto semi = c.colour.withAlpha (0.4f);
        const auto result = c.brighter ? semi.brighter (c.amount) : semi.darker (c.amount);
        EXPECT_EQ (result.getRed(), c.r) << c.amount;
        EXPECT_EQ (result.getGreen(), c.g) << c.amount;
        EXPECT_EQ (result.getBlue(), c.b) << c.amount;
        // 0x66 is 0.4 × 255 = 102, the byte withAlpha gives for 0.4.
        EXPECT_EQ (result.getAlpha(), 0x66) << "alpha is kept";
    }
}
