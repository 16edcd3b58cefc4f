#pragma once
// The application's start-up, in its fixed order: media kit, settings store, the long-lived
// registrations, the image cache limits, the locale, the route table and the application object
// inside the toast overlay. What it returns goes under the window frame's title strip.

class QWidget;

QWidget* startApplication();
