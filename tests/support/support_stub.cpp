// Test helpers (screen reader, runners) land with the harness.
