// Placeholder; filled in with the settings work.
