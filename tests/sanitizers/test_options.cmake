# Sanitizer options of single tests, by test name, appended to what scripts/sanitize sets for
# every test. Each works around a report inside a system library that a name in lsan.supp or
# ubsan.supp cannot reach; none of them hides our own code.

# Chromium inside libQt6WebEngineCore frees one of its objects through a pointer to a smaller
# type when a page goes (WebContentsAdapter's destructor, Chromium's frames only). ASan's
# suppression files cannot name a new-delete-type-mismatch, so the check is off for the one test
# that loads the browser engine.
set(VELMOR_SANITIZER_ENV_test_login_browser "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")

# libVLC plugins load libraries whose start-up allocations lose their last reference when the
# plugins are unloaded (lsan.supp: vlc_module_load). Those libraries have no frame pointers: the
# fast unwinder stops inside them and never reaches the libVLC frame the suppression names.
set(VELMOR_SANITIZER_ENV_test_media_kit "LSAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
set(VELMOR_SANITIZER_ENV_test_player_screen "LSAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
