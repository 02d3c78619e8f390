"""chansim from Python: placeholder until the engine's API is there."""
