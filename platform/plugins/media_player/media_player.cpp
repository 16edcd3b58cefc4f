// Placeholder until the media kit lands.
