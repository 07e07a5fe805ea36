#pragma once
// The one look every screen is drawn with: colour roles, the type scale, the grid's spacing
// and the corner radii. Sizes are reference-canvas units; the renderer scales them with the
// canvas. The dark variant of the palette, as the screens' labels are light by default.
#include "platform/engine/Vector.h"
#include "platform/render/SurfaceDraw.h"

namespace platform::render::theme {

// The reference canvas: a phone held upright, scaled uniformly to the surface. It is always
// this wide and at least this tall; on a screen taller than 9:16 it is as tall as the screen's
// safe area, so the extra length goes to the screens rather than to bands above and below
// (UiLayout::canvasHeight() is the height of the last layout).
inline constexpr float kCanvasWidth = 540;
inline constexpr float kCanvasMinHeight = 960;

// Colour roles.
inline constexpr Rgba kPrimary{0x1F, 0x6F, 0xEB, 255};
inline constexpr Rgba kOnPrimary{0xFF, 0xFF, 0xFF, 255};
inline constexpr Rgba kSurface{0x1C, 0x21, 0x28, 255};
inline constexpr Rgba kBackground{0x0E, 0x11, 0x16, 255};
inline constexpr Rgba kOnSurface{0xE6, 0xED, 0xF3, 255};
// Hints, placeholders and captions: light enough for 4.5:1 on every surface of the dark theme,
// the raised secondary buttons included.
inline constexpr Rgba kMuted{0x9D, 0xA7, 0xB3, 255};
inline constexpr Rgba kError{0xD1, 0x24, 0x2F, 255};
inline constexpr Rgba kQuiet{0x2D, 0xA4, 0x4E, 255};
inline constexpr Rgba kBusy{0x1F, 0x6F, 0xEB, 255};
inline constexpr Rgba kVeryBusy{0xD1, 0x24, 0x2F, 255};
inline constexpr Rgba kReward{0xD4, 0xA7, 0x2C, 255};
// Derived shades: a field's edge and fill on a surface, a disabled button, the wash behind a
// popup and behind labels drawn straight over the map or a camera picture, the bars beside
// a canvas that does not fill the surface.
inline constexpr Rgba kFieldFill = kSurface;
inline constexpr Rgba kSurfaceRaised{0x2D, 0x33, 0x3B, 255};  // secondary buttons on a surface
// The primary colour lightened for text on the dark ground, where #1F6FEB falls short of 4.5:1.
inline constexpr Rgba kPrimaryText{0x58, 0xA6, 0xFF, 255};
// The error colour lightened the same way for refused input's text (red placeholders and the
// messages beside a field): #D1242F is 3.1:1 on a surface, too little for body text.
inline constexpr Rgba kErrorText{0xFF, 0x7B, 0x72, 255};
inline constexpr Rgba kFieldEdge{0x44, 0x4C, 0x56, 255};
inline constexpr Rgba kDisabled{0x44, 0x4C, 0x56, 255};
inline constexpr Rgba kScrim{0, 0, 0, 150};
inline constexpr Rgba kOverPicture{0x0E, 0x11, 0x16, 170};
inline constexpr Rgba kLetterbox{0, 0, 0, 255};

// The same roles as scene colours, for builders that tint their labels and panels.
inline constexpr Color ToColor(Rgba c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// Type scale.
inline constexpr int kTitle = 28;
inline constexpr int kHeading = 22;
inline constexpr int kBody = 17;
inline constexpr int kLabel = 15;
inline constexpr int kCaption = 13;
// The distance between the baselines of two lines, as a share of the type's size.
inline constexpr float kLineSpacing = 1.3f;

// Spacing on the 8-unit grid, and heights of what a finger presses.
inline constexpr float kMargin = 24;
inline constexpr float kGap = 8;
inline constexpr float kGroupGap = 24;
inline constexpr float kTouch = 48;
inline constexpr float kButtonHeight = 56;
inline constexpr float kEdgeClear = 24;  // kept clear at the top and bottom edges

// Corner radii.
inline constexpr float kCardRadius = 12;
inline constexpr float kFieldRadius = 8;
inline constexpr float kButtonRadius = 8;

// Popups: centred cards of this share of the canvas width; the loading popup's spinner card.
inline constexpr float kPopupWidthShare = 0.8f;
inline constexpr float kPopupPadding = 24;
inline constexpr float kSpinnerCard = 96;
inline constexpr float kFocusEdge = 2;

}  // namespace platform::render::theme
