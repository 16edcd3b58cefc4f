#pragma once
// Every global dialog helper: include this to show any of them.

#include "tools/dialogs/back_toast.h"
#include "tools/dialogs/description_dialog.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/lang_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/number_keyboard.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/update_dialogs.h"
#include "tools/dialogs/waiting_dialog.h"
