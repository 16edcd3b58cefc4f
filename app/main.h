#pragma once
// The application program's start-up.

#include "engine/app_api.h"

class QWidget;

// Starts the application in the engine's view: the window frame around the application; the
// window is shown and titled after the first frame.
void appMain(const engine::AppContext& context);

// The application under the title strip.
QWidget* buildAppChild();

// Registers the fonts of the asset folder: "VelMorUgFont" (with a CJK fallback behind it).
void loadAppFonts(const QString& assetsPath);

// The window-ready step, run after the first frame: make the window visible, then title it.
void windowReadyStep();
