#pragma once
#include <QString>

// A login or logout happened; the settings keys are already written when it is fired.
struct LoginEvent {
    QString action;  // "login" or "logout"
};
