// Placeholder until the demos land.
