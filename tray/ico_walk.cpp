// Placeholder; filled in with the tray work.
