/*
 * Gathers the panel's fixed colours as namespace-scope constants that drawing code names directly;
 * nothing here holds state or runs. Because they are inline variables, each is a single object
 * shared by every file that includes the header.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's named colours. Every one is opaque: translucent fills take a colour
// through juce::Colour::withAlpha where they use it.
namespace col
{
// juce::Colour reads the 32-bit value as alpha, red, green, blue from the top byte down, so the
// leading FF is what keeps each entry opaque, and a new entry needs it too.
inline const juce::Colour bgOff{0xFF100F0Cu};
inline const juce::Colour panel{0xFF53544Au};
inline const juce::Colour panelHi{0xFF63644Fu};
inline const juce::Colour panelLo{0xFF3C3D33u};
inline const juce::Colour panelEdge{0xFF2A2B22u};
inline const juce::Colour morv3{0xFF4A2E1Cu};
inline const juce::Colour screw{0xFF2C2C24u};
inline const juce::Colour screwEdge{0xFF15150Eu};
inline const juce::Colour screwHi{0xFF6A6A5Cu};
inline const juce::Colour screwLo{0xFF1E1E17u};
inline const juce::Colour ink{0xFFC8C1ABu};
inline const juce::Colour inkDim{0xFF8C8676u};
inline const juce::Colour plate{0xFF33332Bu};
inline const juce::Colour plateHi{0xFF44443Au};
inline const juce::Colour plateEdge{0xFF1A1A12u};
inline const juce::Colour titleMorv{0xFFA83C2Au};
inline const juce::Colour titleMorvHi{0xFFC65A3Eu};
inline const juce::Colour knobBody{0xFF26261Fu};
inline const juce::Colour knobBodyLo{0xFF17170Fu};
inline const juce::Colour knobEdge{0xFF0C0C08u};
inline const juce::Colour knobFace{0xFF30302Au};
inline const juce::Colour knurl{0xFF6E695Cu};
inline const juce::Colour pointer{0xFFCEC7B1u};
inline const juce::Colour vuBezel{0xFF26261Eu};
inline const juce::Colour vuBezelHi{0xFF3E3E32u};
inline const juce::Colour vuBezelLo{0xFF121209u};
inline const juce::Colour vuFace{0xFFCEC5ACu};
inline const juce::Colour vuFaceEdge{0xFFA79E85u};
inline const juce::Colour vuInk{0xFF2A2620u};
inline const juce::Colour vuRed{0xFFAE3A22u};
inline const juce::Colour needle{0xFF1A1712u};
// ledRed and knobGlow hold the same value but are separate constants, so changing one leaves the
// other as it is.
inline const juce::Colour ledRed{0xFFE83E28u};
inline const juce::Colour ledRedHi{0xFFFF9A80u};
inline const juce::Colour swHousing{0xFF2A2A22u};
inline const juce::Colour swEdge{0xFF14140Du};
inline const juce::Colour swToggle{0xFF1C1C16u};
inline const juce::Colour swToggleHi{0xFF42423Au};
inline const juce::Colour swRed{0xFFC03E24u};
// btnHousing equals screw and btnEdge equals swEdge, again as independent constants, so a pair
// that should stay alike must be edited on both sides.
inline const juce::Colour btnHousing{0xFF2C2C24u};
inline const juce::Colour btnEdge{0xFF14140Du};
inline const juce::Colour hoverGlow{0xFFE6DFC9u};
inline const juce::Colour offWhite{0xFFEDE8D8u};
inline const juce::Colour linkOff{0xFF5A241Au};
inline const juce::Colour knobGlow{0xFFE83E28u};
inline const juce::Colour vuGlowWarm{0xFFFFC479u};
inline const juce::Colour vuFaceOff{0xFF45463Fu};
inline const juce::Colour morvStain{0xFF9A5A2Cu};
inline const juce::Colour morvCore{0xFFB06A30u};
inline const juce::Colour morvPit{0xFF2E1608u};
inline const juce::Colour metalBare{0xFF8A8578u};
inline const juce::Colour ledHaloDirty{0xFF7A3A2Au};
} // namespace col
