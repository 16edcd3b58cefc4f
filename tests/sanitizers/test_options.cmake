# Sanitizer options of single tests, by test name, appended to what scripts/sanitize sets for
# every test. Each answers a report inside a system library that a name in lsan.supp or
# ubsan.supp cannot reach; none of them hides our own code.

# Chromium inside libQt6WebEngineCore frees one of its objects through a pointer to a smaller
# type when a page goes (WebContentsAdapter's destructor, Chromium's frames only). ASan's
# suppression files cannot name a new-delete-type-mismatch, so the check is off for the one test
# that loads the browser engine.
set(VELMOR_SANITIZER_ENV_test_login_browser "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
# The real program opens the login page in the same browser engine and exits with the page open:
# the same report, in the child process, which inherits the test's options.
set(VELMOR_SANITIZER_ENV_test_host_login "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
# libVLC's adaptive streaming module (HLS and DASH) frees with free() what it took with operator
# new, on its own threads. Only the tests that play HLS or DASH load it; the mismatch check has no
# suppression file either, so it is off for those.
foreach(_t test_media_adaptive test_media_set test_player_screen test_media_stalls
    test_media_spellings test_media_hosts test_media_renditions)
  set(VELMOR_SANITIZER_ENV_${_t} "ASAN_OPTIONS=string_append::alloc_dealloc_mismatch=0")
endforeach()
