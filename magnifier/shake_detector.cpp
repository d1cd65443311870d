// Placeholder; filled in with the shake detector.
