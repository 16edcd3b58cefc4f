#pragma once
// The back-press notice: no dialog, a request to the native side ("showToast" with {"title":
// title} on "com.velmor.tv.video/jump_plugin"), not awaited. The desktop has no native side for
// it, so the call goes unanswered and nothing shows.

#include <QString>

void ShowBackToastDialog(const QString& title);
