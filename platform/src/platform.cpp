// Process-wide pieces of the platform layer live in the files beside this one.
