// Gives each set of precompiled headers a source to be built for.
