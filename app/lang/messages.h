#pragma once
// The translation table of the interface: Chinese ("zh_CN") and Uyghur ("ug_CN"), keyed by the
// Uyghur text (or, for the native login side's two reports, an identifier).

#include "kit/translations.h"

#include <map>

class Messages {
  public:
    // Built anew on each call.
    static std::map<QString, kit::Translations::Table> keys();
    // Gives the kit the tables and the fallback locale ug_CN (start-up).
    static void install();
};
