#pragma once
// The back-press notice: a request to the native side ("showToast" with {"title": title} on
// "com.velmor.tv.video/jump_plugin"), not awaited, and the same text in the program's own toast
// overlay for shownMs. The desktop has no native side for the request, so the call goes
// unanswered, and only the overlay's toast shows.

#include <QString>

void ShowBackToastDialog(const QString& title, qint64 shownMs = 2000);
