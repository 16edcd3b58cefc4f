#pragma once

// Asks the home list to scroll back to its top (fired when an upward move lands on a banner).
struct HomeScrollToTopEvent {};
